/*
 * Gives each test a shop of its own on top of one backend kept for the fixture's whole life.
 * nouvelleBoutique builds the container and the shop id that the other helpers read, so it comes
 * first, and terminer undoes what a test changed. Article and location rows go into the
 * container's cache database, while ecrire puts documents on the server under the shop's path.
 * Server reads go through a second client, so they show what the backend holds and not what the
 * tested client cached.
 */
#include "fixture_operations_stock.h"

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/stock/fonctions_stock.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "tests/platform/attente_erreur.h"

FixtureOperationsStock::FixtureOperationsStock()
    : m_env(std::make_unique<EnvironnementSync>())
{
    m_env->activerRest();
}

// Members are destroyed in reverse order of declaration, so a container still open goes before the
// clock it points to and before the environment.
FixtureOperationsStock::~FixtureOperationsStock() = default;

AppDatabase& FixtureOperationsStock::db()
{
    return *m_env->database(*m_conteneur);
}

void FixtureOperationsStock::nouvelleBoutique(std::vector<Surcharge> autres)
{
    oublierReponsesPrevues();
    // Fixed so that a queued operation's appareil_id can be compared with a literal.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // The container gets the address of the clock member, so moving horloge() on is seen by the
    // code under test.
    autres.push_back(horlogeProvider.surchargerParValeur(&m_horloge));
    m_conteneur = m_env->nouveauConteneur(std::move(autres));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // boutiques_ids in this document makes the user the owner; devenirEmploye deletes the document
    // to take that away.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    m_env->definirEnLigne(true);
}

void FixtureOperationsStock::terminer()
{
    m_conteneur.reset();
    m_env->definirEnLigne(true);
    m_env->activerRest();
    // The backend outlives the test, so a stock function replaced by espionner would otherwise
    // stay replaced in the next one.
    m_env->backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsStock(s.services().fonctions()); });
}

void FixtureOperationsStock::article(const QString& id,
                                     const QString& nom,
                                     const QString& type,
                                     std::optional<QString> codeBarre,
                                     std::optional<QString> configStock,
                                     const QString& categorieId)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = m_boutique;
    a.type = type;
    a.ref = id;
    a.nom = nom;
    a.categorieId = categorieId;
    a.statut = QStringLiteral("actif");
    a.codeBarre = codeBarre;
    a.prixVenteHt = 100;
    a.tvaActive = false;
    a.tva = 0;
    a.visibleExterne = false;
    a.configStockJson = configStock;
    attendre(db().articlesDao().upsertArticle(a));
    ecrire(QStringLiteral("articles/") + id, {{QStringLiteral("nom"), nom}, {QStringLiteral("type"), type}});
}

void FixtureOperationsStock::emplacement(const QString& id,
                                         const QString& statut,
                                         const QString& site,
                                         const QString& warehouse)
{
    EmplacementsTableCompanion e;
    e.id = id;
    e.boutiqueId = m_boutique;
    e.site = site;
    e.warehouse = warehouse;
    e.locationNum = id;
    e.estDefaut = false;
    e.statut = statut;
    attendre(db().emplacementsDao().upsertEmplacement(e));
}

// The handler and the caller share one list, which lives as long as either holds it. The handler
// answers with an empty map, so the call succeeds without any effect.
std::shared_ptr<QList<Valeur>> FixtureOperationsStock::espionner(const QString& fonction)
{
    auto recus = std::make_shared<QList<Valeur>>();
    m_env->backend().serveur().executer([recus, fonction](ServeurBackend& s) {
        s.services().fonctions().enregistrer(fonction, [recus](ContexteFonction&, const Valeur& donnees) {
            recus->append(donnees);
            return Valeur(Carte());
        });
    });
    return recus;
}

void FixtureOperationsStock::devenirEmploye(const Carte& permissions, const QString& module)
{
    BaseDocuments& d = m_env->kit().documents();
    // The owner's document goes first, so that the user is left with the employee document alone.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(d.document(chemin(QStringLiteral("employes/") + m_env->uid())),
                       Carte{{QStringLiteral("uid"), m_env->uid()},
                             {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
                             {QStringLiteral("permissions"), Carte{{module, permissions}}}}));
}

// Both arguments are replaced in one pass: "stocks/a1" gives boutiques/, the shop's id, then
// /stocks/a1.
QString FixtureOperationsStock::chemin(const QString& suite) const
{
    return QStringLiteral("boutiques/%1/%2").arg(m_boutique, suite);
}

void FixtureOperationsStock::ecrire(const QString& suite, const Carte& champs)
{
    m_env->ecrireSurServeur(chemin(suite), champs);
}

Carte FixtureOperationsStock::lireServeur(const QString& suite)
{
    BaseDocuments& d = m_env->autreClient().documents();
    return attendre(d.lire(d.document(chemin(suite)), SourceLecture::Serveur)).donnees();
}

int FixtureOperationsStock::compter(const QString& collection)
{
    BaseDocuments& d = m_env->autreClient().documents();
    return int(attendre(d.lire(RequeteCloud(d.collection(chemin(collection))), SourceLecture::Serveur))
                   .documents.size());
}
