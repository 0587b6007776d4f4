/*
 * Provides the shared cache database and ties its closing to the provider's release.
 */
#include "app/data/local/connexion/app_database_provider.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/ouvrir_connexion.h"
#include "platform/system/horloge_provider.h"

const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider =
    provider(QStringLiteral("appDatabaseProvider"), [](Ref& ref) {
        auto database = std::make_shared<AppDatabase>(ouvrirConnexion(), *ref.watch(horlogeProvider));
        // The callback holds its own shared pointer, so the database still exists when fermer is
        // called.
        ref.surLiberation([database]() { database->fermer(); });
        return database;
    });
