/*
 * Builds the surroundings of a replay and gives the tests their way into both ends of it. The
 * constructor signs up an account, then publishes process-wide settings (application context,
 * device id, REST root and token source), so two fixtures alive at once would overwrite each
 * other's. Operations are queued through the cache database and results are read back over REST,
 * hence through whatever root is configured. The two direct methods act on the server's store
 * instead and do not depend on that root.
 */
#include "fixture_rejeu.h"

#include <QSettings>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/contexte_application.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/connectivite.h"
#include "platform/system/horloge.h"
#include "platform/values/json_texte.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

FixtureRejeu::FixtureRejeu()
    : m_backend(std::make_unique<BackendTestCloud>())
    , m_kit(m_backend->nouveauKit(m_stockage))
    , m_connectivite(std::make_unique<SourceConnectiviteManuelle>())
{
    // A default QSettings is located by the application's name, so the caller sets that name
    // before building the fixture.
    QSettings().setValue(QStringLiteral("rest/projet"), m_backend->options().projet);
    m_email = m_backend->nouvelEmail();
    m_uid = attendre(m_kit->auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
    m_uidCourant = m_uid;
    definirContexteApplication({m_kit.get(), &m_stockage, m_connectivite.get()});
    AppareilIdService::definirPourTests(QStringLiteral("0f8c2d4e-1111-4222-8333-444455556666"));
    definirRacineRest(m_backend->options().urlBackend.toString());
    KitCloud* kit = m_kit.get();
    // The source asks the kit for a token at each call instead of keeping one string. It holds a
    // plain pointer, so it must not be called once the fixture is gone.
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
    rouvrirCache();
    nouvelleBoutique();
}

FixtureRejeu::~FixtureRejeu()
{
    // Closed explicitly because database() hands out a shared pointer: another holder could
    // otherwise keep the file open while the temporary directory is removed.
    if (m_database)
        m_database->fermer();
}

QString FixtureRejeu::cheminCache() const
{
    return m_dossier.filePath(QStringLiteral("talvo_cache.sqlite"));
}

void FixtureRejeu::nouvelleBoutique()
{
    // The counter separates the shops of one owner and the uid those of different owners: the
    // first shop of uid "u" is "b1-u".
    m_boutique = QStringLiteral("b%1-%2").arg(++m_boutiques).arg(m_uid);
    BaseDocuments& d = m_kit->documents();
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/") + m_boutique),
        {{QStringLiteral("proprietaire_uid"), m_uid}, {QStringLiteral("membres_ids"), Liste{m_uid}}}));
    m_backend->retirerFichesDeDepart(m_boutique);
}

void FixtureRejeu::definirRacineRest(const QString& racine)
{
    ConfigurationRest::definirRacine(QUrl(racine));
}

void FixtureRejeu::rouvrirCache()
{
    if (m_database)
        m_database->fermer();
    const QString fichier = cheminCache();
    // The path is captured by value, because the factory can be called after this method has
    // returned.
    m_database =
        std::make_shared<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); }, Horloge::systeme());
    // The member is read at each call, so definirUidCourant takes effect without opening the cache
    // again.
    m_database->definirLireUidCourant([this]() { return m_uidCourant; });
}

void FixtureRejeu::definirUidCourant(std::optional<QString> uid)
{
    m_uidCourant = std::move(uid);
}

qint64 FixtureRejeu::ajouter(const QString& type, const Carte& payload)
{
    // The payload is stored as JSON text, so its values have to survive that form before they
    // reach a replay.
    return attendre(m_database->operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), m_boutique,
        QString::fromUtf8(versJsonTexte(Valeur(payload))), type));
}

std::optional<OperationsEnAttenteTableData> FixtureRejeu::ligne(qint64 id)
{
    // Takes the first value of the watch on that row, which is empty once the row has left the
    // queue.
    return attendre(m_database->operationsEnAttenteDao().ecouterOperationParId(id).premier());
}

std::optional<Carte> FixtureRejeu::lire(const QString& chemin)
{
    return attendre(FirestoreRestLectureService::lireDocument(QStringLiteral("boutiques/") + m_boutique +
                                                              QLatin1Char('/') + chemin));
}

QList<std::pair<QString, Carte>> FixtureRejeu::collection(const QString& nom)
{
    const ResultatListeRest resultat =
        attendre(FirestoreRestLectureService::lireCollection(nom, QStringLiteral("boutiques/") + m_boutique));
    QList<std::pair<QString, Carte>> documents;
    for (const DocumentRestListe& document : resultat.documents)
        documents.append({document.id, document.champs});
    return documents;
}

void FixtureRejeu::ecrireDirectement(const QString& chemin, const Carte& champs)
{
    const QString projet = m_backend->options().projet;
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/") + m_boutique + QLatin1Char('/') + chemin;
    e.champs = champs;
    // The lambda refers to locals of this method, so it relies on executer having run it before
    // returning.
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

void FixtureRejeu::supprimerDirectement(const QString& chemin)
{
    const QString projet = m_backend->options().projet;
    Ecriture e;
    e.genre = Ecriture::Genre::Suppression;
    e.chemin = QStringLiteral("boutiques/") + m_boutique + QLatin1Char('/') + chemin;
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}
