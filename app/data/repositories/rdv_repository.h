#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;

// The shop's appointments of boutiques/{boutiqueId}/rdv. The document database must outlive the
// repository.
class RdvRepository final
{
public:
    explicit RdvRepository(BaseDocuments& documents);

    // statut "realise" and vente_id with the audit fields, by an update of the appointment.
    QCoro::Task<>
    marquerRealiseAvecVente(QString auteurUid, QString boutiqueId, QString rdvId, QString venteId);

private:
    BaseDocuments& m_documents;
};
