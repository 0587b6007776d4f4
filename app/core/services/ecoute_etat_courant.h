#pragma once

#include <vector>

#include <QString>

#include "platform/state/abonnement.h"

class BaseDocuments;

// While it lives, the kit listens to the shop's current state that ContexteCalculFinance reads whole
// (expenses, physical articles, stocks, clients, suppliers and the shop document), so that a context's
// reads of them are answered by these listeners once they are current rather than by the backend. A
// listener refused or failed is dropped: the reads then go to the backend. The document database must
// outlive it.
class EcouteEtatCourant final
{
public:
    EcouteEtatCourant(BaseDocuments& documents, const QString& boutiqueId);

    const QString& boutiqueId() const { return m_boutiqueId; }

private:
    QString m_boutiqueId;
    std::vector<Abonnement> m_ecoutes;
};
