/*
 * Keeps the periods during which a collaborator cannot be booked, and answers whether a given slot
 * runs into one of them. Periods are added and deleted one document at a time, and read either as
 * a live list or by a single query in estIndisponible. Both reading paths build AppIndisponibilite
 * with the same clock, so a document is interpreted alike in the list and in the overlap test.
 */
#include "app/data/repositories/agenda/indisponibilite_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"

namespace
{

QString chemin(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/indisponibilites").arg(boutiqueId);
}

} // namespace

// Both arguments are kept as references, not owned: they must outlive the repository and its
// pending tasks.
IndisponibiliteRepository::IndisponibiliteRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

QCoro::Task<QString> IndisponibiliteRepository::creerIndisponibilite(QString auteurUid,
                                                                     QString boutiqueId,
                                                                     Horodatage debut,
                                                                     Horodatage fin,
                                                                     QString employeUid,
                                                                     std::optional<QString> motif)
{
    Carte champs;
    champs.inserer(QStringLiteral("employe_id"), employeUid);
    champs.inserer(QStringLiteral("date_debut"), debut);
    champs.inserer(QStringLiteral("date_fin"), fin);
    // No reason is stored as an explicit null rather than as a missing key.
    champs.inserer(QStringLiteral("motif"), motif ? Valeur(*motif) : Valeur(nullptr));
    ajouterChampsAudit(champs, auteurUid);
    const RefCollection collection = m_documents.collection(chemin(boutiqueId));
    QCoro::Task<RefDocument> ajout = m_documents.ajouter(collection, std::move(champs));
    const RefDocument document = co_await std::move(ajout);
    co_return document.id();
}

Flux<QList<AppIndisponibilite>>
IndisponibiliteRepository::ecouterIndisponibilites(const QString& boutiqueId) const
{
    // The lambda holds a pointer to the clock instead of this, so later conversions do not go
    // through the repository object; the clock itself must live as long as the stream.
    return ecouterCollection<AppIndisponibilite>(
        m_documents, chemin(boutiqueId), [horloge = &m_horloge](const QString& id, const Carte& donnees) {
            return AppIndisponibilite::depuisFirestore(id, donnees, *horloge);
        });
}

QCoro::Task<> IndisponibiliteRepository::supprimerIndisponibilite(QString boutiqueId, QString id)
{
    const RefDocument document = m_documents.collection(chemin(boutiqueId)).document(id);
    QCoro::Task<> suppression = m_documents.supprimer(document);
    co_await std::move(suppression);
}

QCoro::Task<bool> IndisponibiliteRepository::estIndisponible(QString boutiqueId,
                                                             Horodatage debut,
                                                             Horodatage fin,
                                                             QString employeUid)
{
    // The query narrows by collaborator only, and the dates are compared in memory afterwards.
    // Every period of that collaborator is therefore fetched, past ones included.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(chemin(boutiqueId)))
            .filtrer(QStringLiteral("employe_id"), OperateurFiltre::Egal, Valeur(employeUid));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete instantane = co_await std::move(lecture);
    // Stops at the first overlap, since one is enough to block the slot; documents after it are
    // not converted.
    for (const InstantaneDocument& document : instantane.documents)
        if (AppIndisponibilite::depuisFirestore(document.id(), document.donnees(), m_horloge)
                .chevauche(debut, fin))
            co_return true;
    // Also the answer for a collaborator without a single recorded period.
    co_return false;
}
