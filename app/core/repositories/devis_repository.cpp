/*
 * Marks a quote as converted by recording the type and id of the document made from it; errors
 * reach the caller untranslated.
 */
#include "app/core/repositories/devis_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "platform/cloud/base_documents.h"

DevisRepository::DevisRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<> DevisRepository::marquerConverti(
    QString auteurUid, QString boutiqueId, QString devisId, QString nouveauId, QString type)
{
    Carte champs{{QStringLiteral("converti_en"),
                  Carte{{QStringLiteral("type"), type}, {QStringLiteral("id"), nouveauId}}}};
    // Added to the same map, so the mark and its audit fields go out in one write.
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.document(QStringLiteral("boutiques/%1/devis/%2").arg(boutiqueId, devisId)),
        std::move(champs));
    co_await std::move(ecriture);
}
