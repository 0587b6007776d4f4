#pragma once

#include "platform/cloud/client_documents_rest.h"
#include "platform/cloud/ecriture_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/flux.h"

#include <QCoroTask>

#include <map>
#include <memory>
#include <vector>

class CanalEcouteCloud;
struct OptionsCloud;

// Listeners of documents and queries on the listen channel, and the kit's own writes shown in them
// at once (marked as pending) until the backend's result includes them. Writes that fail are
// withdrawn from the listeners. A pending write changes the documents a listener already holds (or
// the one document it follows); a document it does not hold appears once the backend confirms.
class EcouteDocuments final {
public:
    EcouteDocuments(const OptionsCloud& options, ClientDocumentsRest& client, ClientDocumentsRest::FournisseurJeton jeton);
    ~EcouteDocuments();
    EcouteDocuments(const EcouteDocuments&) = delete;
    EcouteDocuments& operator=(const EcouteDocuments&) = delete;

    // After a connection drop, a listener gets its last documents again marked as from the cache
    // (the drop is reported there), then the backend's result when the connection is back.
    // A refusal (permission-denied, ...) is the stream's error.
    Flux<InstantaneDocument> ecouter(const RefDocument& document);
    Flux<InstantaneRequete> ecouter(const RequeteCloud& requete);

    // The signed-in user changed: listeners continue under the new identity (or are refused).
    void changerUtilisateur();

    // Commits the writes together, shown in the listeners while they are sent.
    QCoro::Task<> ecrire(std::vector<EcritureCloud> ecritures);

private:
    struct EnAttente {
        quint64 id = 0;
        std::vector<EcritureCloud> ecritures;
        std::optional<Horodatage> validation;  // commit time once confirmed
    };
    struct Vue;

    std::shared_ptr<Vue> ouvrirVue(std::optional<RefDocument> document, std::optional<RequeteCloud> requete);
    void fermerVue(quint64 id);
    void publier(Vue& vue);
    void publierTout();
    void oublierConfirmees();

    ClientDocumentsRest& m_client;
    std::unique_ptr<CanalEcouteCloud> m_canal;
    std::vector<EnAttente> m_enAttente;
    std::map<quint64, std::shared_ptr<Vue>> m_vues;
    quint64 m_suivant = 1;
};
