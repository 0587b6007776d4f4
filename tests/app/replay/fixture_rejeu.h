#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QTemporaryDir>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/valeur.h"

class AppDatabase;
class BackendTestCloud;
class KitCloud;
class SourceConnectiviteManuelle;

// The backend in-process, a signed-in owner with a shop of its own, the REST client pointed at the
// backend with the owner's token, and a cache database in a temporary file whose current user is the owner.
class FixtureRejeu
{
public:
    // email: the owner's account, made when new; dossierCache: where the cache file lives.
    FixtureRejeu();
    ~FixtureRejeu();

    BackendTestCloud& backend() { return *m_backend; }
    KitCloud& kit() { return *m_kit; }
    const std::shared_ptr<AppDatabase>& database() const { return m_database; }
    SourceConnectiviteManuelle& connectivite() { return *m_connectivite; }
    const QString& uid() const { return m_uid; }
    const QString& email() const { return m_email; }
    const QString& boutique() const { return m_boutique; }
    QString cheminCache() const;

    // A new shop of the owner, which becomes the one the helpers below work in.
    void nouvelleBoutique();
    // The REST client's root (the backend, or a relay in front of it).
    void definirRacineRest(const QString& racine);
    // The cache file opened again (closing the previous connection).
    void rouvrirCache();
    void definirUidCourant(std::optional<QString> uid);

    // Queues an operation in the shop as the current user; its row id.
    qint64 ajouter(const QString& type, const Carte& payload);
    std::optional<OperationsEnAttenteTableData> ligne(qint64 id);
    // Documents below the shop (chemin relative to boutiques/{shop}).
    std::optional<Carte> lire(const QString& chemin);
    QList<std::pair<QString, Carte>> collection(const QString& nom);
    // Written straight into the store, past the access rules.
    void ecrireDirectement(const QString& chemin, const Carte& champs);
    void supprimerDirectement(const QString& chemin);

private:
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<SourceConnectiviteManuelle> m_connectivite;
    QTemporaryDir m_dossier;
    std::shared_ptr<AppDatabase> m_database;
    std::optional<QString> m_uidCourant;
    QString m_uid;
    QString m_email;
    QString m_boutique;
    int m_boutiques = 0;
};
