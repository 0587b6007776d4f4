/*
 * Reads a shop's sales and avoirs from the cloud in two ways. The ecouter methods return live
 * streams whose documents are turned into models, while the Rest methods are coroutines that fetch
 * once through FirestoreRestLectureService. Document paths all start from cheminBoutique, so a
 * read stays inside one shop. nouvelleListeVentesRest ties the one-shot reads together by handing
 * the page read and the single-sale read to a ListeRestPaginee as its loaders.
 */
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/horodatage.h"

namespace
{

QString cheminBoutique(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/") + boutiqueId;
}

} // namespace

// The shop id is part of the key, so equal sale ids in two shops stay apart: shop b1 and sale v1
// give "vente/b1/v1".
QString VenteRepository::cleDetailRest(const QString& boutiqueId, const QString& venteId)
{
    return QStringLiteral("vente/%1/%2").arg(boutiqueId, venteId);
}

Flux<std::optional<AppVenteResume>> VenteRepository::ecouterVente(const QString& boutiqueId,
                                                                  const QString& venteId) const
{
    const RefDocument vente =
        m_documents.document(cheminBoutique(boutiqueId) + QStringLiteral("/ventes/") + venteId);
    return convertirChaqueValeur(m_documents.ecouter(vente),
                                 [](const InstantaneDocument& d) -> std::optional<AppVenteResume> {
                                     // A document that does not exist becomes an empty value in
                                     // the stream rather than an error or a half-filled sale.
                                     if (!d.existe())
                                         return std::nullopt;
                                     return AppVenteResume::depuisFirestore(d.id(), d.donnees());
                                 });
}

// The ids are taken by value because a coroutine keeps its own copy of such parameters; references
// could dangle once it suspends.
QCoro::Task<std::optional<AppVenteResume>> VenteRepository::lireVenteRest(QString boutiqueId, QString venteId)
{
    QCoro::Task<std::optional<Carte>> lecture = FirestoreRestLectureService::lireDocument(
        cheminBoutique(boutiqueId) + QStringLiteral("/ventes/") + venteId);
    const std::optional<Carte> donnees = co_await std::move(lecture);
    if (!donnees)
        co_return std::nullopt;
    co_return AppVenteResume::depuisFirestore(venteId, *donnees);
}

QCoro::Task<PageRest<AppVenteResume>> VenteRepository::lirePageVentesRest(QString boutiqueId,
                                                                          std::optional<Valeur> curseur,
                                                                          std::optional<QString> employeId,
                                                                          int taillePage)
{
    OptionsLectureCollection options;
    // Without an employee id no filter is added, and the page covers the sales of the whole shop.
    if (employeId)
        options.filtres.append({QStringLiteral("employe_id"), QStringLiteral("EQUAL"), Valeur(*employeId)});
    // The cursor is a value of this same field, so the sort field and the field read for the
    // cursor below must change together. Firestore leaves documents without the sort field out of
    // a sorted query, so a sale with no date does not appear in these pages.
    options.triChamp = QStringLiteral("date");
    options.limite = taillePage;
    options.apres = std::move(curseur);
    QCoro::Task<ResultatListeRest> lecture = FirestoreRestLectureService::lireCollection(
        QStringLiteral("ventes"), cheminBoutique(boutiqueId), std::move(options));
    const ResultatListeRest resultat = co_await std::move(lecture);
    PageRest<AppVenteResume> page;
    page.suite = resultat.aSuite;
    for (const DocumentRestListe& d : resultat.documents)
        page.elements.append(AppVenteResume::depuisFirestore(d.id, d.champs));
    // The next cursor is the date of the last document received. It is set only when that date is
    // a timestamp, and an empty page sets none.
    if (!resultat.documents.isEmpty()) {
        const Valeur derniere = resultat.documents.back().champs.valeur(QStringLiteral("date"));
        if (derniere.estHorodatage())
            page.curseur = derniere;
    }
    co_return page;
}

// Builds the paged list from four functions: load a page, give a sale's date, give its id, and
// read one sale again. The lambdas capture copies of the ids and not the repository, so the list
// can outlive the object that made it.
std::shared_ptr<ListeRestPaginee<AppVenteResume>>
VenteRepository::nouvelleListeVentesRest(const QString& boutiqueId, const std::optional<QString>& employeId)
{
    return std::make_shared<ListeRestPaginee<AppVenteResume>>(
        [boutiqueId, employeId](std::optional<Valeur> curseur, int taille) {
            return lirePageVentesRest(boutiqueId, std::move(curseur), employeId, taille);
        },
        [](const AppVenteResume& v) -> std::optional<Horodatage> {
            // The date is optional in the model, so a sale without one yields no timestamp instead
            // of dereferencing an empty value.
            if (!v.date)
                return std::nullopt;
            return Horodatage::depuisQDateTime(*v.date);
        },
        [](const AppVenteResume& v) { return v.id; },
        [boutiqueId](QString id) { return lireVenteRest(boutiqueId, std::move(id)); });
}

// Combines two filters, the client and a remaining balance strictly above zero, so a sale with a
// balance of 0 is left out while one with 0.5 is kept.
QCoro::Task<QList<AppVenteResume>> VenteRepository::lireVentesNonSoldeesDuClientRest(QString boutiqueId,
                                                                                     QString clientId)
{
    OptionsLectureCollection options;
    options.filtres.append({QStringLiteral("client_id"), QStringLiteral("EQUAL"), Valeur(clientId)});
    options.filtres.append({QStringLiteral("solde_restant"), QStringLiteral("GREATER_THAN"), Valeur(0)});
    // Caps the answer: a client with 60 open sales gets 50 of them, and no cursor is returned to
    // fetch more.
    options.limite = 50;
    QCoro::Task<ResultatListeRest> lecture = FirestoreRestLectureService::lireCollection(
        QStringLiteral("ventes"), cheminBoutique(boutiqueId), std::move(options));
    const ResultatListeRest resultat = co_await std::move(lecture);
    QList<AppVenteResume> ventes;
    for (const DocumentRestListe& d : resultat.documents)
        ventes.append(AppVenteResume::depuisFirestore(d.id, d.champs));
    co_return ventes;
}

Flux<std::optional<AppAvoir>> VenteRepository::ecouterAvoir(const QString& boutiqueId,
                                                            const QString& avoirId) const
{
    const RefDocument avoir =
        m_documents.document(cheminBoutique(boutiqueId) + QStringLiteral("/avoirs/") + avoirId);
    return convertirChaqueValeur(m_documents.ecouter(avoir),
                                 [](const InstantaneDocument& d) -> std::optional<AppAvoir> {
                                     // Same rule as for a sale: a missing document gives an empty
                                     // value, and the stream can deliver the avoir later if it
                                     // gets created.
                                     if (!d.existe())
                                         return std::nullopt;
                                     return AppAvoir::depuisFirestore(d.id(), d.donnees());
                                 });
}

// Follows the consommations subcollection held under one avoir, sorted by date.
Flux<QList<AppConsommationAvoir>> VenteRepository::ecouterConsommationsAvoir(const QString& boutiqueId,
                                                                             const QString& avoirId) const
{
    const QString chemin =
        cheminBoutique(boutiqueId) + QStringLiteral("/avoirs/") + avoirId + QStringLiteral("/consommations");
    return ecouterRequeteLisible<AppConsommationAvoir>(
        m_documents, RequeteCloud(m_documents.collection(chemin)).trierPar(QStringLiteral("date")), chemin,
        &AppConsommationAvoir::depuisFirestore);
}

// Shared by the two public avoir streams, which differ only in the field they compare. The match
// is an exact equality on text, so champ must name a field stored as text.
Flux<QList<AppAvoir>>
VenteRepository::avoirsOu(const QString& boutiqueId, const QString& champ, const QString& valeur) const
{
    const QString chemin = cheminBoutique(boutiqueId) + QStringLiteral("/avoirs");
    return ecouterRequeteLisible<AppAvoir>(
        m_documents,
        RequeteCloud(m_documents.collection(chemin)).filtrer(champ, OperateurFiltre::Egal, Valeur(valeur)),
        chemin, &AppAvoir::depuisFirestore);
}

Flux<QList<AppAvoir>> VenteRepository::ecouterAvoirsDuClient(const QString& boutiqueId,
                                                             const QString& clientId) const
{
    return avoirsOu(boutiqueId, QStringLiteral("client_id"), clientId);
}

// Matches on the sale recorded as the origin of the avoir, not on the sales where the avoir was
// later spent.
Flux<QList<AppAvoir>> VenteRepository::ecouterAvoirsDeVente(const QString& boutiqueId,
                                                            const QString& venteId) const
{
    return avoirsOu(boutiqueId, QStringLiteral("vente_id_origine"), venteId);
}
