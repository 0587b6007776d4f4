/*
 * Reads and writes a shop's client documents in the backend and keeps a local table row beside
 * them. Live reads turn snapshots into client records, while the searches by code and by phone run
 * single queries. A creation or modification first gathers its fields into one map, then hands it
 * to the offline-aware base class; ecrireLocal turns such a map into the cached row. A repayment
 * takes another route: it reads the currency's decimals, then calls the repayment service
 * directly. The methods share no state between calls beyond the backend, the write service and the
 * local database.
 */
#include "app/core/repositories/clients/client_repository.h"

#include "app/core/services/remboursement_rest_service.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/reference/telephone_normalise.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "platform/values/montant_mineur.h"

namespace
{
const QString collectionClients = QStringLiteral("clients");

// The fields the form edits, in the document's order; a missing value is null.
Carte champsSaisis(const QString& nom,
                   const std::optional<QString>& prenom,
                   const std::optional<QString>& email,
                   const std::optional<QString>& telephone,
                   const std::optional<QDateTime>& dateNaissance,
                   const std::optional<QString>& adresse,
                   const std::optional<QString>& notes)
{
    // Each key goes into the map even when its value is absent. In a modification, an emptied
    // field therefore overwrites the stored text with null; leaving the key out would not express
    // that the operator cleared it.
    Carte donnees{{QStringLiteral("nom"), nom}};
    insererTextesOuNul(donnees, {{QStringLiteral("prenom"), prenom},
                                 {QStringLiteral("email"), email},
                                 {QStringLiteral("telephone"), telephone}});
    donnees.inserer(QStringLiteral("date_naissance"),
                    dateNaissance ? Valeur(Horodatage::depuisQDateTime(*dateNaissance)) : Valeur());
    insererTextesOuNul(donnees, {{QStringLiteral("adresse"), adresse}, {QStringLiteral("notes"), notes}});
    return donnees;
}
} // namespace

ClientRepository::ClientRepository(BaseDocuments& documents,
                                   std::shared_ptr<OfflineAwareWriteService> ecriture,
                                   std::shared_ptr<AppDatabase> database)
    : DepotHorsLigne(documents, std::move(ecriture), std::move(database), Horloge::systeme())
{
}

// Gives table rows, not AppClient. A row written by ecrireLocal carries no credit balance, so
// debts have to be read through ecouterClients or ecouterClientsAvecCreance.
Flux<QList<ClientsTableData>> ClientRepository::ecouterClientsAdaptatif(const QString& boutiqueId) const
{
    return m_database->clientsDao().ecouterClients(boutiqueId);
}

Flux<QList<AppClient>> ClientRepository::ecouterClients(const QString& boutiqueId) const
{
    return ecouterCollection<AppClient>(m_documents, chemin(collectionClients, boutiqueId),
                                        &AppClient::depuisFirestore);
}

Flux<QList<AppClient>> ClientRepository::ecouterClientsAvecCreance(const QString& boutiqueId,
                                                                   int decimales) const
{
    // The filter runs here on each snapshot, not in the query: the whole collection is read, and a
    // client whose debt is paid off drops out with the next snapshot. decimales is captured by
    // value because the lambda outlives this call.
    return ecouterClients(boutiqueId).map([decimales](const QList<AppClient>& clients) {
        QList<AppClient> debiteurs;
        for (const AppClient& client : clients) {
            // The sign is tested on minor units, not on the raw number: with decimales 2, a
            // balance of 12.50 counts as 1250 and is kept, while 0 or a negative balance is left
            // out.
            if (MontantMineur(client.soldeCreanceEnc, decimales).estPositif())
                debiteurs.append(client);
        }
        return debiteurs;
    });
}

Flux<std::optional<AppClient>> ClientRepository::ecouterClientUnique(const QString& boutiqueId,
                                                                     const QString& clientId) const
{
    return convertirFlux(
        m_documents.ecouter(m_documents.collection(chemin(collectionClients, boutiqueId)).document(clientId)),
        [](const InstantaneDocument& document) -> std::optional<AppClient> {
            // Absence is an ordinary value of the stream, not an error, and is settled before the
            // conversion, which expects a document's fields.
            if (!document.existe())
                return std::nullopt;
            return AppClient::depuisFirestore(document.id(), document.donnees());
        });
}

QCoro::Task<QString> ClientRepository::creerClient(QString auteurUid,
                                                   QString boutiqueId,
                                                   QString nom,
                                                   bool qrActif,
                                                   std::optional<QString> telephone,
                                                   std::optional<QString> prenom,
                                                   std::optional<QString> email,
                                                   std::optional<QDateTime> dateNaissance,
                                                   std::optional<QString> adresse,
                                                   std::optional<QString> notes,
                                                   std::optional<QString> source,
                                                   std::optional<QString> demandeOrigineReference)
{
    // The id has to exist before the map is built because the QR code contains it: shop "b1" and
    // id "x9" give "TALVO-CLIENT-b1-x9". The same id is then passed to creerHorsLigne, so the
    // printed code and the document agree.
    const QString id = m_documents.collection(chemin(collectionClients, boutiqueId)).nouveauDocument().id();
    Carte donnees = champsSaisis(nom, prenom, email, telephone, dateNaissance, adresse, notes);
    // Balances, points and counters get their starting values here because modifierClient never
    // sends them. A new numeric field that other code expects to find must be added to this list
    // too.
    donnees.inserer(QStringLiteral("points_fidelite"), 0);
    donnees.inserer(QStringLiteral("niveau_fidelite"), QStringLiteral("bronze"));
    donnees.inserer(QStringLiteral("solde_avoir"), 0);
    donnees.inserer(QStringLiteral("solde_creance_enc"), 0);
    donnees.inserer(QStringLiteral("code_parrain"), Valeur());
    donnees.inserer(QStringLiteral("parrain_id"), Valeur());
    donnees.inserer(QStringLiteral("qr_code"),
                    qrActif ? Valeur(QStringLiteral("TALVO-CLIENT-%1-%2").arg(boutiqueId, id)) : Valeur());
    // Explicit null until a card is given. rechercherClientParCode compares this field with a
    // text, so a file without a card cannot match.
    donnees.inserer(QStringLiteral("carte_num"), Valeur());
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("actif"));
    donnees.inserer(QStringLiteral("nb_visites"), 0);
    donnees.inserer(QStringLiteral("ca_cumule_enc"), 0);
    donnees.inserer(QStringLiteral("date_derniere_visite"), Valeur());
    donnees.inserer(QStringLiteral("est_client_divers"), false);
    // Unlike the form's fields, these two keys are left out altogether when absent, so a file
    // created without them holds no null in their place.
    if (source)
        donnees.inserer(QStringLiteral("source"), *source);
    if (demandeOrigineReference)
        donnees.inserer(QStringLiteral("demande_origine_reference"), *demandeOrigineReference);
    // Taken before the write starts, so that a connection lost or regained during the wait does
    // not change the choice made below.
    const bool enLigne = m_ecriture->estEnLigne();
    // donnees is passed without std::move because the cached row is built from the same map
    // afterwards.
    QCoro::Task<QString> creation = creerHorsLigne(collectionClients, boutiqueId, donnees, auteurUid, id);
    const QString cree = co_await std::move(creation);
    // Reached only once the creation has succeeded: an exception from the wait above leaves the
    // method first, so a refused client gets no cached row from here.
    if (enLigne) {
        QCoro::Task<> ligne = ecrireLocal(boutiqueId, cree, donnees, false);
        co_await std::move(ligne);
    }
    co_return cree;
}

QCoro::Task<> ClientRepository::modifierClient(QString auteurUid,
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
                                               std::optional<Horodatage> modifTimestampConnu)
{
    Carte donnees = champsSaisis(nom, prenom, email, telephone, dateNaissance, adresse, notes);
    // Written even without a value, so a caller that means to keep the current status must pass it
    // again.
    donnees.inserer(QStringLiteral("statut"), texteOuNul(statut));
    // This method is not a coroutine: it builds the map at once and returns the base class's task,
    // whose result and failures go straight to the caller.
    return modifierHorsLigne(collectionClients, boutiqueId, clientId, std::move(donnees), auteurUid,
                             modifTimestampConnu);
}

QCoro::Task<std::optional<AppClient>> ClientRepository::rechercherClientParCode(QString boutiqueId,
                                                                                QString code) const
{
    // The order sets the priority. If one file has the code as qr_code and another has it as
    // carte_num, the first wins, and the second query runs only when the first finds nothing.
    const QStringList champs{QStringLiteral("qr_code"), QStringLiteral("carte_num")};
    for (const QString& champ : champs) {
        // One result is enough to answer. Should several files hold the same value, the one
        // returned is whichever the backend puts first.
        const RequeteCloud requete =
            RequeteCloud(m_documents.collection(chemin(collectionClients, boutiqueId)))
                .filtrer(champ, OperateurFiltre::Egal, Valeur(code))
                .limiter(1);
        QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
        const InstantaneRequete trouves = co_await std::move(lecture);
        if (!trouves.documents.empty())
            co_return AppClient::depuisFirestore(trouves.documents.front().id(),
                                                 trouves.documents.front().donnees());
    }
    co_return std::nullopt;
}

QCoro::Task<QList<AppClient>> ClientRepository::rechercherFichesParTelephone(QString boutiqueId,
                                                                             QString telephone) const
{
    const std::optional<QString> normalise = normaliserTelephone(telephone);
    const QStringList variantes = variantesTelephonePourRecherche(telephone);
    // Leaving here avoids a query on an empty list of values, which Firestore rejects for an "in"
    // filter. It also ensures that normalise holds a number, so the comparison below cannot pair
    // two missing ones.
    if (!normalise || variantes.isEmpty())
        co_return QList<AppClient>();
    Liste valeurs;
    for (const QString& variante : variantes)
        valeurs.push_back(Valeur(variante));
    // No limit is set, since several files may share one phone number and the caller gets them
    // all.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(chemin(collectionClients, boutiqueId)))
            .filtrer(QStringLiteral("telephone"), OperateurFiltre::Dans, Valeur(valeurs));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete trouves = co_await std::move(lecture);
    QList<AppClient> fiches;
    for (const InstantaneDocument& document : trouves.documents) {
        AppClient client = AppClient::depuisFirestore(document.id(), document.donnees());
        // The query only compares spellings, so each hit is normalised again and kept only if it
        // gives the very number searched for. The walk-in client's file is dropped at the same
        // point.
        if (!client.estClientDivers && normaliserTelephone(client.telephone) == normalise)
            fiches.append(std::move(client));
    }
    co_return fiches;
}

Flux<QList<AppRemboursementCreance>> ClientRepository::ecouterRemboursements(const QString& boutiqueId,
                                                                             const QString& clientId) const
{
    // The repayments sit below the client's own document: shop "b1" and client "c1" give
    // boutiques/b1/clients/c1/remboursements_creance.
    return ecouterCollection<AppRemboursementCreance>(m_documents,
                                                      chemin(collectionClients, boutiqueId) +
                                                          QLatin1Char('/') + clientId +
                                                          QStringLiteral("/remboursements_creance"),
                                                      &AppRemboursementCreance::depuisFirestore);
}

QCoro::Task<> ClientRepository::enregistrerRemboursement(QString auteurUid,
                                                         QString boutiqueId,
                                                         QString clientId,
                                                         QString mode,
                                                         Nombre montant,
                                                         std::optional<QString> notes) const
{
    // Read first because the service needs the decimals to handle the amount. If this read throws,
    // the repayment is not attempted.
    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const int decimales = co_await std::move(lectureDecimales);
    // Built once and shared by later calls, as it holds nothing about a client. The first name
    // must stay the balance field that creerClient sets to 0, the second the subcollection that
    // ecouterRemboursements listens to.
    static const RemboursementRestService::Solde creance{QStringLiteral("solde_creance_enc"),
                                                         QStringLiteral("remboursements_creance"),
                                                         QStringLiteral("Client"), QStringLiteral("créance")};
    // This goes through neither m_ecriture nor ecrireLocal, so this method leaves the cached row
    // untouched.
    QCoro::Task<> application = RemboursementRestService::rembourser(
        creance, chemin(collectionClients, boutiqueId) + QLatin1Char('/') + clientId, auteurUid, mode,
        montant, notes, decimales);
    co_await std::move(application);
}

// Works on the same map as the backend write, but keeps only what the row needs: address, notes,
// birth date and balances are not copied. The id and the shop come from the arguments because the
// map contains neither.
QCoro::Task<> ClientRepository::ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool)
{
    const QString quoi = QStringLiteral("Client");
    ClientsTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    // Pairs each document key with the row member it fills; another optional text to cache needs
    // its own pair here.
    lireTextesOptionnels(ligne, donnees, quoi,
                         {{QStringLiteral("prenom"), &ClientsTableCompanion::prenom},
                          {QStringLiteral("email"), &ClientsTableCompanion::email},
                          {QStringLiteral("telephone"), &ClientsTableCompanion::telephone}});
    ligne.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    ligne.estClientDivers =
        lireBooleenOptionnel(donnees, QStringLiteral("est_client_divers"), quoi).value_or(false);
    ligne.pointsFidelite = lireNombre(donnees, QStringLiteral("points_fidelite"), Nombre(0), quoi).versReel();
    // An upsert lets the same method serve a new file and one already cached.
    QCoro::Task<> ecriture = m_database->clientsDao().upsertClient(ligne);
    co_await std::move(ecriture);
}
