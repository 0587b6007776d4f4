#pragma once

#include <QObject>
#include <QTimer>

#include "backend/functions/commun/registre_fonctions.h"

class MagasinDocuments;
class ServiceComptes;

// Applies the shops' plan expiry at start and then every 10 minutes, by the store's clock: each shop
// whose forfait_expire_le is past is renewed in its own transaction when it holds a pending plan or
// renews automatically.
class EcheanceForfaits final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcheanceForfaits)

public:
    EcheanceForfaits(MagasinDocuments& magasin, ServiceComptes& comptes, QObject* parent = nullptr);

    void demarrer();
    // One pass over every project.
    void appliquer();

private:
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    RegistreFonctions m_etapes;
    QTimer m_minuterie;
};
