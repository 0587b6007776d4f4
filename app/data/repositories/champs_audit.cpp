/*
 * Stamps a write's fields with its author and, where asked, the server's time, and builds status
 * updates on top. The helpers nest: a status update takes the audit fields, which in turn take the
 * author's.
 */
#include "app/data/repositories/champs_audit.h"

#include "app/data/local/appareil_id_service.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/valeur.h"

void ajouterAuteur(Carte& champs, const QString& auteurId)
{
    champs.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    champs.inserer(QStringLiteral("auteur_id"), auteurId);
}

void ajouterChampsAudit(Carte& champs, const QString& auteurId)
{
    ajouterAuteur(champs, auteurId);
    // A sentinel and not a date: the backend fills in the time, so a wrong device clock cannot
    // distort it.
    champs.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
}

QCoro::Task<> ecrireStatut(BaseDocuments& documents, RefDocument document, QString statut, QString auteurId)
{
    Carte champs;
    champs.inserer(QStringLiteral("statut"), statut);
    ajouterChampsAudit(champs, auteurId);
    QCoro::Task<> ecriture = documents.mettreAJour(document, std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<> ecrireStatutDans(
    BaseDocuments& documents, const QString& chemin, const QString& id, QString statut, QString auteurId)
{
    return ecrireStatut(documents, documents.collection(chemin).document(id), std::move(statut),
                        std::move(auteurId));
}
