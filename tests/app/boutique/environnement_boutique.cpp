/*
 * Builds the surroundings the shop tests run in: it points the REST client at the session's
 * backend, signs accounts in and seeds the shop, user and employee documents they need. The
 * constructor does the global wiring; a test then makes an owner or an employee and asks for a
 * container. The token source and the cache database reach the current user through the session's
 * kit when they are asked, so they follow a change of account. The kit and the cache folder belong
 * to the fixture, so its containers must be destroyed before it.
 */
#include "tests/app/boutique/environnement_boutique.h"

#include <QSettings>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

Liste listeTextes(const QStringList& textes)
{
    // Order and duplicates are kept, which matters when a test compares a stored list with one
    // built here.
    Liste l;
    for (const QString& t : textes)
        l.emplace_back(t);
    return l;
}

EnvironnementBoutique::EnvironnementBoutique()
{
    QSettings().setValue(QStringLiteral("rest/projet"), m_session.backend().options().projet);
    ConfigurationRest::definirRacine(m_session.backend().options().urlBackend);
    // A plain pointer into m_session: no REST call may ask for a token once the fixture is gone.
    KitCloud* kit = &m_session.kit();
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
    AppareilIdService::definirPourTests(QStringLiteral("7d3e9a10-2222-4333-8444-555566667777"));
}

EnvironnementBoutique::~EnvironnementBoutique() = default;

std::unique_ptr<Conteneur> EnvironnementBoutique::nouveauConteneur(std::vector<Surcharge> autres)
{
    // The counter goes up first, giving cache-1.sqlite, then cache-2.sqlite, so a container does
    // not find rows cached by an earlier one.
    const QString fichier = m_dossier.filePath(QStringLiteral("cache-%1.sqlite").arg(++m_fichiers));
    KitCloud* kit = &m_session.kit();
    std::vector<Surcharge> surcharges = std::move(autres);
    surcharges.push_back(appDatabaseProvider.surchargerPar([fichier, kit](Ref&) {
        auto database = std::make_shared<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); },
                                                      Horloge::systeme());
        // Being signed out gives nullopt, not an empty uid.
        database->definirLireUidCourant([kit]() -> std::optional<QString> {
            const auto utilisateur = kit->auth().utilisateurActuel();
            return utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
        });
        return database;
    }));
    return std::make_unique<Conteneur>(std::move(surcharges));
}

QString EnvironnementBoutique::nouvelleBoutique(const QString& proprietaire,
                                                const QString& nom,
                                                const QStringList& membres)
{
    // The counter keeps the shops of one owner apart: for uid u the first two ids are b1-u and
    // b2-u. Only the shop document is written here; the owner's user document does not learn of
    // the shop.
    const QString id = QStringLiteral("b%1-%2").arg(++m_boutiques).arg(proprietaire);
    m_session.semer(QStringLiteral("boutiques/") + id,
                    Carte{{QStringLiteral("nom_enc"), nom},
                          {QStringLiteral("proprietaire_uid"), proprietaire},
                          {QStringLiteral("membres_ids"), listeTextes(membres)}});
    return id;
}

void EnvironnementBoutique::marquerPremierChargementFait(const QString& boutiqueId)
{
    attendre(m_session.stockage().ecrire(ColdStartController::prefixeMarqueur + boutiqueId,
                                         QStringLiteral("true")));
}

QString EnvironnementBoutique::nouveauProprietaire(const QString& nomBoutique, bool premierChargement)
{
    // Signing in comes first because the uid goes into the shop id, its owner field and its member
    // list.
    const QString uid = m_session.connecterNouveauCompte();
    const QString boutique = nouvelleBoutique(uid, nomBoutique, {uid});
    m_session.semer(QStringLiteral("utilisateurs/") + uid,
                    Carte{{QStringLiteral("boutiques_ids"), listeTextes({boutique})}});
    if (!premierChargement)
        marquerPremierChargementFait(boutique);
    return boutique;
}

QString
EnvironnementBoutique::nouvelEmploye(const QString& boutiqueId, const Carte& permissions, const QString& nom)
{
    // Not a member: he holds these permissions and nothing else.
    const QString uid = m_session.connecterNouveauCompte();
    // The shop's membres_ids stays as it was, and the signed-in account is now the employee, no
    // longer the owner.
    m_session.semer(QStringLiteral("boutiques/%1/employes/%2").arg(boutiqueId, uid),
                    Carte{{QStringLiteral("uid"), uid},
                          {QStringLiteral("nom"), nom},
                          {QStringLiteral("boutiques_ids"), listeTextes({boutiqueId})},
                          {QStringLiteral("permissions"), permissions}});
    marquerPremierChargementFait(boutiqueId);
    return uid;
}

std::optional<QByteArray> EnvironnementBoutique::fichierStocke(const QString& nom)
{
    std::optional<QByteArray> contenu;
    BackendTestCloud& backend = m_session.backend();
    const QString bucket = backend.options().bucket;
    // The lambda fills contenu by reference, so the return below relies on executer having run it
    // to its end.
    backend.serveur().executer([&](ServeurBackend& s) {
        if (const std::optional<ObjetStocke> objet = s.services().stockage().lire(bucket, nom))
            contenu = s.services().stockage().contenu(*objet);
    });
    return contenu;
}
