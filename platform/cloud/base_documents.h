#pragma once

#include <functional>

#include <QCoroTask>

#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/ecoute_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/lot_ecritures.h"
#include "platform/cloud/references_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transaction_cloud.h"

// Where a one-shot read is answered. Defaut asks the backend and, offline (the connectivity flag,
// or the backend unreachable), the local copy; Serveur fails with "unavailable" offline; Cache reads
// the local copy only. Without a local copy, Cache fails with "unavailable". A document the copy
// knows nothing of fails with "unavailable"; a query is answered with what the copy holds.
enum class SourceLecture { Defaut, Serveur, Cache };

// The documents of one project: reads, queries, listeners, writes, batches and transactions.
// Failures throw ErreurCloud. Writes outside transactions show in the listeners at once; with a
// local copy they are kept and sent when the backend is reachable (see EcouteDocuments).
// Counting and transactions need the backend: offline they fail with "unavailable".
class BaseDocuments final
{
public:
    BaseDocuments(const OptionsCloud& options,
                  TransportHttp& transport,
                  const Horloge& horloge,
                  ClientDocumentsRest::FournisseurJeton jeton);

    RefCollection collection(const QString& chemin) const { return RefCollection(chemin); }
    RefDocument document(const QString& chemin) const { return RefDocument(chemin); }
    RequeteCloud groupeCollections(const QString& idCollection) const
    {
        return RequeteCloud::groupeCollections(idCollection);
    }

    QCoro::Task<InstantaneDocument> lire(RefDocument document, SourceLecture source = SourceLecture::Defaut);
    QCoro::Task<InstantaneRequete> lire(RequeteCloud requete, SourceLecture source = SourceLecture::Defaut);
    QCoro::Task<qint64> compter(RequeteCloud requete);

    QCoro::Task<> definir(RefDocument document, Carte champs);
    QCoro::Task<> fusionner(RefDocument document, Carte champs);
    QCoro::Task<> mettreAJour(RefDocument document, Carte champs);
    QCoro::Task<> supprimer(RefDocument document);
    // A new document with an id drawn here.
    QCoro::Task<RefDocument> ajouter(RefCollection collection, Carte champs);

    // A listener's snapshot lives during its call only: a coroutine started from the listener takes a
    // copy of what it needs as by-value parameters, and the listener lambda itself captures by value
    // (its closure may be gone when the coroutine resumes).
    Flux<InstantaneDocument> ecouter(const RefDocument& document) { return m_ecoute.ecouter(document); }
    Flux<InstantaneRequete> ecouter(const RequeteCloud& requete) { return m_ecoute.ecouter(requete); }

    // The signed-in user changed (the kit calls it).
    void changerUtilisateur(const QString& uid) { m_ecoute.changerUtilisateur(uid); }
    // The application's connectivity flag (the kit's).
    void definirEnLigne(bool enLigne) { m_ecoute.definirEnLigne(enLigne); }
    // Whether writes are sent now (the connectivity flag and the backend's reachability).
    bool enLigne() const { return m_ecoute.enLigne(); }
    // Whether writes are kept in a local copy (the signed-in user's) until the backend takes them;
    // without one, a write fails when the backend does not answer.
    bool gardeLesEcritures() const { return m_ecoute.aCopieLocale(); }
    // Queued writes that the backend refused (already withdrawn from the listeners).
    Flux<EcritureRefusee> ecrituresRefusees() const { return m_ecoute.ecrituresRefusees(); }

    LotEcritures lot();
    QCoro::Task<> executerTransaction(std::function<QCoro::Task<>(TransactionCloud&)> fonction);

private:
    // Whether a read with this source is answered from the local copy without asking the backend;
    // throws when it can be answered nowhere.
    bool depuisCopie(SourceLecture source) const;
    QCoro::Task<> ecrire(EcritureCloud ecriture);

    ClientDocumentsRest m_client;
    EcouteDocuments m_ecoute;
};
