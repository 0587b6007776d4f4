/*
 * Adds contracts to a shop's contrats collection, streams them back as AppContrat values and later
 * fills in their pdf_url. The read side is layered: ecouterContratUnique maps ecouterContratDetail
 * and ecouterContratsDuClient maps ecouterContrats, so a change to either source also reaches the
 * stream built on it. The repository keeps no contract in memory; each call works from the shop id
 * it is given and from the shared document database.
 */
#include "app/data/repositories/agenda/contrat_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

QString chemin(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/contrats").arg(boutiqueId);
}

bool estTemporaire(const Carte& donnees)
{
    // Only a boolean true marks a document as temporary. An absent field, a null or the text
    // "true" leaves it in the lists, so contracts written without the field stay visible.
    const Valeur* v = donnees.trouver(QStringLiteral("temporaire"));
    return v && v->estBooleen() && v->versBooleen();
}

bool aPourClient(const AppContrat& contrat, const QString& clientId)
{
    // Both tests must hold for the same signatory: a signatory who is not a client never matches,
    // even with an equal id. Returning at the first match also means a client who signs twice
    // still gets the contract once.
    for (const AppSignataire& s : contrat.signataires)
        if (s.estClient() && s.personneId == clientId)
            return true;
    return false;
}

} // namespace

ContratRepository::ContratRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<QString> ContratRepository::creerContrat(QString auteurUid,
                                                     QString boutiqueId,
                                                     QString contenu,
                                                     QString modeleNom,
                                                     std::optional<QString> rdvId,
                                                     QList<AppSignataire> signataires)
{
    // Sizes 1 and 4 pass, 0 and 5 are refused. In a coroutine the exception is stored in the task,
    // so the caller sees it when awaiting the result, not at the call itself.
    if (signataires.isEmpty() || signataires.size() > 4)
        throw Erreur(QStringLiteral("Un contrat doit avoir entre 1 et 4 signataire(s)."));
    Liste cartes;
    for (const AppSignataire& s : signataires)
        cartes.emplace_back(s.versFirestore());
    Carte champs;
    // Without an appointment the key is still written, as null, so every contract created here has
    // the same set of fields.
    champs.inserer(QStringLiteral("rdv_id"), rdvId ? Valeur(*rdvId) : Valeur(nullptr));
    champs.inserer(QStringLiteral("modele_nom"), modeleNom);
    champs.inserer(QStringLiteral("contenu"), contenu);
    champs.inserer(QStringLiteral("statut"), QStringLiteral("brouillon"));
    champs.inserer(QStringLiteral("signataires"), Valeur(cartes));
    // Stays null until enregistrerPdfUrl replaces it.
    champs.inserer(QStringLiteral("pdf_url"), Valeur(nullptr));
    // A sentinel stands in for the creation time so that the server sets it; a wrong clock on the
    // device does not affect it.
    champs.inserer(QStringLiteral("date_creation"), Sentinelle::heureServeur());
    ajouterChampsAudit(champs, auteurUid);
    const RefCollection collection = m_documents.collection(chemin(boutiqueId));
    QCoro::Task<RefDocument> ajout = m_documents.ajouter(collection, std::move(champs));
    const RefDocument document = co_await std::move(ajout);
    co_return document.id();
}

Flux<QList<AppContrat>> ContratRepository::ecouterContrats(const QString& boutiqueId) const
{
    const RequeteCloud requete(m_documents.collection(chemin(boutiqueId)));
    return convertirFlux(m_documents.ecouter(requete), [](const InstantaneRequete& instantane) {
        QList<AppContrat> contrats;
        // The query has no filter, so temporary documents do arrive in the snapshot and are
        // dropped here, before conversion.
        for (const InstantaneDocument& document : instantane.documents)
            if (!estTemporaire(document.donnees()))
                contrats.append(AppContrat::depuisFirestore(document.id(), document.donnees()));
        return contrats;
    });
}

Flux<std::optional<AppContrat>> ContratRepository::ecouterContratUnique(const QString& boutiqueId,
                                                                        const QString& contratId) const
{
    // duServeur is lost in this mapping: a caller who must tell a cached absence from a confirmed
    // one needs ecouterContratDetail.
    return ecouterContratDetail(boutiqueId, contratId).map([](const LectureContrat& l) { return l.contrat; });
}

Flux<LectureContrat> ContratRepository::ecouterContratDetail(const QString& boutiqueId,
                                                             const QString& contratId) const
{
    const RefDocument document = m_documents.collection(chemin(boutiqueId)).document(contratId);
    return convertirChaqueValeur(m_documents.ecouter(document), [](const InstantaneDocument& d) {
        LectureContrat lecture;
        // Set before the existence test, so an empty reading also says where it came from: absent
        // from the cache may only mean not fetched yet.
        lecture.duServeur = !d.metadonnees().depuisCache;
        if (d.existe())
            lecture.contrat = AppContrat::depuisFirestore(d.id(), d.donnees());
        return lecture;
    });
}

Flux<QList<AppContrat>> ContratRepository::ecouterContratsDuClient(const QString& boutiqueId,
                                                                   const QString& clientId) const
{
    // clientId is captured by value because the mapping runs at later snapshots, when the caller's
    // reference may be gone.
    return ecouterContrats(boutiqueId).map([clientId](const QList<AppContrat>& contrats) {
        QList<AppContrat> duClient;
        for (const AppContrat& c : contrats)
            if (aPourClient(c, clientId))
                duClient.append(c);
        return duClient;
    });
}

QCoro::Task<> ContratRepository::enregistrerPdfUrl(QString boutiqueId, QString contratId, QString url)
{
    const RefDocument document = m_documents.collection(chemin(boutiqueId)).document(contratId);
    Carte champs;
    champs.inserer(QStringLiteral("pdf_url"), url);
    QCoro::Task<> ecriture = m_documents.mettreAJour(document, std::move(champs));
    co_await std::move(ecriture);
}
