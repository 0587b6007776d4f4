#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;

// The shop's client orders of boutiques/{boutiqueId}/bons_commande_clients. The document database must
// outlive the repository.
class BonCommandeClientRepository final
{
public:
    explicit BonCommandeClientRepository(BaseDocuments& documents);

    // statut "converti" and converti_en_vente_id with the audit fields, by an update of the order.
    QCoro::Task<>
    marquerConvertiEnVente(QString auteurUid, QString bonCommandeId, QString boutiqueId, QString venteId);

private:
    BaseDocuments& m_documents;
};
