/*
 * Reads from the server what a shop can attach to a catalogue request or check it against:
 * articles by id, and the orders and appointments of one client. Two private readers, lireArticles
 * and lireDuClient, do the fetching and turn their failures into DemandeCatalogueException through
 * traduire. The four listing and checking methods await one of them, with no handler of their own,
 * then filter the snapshots and reduce them to small result types. Nothing is kept between calls,
 * so a new call reads again.
 */
#include <algorithm>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

// An id becomes one segment of a document path. A slash would add segments, so that "a/b" would
// point to another level of the tree, and an empty id would leave the segment out.
bool idDocument(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/'));
}

// The optional is tested first because the operands after it dereference it; an id that was not
// read therefore counts as inactive.
bool articleActif(const std::optional<InstantaneDocument>& article, const QString& type)
{
    return article && article->existe() && !article->donnees().estVide() &&
           article->champ(QStringLiteral("type")) == Valeur(type) &&
           article->champ(QStringLiteral("infos_generales.statut")) == Valeur(QStringLiteral("actif"));
}

QString texteDe(const InstantaneDocument& d, const QString& champ)
{
    return d.champ(champ).versTexte();
}

} // namespace

// The result holds one key per distinct requested id, including ids that could not be read, so
// callers build one answer for each without comparing lists. A snapshot may be that of a missing
// document, which callers test with existe().
QCoro::Task<QHash<QString, std::optional<InstantaneDocument>>>
DemandesCatalogueRepository::lireArticles(QStringList articleIds, QString boutiqueId)
{
    QHash<QString, std::optional<InstantaneDocument>> articles;
    std::exception_ptr erreur;
    try {
        // Checked before the loop, so a bad shop id fails even with an empty list of articles. The
        // throw passes through the handler below, and traduire returns it with its message
        // unchanged.
        if (!idDocument(boutiqueId))
            throw DemandeCatalogueException(QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
        for (const QString& id : articleIds) {
            // A repeated id costs one read: "a", "b", "a" reads two documents.
            if (articles.contains(id))
                continue;
            if (!idDocument(id)) {
                articles.insert(id, std::nullopt);
                continue;
            }
            const RefDocument ref =
                m_documents.collection(QStringLiteral("boutiques/%1/articles").arg(boutiqueId)).document(id);
            // Each read ends before the next one starts, and a read that throws abandons the
            // articles gathered so far.
            QCoro::Task<InstantaneDocument> lecture = m_documents.lire(ref, SourceLecture::Serveur);
            InstantaneDocument lu = co_await std::move(lecture);
            articles.insert(id, std::move(lu));
        }
        co_return articles;
    } catch (...) {
        // Keeps the exception alive beyond the handler, so that traduire can rethrow it and find
        // its type.
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

QCoro::Task<QHash<QString, ProduitActuel>>
DemandesCatalogueRepository::lireProduitsActuels(QStringList articleIds, QString boutiqueId)
{
    QCoro::Task<QHash<QString, std::optional<InstantaneDocument>>> lecture =
        lireArticles(std::move(articleIds), std::move(boutiqueId));
    const QHash<QString, std::optional<InstantaneDocument>> articles = co_await std::move(lecture);
    QHash<QString, ProduitActuel> produits;
    for (auto it = articles.cbegin(); it != articles.cend(); ++it) {
        ProduitActuel produit;
        produit.disponible = articleActif(it.value(), QStringLiteral("physique"));
        // The price is read for every existing article, even an inactive one. When the field is
        // missing or is not a number, prixVenteHt keeps its initial value.
        if (it.value() && it.value()->existe()) {
            const Valeur prix = it.value()->champ(QStringLiteral("infos_generales.prix_vente_ht"));
            if (prix.estNombre())
                produit.prixVenteHt = prix.versReel();
        }
        produits.insert(it.key(), produit);
    }
    co_return produits;
}

// Gives false for an invalid id, a missing document, an inactive service and also for an active
// article of type "physique".
QCoro::Task<QHash<QString, bool>>
DemandesCatalogueRepository::verifierServicesDisponibles(QStringList articleIds, QString boutiqueId)
{
    QCoro::Task<QHash<QString, std::optional<InstantaneDocument>>> lecture =
        lireArticles(std::move(articleIds), std::move(boutiqueId));
    const QHash<QString, std::optional<InstantaneDocument>> articles = co_await std::move(lecture);
    QHash<QString, bool> services;
    for (auto it = articles.cbegin(); it != articles.cend(); ++it)
        services.insert(it.key(), articleActif(it.value(), QStringLiteral("service")));
    co_return services;
}

// The limit applies before the callers' own filters and date sort: if 12 of the 30 documents read
// are cancelled orders, 18 remain, however many more the client has.
QCoro::Task<QList<InstantaneDocument>>
DemandesCatalogueRepository::lireDuClient(QString boutiqueId, QString collection, QString clientId)
{
    std::exception_ptr erreur;
    try {
        // The shop id is checked because it goes into the path; clientId is a filter value, where
        // a slash does no harm to the path.
        if (!idDocument(boutiqueId))
            throw DemandeCatalogueException(QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
        const RequeteCloud requete =
            RequeteCloud(
                m_documents.collection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection)))
                .filtrer(QStringLiteral("client_id"), OperateurFiltre::Egal, Valeur(clientId))
                .limiter(30);
        const InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
        co_return QList<InstantaneDocument>(lu.documents.begin(), lu.documents.end());
    } catch (...) {
        erreur = std::current_exception();
    }
    throw traduire(erreur);
}

QCoro::Task<QList<BcRattachable>> DemandesCatalogueRepository::listerBonsCommandeRattachables(
    std::optional<QString> auteurUid, QString boutiqueId, QString clientId, QStringList exclus)
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        lireDuClient(std::move(boutiqueId), QStringLiteral("bons_commande_clients"), std::move(clientId));
    const QList<InstantaneDocument> lus = co_await std::move(lecture);
    QList<BcRattachable> bons;
    for (const InstantaneDocument& d : lus) {
        BcRattachable bc;
        bc.id = d.id();
        bc.statut = texteDe(d, QStringLiteral("statut"));
        // The id and status are filled first, since they decide whether the rest of the order is
        // worth reading.
        if (bc.statut == QLatin1String("annule") || exclus.contains(bc.id))
            continue;
        // Without an author the test is skipped, and orders of all authors are kept.
        if (auteurUid && d.champ(QStringLiteral("auteur_id")) != Valeur(*auteurUid))
            continue;
        bc.numeroBcClient = texteDe(d, QStringLiteral("numero_bc_client"));
        const Valeur date = d.champ(QStringLiteral("date_creation"));
        // A missing or differently typed date leaves dateCreation empty; the order stays in the
        // list.
        if (date.estHorodatage())
            bc.dateCreation = date.versHorodatage().versQDateTimeLocale();
        const Valeur total = d.champ(QStringLiteral("total_ttc"));
        bc.totalTtc = total.estNombre() ? total.versReel() : 0;
        bons.append(bc);
    }
    // Used for comparison alone: the orders returned still have an empty dateCreation.
    const QDateTime sansDate(QDate(2000, 1, 1), QTime(0, 0));
    // A stable sort keeps orders with the same date, or with none, in the order they were read.
    std::stable_sort(bons.begin(), bons.end(), [&sansDate](const BcRattachable& a, const BcRattachable& b) {
        return a.dateCreation.value_or(sansDate) > b.dateCreation.value_or(sansDate);
    });
    co_return bons;
}

QCoro::Task<QList<RdvRattachable>> DemandesCatalogueRepository::listerRdvRattachables(
    QString boutiqueId, QString clientId, QStringList exclus, QString serviceArticleId)
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        lireDuClient(std::move(boutiqueId), QStringLiteral("rdv"), std::move(clientId));
    const QList<InstantaneDocument> lus = co_await std::move(lecture);
    static const QStringList statutsOuverts{QStringLiteral("planifie"), QStringLiteral("confirme"),
                                            QStringLiteral("en_cours")};
    QList<RdvRattachable> rdvs;
    for (const InstantaneDocument& d : lus) {
        // The three conditions are checked on the raw document, before any result is built. A
        // status outside the open ones, or a missing one, drops the appointment.
        if (d.champ(QStringLiteral("service_id")) != Valeur(serviceArticleId) ||
            !statutsOuverts.contains(texteDe(d, QStringLiteral("statut"))) || exclus.contains(d.id()))
            continue;
        const Valeur date = d.champ(QStringLiteral("date_heure"));
        RdvRattachable rdv;
        // The date may be stored as a timestamp or as whole milliseconds since 1970: 86400000 is 2
        // January 1970 at 00:00 UTC, held in local time. In any other form the appointment is
        // dropped, so the sort below needs no replacement date, unlike the one for orders.
        if (date.estHorodatage())
            rdv.dateHeure = date.versHorodatage().versQDateTimeLocale();
        else if (date.estEntier())
            rdv.dateHeure = QDateTime::fromMSecsSinceEpoch(date.versEntier());
        else
            continue;
        rdv.id = d.id();
        rdv.nomService = texteDe(d, QStringLiteral("nom_service"));
        rdvs.append(rdv);
    }
    std::stable_sort(rdvs.begin(), rdvs.end(), [](const RdvRattachable& a, const RdvRattachable& b) {
        return a.dateHeure > b.dateHeure;
    });
    co_return rdvs;
}
