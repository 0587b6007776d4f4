/*
 * Wires the services of one backend together: they share the transport, and all but the accounts
 * get their token through callbacks into the accounts service. Two subscriptions then drive the
 * documents, one for reachability and one for the signed-in user.
 */
#include "platform/cloud/kit_cloud.h"

#include <utility>

// Members are built in their declaration order: the options and the transport must stay declared
// before the services that receive them.
KitCloud::KitCloud(OptionsCloud options, StockageSecurise& stockageSecurise, const Horloge& horloge)
    : m_options(std::move(options))
    , m_transport(m_options.delaiReseauMs)
    , m_auth(m_options, m_transport, stockageSecurise, horloge)
    , m_documents(
          m_options, m_transport, horloge, [this](bool renouveler) { return m_auth.jetonId(renouveler); })
    , m_stockage(m_options, m_transport, [this] { return m_auth.jetonId(); })
    , m_fonctions(m_options, m_transport, [this] { return m_auth.jetonId(); })
{
    m_transport.definirSonde(m_options.urlBackend, m_options.intervalleSondeMs);
    m_suiviJoignabilite = joignabilite().flux().ecouter([this](const bool&) { appliquerEnLigne(); });
    // Signed out counts as an empty uid. A state report that keeps the same uid does not reach the
    // documents, so only a real change of user switches them.
    m_suiviUtilisateur = m_auth.fluxEtat().ecouter([this](const std::optional<UtilisateurCloud>& u) {
        const QString uid = u ? u->uid : QString();
        if (uid != m_uid) {
            m_uid = uid;
            m_documents.changerUtilisateur(uid);
        }
    });
}

void KitCloud::definirEnLigne(bool enLigne)
{
    m_enLigneApplication = enLigne;
    appliquerEnLigne();
}

// Both conditions must hold. If the application chose offline, a backend that answers again does
// not put the documents back online; the application's choice is kept apart for that reason.
void KitCloud::appliquerEnLigne()
{
    m_documents.definirEnLigne(m_enLigneApplication && joignabilite().joignable());
}
