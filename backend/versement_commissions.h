#pragma once

#include <optional>

#include <QObject>
#include <QTimer>

#include "backend/functions/commun/registre_fonctions.h"

class MagasinDocuments;
class ServiceComptes;

// Pays the commissions of sponsored shops (evaluerCommissionsBoutique) and refreshes the network actors'
// counters (mettreAJourCompteursActeur), at start and then every hour, by the store's clock: each shop,
// then each actor, in its own transaction; one that fails is logged and the others go on.
class VersementCommissions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersementCommissions)

public:
    VersementCommissions(MagasinDocuments& magasin, ServiceComptes& comptes, QObject* parent = nullptr);

    void demarrer();
    // One pass over every project.
    void appliquer();

private:
    void appliquerAuProjet(const QString& projet);
    // Runs one step, logging its failure; none when it failed.
    std::optional<Valeur> etape(const QString& nom, const Valeur& donnees, const QString& projet);

    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    RegistreFonctions m_etapes;
    QTimer m_minuterie;
};
