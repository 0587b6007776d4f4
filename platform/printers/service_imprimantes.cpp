/*
 * Routes printer operations to transports. connecter and envoyer first ask transport() for the one
 * to use, then hand the call over and wait for it to finish; a handle that leads to no transport
 * ends in ErreurImprimante.
 */
#include "platform/printers/service_imprimantes.h"

#include "platform/printers/transport_fichier.h"
#include "platform/printers/transport_reseau.h"

namespace
{

QString nomConnexion(ConnexionImprimante connexion)
{
    switch (connexion) {
    case ConnexionImprimante::usb:
        return QStringLiteral("USB");
    case ConnexionImprimante::ble:
        return QStringLiteral("Bluetooth LE");
    case ConnexionImprimante::reseau:
        break;
    }
    return QStringLiteral("réseau");
}

} // namespace

ServiceImprimantes::ServiceImprimantes()
    : m_fichier(std::make_shared<TransportFichier>())
{
    // The other types are refused until enregistrerTransport is called for them; registering a
    // type again replaces its transport.
    enregistrerTransport(ConnexionImprimante::reseau, std::make_shared<TransportReseau>());
}

void ServiceImprimantes::enregistrerTransport(ConnexionImprimante connexion,
                                              std::shared_ptr<TransportImprimante> transport)
{
    m_transports[connexion] = std::move(transport);
}

std::shared_ptr<TransportImprimante> ServiceImprimantes::transport(const PoigneeImprimante& poignee) const
{
    // Tested before the type because SourceUsb gives its file printer the type usb: by type alone,
    // those jobs would go to the USB transport.
    if (TransportFichier::designeUnFichier(poignee.identifiant()))
        return m_fichier;
    const std::optional<ConnexionImprimante> connexion = poignee.connexion();
    if (!connexion)
        throw ErreurImprimante(
            QStringLiteral("Type de connexion inconnu pour l'imprimante %1.").arg(poignee.identifiant()));
    const auto trouve = m_transports.find(*connexion);
    if (trouve == m_transports.end())
        throw ErreurImprimante(
            QStringLiteral("Les imprimantes %1 ne sont pas prises en charge sur cet ordinateur.")
                .arg(nomConnexion(*connexion)));
    return trouve->second;
}

QCoro::Task<> ServiceImprimantes::connecter(PoigneeImprimante poignee)
{
    // This shared pointer keeps the transport alive while the coroutine is suspended, even if
    // another one is registered meanwhile.
    const std::shared_ptr<TransportImprimante> cible = transport(poignee);
    QCoro::Task<> connexion = cible->connecter(std::move(poignee));
    co_await std::move(connexion);
}

QCoro::Task<> ServiceImprimantes::envoyer(PoigneeImprimante poignee, QByteArray octets)
{
    const std::shared_ptr<TransportImprimante> cible = transport(poignee);
    QCoro::Task<> envoi = cible->envoyer(std::move(poignee), std::move(octets));
    co_await std::move(envoi);
}
