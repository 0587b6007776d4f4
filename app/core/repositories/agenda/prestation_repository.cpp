/*
 * Starts, closes and reads a shop's service jobs. Creation writes the document directly, while
 * closing is left to a server function, so the result of a closing is seen through the streams or
 * a later read. The two streams turn snapshots into models as they arrive. The period read works
 * in stages: it queries the jobs by closing date, keeps the finished ones, then fetches their
 * sales in parallel batches and returns both together. No state is kept between calls.
 */
#include "app/core/repositories/agenda/prestation_repository.h"

#include <exception>
#include <vector>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/horodatage.h"

namespace
{

QString cheminPrestations(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/prestations").arg(boutiqueId);
}

} // namespace

// Keeps a reference, not a copy: the documents object must outlive the repository.
PrestationRepository::PrestationRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

// The closing date starts as null, which keeps an open job out of the date range queried by
// lirePrestationsTerminees. The returned id is the one given by the add.
QCoro::Task<QString> PrestationRepository::creerPrestation(QString auteurId,
                                                           QString boutiqueId,
                                                           qint64 ligneVenteId,
                                                           QString venteId) const
{
    // A placeholder that the server replaces with its own time, so a wrong device clock does not
    // affect the dates. Start and last change use it in the same write and begin equal.
    const Valeur heureServeur(Sentinelle::heureServeur());
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminPrestations(boutiqueId)),
                            Carte{{QStringLiteral("vente_id"), venteId},
                                  {QStringLiteral("ligne_vente_id"), ligneVenteId},
                                  {QStringLiteral("statut"), QStringLiteral("en_cours")},
                                  {QStringLiteral("total_depenses_enc"), 0},
                                  {QStringLiteral("date_debut"), heureServeur},
                                  {QStringLiteral("date_fin"), Valeur(nullptr)},
                                  {QStringLiteral("notes"), Valeur(nullptr)},
                                  {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
                                  {QStringLiteral("auteur_id"), auteurId},
                                  {QStringLiteral("modif_timestamp"), heureServeur}});
    const RefDocument cree = co_await std::move(ajout);
    co_return cree.id();
}

// Changes nothing locally and ignores the reply; awaiting the call serves to learn of completion
// or to let its error through.
QCoro::Task<> PrestationRepository::cloturerPrestation(QString boutiqueId, QString prestationId) const
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("prestationId"), prestationId},
                    {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    QCoro::Task<Carte> appel =
        AppelFonctionServeur::appeler(QStringLiteral("cloturerPrestation"), std::move(arguments));
    co_await std::move(appel);
}

Flux<QList<AppPrestation>> PrestationRepository::ecouterPrestations(const QString& boutiqueId) const
{
    return ecouterCollection<AppPrestation>(m_documents, cheminPrestations(boutiqueId),
                                            &AppPrestation::depuisFirestore);
}

// Deleting the job while it is being followed gives an empty value; it does not end the stream or
// raise an error.
Flux<std::optional<AppPrestation>>
PrestationRepository::ecouterPrestationUnique(const QString& boutiqueId, const QString& prestationId) const
{
    const RefDocument document = m_documents.collection(cheminPrestations(boutiqueId)).document(prestationId);
    return convertirFlux(m_documents.ecouter(document), [](const InstantaneDocument& instantane) {
        // The optional is spelled out because the two branches of the conditional need a common
        // type, which a bare model and std::nullopt do not have.
        return instantane.existe() ? std::optional<AppPrestation>(AppPrestation::depuisFirestore(
                                         instantane.id(), instantane.donnees()))
                                   : std::nullopt;
    });
}

// Both days are included, so the same date twice reads that whole day; a first day after the last
// matches nothing.
QCoro::Task<LecturePrestationsTerminees>
PrestationRepository::lirePrestationsTerminees(QString boutiqueId, QDate premierJour, QDate dernierJour) const
{
    const Horodatage debut = Horodatage::depuisQDateTime(QDateTime(premierJour, QTime(0, 0)));
    const Horodatage fin = Horodatage::depuisQDateTime(QDateTime(dernierJour, QTime(23, 59, 59, 999)));
    // Range and sort use the same field, as Firestore expects for a range query. The status is not
    // part of the query and is checked on each document afterwards.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminPrestations(boutiqueId)))
            .filtrer(QStringLiteral("date_fin"), OperateurFiltre::SuperieurOuEgal, Valeur(debut))
            .filtrer(QStringLiteral("date_fin"), OperateurFiltre::InferieurOuEgal, Valeur(fin))
            .trierPar(QStringLiteral("date_fin"), true)
            .limiter(limitePrestationsTerminees);
    const InstantaneRequete lues = co_await m_documents.lire(requete, SourceLecture::Serveur);

    LecturePrestationsTerminees lecture;
    // Counts the documents read, not the jobs kept: 500 read with 20 not finished gives a list of
    // 480 and still sets the flag. Exactly 500 matches set it too, even if no more exist.
    lecture.limiteAtteinte = lues.documents.size() == size_t(limitePrestationsTerminees);
    QStringList ids;
    for (const InstantaneDocument& document : lues.documents) {
        AppPrestation p = AppPrestation::depuisFirestore(document.id(), document.donnees());
        if (!p.estTerminee())
            continue;
        // Several jobs can belong to one sale, which is then fetched once. A job without a sale id
        // stays in the list but asks for no sale.
        if (!p.venteId.isEmpty() && !ids.contains(p.venteId))
            ids.append(p.venteId);
        // The move comes last because the sale id is read from p just above.
        lecture.prestations.append(std::move(p));
    }

    // Every batch is sent before any is awaited.
    const RefCollection ventes =
        m_documents.collection(QStringLiteral("boutiques/%1/ventes").arg(boutiqueId));
    std::vector<QCoro::Task<InstantaneRequete>> lectures;
    // Firestore accepts at most 30 values in such a filter. With 65 ids the batches hold 30, 30
    // and 5, since mid() stops at the end of the list; with no ids the loop sends nothing.
    for (qsizetype i = 0; i < ids.size(); i += tailleLotVentes) {
        Liste lot;
        for (const QString& id : ids.mid(i, tailleLotVentes))
            lot.push_back(id);
        const RequeteCloud parIds = RequeteCloud(ventes).filtrer(
            QStringLiteral("__name__"), OperateurFiltre::Dans, Valeur(std::move(lot)));
        // QCoro tasks start running when they are created, so storing them here is enough to have
        // the batches in flight together.
        lectures.push_back(m_documents.lire(parIds, SourceLecture::Serveur));
    }
    // Every batch is awaited even after a failure, so none is abandoned midway. The first error is
    // kept and rethrown after the loop: the caller gets all the batches or an error, not a partial
    // set of sales.
    std::exception_ptr echec;
    for (QCoro::Task<InstantaneRequete>& t : lectures) {
        try {
            const InstantaneRequete lot = co_await std::move(t);
            for (const InstantaneDocument& document : lot.documents)
                lecture.ventes.insert(document.id(), document.donnees());
        } catch (...) {
            if (!echec)
                echec = std::current_exception();
        }
    }
    if (echec)
        std::rethrow_exception(echec);
    co_return lecture;
}
