/*
 * Builds the till that the sale tests run on: a router, a state container with a fixed profile and
 * permissions, and a shop on the in-process backend. preparer must come first, since the seeding
 * methods use its shop and ouvrir its router; liberer undoes it, and the pair can be repeated on
 * one object. Articles and clients go straight into the local cache, while stock, settings and
 * other documents are written to the server. ouvrir then shows the sale screen and hands it to the
 * test.
 */
#include "tests/app/ventes/environnement_caisse.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/router/app_routes.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "tests/platform/attente_erreur.h"

EnvironnementCaisse::EnvironnementCaisse()
    : m_env(std::make_unique<EnvironnementSync>())
{
    m_env->activerRest();
}

EnvironnementCaisse::~EnvironnementCaisse() = default;

void EnvironnementCaisse::preparer(AppTypeCompte type, std::optional<Carte> permissions)
{
    // A fixed device id keeps it the same from one run to the next; liberer removes it.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_env->definirEnLigne(true);
    // Plain labels stand in for the dashboard and the sale detail, so that leaving the sale screen
    // has somewhere to go without loading other real screens.
    std::vector<Route> routes{
        Route{QStringLiteral("/dashboard"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("accueil")); }},
        Route{QStringLiteral("/vente/:venteId"), [](const EtatNavigation& e) {
                  return new QLabel(QStringLiteral("detail ") + e.parametre(QStringLiteral("venteId")));
              }}};
    // Only the new sale entry is taken from the application's table, so the test opens the screen
    // the way the application builds it.
    for (const RouteApplication& r : tableRoutes())
        if (r.motif == QLatin1String("/vente/nouvelle")) {
            auto construire = r.construire;
            // Inserted at index 1, ahead of "/vente/:venteId", whose parameter could also match
            // "nouvelle". The lambda reads m_conteneur when the route is built, not here: the
            // container does not exist yet.
            routes.insert(routes.begin() + 1, Route{r.motif, [this, construire](const EtatNavigation& e) {
                                                        return construire(*m_conteneur, e);
                                                    }});
        }
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/dashboard"));
    m_routeur->demarrer();
    AppUserProfile profil;
    profil.uid = m_env->uid();
    profil.typeCompte = type;
    // Without a map the profile has an empty set of permissions, not a missing one.
    const Carte droits = permissions.value_or(Carte());
    std::vector<Surcharge> surcharges;
    // The router has to exist before the container, because it is handed over as an override.
    // Profile and permissions are given as ready values, so neither is loaded from the shop.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    surcharges.push_back(currentUserProfileProvider.surchargerPar(
        [profil](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(profil); }));
    surcharges.push_back(
        currentPermissionsProvider.surchargerPar([droits](Ref&) { return Flux<Carte>::valeur(droits); }));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    // The shop becomes active only here, so anything watching it in the container sees it change
    // after creation.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

// Takes down what preparer built, in order: detached tasks end first because they may still use
// the container, then the screens go, then the router and the container they refer to.
void EnvironnementCaisse::liberer()
{
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_env->definirEnLigne(true);
    // Deleting the host widget destroys the screens inside it, and the QPointer m_ecran then
    // becomes null by itself.
    if (m_routeur)
        delete m_routeur->hote();
    m_routeur.reset();
    m_conteneur.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

void EnvironnementCaisse::reglage(const QString& cle, const Valeur& valeur)
{
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    BaseDocuments& d = m_env->kit().documents();
    // The document is read from the server, changed in one field and written back whole, so the
    // shop's other fields keep their values.
    Carte boutique = attendre(d.lire(d.document(chemin), SourceLecture::Serveur)).donnees();
    boutique.inserer(cle, valeur);
    m_env->ecrireSurServeur(chemin, boutique);
}

void EnvironnementCaisse::article(const QString& id,
                                  const QString& nom,
                                  const QString& type,
                                  double prixHt,
                                  std::optional<QString> composantsJson,
                                  std::optional<QString> codeBarre,
                                  const QString& statut)
{
    // Seeds an article without VAT, so the price before tax is also the price to pay. The
    // reference derives from the id: "riz" gives "ART-riz". No stock is created; that takes a
    // separate call to stock.
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = m_boutique;
    a.type = type;
    a.ref = QStringLiteral("ART-") + id;
    a.nom = nom;
    a.categorieId = QString();
    a.statut = statut;
    a.prixVenteHt = prixHt;
    a.tvaActive = false;
    a.tva = 0.0;
    a.composantsJson = composantsJson;
    a.codeBarre = codeBarre;
    a.configAchatJson = std::optional<QString>(QStringLiteral(R"({"prf_enc":400})"));
    attendre(m_env->database(*m_conteneur)->articlesDao().upsertArticle(a));
}

void EnvironnementCaisse::client(const QString& id, const QString& nom, bool divers)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = m_boutique;
    c.nom = nom;
    c.statut = QStringLiteral("actif");
    c.estClientDivers = divers;
    c.pointsFidelite = 0.0;
    attendre(m_env->database(*m_conteneur)->clientsDao().upsertClient(c));
}

void EnvironnementCaisse::stock(const QString& articleId, const Carte& champs)
{
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/stocks/%2").arg(m_boutique, articleId), champs);
}

void EnvironnementCaisse::documentServeur(const QString& chemin, const Carte& champs)
{
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin), champs);
}

// Returns null when the route did not lead to a sale screen or when the load takes more than 20
// seconds, so callers check the result before using it.
CreateVenteScreen* EnvironnementCaisse::ouvrir(std::any extra, bool attendreChargement)
{
    QStackedWidget* hote = m_routeur->hote();
    hote->resize(1366, 768);
    hote->show();
    m_routeur->push(QStringLiteral("/vente/nouvelle"), std::move(extra));
    m_ecran = qobject_cast<CreateVenteScreen*>(m_routeur->ecranCourant());
    // Lets a test look at the screen while it is still loading.
    if (m_ecran && !attendreChargement)
        return m_ecran;
    if (!m_ecran || !QTest::qWaitFor([this] { return !m_ecran->chargement(); }, 20000))
        return nullptr;
    // Handles what the end of the load has queued before the test looks for widgets.
    QCoreApplication::processEvents();
    return m_ecran;
}
