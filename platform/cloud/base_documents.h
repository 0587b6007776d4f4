#pragma once

#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/ecoute_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/lot_ecritures.h"
#include "platform/cloud/references_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transaction_cloud.h"

#include <QCoroTask>

#include <functional>

// Where a one-shot read is answered. There is no local copy yet: Cache fails with "unavailable",
// Defaut and Serveur ask the backend.
enum class SourceLecture { Defaut, Serveur, Cache };

// The documents of one project: reads, queries, listeners, writes, batches and transactions.
// Failures throw ErreurCloud. Writes outside transactions show in the listeners at once.
class BaseDocuments final {
public:
    BaseDocuments(const OptionsCloud& options, TransportHttp& transport, ClientDocumentsRest::FournisseurJeton jeton);

    RefCollection collection(const QString& chemin) const { return RefCollection(chemin); }
    RefDocument document(const QString& chemin) const { return RefDocument(chemin); }
    RequeteCloud groupeCollections(const QString& idCollection) const { return RequeteCloud::groupeCollections(idCollection); }

    QCoro::Task<InstantaneDocument> lire(RefDocument document, SourceLecture source = SourceLecture::Defaut);
    QCoro::Task<InstantaneRequete> lire(RequeteCloud requete, SourceLecture source = SourceLecture::Defaut);
    QCoro::Task<qint64> compter(RequeteCloud requete);

    QCoro::Task<> definir(RefDocument document, Carte champs);
    QCoro::Task<> fusionner(RefDocument document, Carte champs);
    QCoro::Task<> mettreAJour(RefDocument document, Carte champs);
    QCoro::Task<> supprimer(RefDocument document);
    // A new document with an id drawn here.
    QCoro::Task<RefDocument> ajouter(RefCollection collection, Carte champs);

    Flux<InstantaneDocument> ecouter(const RefDocument& document) { return m_ecoute.ecouter(document); }
    Flux<InstantaneRequete> ecouter(const RequeteCloud& requete) { return m_ecoute.ecouter(requete); }

    // The signed-in user changed (the kit calls it).
    void changerUtilisateur() { m_ecoute.changerUtilisateur(); }

    LotEcritures lot();
    QCoro::Task<> executerTransaction(std::function<QCoro::Task<>(TransactionCloud&)> fonction);

private:
    QCoro::Task<> ecrire(EcritureCloud ecriture);

    ClientDocumentsRest m_client;
    EcouteDocuments m_ecoute;
};
