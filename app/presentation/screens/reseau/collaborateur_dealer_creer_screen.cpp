/*
 * Shows the form that creates a dealer collaborator and sends it to the repository. Each edit runs
 * actualiser, which checks the fields and sets the button, the inputs and the error line from
 * m_creation and m_erreur. A click runs _creer, which copies the input, locks the form during the
 * call, then either shows the error with the input kept or signals the list to refresh and leaves
 * the screen. The validation is a static function on plain values, so it needs no widget.
 */
#include "app/presentation/screens/reseau/collaborateur_dealer_creer_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/saisie_chiffres.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{

const QString libelleCreer = QStringLiteral("Créer le collaborateur");

// Checks the shape of the address only: one @ with something before it, no white space, at most
// 254 characters, and a dot inside the domain. The caller trims the text first, since a space at
// either end would be refused here.
bool emailValide(const QString& email)
{
    if (email.size() > 254 || email.count(QLatin1Char('@')) != 1)
        return false;
    for (const QChar c : email)
        if (c.isSpace())
            return false;
    const qsizetype arobase = email.indexOf(QLatin1Char('@'));
    const QString domaine = email.mid(arobase + 1);
    const qsizetype point = domaine.indexOf(QLatin1Char('.'), 1);
    return arobase >= 1 && point > 0 && point < domaine.size() - 1;
}

AppTextField* champ(const QString& nom, const QString& libelle, QWidget* parent)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    return c;
}

QLabel* note(const QString& texte, QWidget* parent)
{
    QLabel* l = texteEcran(texte, {}, AppTextStyles::texteCourant(), parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

CollaborateurDealerCreerScreen::CollaborateurDealerCreerScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
{
    setObjectName(QStringLiteral("collaborateurDealerCreerScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante zone = ecranAvecBarre(this, QStringLiteral("Nouveau collaborateur"));
    QWidget* p = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;
    colonne->addWidget(
        note(QStringLiteral("Utilisez une adresse e-mail qui n'a encore aucun compte TALVO."), p));
    m_nom = champ(QStringLiteral("champNom"), QStringLiteral("Nom"), p);
    m_email = champ(QStringLiteral("champEmail"), QStringLiteral("Adresse e-mail"), p);
    m_telephone = champ(QStringLiteral("champTelephone"), QStringLiteral("Téléphone (facultatif)"), p);
    m_motDePasse = champ(QStringLiteral("champMotDePasse"), QStringLiteral("Mot de passe"), p);
    m_motDePasse->definirSaisieMasquee(true);
    m_motDePasse->definirIndication(QStringLiteral("6 caractères minimum"));
    for (AppTextField* c : {m_nom, m_email, m_telephone, m_motDePasse})
        colonne->addWidget(c);
    colonne->addWidget(note(QStringLiteral("À communiquer au collaborateur en dehors de l'application."), p));
    m_enveloppe = champ(QStringLiteral("champEnveloppe"), QStringLiteral("Enveloppe initiale"), p);
    m_enveloppe->definirIndication(QStringLiteral("Montant maximum que le collaborateur peut distribuer"));
    // Twelve digits stay far below the limit of a 64-bit integer, so typed amounts cannot overflow
    // when they are converted.
    limiterAuxChiffres(m_enveloppe->saisie(), 12);
    colonne->addWidget(m_enveloppe);
    m_rgpd = new QCheckBox(
        QStringLiteral("J'ai informé ce collaborateur du traitement de ses données personnelles."), p);
    m_rgpd->setObjectName(QStringLiteral("caseRgpd"));
    colonne->addWidget(m_rgpd);
    m_erreurTexte = ligneMessage(QStringLiteral("erreurCreation"), CouleursApp::erreur, p);
    colonne->addWidget(m_erreurTexte);
    m_bouton = new PrimaryButton(
        libelleCreer, [this] { lancerDetache(_creer(), this); }, p);
    m_bouton->setObjectName(QStringLiteral("creerCollaborateur"));
    colonne->addWidget(m_bouton);
    colonne->addStretch(1);

    // The signals are connected once all the widgets exist, because actualiser reads and sets
    // them. The direct call at the end gives the first state: with empty fields the button starts
    // disabled.
    for (AppTextField* c : {m_nom, m_email, m_telephone, m_motDePasse, m_enveloppe})
        connect(c->saisie(), &QLineEdit::textChanged, this, [this] { actualiser(); });
    connect(m_rgpd, &QCheckBox::toggled, this, [this] { actualiser(); });
    actualiser();
}

bool CollaborateurDealerCreerScreen::_formulaireValide(const QString& nom,
                                                       const QString& email,
                                                       const QString& motDePasse,
                                                       const QString& enveloppe,
                                                       bool rgpdInforme)
{
    // A name made of spaces becomes empty and is refused. The password is measured untrimmed, so
    // its spaces count towards the 6 to 128 characters.
    const QString n = nom.trimmed();
    bool entier = false;
    // Only the success flag matters here. Empty text fails the conversion, while "0" passes, so an
    // envelope may start at zero.
    enveloppe.trimmed().toLongLong(&entier);
    return !n.isEmpty() && n.size() <= 100 && emailValide(email.trimmed()) && motDePasse.size() >= 6 &&
           motDePasse.size() <= 128 && entier && rgpdInforme;
}

// Derives the whole visible state from the fields and the two state members, so it has to run
// after each change to m_creation or m_erreur. An error stays on display while the user types,
// until the next attempt clears it.
void CollaborateurDealerCreerScreen::actualiser()
{
    const bool valide = _formulaireValide(m_nom->texte(), m_email->texte(), m_motDePasse->texte(),
                                          m_enveloppe->texte(), m_rgpd->isChecked());
    // The list type is spelled out because the elements are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_nom, m_email, m_telephone, m_motDePasse, m_enveloppe, m_rgpd})
        w->setEnabled(!m_creation);
    m_bouton->setText(m_creation ? QStringLiteral("Création en cours…") : libelleCreer);
    m_bouton->setEnabled(valide && !m_creation);
    definirMessage(m_erreurTexte, m_erreur);
}

QCoro::Task<> CollaborateurDealerCreerScreen::_creer()
{
    // The button's state holds the result of the last validation, so this refuses an invalid form
    // as well as a second start during a creation.
    if (m_creation || !m_bouton->isEnabled())
        co_return;
    // The input is copied before the wait, with the same trimming as in the validation, so what is
    // sent is what was checked. The password goes exactly as typed.
    NouveauCollaborateurDealer nouveau;
    nouveau.nom = m_nom->texte().trimmed();
    nouveau.email = m_email->texte().trimmed();
    nouveau.motDePasse = m_motDePasse->texte();
    nouveau.telephone = m_telephone->texte();
    nouveau.enveloppeInitiale = m_enveloppe->texte().trimmed().toLongLong();
    nouveau.rgpdInforme = m_rgpd->isChecked();
    // The lock is set and the old error cleared before actualiser, so the form is already disabled
    // when the call suspends.
    m_creation = true;
    m_erreur.reset();
    actualiser();
    QPointer<CollaborateurDealerCreerScreen> moi(this);
    Conteneur* conteneur = &m_conteneur;
    std::optional<QString> erreur;
    // Reading the provider is inside the block too, so a failure there also ends in a message and
    // an unlocked form.
    try {
        const std::shared_ptr<CollaborateurDealerRepository> depot =
            conteneur->lire(collaborateurDealerRepositoryProvider);
        co_await depot->creer(std::move(nouveau));
    } catch (const CollaborateurDealerException& e) {
        erreur = e.message();
    } catch (...) {
        erreur = QStringLiteral("Une erreur est survenue. Réessayez.");
    }
    // Members are used again from here on, so a destroyed screen has to stop at this point.
    if (!moi)
        co_return;
    m_creation = false;
    if (erreur) {
        m_erreur = erreur;
        actualiser();
        co_return;
    }
    // An empty password also makes the form invalid, so the button stays disabled while the screen
    // leaves and the same entry cannot be sent again.
    m_motDePasse->definirTexte(QString());
    actualiser();
    // The flag is raised before pop(), so it is already set when the previous screen comes back.
    // pop() stays last because the screen may not survive it.
    conteneur->ecrire(collaborateursDealerAActualiserProvider, true);
    afficherMessage(this, QStringLiteral("Collaborateur créé."), BarreMessage::Genre::Succes);
    conteneur->lire(appRouterProvider)->pop();
}
