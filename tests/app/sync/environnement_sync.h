#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "platform/system/connectivite.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/cloud/backend_test_cloud.h"

class AppDatabase;
class Conteneur;
class KitCloud;

// The real backend, the application's kit signed in as a shop owner (set as the application
// context, with a connectivity source driven by hand) and a second client signed in as the same
// user. Each container made here opens its own cache file in a temporary folder.
class EnvironnementSync
{
public:
    EnvironnementSync();
    ~EnvironnementSync();

    KitCloud& kit() { return *m_kit; }
    KitCloud& autreClient() { return *m_autre; }
    const QString& uid() const { return m_uid; }
    // A new shop owned by the user.
    QString nouvelleBoutique();
    // A container over a new cache file.
    std::unique_ptr<Conteneur> nouveauConteneur();
    std::shared_ptr<AppDatabase> database(Conteneur& conteneur);
    void definirEnLigne(bool enLigne);

private:
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    StockageSecuriseMemoire m_stockageAutre;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<KitCloud> m_autre;
    SourceConnectiviteManuelle m_connectivite;
    QTemporaryDir m_dossier;
    QString m_uid;
    int m_boutiques = 0;
    int m_fichiers = 0;
};
