/*
 * Credits a shop or a network actor by hand, through a form reached only after the profile check
 * and the reading of the possible targets. Three stacked pages share the screen: loading at index
 * 0, a message at index 1 and the form at index 2. The profile observer chooses among them and
 * starts chargerListes() while the lists have not been read; recharger() then sends the request.
 * Handlers change the members first and call actualiser(), which copies them to the widgets. Two
 * flags, m_lectureEnCours and m_envoi, limit the reading and the sending to one run at a time.
 */
#include "app/presentation/screens/forfaits/recharger_credit_talvo_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"
#include "platform/values/texte_erreur.h"

namespace
{

// These values are compared in actualiser() and also sent to the repository as the kind of
// account. The initial value of m_type in the header repeats the first one and must stay equal to
// it.
const QString typeBoutique = QStringLiteral("boutique");
const QString typeActeur = QStringLiteral("acteur_reseau");

QList<SearchSelectItem> items(const QList<std::pair<QString, QString>>& paires)
{
    QList<SearchSelectItem> liste;
    for (const auto& [id, libelle] : paires)
        liste.append({id, libelle});
    return liste;
}

} // namespace

RechargerCreditTalvoScreen::RechargerCreditTalvoScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("rechargerCreditTalvoScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Recharger un crédit Talvo"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));

    auto* pageEtat = new QWidget(this);
    auto* colonneEtat = new QVBoxLayout(pageEtat);
    colonneEtat->addStretch(1);
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatRecharge"), pageEtat);
    colonneEtat->addWidget(m_etat);
    m_reessayer = new QPushButton(QStringLiteral("Réessayer"), pageEtat);
    m_reessayer->setObjectName(QStringLiteral("reessayer"));
    connect(m_reessayer, &QPushButton::clicked, this, [this] { lancerDetache(chargerListes(), this); });
    colonneEtat->addWidget(m_reessayer, 0, Qt::AlignHCenter);
    colonneEtat->addStretch(2);
    m_pages->addWidget(pageEtat);
    // Called after the other two pages are added, because the form must receive index 2, the
    // number used by setCurrentIndex().
    construireFormulaire();

    // Registered last: the callback uses the pages, the message label and the retry button, which
    // must already exist.
    partie([this](Lecteur& l) {
        const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
        if (acces.etat == AccesOperateur::Etat::Chargement) {
            m_pages->setCurrentIndex(0);
            return;
        }
        // Tested before the lists, so a profile that loses its access leaves the form even when
        // the lists were read earlier.
        if (acces.refuse()) {
            montrerEtat(acces.message, false);
            return;
        }
        // Lists read once are kept for the life of the screen, and a later profile change returns
        // to the form without another read. After a failed read this is still false, so a profile
        // change also tries again.
        if (m_listesLues) {
            m_pages->setCurrentIndex(2);
            return;
        }
        m_pages->setCurrentIndex(0);
        lancerDetache(chargerListes(), this);
    });
}

void RechargerCreditTalvoScreen::construireFormulaire()
{
    const ColonneDefilante zone = colonneDefilanteCentree(this, 560, 16, 12);
    zone.zone->setObjectName(QStringLiteral("defilementRecharge"));
    QVBoxLayout* colonne = zone.colonne;
    QWidget* formulaire = zone.contenu;

    colonne->addWidget(
        texteEcran(QStringLiteral("Recharge manuelle — en attendant l'intégration Mobile Money."),
                   QStringLiteral("noteRecharge"), AppTextStyles::texteCourant(), formulaire));
    auto* types = new QHBoxLayout;
    m_typeBoutique = new PuceChoix(QStringLiteral("Boutique"), QStringLiteral("typeBoutique"), formulaire);
    m_typeActeur = new PuceChoix(QStringLiteral("Acteur réseau"), QStringLiteral("typeActeur"), formulaire);
    connect(m_typeBoutique, &QPushButton::clicked, this, [this] { choisirType(typeBoutique); });
    connect(m_typeActeur, &QPushButton::clicked, this, [this] { choisirType(typeActeur); });
    types->addWidget(m_typeBoutique);
    types->addWidget(m_typeActeur);
    types->addStretch(1);
    colonne->addLayout(types);

    m_champCible = new SearchSelectField(QStringLiteral("Boutique"), formulaire);
    m_champCible->setObjectName(QStringLiteral("cible"));
    // The chosen id is kept in m_cible, which is what recharger() reads; actualiser() then hands
    // it back to the field.
    connect(m_champCible, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_cible = id;
        actualiser();
    });
    colonne->addWidget(m_champCible);
    m_montant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                           QStringLiteral("Ex : 5000"), {}, formulaire);
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, formulaire);
    colonne->addWidget(m_montant);
    colonne->addWidget(m_notes);
    m_messageErreur = texteEcran(
        QString(), QStringLiteral("erreurRecharge"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), formulaire);
    m_messageSucces = texteEcran(
        QString(), QStringLiteral("succesRecharge"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), formulaire);
    colonne->addWidget(m_messageErreur);
    colonne->addWidget(m_messageSucces);
    // The indicator and the button take turns: actualiser() shows the first during a sending and
    // the second the rest of the time.
    m_indicateur = indicateurProgression(formulaire, QStringLiteral("indicateurEnvoi"));
    colonne->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    m_bouton = new PrimaryButton(
        QStringLiteral("Recharger"), [this] { lancerDetache(recharger(), this); }, formulaire);
    m_bouton->setObjectName(QStringLiteral("recharger"));
    colonne->addWidget(m_bouton);
    colonne->addStretch(1);
    m_pages->addWidget(zone.zone);
    // Gives the new widgets their starting state: empty lists, no message and the button visible.
    actualiser();
}

QCoro::Task<> RechargerCreditTalvoScreen::chargerListes()
{
    // Both the observer and "Réessayer" can start a read. A second call returns at once while the
    // first is waiting.
    if (m_lectureEnCours)
        co_return;
    QPointer<RechargerCreditTalvoScreen> moi(this);
    m_lectureEnCours = true;
    m_pages->setCurrentIndex(0);
    std::optional<CiblesRecharge> cibles;
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        cibles = co_await depot->lireCiblesRecharge();
    } catch (...) {
        // The screen may be gone after a failure too, so the handler writes only to a local
        // variable; members wait until moi has been tested.
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_lectureEnCours = false;
    // m_listesLues stays false on this path, which lets "Réessayer" start a new read.
    if (erreur) {
        montrerEtat(*erreur, true);
        co_return;
    }
    // Reached only without an error, so cibles holds a value here.
    m_boutiques = items(cibles->boutiques);
    m_acteurs = items(cibles->acteurs);
    m_listesLues = true;
    actualiser();
    m_pages->setCurrentIndex(2);
}

// The retry button goes with a failed read. A refused access hides it, since reading the lists
// again would not change the profile.
void RechargerCreditTalvoScreen::montrerEtat(const QString& texte, bool reessayer)
{
    m_etat->setText(texte);
    m_reessayer->setVisible(reessayer);
    m_pages->setCurrentIndex(1);
}

void RechargerCreditTalvoScreen::choisirType(const QString& type)
{
    if (m_envoi)
        return;
    m_type = type;
    // An id belongs to the list of one kind, so the target is dropped and must be chosen again
    // after each change of kind.
    m_cible.reset();
    actualiser();
}

void RechargerCreditTalvoScreen::actualiser()
{
    const bool boutique = m_type == typeBoutique;
    m_typeBoutique->setChecked(boutique);
    m_typeActeur->setChecked(!boutique);
    m_champCible->definirLibelle(boutique ? QStringLiteral("Boutique") : QStringLiteral("Acteur réseau"));
    // The items go in before the selected id, which refers to one of them.
    m_champCible->definirItems(boutique ? m_boutiques : m_acteurs);
    m_champCible->definirIdSelectionne(m_cible);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_typeBoutique, m_typeActeur, m_champCible, m_montant, m_notes})
        w->setEnabled(!m_envoi);
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    m_messageSucces->setText(m_succes.value_or(QString()));
    m_messageSucces->setVisible(m_succes.has_value());
    m_indicateur->setVisible(m_envoi);
    m_bouton->setVisible(!m_envoi);
}

QCoro::Task<> RechargerCreditTalvoScreen::recharger()
{
    if (m_envoi)
        co_return;
    const std::optional<Nombre> montant = lireNombrePoint(m_montant->texte().trimmed());
    // The order matters: montant is tested for presence before it is dereferenced. With a target
    // chosen, 5000 passes, while 0 fails the last comparison.
    if (!m_cible || !montant || !montant->estFini() || !(*montant > Nombre(0))) {
        m_erreur = QStringLiteral("Sélectionnez une cible et un montant valide.");
        actualiser();
        co_return;
    }
    // For the kind "boutique", a target "b1" and the amount 5000, this gives "boutique|b1|5000".
    // The notes are left out, so correcting them alone does not change the key.
    const QString signature = m_type + QLatin1Char('|') + *m_cible + QLatin1Char('|') + montant->texte();
    // If 5000 fails and is sent again unchanged, the same key goes out, so both attempts carry one
    // identity. Changing the amount to 6000 first draws a new key.
    if (!m_cle || m_signature != signature) {
        m_cle = uuidV4();
        m_signature = signature;
    }
    const QString notesSaisies = m_notes->texte().trimmed();
    const std::optional<QString> notes = notesSaisies.isEmpty() ? std::nullopt : std::optional(notesSaisies);
    // Local copies keep the request on the values that were checked, whatever happens to the
    // members during the wait.
    const QString cible = *m_cible;
    const QString type = m_type;
    const std::optional<QString> cle = m_cle;
    // Set before the first wait, so that a second click meets the test at the top and does not
    // send twice.
    m_envoi = true;
    m_erreur.reset();
    m_succes.reset();
    actualiser();
    QPointer<RechargerCreditTalvoScreen> moi(this);
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
        co_await depot->crediterCompteTalvo(cible, cle, *montant, notes, type);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_envoi = false;
    // A failure leaves the fields, the key and the signature in place for another attempt.
    if (erreur) {
        m_erreur = erreur;
    } else {
        // Forgetting the key makes an identical recharge entered next a new operation with its own
        // key. The kind and the target stay selected; only the amount and the notes are emptied.
        m_cle.reset();
        m_signature.reset();
        m_succes = QStringLiteral("Crédit rechargé avec succès.");
        m_montant->definirTexte(QString());
        m_notes->definirTexte(QString());
    }
    actualiser();
}
