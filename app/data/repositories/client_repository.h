#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/app_client.h"
#include "platform/state/flux.h"

class AppDatabase;
class BaseDocuments;
class Carte;
class OfflineAwareWriteService;

// The shop's client files of boutiques/{boutiqueId}/clients. Every operation takes the shop id.
// Stateless.
class ClientRepository final
{
public:
    ClientRepository(BaseDocuments& documents,
                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                     std::shared_ptr<AppDatabase> database);

    // The shop's cached rows, given again at every change of the client cache; works offline.
    Flux<QList<ClientsTableData>> ecouterClientsAdaptatif(const QString& boutiqueId) const;

    // A new active file under an id drawn first, the same online and offline; its QR code is
    // "TALVO-CLIENT-<shop>-<id>" when qrActif. Online the cached row is written too, so that the file is
    // found at once. A failure of the online write reaches the caller.
    QCoro::Task<QString> creerClient(QString auteurUid,
                                     QString boutiqueId,
                                     QString nom,
                                     bool qrActif,
                                     std::optional<QString> telephone,
                                     std::optional<QString> prenom = std::nullopt,
                                     std::optional<QString> email = std::nullopt,
                                     std::optional<QDateTime> dateNaissance = std::nullopt,
                                     std::optional<QString> adresse = std::nullopt,
                                     std::optional<QString> notes = std::nullopt,
                                     std::optional<QString> source = std::nullopt,
                                     std::optional<QString> demandeOrigineReference = std::nullopt);
    // The file, live; none while the document does not exist.
    Flux<std::optional<AppClient>> ecouterClientUnique(const QString& boutiqueId, const QString& clientId) const;
    // The first file whose qr_code is the code, else whose carte_num is; none without one.
    QCoro::Task<std::optional<AppClient>> rechercherClientParCode(QString boutiqueId, QString code) const;

private:
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees);

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
};
