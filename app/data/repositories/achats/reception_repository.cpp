/*
 * Gives access to a shop's receptions: live lists, one-off reads and creation. Every operation
 * goes through the same collection path, and the list readers share one conversion from snapshot
 * to models, so streams and single reads return the same objects in the same order. The queries by
 * order also share one filter. Creation only adds a document and returns its id; the dates set by
 * the backend have to be fetched afterwards with lireDateReception.
 */
#include "app/data/repositories/achats/reception_repository.h"

#include "app/data/models/achats/nouvelle_reception.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"

namespace
{
// The single place that spells the collection path: shop "b1" gives "boutiques/b1/receptions".
// Reads and writes must agree on it.
QString cheminReceptions(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/receptions").arg(boutiqueId);
}

// The conversion is all or nothing: if one document throws while being read, no partial list is
// returned.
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
    // The conversion runs on whole snapshots, so each list sent replaces the previous one and is
    // not a set of changes.
    return convertirFlux(
        m_documents.ecouter(RequeteCloud(m_documents.collection(cheminReceptions(boutiqueId)))), &receptions);
}

// Used by both the stream and the one-off read, so the two cannot drift apart on which receptions
// belong to an order.
RequeteCloud ReceptionRepository::requeteDuBc(const QString& boutiqueId, const QString& bcId) const
{
    return RequeteCloud(m_documents.collection(cheminReceptions(boutiqueId)))
        .filtrer(QStringLiteral("bc_id"), OperateurFiltre::Egal, Valeur(bcId));
}

Flux<QList<AppReception>> ReceptionRepository::ecouterReceptionsDuBc(const QString& boutiqueId,
                                                                     const QString& bcId) const
{
    return convertirFlux(m_documents.ecouter(requeteDuBc(boutiqueId, bcId)), &receptions);
}

// The ids are taken by value because a coroutine keeps its own copies of such parameters while
// suspended; references could outlive the caller's strings.
QCoro::Task<QList<AppReception>> ReceptionRepository::lireReceptionsDuBc(QString boutiqueId,
                                                                         QString bcId) const
{
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requeteDuBc(boutiqueId, bcId));
    const InstantaneRequete instantane = co_await std::move(lecture);
    co_return receptions(instantane);
}

QCoro::Task<std::optional<Horodatage>> ReceptionRepository::lireDateReception(QString boutiqueId,
                                                                              QString receptionId) const
{
    QCoro::Task<InstantaneDocument> lecture =
        m_documents.lire(m_documents.document(cheminReceptions(boutiqueId) + QLatin1Char('/') + receptionId),
                         SourceLecture::Serveur);
    const InstantaneDocument document = co_await std::move(lecture);
    const Valeur& date = document.donnees().valeur(QStringLiteral("date_reception"));
    // Any other kind of value gives no date instead of an error, so callers must handle an empty
    // result.
    if (!date.estHorodatage())
        co_return std::nullopt;
    co_return date.versHorodatage();
}

// Parameters are taken by value, then moved into the reception, so they must not be read after
// that point. boutiqueId is the exception: it is not part of the document and is still needed for
// the path.
QCoro::Task<QString> ReceptionRepository::creerReception(QString auteurUid,
                                                         QString bcId,
                                                         QString boutiqueId,
                                                         QString fournisseurId,
                                                         QList<AppLigneReception> lignes,
                                                         QString modePaiement,
                                                         std::optional<QString> notes,
                                                         std::optional<QString> numeroBonLivraisonFournisseur)
{
    // The values are matched by position and several are plain texts, so swapping two of them
    // would still compile and store them under the wrong fields.
    const NouvelleReception reception{std::move(auteurUid),
                                      std::move(bcId),
                                      std::move(fournisseurId),
                                      std::move(lignes),
                                      std::move(modePaiement),
                                      std::move(notes),
                                      std::move(numeroBonLivraisonFournisseur)};
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminReceptions(boutiqueId)), reception.versDocument());
    // The id exists for the caller only once the addition has completed; if it throws, the
    // exception reaches whoever awaits this task.
    const RefDocument ajoute = co_await std::move(ajout);
    co_return ajoute.id();
}
