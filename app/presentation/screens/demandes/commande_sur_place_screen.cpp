/*
 * Shows the owner the shop's tablets for orders on the spot, and lets them add or revoke one.
 * afficher picks a body from the current state and swaps out the old one whole, so a method
 * changes the members first and calls it afterwards. charger reads the mode and the list from the
 * repository; ajouter and revoquer put a dialog before their repository call, hold m_action during
 * it, and reload through charger. These coroutines can outlive the screen, so after a wait they
 * check a QPointer to it before touching its members.
 */
#include "app/presentation/screens/demandes/commande_sur_place_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/demandes/sur_place_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/demandes/sur_place_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// Only active tablets count towards this limit. The message under the add button spells out 5 as
// well, so the two change together.
constexpr int maximumActifs = 5;
const QString connexionRequise =
    QStringLiteral("Connexion requise. Vérifiez votre connexion internet puis réessayez.");

QLabel* texteRouge(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* l = texteEcran(texte, nom, AppTextStyles::texteCourant(), parent);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    return l;
}

QLabel* encadre(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* l = texteEcran(texte, nom, AppTextStyles::texteCourant(), parent);
    l->setStyleSheet(QStringLiteral("border: 1px solid #D1D5DB; border-radius: 8px; padding: 10px;"));
    return l;
}

} // namespace

CommandeSurPlaceScreen::CommandeSurPlaceScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("commandeSurPlaceScreen"));
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(new BarreApplication(QStringLiteral("Commande sur place"), this));
    partie([this](Lecteur& l) {
        m_boutiqueId = l.watch(activeBoutiqueIdProvider);
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        // A failed profile counts as loaded too: m_type is then empty, and the reserved notice
        // appears instead of an endless loading page.
        m_profilCharge = profil.aDonnee() || profil.aErreur();
        m_type = profil.aDonnee() && *profil.valeur() ? std::optional((*profil.valeur())->typeCompte)
                                                      : std::nullopt;
        afficher();
        // The first load needs both the shop and an owner's profile; the flag keeps a later run of
        // this block from starting another.
        if (m_boutiqueId && m_type == AppTypeCompte::proprietaire && !m_premierChargement) {
            m_premierChargement = true;
            // Waits for the event loop, so charger does not redraw from within this block. With
            // the screen as context, the call is dropped if the screen is destroyed first.
            QTimer::singleShot(0, this, [this] { lancerDetache(charger(), this); });
        }
    });
}

int CommandeSurPlaceScreen::actifs() const
{
    return static_cast<int>(
        std::count_if(m_jetons.begin(), m_jetons.end(), [](const AppJetonSurPlace& j) { return j.actif; }));
}

void CommandeSurPlaceScreen::afficher()
{
    QWidget* corps = nullptr;
    // The order matters: shop and profile, then account type, then loading. An empty m_type
    // differs from proprietaire, so an unknown account gets the reserved notice. The last loading
    // page covers only a load with no earlier answer; a reload with m_actif known keeps the list
    // on screen.
    if (!m_boutiqueId || !m_profilCharge)
        corps = pageChargement(this);
    else if (m_type != AppTypeCompte::proprietaire)
        corps = texteCentreEcran(QStringLiteral("— Accès réservé au propriétaire —"),
                                 QStringLiteral("accesReserve"), this);
    else if (!m_actif && m_chargement && !m_erreur)
        corps = pageChargement(this);
    else
        corps = construireListe();
    // Deferred because charger runs up to its first wait inside the click on "Réessayer", so the
    // button being clicked belongs to the body replaced here.
    if (m_corps)
        m_corps->deleteLater();
    m_corps = corps;
    m_colonne->addWidget(corps, 1);
}

// m_actif has three states: empty while no load has succeeded, false when the mode is off for the
// shop, true when the tablets can be listed.
QWidget* CommandeSurPlaceScreen::construireListe()
{
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(20, 16, 20, 16);
    colonne->setSpacing(10);
    if (!m_actif) {
        colonne->addWidget(
            texteRouge(m_erreur.value_or(connexionRequise), QStringLiteral("erreurSurPlace"), page));
        auto* reessayer = new SecondaryButton(
            QStringLiteral("Réessayer"), [this] { lancerDetache(charger(), this); }, page);
        reessayer->setObjectName(QStringLiteral("reessayerSurPlace"));
        reessayer->setEnabled(!m_chargement);
        colonne->addWidget(reessayer, 0, Qt::AlignLeft);
    } else if (!*m_actif) {
        colonne->addWidget(
            encadre(QStringLiteral("Le mode commande sur place n'est pas activé pour votre boutique. "
                                   "Contactez le support Talvo."),
                    QStringLiteral("modeInactif"), page));
    } else {
        colonne->addWidget(
            texteEcran(QStringLiteral("Une tablette = un lien secret. Chaque tablette de votre "
                                      "établissement utilise son propre lien."),
                       QString(), AppTextStyles::texteCourant(), page));
        auto* boutonAjouter = new PrimaryButton(
            QStringLiteral("Ajouter une tablette"), [this] { lancerDetache(ajouter(), this); }, page);
        boutonAjouter->setObjectName(QStringLiteral("ajouterTablette"));
        // Five active and two revoked tablets make actifs() 5, so the button is off; once one is
        // revoked and the list reloaded, it is 4 and the button is back.
        boutonAjouter->setEnabled(!m_action && !m_chargement && actifs() < maximumActifs);
        colonne->addWidget(boutonAjouter, 0, Qt::AlignLeft);
        if (actifs() >= maximumActifs)
            colonne->addWidget(texteEcran(
                QStringLiteral("Maximum 5 tablettes actives. Révoquez-en une pour en ajouter une nouvelle."),
                QStringLiteral("maximumTablettes"), AppTextStyles::texteLeger(), page));
        if (m_erreur)
            colonne->addWidget(texteRouge(*m_erreur, QStringLiteral("erreurSurPlace"), page));
        if (m_jetons.isEmpty())
            colonne->addWidget(texteEcran(QStringLiteral("Aucune tablette pour le moment."),
                                          QStringLiteral("aucuneTablette"), AppTextStyles::texteCourant(),
                                          page));
        for (const AppJetonSurPlace& jeton : m_jetons)
            colonne->addWidget(carteJeton(jeton, page));
    }
    colonne->addStretch(1);
    // Qt needs the page to have its layout before it is handed to the scroll area, which then owns
    // it.
    defilement->setWidget(page);
    return defilement;
}

QWidget* CommandeSurPlaceScreen::carteJeton(const AppJetonSurPlace& jeton, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteJeton"));
    carte->setFrameShape(QFrame::StyledPanel);
    auto* ligne = new QHBoxLayout(carte);
    auto* textes = new QVBoxLayout;
    auto* entete = new QHBoxLayout;
    entete->addWidget(
        texteEcran(jeton.libelle, QStringLiteral("libelleJeton"), AppTextStyles::sousTitre(), carte), 1);
    QLabel* etat = texteEcran(jeton.actif ? QStringLiteral("Actif") : QStringLiteral("Révoqué"),
                              QStringLiteral("etatJeton"), AppTextStyles::texteCourant(), carte);
    etat->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(jeton.actif ? QStringLiteral("#16A34A") : CouleursApp::nomCss(CouleursApp::erreur)));
    entete->addWidget(etat);
    textes->addLayout(entete);
    // A date without a value adds no line, so a missing revocation date leaves no dangling label.
    const auto date = [&](const QString& libelle, const std::optional<QDateTime>& valeur) {
        if (valeur)
            textes->addWidget(texteEcran(libelle + dateJetonSurPlace(*valeur), QString(),
                                         AppTextStyles::texteLeger(), carte));
    };
    date(QStringLiteral("Créée le "), jeton.dateCreation);
    date(QStringLiteral("Révoquée le "), jeton.dateRevocation);
    date(QStringLiteral("Dernière utilisation : "), jeton.derniereUtilisation);
    textes->addWidget(texteEcran(QStringLiteral("Utilisations : ") + QString::number(jeton.nbUtilisations),
                                 QString(), AppTextStyles::texteLeger(), carte));
    ligne->addLayout(textes, 1);
    if (jeton.actif) {
        // The token is captured by value, since charger can replace m_jetons while this card still
        // exists. "this->" is required: inside its own initialiser, the plain name revoquer means
        // the button, not the method.
        auto* revoquer = new SecondaryButton(
            QStringLiteral("Révoquer"), [this, jeton] { lancerDetache(this->revoquer(jeton), this); }, carte);
        revoquer->setObjectName(QStringLiteral("revoquerJeton"));
        revoquer->setEnabled(!m_action);
        ligne->addWidget(revoquer, 0, Qt::AlignTop);
    }
    return carte;
}

// On a SurPlaceException, m_actif and m_jetons keep their former values: a first load then offers
// a retry, while a later one leaves the list up with the message above it.
QCoro::Task<> CommandeSurPlaceScreen::charger()
{
    if (!m_boutiqueId)
        co_return;
    QPointer<CommandeSurPlaceScreen> moi(this);
    // A local copy, because the second repository call is made after a wait, when the screen may
    // already be gone.
    const QString boutiqueId = *m_boutiqueId;
    m_chargement = true;
    m_erreur.reset();
    afficher();
    try {
        const std::shared_ptr<SurPlaceRepository> depot = conteneur().lire(surPlaceRepositoryProvider);
        QCoro::Task<bool> lecture = depot->lireEtat(boutiqueId);
        const bool actif = co_await std::move(lecture);
        // Stays empty when the mode is off, so an earlier list is dropped.
        QList<AppJetonSurPlace> jetons;
        if (actif) {
            QCoro::Task<QList<AppJetonSurPlace>> liste = depot->lister(boutiqueId);
            jetons = co_await std::move(liste);
        }
        if (moi) {
            m_actif = actif;
            m_jetons = std::move(jetons);
        }
    } catch (const SurPlaceException& e) {
        if (moi)
            m_erreur = e.message();
    }
    if (!moi)
        co_return;
    m_chargement = false;
    afficher();
}

QCoro::Task<> CommandeSurPlaceScreen::ajouter()
{
    if (m_action || !m_boutiqueId)
        co_return;
    QPointer<CommandeSurPlaceScreen> moi(this);
    // Cancelling leaves before m_action is set, so there is nothing to undo.
    const std::optional<QString> libelle = co_await demanderLibelleTablette(this);
    if (!moi || !libelle)
        co_return;
    // Turns off the add and revoke buttons during the call, once afficher has rebuilt them.
    m_action = true;
    m_erreur.reset();
    afficher();
    std::optional<AppJetonCree> cree;
    try {
        const std::shared_ptr<SurPlaceRepository> depot = conteneur().lire(surPlaceRepositoryProvider);
        QCoro::Task<AppJetonCree> creation = depot->creer(*m_boutiqueId, *libelle);
        cree = co_await std::move(creation);
    } catch (const SurPlaceException& e) {
        if (moi)
            m_erreur = e.message();
    }
    if (!moi)
        co_return;
    m_action = false;
    afficher();
    // The error is already on screen here; a reload would erase it, since charger clears m_erreur.
    if (!cree)
        co_return;
    // The reload waits for this window to be closed, so the new tablet joins the list only
    // afterwards.
    co_await montrerJetonCree(this, std::move(*cree));
    if (moi)
        co_await charger();
}

// Taken by value, so the coroutine keeps its own token across the waits even if m_jetons is
// replaced.
QCoro::Task<> CommandeSurPlaceScreen::revoquer(AppJetonSurPlace jeton)
{
    if (m_action || !m_boutiqueId)
        co_return;
    QPointer<CommandeSurPlaceScreen> moi(this);
    OptionsConfirmation question;
    question.titre = QStringLiteral("Révoquer « ") + jeton.libelle + QStringLiteral(" » ?");
    question.message =
        QStringLiteral("Cette tablette ne pourra plus prendre de commandes. Cette action est définitive.");
    question.libelleConfirmer = QStringLiteral("Révoquer");
    question.libelleAnnuler = QStringLiteral("Annuler");
    question.destructif = true;
    const bool oui = co_await demanderConfirmation(this, std::move(question));
    if (!moi || !oui)
        co_return;
    m_action = true;
    m_erreur.reset();
    afficher();
    // Kept in a local because charger, which runs after a failure too, clears m_erreur.
    std::optional<QString> echec;
    try {
        const std::shared_ptr<SurPlaceRepository> depot = conteneur().lire(surPlaceRepositoryProvider);
        QCoro::Task<> revocation = depot->revoquer(*m_boutiqueId, jeton.jetonId);
        co_await std::move(revocation);
    } catch (const SurPlaceException& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    m_action = false;
    co_await charger();
    // Restored last, so it also takes the place of any message left by a failed reload.
    if (moi && echec) {
        m_erreur = echec;
        afficher();
    }
}
