/*
 * Marks a customer order as converted and links it to the resulting sale.
 */
#include "app/core/repositories/bon_commande_client_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "platform/cloud/base_documents.h"

BonCommandeClientRepository::BonCommandeClientRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

// The current status is not read first, so calling it again replaces the linked sale id.
QCoro::Task<> BonCommandeClientRepository::marquerConvertiEnVente(QString auteurUid,
                                                                  QString bonCommandeId,
                                                                  QString boutiqueId,
                                                                  QString venteId)
{
    // Status and sale id travel in one update, so no reader sees a converted order without its
    // sale.
    Carte champs{{QStringLiteral("statut"), QStringLiteral("converti")},
                 {QStringLiteral("converti_en_vente_id"), venteId}};
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.document(
            QStringLiteral("boutiques/%1/bons_commande_clients/%2").arg(boutiqueId, bonCommandeId)),
        std::move(champs));
    co_await std::move(ecriture);
}
