/*
 * Marks an appointment as carried out and ties it to its sale.
 */
#include "app/data/repositories/rdv_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "platform/cloud/base_documents.h"

RdvRepository::RdvRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<>
RdvRepository::marquerRealiseAvecVente(QString auteurUid, QString boutiqueId, QString rdvId, QString venteId)
{
    Carte champs{{QStringLiteral("statut"), QStringLiteral("realise")},
                 {QStringLiteral("vente_id"), venteId}};
    ajouterChampsAudit(champs, auteurUid);
    // Status, sale id and audit fields travel in a single update, so the appointment cannot be
    // seen as "realise" without its vente_id.
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.document(QStringLiteral("boutiques/%1/rdv/%2").arg(boutiqueId, rdvId)),
        std::move(champs));
    co_await std::move(ecriture);
}
