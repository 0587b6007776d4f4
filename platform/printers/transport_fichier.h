#pragma once

#include "platform/printers/transport_imprimante.h"

// An identifier beginning with "fichier:" names a file; each job is appended to it.
class TransportFichier final : public TransportImprimante
{
public:
    static const QString prefixe;
    static bool designeUnFichier(const QString& identifiant);

    QCoro::Task<> connecter(PoigneeImprimante poignee) override;
    QCoro::Task<> envoyer(PoigneeImprimante poignee, QByteArray octets) override;
};
