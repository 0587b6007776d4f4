#pragma once

#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/cloud/transport_http.h"

class Horloge;
class StockageSecurise;

// The client kit of one backend project: accounts, documents, storage and functions, sharing one
// HTTP transport and the signed-in user's ID token. The clock (the run's, where the token expiries'
// "now" is read) and the secure storage must outlive the kit. With
// OptionsCloud::dossierCopieLocale, the documents keep a local copy per signed-in user.
class KitCloud final
{
public:
    KitCloud(OptionsCloud options, StockageSecurise& stockageSecurise, const Horloge& horloge);
    KitCloud(const KitCloud&) = delete;
    KitCloud& operator=(const KitCloud&) = delete;

    const OptionsCloud& options() const { return m_options; }
    AuthentificationCloud& auth() { return m_auth; }
    BaseDocuments& documents() { return m_documents; }
    StockageCloud& stockage() { return m_stockage; }
    FonctionsCloud& fonctions() { return m_fonctions; }
    // Whether the backend answers the kit (requests, listen channel, probe while it does not).
    Joignabilite& joignabilite() { return m_transport.joignabilite(); }

    // The connectivity flag given by the application (online at first). Offline, documents are
    // answered from the local copy at once and writes are queued, with no network attempt; the same
    // holds while the backend does not answer (its reachability), from the moment the kit learns it.
    void definirEnLigne(bool enLigne);

private:
    OptionsCloud m_options;
    TransportHttp m_transport;
    AuthentificationCloud m_auth;
    BaseDocuments m_documents;
    StockageCloud m_stockage;
    FonctionsCloud m_fonctions;
    void appliquerEnLigne();

    Abonnement m_suiviUtilisateur; // tells the listeners when the user changes
    Abonnement m_suiviJoignabilite;
    QString m_uid;
    bool m_enLigneApplication = true;
};
