/*
 * Binds a socket to loopback port 0 so that the system picks a free port, then keeps the socket
 * open until destruction.
 */
#include "tests/support/port_ferme.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

PortFerme::PortFerme()
    : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adresse.sin_port = 0;
    socklen_t taille = sizeof adresse;
    // The order matters: getsockname() can only report the chosen port once bind() has succeeded.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&adresse), &taille) != 0)
        qFatal("Aucun port de boucle locale libre.");
    m_numero = ntohs(adresse.sin_port);
}

PortFerme::~PortFerme()
{
    ::close(m_socket);
}
