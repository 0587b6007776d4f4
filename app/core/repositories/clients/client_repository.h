#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/clients/app_client.h"
#include "app/data/models/clients/app_remboursement_creance.h"
#include "app/data/repositories/depot_hors_ligne.h"
#include "platform/state/flux.h"

class Carte;

// The shop's client files of boutiques/{boutiqueId}/clients. Every operation takes the shop id.
// Stateless.
class ClientRepository final : private DepotHorsLigne
{
public:
    // The files' writes read no time: the clock held is the system's.
    ClientRepository(BaseDocuments& documents,
                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                     std::shared_ptr<AppDatabase> database);

    // The shop's cached rows, given again at every change of the client cache; works offline.
    Flux<QList<ClientsTableData>> ecouterClientsAdaptatif(const QString& boutiqueId) const;
    // The shop's files from the backend, in each snapshot's order; an unreadable file is the stream's
    // error.
    Flux<QList<AppClient>> ecouterClients(const QString& boutiqueId) const;
    // ecouterClients reduced to the files whose solde_creance_enc is above 0 in the currency's minor units.
    Flux<QList<AppClient>> ecouterClientsAvecCreance(const QString& boutiqueId, int decimales) const;
    // One file; none while the document does not exist.
    Flux<std::optional<AppClient>> ecouterClientUnique(const QString& boutiqueId,
                                                       const QString& clientId) const;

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
    // Writes every editable field, a null clearing it; never the balances, counters, QR code or flags.
    // Offline the queued modification carries modifTimestampConnu for the replay's conflict check.
    QCoro::Task<> modifierClient(QString auteurUid,
                                 QString boutiqueId,
                                 QString clientId,
                                 QString nom,
                                 std::optional<QString> prenom,
                                 std::optional<QString> email,
                                 std::optional<QString> telephone,
                                 std::optional<QDateTime> dateNaissance,
                                 std::optional<QString> adresse,
                                 std::optional<QString> notes,
                                 std::optional<QString> statut,
                                 std::optional<Horodatage> modifTimestampConnu);
    // The first file whose qr_code is the code, else whose carte_num is; none without one.
    QCoro::Task<std::optional<AppClient>> rechercherClientParCode(QString boutiqueId, QString code) const;
    // The files, walk-in client left out, whose normalised phone is the typed one's, found by one query
    // on the spellings it may be stored under; empty, without a query, when the text holds no digit.
    QCoro::Task<QList<AppClient>> rechercherFichesParTelephone(QString boutiqueId, QString telephone) const;

    // The client's repayments, in each snapshot's order.
    Flux<QList<AppRemboursementCreance>> ecouterRemboursements(const QString& boutiqueId,
                                                               const QString& clientId) const;
    // Lowers solde_creance_enc by the amount and stores the repayment, in one guarded commit under an id
    // drawn once for every attempt. Fails with ErreurFonctionServeur.
    QCoro::Task<> enregistrerRemboursement(QString auteurUid,
                                           QString boutiqueId,
                                           QString clientId,
                                           QString mode,
                                           Nombre montant,
                                           std::optional<QString> notes) const;

private:
    // Creations and modifications alike write the map's fields.
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification) override;
};
