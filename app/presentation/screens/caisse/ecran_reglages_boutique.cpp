/*
 * Runs the common life of a shop's settings page: wait for the shop, the profile and the rights,
 * load the values once, check the permission, then show and save. demarrer registers construire,
 * which picks a body and notes its kind in m_genreCorps to avoid rebuilding the same one. lire,
 * afficherPage and preparerEnregistrement supply what a given page reads, shows and writes. The
 * state flags are shared between construire and the two coroutines, which check that the screen
 * still exists after each wait.
 */
#include "app/presentation/screens/caisse/ecran_reglages_boutique.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/tache_detachee.h"

EcranReglagesBoutique::EcranReglagesBoutique(Conteneur& conteneur,
                                             QString titre,
                                             QString permission,
                                             QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_titre(std::move(titre))
    , m_permission(std::move(permission))
{
    AppTheme::fondEcran(*this);
    m_zoneCorps = new QVBoxLayout(this);
    m_zoneCorps->setContentsMargins(0, 0, 0, 0);
    m_zoneCorps->setSpacing(0);
}

EcranReglagesBoutique::~EcranReglagesBoutique() = default;

// The constructor only prepares an empty zone; nothing is watched or loaded before this call. It
// also sets m_partie, which _charger and the retry button use to run construire again.
void EcranReglagesBoutique::demarrer()
{
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

void EcranReglagesBoutique::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // m_chargement stays set until a load succeeds, m_chargeEnCours stops a second load when the
    // profile or the rights trigger another pass, and an error holds everything until the user
    // retries.
    if (boutique && m_chargement && !m_chargeEnCours && !m_erreurChargement)
        lancerDetache(_charger(), this);
    if (m_erreurChargement) {
        oublierPage();
        remplacerCorps(pageErreurChargement(), QStringLiteral("erreur"));
        return;
    }
    const bool droitsEnChargement = !permissions.aDonnee() || !etatProfil.aDonnee();
    // The profile or the rights read again (a new snapshot): the page shown stays until they are known.
    if (droitsEnChargement && !m_chargement &&
        (m_genreCorps == QStringLiteral("page") || m_genreCorps == QStringLiteral("restreint")))
        return;
    if (!boutique || m_chargement || droitsEnChargement) {
        // Passes repeat while the values arrive; testing the kind keeps the same indicator instead
        // of creating one each time.
        if (m_genreCorps != QStringLiteral("chargement")) {
            oublierPage();
            remplacerCorps(pageChargement(this), QStringLiteral("chargement"));
        }
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    // permissions holds a value here, because the branch above returned otherwise. The profile may
    // be known and still absent, in which case no account type is passed.
    if (!aLaPermission(m_permission, QStringLiteral("administration_boutique"), *permissions.valeur(),
                       type)) {
        if (m_genreCorps != QStringLiteral("restreint")) {
            oublierPage();
            remplacerCorps(pageRestreinte(), QStringLiteral("restreint"));
        }
        return;
    }
    // Called on each pass that gets this far, so a change of rights reaches a page already on
    // screen.
    afficherPage(*permissions.valeur(), type);
}

void EcranReglagesBoutique::suivreControle(QWidget* controle)
{
    m_controles.emplace_back(controle);
}

void EcranReglagesBoutique::actualiserControles()
{
    // The pointers are guarded: a control destroyed with its page reads as null and is skipped.
    for (const QPointer<QWidget>& c : m_controles)
        if (c)
            c->setEnabled(!m_enregistrement);
}

// The field writes straight into *cible at each keystroke, so the target must outlive the field.
// The link goes one way: changing *cible later does not change the text shown.
AppTextField* EcranReglagesBoutique::champLie(
    QString* cible, const QString& nom, const QString& libelle, const QString& indication, QWidget* parent)
{
    auto* champ = new AppTextField(libelle, parent);
    champ->setObjectName(nom);
    champ->definirIndication(indication);
    // Filled before the connection below, so that the initial text is not written back to the
    // target.
    champ->definirTexte(*cible);
    connect(champ->saisie(), &QLineEdit::textChanged, this,
            [cible](const QString& texte) { *cible = texte; });
    suivreControle(champ);
    return champ;
}

QCheckBox* EcranReglagesBoutique::caseLiee(bool* cible,
                                           const QString& nom,
                                           const QString& libelle,
                                           QWidget* parent,
                                           std::function<void(bool)> reaction)
{
    auto* coche = new QCheckBox(libelle, parent);
    coche->setObjectName(nom);
    coche->setChecked(*cible);
    // The target is updated before reaction runs, so reaction can already read the new value
    // there. An empty reaction is allowed.
    connect(coche, &QCheckBox::toggled, this, [cible, reaction](bool v) {
        *cible = v;
        if (reaction)
            reaction(v);
    });
    suivreControle(coche);
    return coche;
}

// The body and its kind change together; construire relies on the kind to know what is on screen.
void EcranReglagesBoutique::remplacerCorps(QWidget* corps, const QString& genre)
{
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
    m_genreCorps = genre;
}

QCoro::Task<> EcranReglagesBoutique::_charger()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    // Leaves before m_chargeEnCours is set, so a later pass with a shop can start the load.
    if (!boutique)
        co_return;
    m_chargeEnCours = true;
    // The screen may be destroyed during the wait. The outcome is therefore kept in locals, and no
    // member is touched until moi has been checked.
    QPointer<EcranReglagesBoutique> moi(this);
    std::exception_ptr echec;
    Application appliquer;
    try {
        QCoro::Task<Application> lecture = lire(*boutique);
        appliquer = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // Cleared on success and on failure alike; left set, it would keep construire from starting
    // another load.
    m_chargeEnCours = false;
    if (echec) {
        // m_chargement is not cleared here, so removing the message is enough for construire to
        // load again.
        m_erreurChargement = QStringLiteral("Erreur : ") + descriptionEchec(echec);
        m_partie->reconstruire();
        co_return;
    }
    // lire's result is a function, applied only now that the screen is known to exist, and before
    // the rebuild that shows the values.
    appliquer();
    m_chargement = false;
    m_partie->reconstruire();
}

QCoro::Task<> EcranReglagesBoutique::_enregistrer()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    // The last test ignores a second request while a save is running.
    if (!boutique || !utilisateur || m_enregistrement)
        co_return;
    const std::optional<Ecriture> ecriture = preparerEnregistrement(*boutique, *utilisateur);
    // Nothing to write: the old success message goes, while m_erreur stays as
    // preparerEnregistrement left it.
    if (!ecriture) {
        m_succes.reset();
        actualiserEnregistrement();
        co_return;
    }
    // Set before actualiserEnregistrement, so that the call sees a save in progress and no old
    // message.
    m_enregistrement = true;
    m_erreur.reset();
    m_succes.reset();
    actualiserEnregistrement();
    QPointer<EcranReglagesBoutique> moi(this);
    std::exception_ptr echec;
    try {
        // ecriture is a local of the coroutine, so the function and what it captured last until
        // the write ends.
        co_await (*ecriture)();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // Both messages were reset above, so exactly one is set at the end.
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + descriptionEchec(echec);
    else
        m_succes = QStringLiteral("Paramètres enregistrés.");
    m_enregistrement = false;
    actualiserEnregistrement();
}

// Needs m_erreurChargement to be set, which construire checks before calling it.
QWidget* EcranReglagesBoutique::pageErreurChargement()
{
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(m_titre, page));
    colonne->addStretch(1);
    QLabel* erreur = texteEcran(*m_erreurChargement, QStringLiteral("erreurChargement"),
                                AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), page);
    erreur->setAlignment(Qt::AlignCenter);
    colonne->addWidget(erreur);
    auto* reessayer = new SecondaryButton(
        QStringLiteral("Réessayer"),
        [this] {
            // The order matters: construire shows the error page again for as long as the message
            // is there.
            m_erreurChargement.reset();
            m_partie->reconstruire();
        },
        page);
    reessayer->setObjectName(QStringLiteral("reessayerChargement"));
    colonne->addWidget(reessayer, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
    return page;
}

// Keeps the title bar but creates no control. The rights are still watched, so a later grant
// replaces this page.
QWidget* EcranReglagesBoutique::pageRestreinte()
{
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(m_titre, page));
    QLabel* restreint = texteEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"),
                                   AppTextStyles::texteCourant(), page);
    restreint->setAlignment(Qt::AlignCenter);
    colonne->addWidget(restreint, 1);
    return page;
}

QLabel* EcranReglagesBoutique::titreSection(const QString& contenu, QWidget* parent)
{
    // Titles share this object name, so it marks a kind of label and not a single one.
    return texteEcran(contenu, QStringLiteral("titreSection"), AppTextStyles::sousTitre(), parent);
}

QLabel* EcranReglagesBoutique::note(const QString& contenu, QWidget* parent)
{
    return texteEcran(contenu, QStringLiteral("noteSection"), AppTextStyles::texteLeger(), parent);
}

void EcranReglagesBoutique::ajouterSection(QVBoxLayout* colonne,
                                           const QString& titre,
                                           const QString& texteNote,
                                           QWidget* parent)
{
    colonne->addWidget(titreSection(titre, parent));
    colonne->addWidget(note(texteNote, parent));
}
