/*
 * Builds the form that creates a stock location or edits an existing one, and saves it through the
 * repository. The constructor lays out three alternative pages in one column (loading, restricted
 * access, form) and picks the visible one from the watched profile and permissions. The presence
 * of m_emplacement decides everything that differs between creating and editing: title, button
 * text, prefilled values and the repository call. A press on the button runs valider, which checks
 * the mandatory fields, locks the form, awaits the write, then either shows the error and unlocks
 * or leaves the screen.
 */
#include "app/presentation/screens/stock/create_emplacement_screen.h"

#include <cmath>

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"

namespace
{
// The Qt parent owns the new field, so the returned pointer is only a handle; the column merely
// places it. The nom argument becomes the object name under which the field can be found.
AppTextField* champ(const QString& nom,
                    const QString& libelle,
                    const QString& indication,
                    QWidget* parent,
                    QVBoxLayout* colonne)
{
    auto* c = new AppTextField(libelle, parent);
    c->setObjectName(nom);
    c->definirIndication(indication);
    colonne->addWidget(c);
    return c;
}

QLabel* titreSection(const QString& texte, QWidget* parent, QVBoxLayout* colonne)
{
    auto* titre = new QLabel(texte, parent);
    appliquerStyleTexte(titre, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(titre);
    return titre;
}

// Blank input counts as absent: "  B2 " gives "B2", while "   " gives no value at all. When
// editing, emptying a prefilled level therefore sends it as absent, not as an empty string.
std::optional<QString> optionnel(const AppTextField* c)
{
    const QString texte = c->texte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

// A decimal point only; anything else is no capacity.
std::optional<Nombre> capacite(const QString& saisie)
{
    const QString texte = saisie.trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double valeur = texte.toDouble(&ok);
    // Qt also parses "inf" and "nan" with ok set to true, so the finite check is what keeps them
    // out of the stored capacity.
    if (!ok || !std::isfinite(valeur))
        return std::nullopt;
    return Nombre(valeur);
}
} // namespace

// m_emplacement is moved into place in the initializer list because the title, the button text and
// the prefilling in construireFormulaire all read it while the body runs.
CreateEmplacementScreen::CreateEmplacementScreen(Conteneur& conteneur,
                                                 std::optional<AppEmplacement> emplacement,
                                                 QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_emplacement(std::move(emplacement))
{
    setObjectName(QStringLiteral("createEmplacementScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, m_emplacement ? QStringLiteral("Modifier l'emplacement")
                                                                  : QStringLiteral("Nouvel emplacement"));
    // The three pages share one column without a stacked widget: a hidden widget takes no room in
    // a box layout, so the one left visible gets the space.
    m_chargement = pageChargement(c.contenu);
    c.colonne->addWidget(m_chargement, 1);
    m_restreint = new QLabel(QStringLiteral("— Accès restreint —"), c.contenu);
    m_restreint->setObjectName(QStringLiteral("accesRestreint"));
    m_restreint->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_restreint, AppTextStyles::texteCourant());
    c.colonne->addWidget(m_restreint, 1);
    m_formulaire = new QWidget(c.contenu);
    auto* colonne = new QVBoxLayout(m_formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    construireFormulaire(m_formulaire, colonne);
    c.colonne->addWidget(m_formulaire);
    c.colonne->addStretch(0);

    // The three visibility flags exclude each other. Without permission data only the loading page
    // shows; with data, permis chooses between the form and the restricted notice.
    partie([this](Lecteur& l) {
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
        const bool charge = permissions.aDonnee();
        const std::optional<AppTypeCompte> type =
            profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
        // charge must stay on the left of the &&: the permission value is dereferenced on the
        // right, which is valid only once the data is there.
        const bool permis =
            charge && aLaPermission(QStringLiteral("creer_modifier_emplacement"),
                                    QStringLiteral("emplacements"), *permissions.valeur(), type);
        m_chargement->setVisible(!charge);
        m_restreint->setVisible(charge && !permis);
        m_formulaire->setVisible(permis);
    });
}

CreateEmplacementScreen::~CreateEmplacementScreen() = default;

// Creates every input, then prefills them when editing. The prefilling has to stay last, since it
// writes through the field pointers assigned above it.
void CreateEmplacementScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    titreSection(QStringLiteral("Niveaux obligatoires"), contenu, colonne);
    m_site = champ(QStringLiteral("champSite"), QStringLiteral("Site"),
                   QStringLiteral("Ex : Boutique Centrale"), contenu, colonne);
    m_warehouse = champ(QStringLiteral("champWarehouse"), QStringLiteral("Warehouse"),
                        QStringLiteral("Ex : Entrepôt A"), contenu, colonne);
    m_locationNum = champ(QStringLiteral("champLocationNum"), QStringLiteral("Location N°"),
                          QStringLiteral("Ex : L01"), contenu, colonne);
    titreSection(QStringLiteral("Niveaux optionnels"), contenu, colonne);
    auto* note =
        new QLabel(QStringLiteral("À renseigner uniquement si votre organisation en a besoin."), contenu);
    appliquerStyleTexte(note, AppTextStyles::texteLeger());
    colonne->addWidget(note);
    m_bay = champ(QStringLiteral("champBay"), QStringLiteral("Bay"), QStringLiteral("Optionnel"), contenu,
                  colonne);
    m_row = champ(QStringLiteral("champRow"), QStringLiteral("Row"), QStringLiteral("Optionnel"), contenu,
                  colonne);
    m_tier = champ(QStringLiteral("champTier"), QStringLiteral("Tier"), QStringLiteral("Optionnel"), contenu,
                   colonne);
    m_bin = champ(QStringLiteral("champBin"), QStringLiteral("Bin"), QStringLiteral("Optionnel"), contenu,
                  colonne);
    titreSection(QStringLiteral("Capacité (optionnel)"), contenu, colonne);
    m_capacite = champ(QStringLiteral("champCapacite"), QStringLiteral("Capacité max en unités"),
                       QStringLiteral("Ex : 500"), contenu, colonne);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_action = new BoutonOuProgression(
        m_emplacement ? QStringLiteral("Enregistrer") : QStringLiteral("Créer l'emplacement"),
        [this] { lancerDetache(valider(), this); }, contenu);
    colonne->addWidget(m_action);

    if (m_emplacement) {
        const AppEmplacement& e = *m_emplacement;
        m_site->definirTexte(e.site);
        m_warehouse->definirTexte(e.warehouse);
        m_locationNum->definirTexte(e.locationNum);
        // An absent optional level is shown as an empty field, which optionnel turns back into an
        // absent value on saving, so an untouched field makes the round trip unchanged.
        m_bay->definirTexte(e.bay.value_or(QString()));
        m_row->definirTexte(e.row.value_or(QString()));
        m_tier->definirTexte(e.tier.value_or(QString()));
        m_bin->definirTexte(e.bin.value_or(QString()));
        m_capacite->definirTexte(e.capaciteMax ? e.capaciteMax->texte() : QString());
    }
}

// Keeps the flag, the eight inputs and the button in step, so that what is on screen cannot be
// edited while a write is pending. Each call with true needs a matching call with false if the
// screen is to stay usable.
void CreateEmplacementScreen::definirEnregistrement(bool enCours)
{
    m_enregistrement = enCours;
    for (AppTextField* c : {m_site, m_warehouse, m_locationNum, m_bay, m_row, m_tier, m_bin, m_capacite})
        c->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
}

// Runs detached from the button. No co_await stands between the test of m_enregistrement and the
// call that sets it, so a second press cannot slip in between and start another write.
QCoro::Task<> CreateEmplacementScreen::valider()
{
    if (m_enregistrement)
        co_return;
    const QString site = m_site->texte().trimmed();
    const QString warehouse = m_warehouse->texte().trimmed();
    const QString locationNum = m_locationNum->texte().trimmed();
    // The values are already trimmed here, so a field holding only spaces counts as missing.
    if (site.isEmpty() || warehouse.isEmpty() || locationNum.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Site, Warehouse et Location N° sont obligatoires."));
        co_return;
    }
    Conteneur& c = conteneur();
    // With no active boutique the method ends before the form is locked, leaving the inputs as
    // they were.
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen and its window may be destroyed while the write is awaited. Both pointers are
    // guarded and taken before the first suspension, because this must not be used afterwards
    // without a check.
    QPointer<CreateEmplacementScreen> moi(this);
    QPointer<QWidget> fenetre(window());
    definirEnregistrement(true);
    definirMessage(m_erreur, std::nullopt);
    // The input is read in full before the wait. An edit sends the whole form, not just the fields
    // that changed.
    SaisieEmplacement saisie{.site = site,
                             .warehouse = warehouse,
                             .locationNum = locationNum,
                             .bay = optionnel(m_bay),
                             .row = optionnel(m_row),
                             .tier = optionnel(m_tier),
                             .bin = optionnel(m_bin),
                             .capaciteMax = capacite(m_capacite->texte())};
    std::exception_ptr echec;
    try {
        const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
        // Thrown inside the try so that a missing user ends up on the same error line as a failed
        // write, with the form unlocked again.
        if (!utilisateur)
            throw Erreur(QStringLiteral("Aucun utilisateur connecté."));
        const std::shared_ptr<EmplacementRepository> depot = c.lire(emplacementRepositoryProvider);
        if (m_emplacement) {
            QCoro::Task<> ecriture =
                depot->modifierEmplacement(utilisateur->uid, *boutique, m_emplacement->id, std::move(saisie),
                                           m_emplacement->modifTimestamp);
            co_await std::move(ecriture);
        } else {
            QCoro::Task<> ecriture = depot->creerEmplacement(utilisateur->uid, *boutique, std::move(saisie));
            co_await std::move(ecriture);
        }
    } catch (...) {
        // The failure is kept instead of being shown here, so that success and failure both pass
        // the check on moi before a widget is touched.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    definirEnregistrement(false);
    // On failure the screen stays open with the typed values in place, ready for another attempt.
    if (echec) {
        definirMessage(m_erreur, QStringLiteral("Erreur : ") + descriptionEchec(echec));
        co_return;
    }
    // The notice goes to the window and not to this screen, which is about to be closed and would
    // take the message with it.
    if (!c.lire(estEnLigneProvider) && fenetre) {
        afficherMessage(fenetre, QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."),
                        BarreMessage::Genre::Info, 3000);
    }
    c.lire(appRouterProvider)->pop();
}
