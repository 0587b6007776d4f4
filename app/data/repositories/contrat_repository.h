#pragma once

#include <QList>
#include <QString>

#include "app/data/models/app_contrat.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The shop's contracts of boutiques/{boutiqueId}/contrats. Stateless.
class ContratRepository final
{
public:
    explicit ContratRepository(BaseDocuments& documents);

    // The client's contracts (client_id), in each snapshot's order; an unreadable contract is the
    // stream's error.
    Flux<QList<AppContrat>> ecouterContratsDuClient(const QString& boutiqueId, const QString& clientId) const;

private:
    BaseDocuments& m_documents;
};
