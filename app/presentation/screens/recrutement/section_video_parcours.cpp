/*
 * Builds a form section that edits one welcome video: its address, its accompanying text and
 * whether it is displayed. The field name given to the constructor decides which of two stored
 * videos is read and written. A subscription feeds recevoir, which keeps the state label current
 * and fills the inputs once. The button launches _enregistrer, a detached coroutine that validates
 * the address, locks the controls through definirEnregistrement, writes through the repository and
 * unlocks them. The widget may be destroyed while that write is pending, so the coroutine reaches
 * it through a QPointer.
 */
#include "app/presentation/screens/recrutement/section_video_parcours.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/core/utils/texte/youtube_utils.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"

namespace
{
// Compared once when subscribing and once when saving. Any other field name falls to the
// preselected-candidate video, so both tests must keep using this constant, or the section would
// read one video and write the other.
const QString champDealer = QStringLiteral("video_dealer");

QLabel* ligne(const QString& texte, const QString& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    appliquerStyleTexte(l, AppTextStyles::texteCourant());
    // An empty style leaves the label with the shared text style alone.
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}
} // namespace

SectionVideoParcours::SectionVideoParcours(Conteneur& conteneur,
                                           const QString& titre,
                                           const QString& champ,
                                           QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
    , m_champ(champ)
{
    setObjectName(champ);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    auto* entete = new QLabel(titre, this);
    appliquerStyleTexte(entete, AppTextStyles::sousTitre());
    colonne->addWidget(entete);
    colonne->addWidget(
        ligne(QStringLiteral("La vidéo s'ouvre dans YouTube. Ne mettez aucune information "
                             "confidentielle : ce texte est lisible par tout utilisateur connecté."),
              {}, this));
    colonne->addWidget(ligne(QStringLiteral("À configurer depuis le site Web ou Android"),
                             QStringLiteral("color: #2563EB;"), this));
    m_adresse = new AppTextField(QStringLiteral("Adresse YouTube"), this);
    m_adresse->setObjectName(champ + QStringLiteral("_adresse"));
    m_adresse->definirIndication(urlYoutubePourOuverture(QStringLiteral("XXXXXXXXXXX")).value_or(QString()));
    m_adresse->saisie()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    colonne->addWidget(m_adresse);
    auto* champTexte = new QWidget(this);
    QLabel* titreTexte = nullptr;
    QVBoxLayout* dispositionTexte =
        dispositionChamp(champTexte, QStringLiteral("Texte d'accompagnement"), &titreTexte);
    m_texte = new QPlainTextEdit(champTexte);
    m_texte->setObjectName(champ + QStringLiteral("_texte"));
    // Four text lines plus 16 pixels: a line spacing of 17 gives 17 * 4 + 16 = 84 pixels.
    m_texte->setFixedHeight(m_texte->fontMetrics().lineSpacing() * 4 + 16);
    dispositionTexte->addWidget(m_texte);
    colonne->addWidget(champTexte);
    m_afficher = new QCheckBox(QStringLiteral("Afficher la vidéo"), this);
    m_afficher->setObjectName(champ + QStringLiteral("_afficher"));
    colonne->addWidget(m_afficher);
    m_etat = ligne(QString(), {}, this);
    m_etat->setObjectName(champ + QStringLiteral("_etat"));
    m_etat->hide();
    colonne->addWidget(m_etat);
    m_succes = ligne(QStringLiteral("Vidéo enregistrée."), QStringLiteral("color: #16A34A;"), this);
    m_succes->setObjectName(champ + QStringLiteral("_succes"));
    m_succes->hide();
    colonne->addWidget(m_succes);
    m_enregistrer = new PrimaryButton(QStringLiteral("Enregistrer la vidéo"), {}, this);
    m_enregistrer->setObjectName(champ + QStringLiteral("_enregistrer"));
    colonne->addWidget(m_enregistrer);
    // The button was built with an empty action; this call installs the real one. It has to follow
    // the creation of the three inputs and the button, which it dereferences.
    definirEnregistrement(false);

    ParcoursDealerRepository& depot = *conteneur.lire(parcoursDealerRepositoryProvider);
    const Flux<VideoPreselectionne> flux =
        champ == champDealer ? depot.ecouterVideoDealer() : depot.ecouterVideoPreselectionne();
    // Subscribing comes last so that the widgets recevoir writes to exist whenever the first value
    // arrives.
    m_abonnement = flux.ecouter([this](const VideoPreselectionne& video) { recevoir(video); });
}

void SectionVideoParcours::recevoir(const VideoPreselectionne& video)
{
    m_etat->setText(video.affichable() ? QStringLiteral("État enregistré : vidéo affichée.")
                                       : QStringLiteral("État enregistré : vidéo non affichée."));
    m_etat->show();
    // Later values stop here: filling the inputs again would overwrite what the user is typing.
    if (m_rempli)
        return;
    m_rempli = true;
    // An identifier that yields no address is shown as it stands, so the user still sees what is
    // stored.
    m_adresse->definirTexte(urlYoutubePourOuverture(video.videoId).value_or(video.videoId));
    m_texte->setPlainText(video.texte);
    m_afficher->setChecked(video.actif);
}

void SectionVideoParcours::definirEnregistrement(bool enCours)
{
    m_adresse->setEnabled(!enCours);
    m_texte->setEnabled(!enCours);
    m_afficher->setEnabled(!enCours);
    // Clearing the action keeps a second click from starting another save while the first one is
    // pending.
    if (enCours)
        m_enregistrer->definirAction({});
    else
        m_enregistrer->definirAction([this] { lancerDetache(_enregistrer(this), this); });
}

// Static, with the QPointer taken by value: the copy lives in the coroutine frame and turns null
// if the section is destroyed, whereas a member coroutine would resume on a dangling "this".
QCoro::Task<> SectionVideoParcours::_enregistrer(QPointer<SectionVideoParcours> section)
{
    if (!section || !section->m_conteneur)
        co_return;
    const QString adresse = section->m_adresse->texte().trimmed();
    const bool actif = section->m_afficher->isChecked();
    QString identifiant;
    // An address that is present must parse, even with the box unchecked. An empty one is refused
    // if the box is checked; if it is unchecked, the save goes on with an empty identifier.
    if (!adresse.isEmpty()) {
        const ResultatYoutube analyse = analyserSaisieYoutube(adresse);
        if (!analyse.estSucces()) {
            section->m_adresse->definirErreur(analyse.erreur());
            section->m_succes->hide();
            co_return;
        }
        identifiant = *analyse.identifiant();
    } else if (actif) {
        section->m_adresse->definirErreur(
            QStringLiteral("Saisissez une adresse YouTube pour afficher la vidéo."));
        section->m_succes->hide();
        co_return;
    }
    // Locks only after validation, so the early returns above leave the form usable without having
    // to unlock it.
    section->definirEnregistrement(true);
    section->m_adresse->definirErreur(std::nullopt);
    section->m_succes->hide();
    // The shared pointer held by the coroutine keeps the repository alive across the await, even
    // if the container goes first.
    const std::shared_ptr<ParcoursDealerRepository> depot =
        section->m_conteneur->lire(parcoursDealerRepositoryProvider);
    const QString texte = section->m_texte->toPlainText();
    QString echec;
    // A failure is reduced to its text here and reported further down, once the section is known
    // to exist still.
    try {
        if (section->m_champ == champDealer)
            co_await depot->definirVideoDealer(actif, texte, identifiant);
        else
            co_await depot->definirVideoPreselectionne(actif, texte, identifiant);
    } catch (const Erreur& e) {
        echec = e.message();
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // The section may have been destroyed during the write; none of its members may be touched
    // before this test.
    if (!section)
        co_return;
    if (echec.isEmpty()) {
        // Replaces what was typed with the address rebuilt from the extracted identifier, the same
        // form recevoir uses.
        section->m_adresse->definirTexte(urlYoutubePourOuverture(identifiant).value_or(QString()));
        section->m_succes->show();
    } else {
        afficherMessage(section, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
    }
    section->definirEnregistrement(false);
}
