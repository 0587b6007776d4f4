/*
 * Streams a shop's receptions, either all of them or those of one bc_id, and adds new ones. Both
 * streams go through the same converter, which rebuilds the full list from every snapshot. An
 * added reception comes back to listeners through these streams; the creating call itself returns
 * just the id.
 */
#include "app/data/repositories/reception_repository.h"

#include "app/data/models/nouvelle_reception.h"
#include "app/data/repositories/flux_conversion.h"
#include "platform/cloud/base_documents.h"

namespace
{
QString cheminReceptions(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/receptions").arg(boutiqueId);
}

// Keeps the snapshot's order and gives an empty list for an empty snapshot. Nothing is caught
// here, so one document that fails to convert fails the whole list.
QList<AppReception> receptions(const InstantaneRequete& instantane)
{
    QList<AppReception> liste;
    for (const InstantaneDocument& document : instantane.documents)
        liste.append(AppReception::depuisFirestore(document.id(), document.donnees()));
    return liste;
}
} // namespace

ReceptionRepository::ReceptionRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppReception>> ReceptionRepository::ecouterReceptions(const QString& boutiqueId) const
{
    return convertirFlux(
        m_documents.ecouter(RequeteCloud(m_documents.collection(cheminReceptions(boutiqueId)))), &receptions);
}

Flux<QList<AppReception>> ReceptionRepository::ecouterReceptionsDuBc(const QString& boutiqueId,
                                                                     const QString& bcId) const
{
    // The filter is part of the query, so the backend does the selection; a reception with no
    // bc_id field never matches.
    const RequeteCloud requete = RequeteCloud(m_documents.collection(cheminReceptions(boutiqueId)))
                                     .filtrer(QStringLiteral("bc_id"), OperateurFiltre::Egal, Valeur(bcId));
    return convertirFlux(m_documents.ecouter(requete), &receptions);
}

QCoro::Task<QString> ReceptionRepository::creerReception(QString auteurUid,
                                                         QString bcId,
                                                         QString boutiqueId,
                                                         QString fournisseurId,
                                                         QList<AppLigneReception> lignes,
                                                         QString modePaiement,
                                                         std::optional<QString> notes,
                                                         std::optional<QString> numeroBonLivraisonFournisseur)
{
    // The members are filled by position and several are plain strings, so a change of order in
    // NouvelleReception would still compile while storing values under the wrong fields. Keep both
    // orders in step.
    const NouvelleReception reception{std::move(auteurUid),
                                      std::move(bcId),
                                      std::move(fournisseurId),
                                      std::move(lignes),
                                      std::move(modePaiement),
                                      std::move(notes),
                                      std::move(numeroBonLivraisonFournisseur)};
    // boutiqueId is not among the values moved above: it goes into the path and is not handed to
    // the reception.
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminReceptions(boutiqueId)), reception.versDocument());
    const RefDocument ajoute = co_await std::move(ajout);
    co_return ajoute.id();
}
