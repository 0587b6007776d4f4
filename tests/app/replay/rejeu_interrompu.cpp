// Runs one replay of a shop's queue as a signed-in user, for a test that kills it on the way.
// Arguments: backend URL, project, e-mail, password, cache file, shop id, device id.

#include <cstdio>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

#include "app/core/services/rest/configuration_rest.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("rejeu_interrompu"));
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 8)
        return 2;
    OptionsCloud options;
    options.urlBackend = QUrl(a[1]);
    options.projet = a[2];
    options.bucket = a[2] + QStringLiteral(".appspot.com");
    options.cleApi = QStringLiteral("cle-essai");
    QSettings().setValue(QStringLiteral("rest/projet"), options.projet);
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());
    const QString uid = attendre(kit.auth().connecter(a[3], a[4])).uid;
    ConfigurationRest::definirRacine(options.urlBackend);
    ConfigurationRest::definirSourceJeton(
        [&kit]() -> QCoro::Task<QString> { co_return co_await kit.auth().jetonId(); });
    AppareilIdService::definirPourTests(a[7]);

    const QString fichier = a[5];
    auto database =
        std::make_shared<AppDatabase>([fichier]() { return ConnexionSqlite(fichier); }, Horloge::systeme());
    database->definirLireUidCourant([uid]() { return std::optional<QString>(uid); });
    auto service = std::make_shared<RetryQueueService>(database, kit.stockage(), Horloge::systeme(),
                                                       GestionnairesRejeu{});
    // The test kills the process at some point after this line.
    fputs("rejeu\n", stdout);
    fflush(stdout);
    attendre(service->traiterFile(a[6], uid));
    database->fermer();
    return 0;
}
