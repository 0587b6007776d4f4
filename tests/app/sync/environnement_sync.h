#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/horodatage.h"
#include "tests/platform/cloud/backend_test_cloud.h"

class AppDatabase;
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
    // The user's sign-in e-mail (password "secret1"), for a kit of its own.
    const QString& email() const { return m_email; }
    // A new shop owned by the user.
    QString nouvelleBoutique();
    // A container over a new cache file, with the other overrides given.
    std::unique_ptr<Conteneur> nouveauConteneur(std::vector<Surcharge> autres = {});
    std::shared_ptr<AppDatabase> database(Conteneur& conteneur);
    void definirEnLigne(bool enLigne);
    // The same, and waits until the container's online flag says it.
    void definirEnLigne(Conteneur& conteneur, bool enLigne);
    // Writes the whole document as the backend's own functions do (past the access rules).
    void ecrireSurServeur(const QString& chemin, const Carte& champs);
    // Writes these fields only, the document's others kept, the same way.
    void fusionnerSurServeur(const QString& chemin, const Carte& champs);
    // Deletes the document as the backend does (past the access rules).
    void supprimerSurServeur(const QString& chemin);
    // The stored document's last modification time, none when it is absent.
    std::optional<Horodatage> modificationSurServeur(const QString& chemin);
    BackendTestCloud& backend() { return *m_backend; }
    // Points the REST services (the replay's) at the backend, as the user.
    void activerRest();

private:
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    StockageSecuriseMemoire m_stockageAutre;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<KitCloud> m_autre;
    SourceConnectiviteManuelle m_connectivite;
    QTemporaryDir m_dossier;
    QString m_uid;
    QString m_email;
    int m_boutiques = 0;
    int m_fichiers = 0;
};
