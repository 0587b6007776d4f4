#pragma once

#include <map>
#include <memory>

#include "platform/printers/transport_imprimante.h"

// Connects and sends through the transport registered for a handle's connection type; a "fichier:"
// identifier goes to the file transport whatever the type.
class ServiceImprimantes final
{
public:
    // With the network and file transports.
    ServiceImprimantes();

    void enregistrerTransport(ConnexionImprimante connexion, std::shared_ptr<TransportImprimante> transport);

    QCoro::Task<> connecter(PoigneeImprimante poignee);
    QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets);

private:
    std::shared_ptr<TransportImprimante> transport(const PoigneeImprimante& poignee) const;

    std::map<ConnexionImprimante, std::shared_ptr<TransportImprimante>> m_transports;
    std::shared_ptr<TransportImprimante> m_fichier;
};
