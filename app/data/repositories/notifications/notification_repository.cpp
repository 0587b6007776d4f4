/*
 * Streams a shop's latest notifications, keeps the date up to which a user has read them, and
 * computes three reminder counts from stock and appointment documents. The read date lives in the
 * user's document for an owner and in the shop's employee document otherwise, so reading and
 * marking must choose the same place. The counts are one-shot server reads whose results go to
 * counting functions of the domain. The providers at the end wrap each count so that a failure
 * becomes none instead of an error.
 */
#include "app/data/repositories/notifications/notification_repository.h"

#include <tuple>

#include <QDebug>
#include <QSet>

#include "app/data/repositories/reseau/flux_conversion.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/diagnostic/calcul_stock_diagnostic.h"
#include "app/domain/notification/rappels_notifications.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

// Firestore accepts at most 30 values in one "in" filter, so a larger slice would make the query
// fail.
constexpr int tailleTrancheIds = 30;
// The owner's field is a map from shop id to date, since one user document serves several shops;
// the employee's field is a single date, its document being already under one shop.
const QString champLues = QStringLiteral("notifications_lues");
const QString champLueEmploye = QStringLiteral("derniere_notification_lue");

QString cheminBoutique(const QString& boutiqueId, const QString& collection)
{
    // The two-argument arg replaces both markers in one pass, so a "%2" inside the shop id would
    // not be substituted.
    return QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection);
}

// A one-shot count; none (logged) on any failure.
QCoro::Task<std::optional<int>> compteOuRien(QCoro::Task<int> compte)
{
    // The count is a coroutine, so its exceptions surface at this co_await, inside the try. None
    // stays distinct from 0, which means that the count succeeded and found nothing.
    try {
        co_return co_await std::move(compte);
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("Rappel de notification non calculé : %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Rappel de notification non calculé.");
    }
    co_return std::nullopt;
}

} // namespace

NotificationRepository::NotificationRepository(BaseDocuments& base, const Horloge& horloge)
    : m_base(base)
    , m_horloge(horloge)
{
}

Flux<QList<AppNotification>>
NotificationRepository::ecouterDernieresNotifications(const QString& boutiqueId) const
{
    // The sort comes with the limit so that the 50 kept are the latest. A document without
    // date_creation is not returned by a query ordered on that field.
    const RequeteCloud requete =
        RequeteCloud(m_base.collection(cheminBoutique(boutiqueId, QStringLiteral("notifications"))))
            .trierPar(QStringLiteral("date_creation"), true)
            .limiter(50);
    return convertirFlux(m_base.ecouter(requete), [](const InstantaneRequete& instantane) {
        QList<AppNotification> notifications;
        for (const InstantaneDocument& document : instantane.documents)
            notifications.append(AppNotification::depuisDonnee(document.id(), document.donnees()));
        return notifications;
    });
}

Flux<std::optional<QDateTime>> NotificationRepository::ecouterDerniereLue(const QString& boutiqueId,
                                                                          bool estProprietaire,
                                                                          const QString& uid) const
{
    if (estProprietaire) {
        return convertirFlux(m_base.ecouter(m_base.document(QStringLiteral("utilisateurs/") + uid)),
                             [boutiqueId](const InstantaneDocument& document) {
                                 return derniereLueProprietaire(document.donnees(), boutiqueId);
                             });
    }
    // The collection is given with its slash and the uid is appended: shop "B1" and uid "U1" give
    // boutiques/B1/employes/U1. marquerCommeLues must build the same path.
    return convertirFlux(
        m_base.ecouter(m_base.document(cheminBoutique(boutiqueId, QStringLiteral("employes/")) + uid)),
        [](const InstantaneDocument& document) {
            return lireDateTolerante(document.donnees().valeur(champLueEmploye));
        });
}

QCoro::Task<> NotificationRepository::marquerCommeLues(QString boutiqueId,
                                                       bool estProprietaire,
                                                       QDateTime date,
                                                       QString uid) const
{
    const Horodatage horodatage = Horodatage::depuisQDateTime(date);
    // Merging keeps the other fields of the document and, for an owner, the dates of the other
    // shops. The date is written as given, without comparing it with the stored one.
    if (estProprietaire)
        co_await m_base.fusionner(m_base.document(QStringLiteral("utilisateurs/") + uid),
                                  donneesLueProprietaire(boutiqueId, horodatage));
    else
        co_await m_base.fusionner(
            m_base.document(cheminBoutique(boutiqueId, QStringLiteral("employes/")) + uid),
            donneesLueEmploye(horodatage));
}

QCoro::Task<QList<std::pair<QString, Carte>>> NotificationRepository::lireArticles(QString boutiqueId,
                                                                                   QStringList ids) const
{
    QList<std::pair<QString, Carte>> articles;
    const RefCollection collection =
        m_base.collection(cheminBoutique(boutiqueId, QStringLiteral("articles")));
    // Reads slice after slice: 65 ids make queries of 30, 30 and 5, as mid stops at the end of the
    // list. No ids means no query. An id without a document gives no entry, so the result can be
    // shorter than the request.
    for (qsizetype debut = 0; debut < ids.size(); debut += tailleTrancheIds) {
        Liste tranche;
        for (const QString& id : ids.mid(debut, tailleTrancheIds))
            tranche.push_back(id);
        const InstantaneRequete instantane = co_await m_base.lire(
            RequeteCloud(collection)
                .filtrer(QStringLiteral("__name__"), OperateurFiltre::Dans, Valeur(std::move(tranche))),
            SourceLecture::Serveur);
        for (const InstantaneDocument& document : instantane.documents)
            articles.append({document.id(), document.donnees()});
    }
    co_return articles;
}

QCoro::Task<int> NotificationRepository::compterAReapprovisionner(QString boutiqueId) const
{
    // Looks at 200 flagged stock documents at most; the count covers no more than those. The id of
    // a stock document serves below as the id of its article.
    const InstantaneRequete stocks = co_await m_base.lire(
        RequeteCloud(m_base.collection(cheminBoutique(boutiqueId, QStringLiteral("stocks"))))
            .filtrer(QStringLiteral("alerte_active"), OperateurFiltre::Egal, true)
            .limiter(200),
        SourceLecture::Serveur);
    QStringList candidats;
    for (const InstantaneDocument& document : stocks.documents)
        candidats.append(document.id());
    if (candidats.isEmpty())
        co_return 0;
    // Repeats are removed for the article reads alone; the count receives the full candidate list.
    QStringList distincts;
    for (const QString& id : candidats) {
        if (!distincts.contains(id))
            distincts.append(id);
    }
    QHash<QString, ArticleReapproBrut> articles;
    for (const auto& [id, donnees] : co_await lireArticles(boutiqueId, distincts))
        articles.insert(id, ArticleReapproBrut::depuisDonnee(donnees));
    co_return compterArticlesAReapprovisionner(candidats, articles);
}

QCoro::Task<int> NotificationRepository::compterLotsAPeremption(QString boutiqueId) const
{
    // Taken once, so that the choice of candidates and the final count judge expiry at the same
    // instant.
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    const InstantaneRequete instantane = co_await m_base.lire(
        RequeteCloud(m_base.collection(cheminBoutique(boutiqueId, QStringLiteral("stocks"))))
            .filtrer(QStringLiteral("qte_totale"), OperateurFiltre::Superieur, 0)
            .limiter(3000),
        SourceLecture::Serveur);
    QList<Carte> stocks;
    for (const InstantaneDocument& document : instantane.documents) {
        // The counting functions receive plain maps, so the document's id is added to its fields
        // under "id".
        Carte stock;
        stock.inserer(QStringLiteral("id"), document.id());
        for (const auto& [cle, valeur] : document.donnees())
            stock.inserer(cle, valeur);
        stocks.append(std::move(stock));
    }
    // A first pass over the stocks picks the articles worth reading, which spares a query for
    // those that cannot count.
    const QSet<QString> candidats = idsArticlesCandidatsPeremption(stocks, maintenant);
    if (candidats.isEmpty())
        co_return 0;
    // A QSet has no defined order; sorting makes the slices read by lireArticles the same from one
    // call to the next.
    QStringList ids(candidats.begin(), candidats.end());
    ids.sort();
    QSet<QString> physiques;
    for (const auto& [id, donnees] : co_await lireArticles(boutiqueId, ids)) {
        // A candidate whose article document does not exist is not read back, so it stays out of
        // this set just like an article of another type.
        if (ArticleReapproBrut::depuisDonnee(donnees).type == QStringLiteral("physique"))
            physiques.insert(id);
    }
    co_return compterLotsProchesPeremption(stocks, physiques, maintenant);
}

QCoro::Task<int> NotificationRepository::compterRdvProchaines24h(QString boutiqueId,
                                                                 std::optional<QString> employeUid) const
{
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    // 86,400 seconds are 24 hours: from instant 1,000,000 ms the window ends at 87,400,000 ms.
    const QDateTime fin = maintenant.addSecs(86'400);
    const RequeteCloud rdv(m_base.collection(cheminBoutique(boutiqueId, QStringLiteral("rdv"))));
    // A range matches one type only: once as milliseconds, once as timestamps.
    const auto entre = [&rdv](Valeur debut, Valeur fin) {
        // Both bounds are inclusive. rdv is const and serves as the common base of the two
        // queries, each with its own limit of 200, so up to 400 appointments can be gathered.
        return rdv.filtrer(QStringLiteral("date_heure"), OperateurFiltre::SuperieurOuEgal, std::move(debut))
            .filtrer(QStringLiteral("date_heure"), OperateurFiltre::InferieurOuEgal, std::move(fin))
            .limiter(200);
    };
    // date_heure holds one value of one type, so a given document matches one of the two reads and
    // the lists can be joined without removing duplicates.
    const InstantaneRequete enEntiers = co_await m_base.lire(
        entre(maintenant.toMSecsSinceEpoch(), fin.toMSecsSinceEpoch()), SourceLecture::Serveur);
    const InstantaneRequete enHorodatages =
        co_await m_base.lire(entre(Horodatage::depuisQDateTime(maintenant), Horodatage::depuisQDateTime(fin)),
                             SourceLecture::Serveur);
    QList<RdvBrutRappel> rdvs;
    // Pointers, because a braced list of the results themselves would copy both.
    for (const InstantaneRequete* resultat : {&enEntiers, &enHorodatages}) {
        for (const InstantaneDocument& document : resultat->documents)
            rdvs.append(RdvBrutRappel::depuisDonnee(document.id(), document.donnees()));
    }
    // The employee is not part of the queries but is handed over here, so the limits apply to the
    // appointments of the whole shop.
    co_return compterRdvAVenir(rdvs, employeUid, maintenant);
}

// Gives {notifications_lues: {"B1": date}} for shop "B1". The map is nested because a merge reads
// a dotted key as a literal field name, unlike an update.
Carte donneesLueProprietaire(const QString& boutiqueId, const Horodatage& date)
{
    Carte lues;
    lues.inserer(boutiqueId, date);
    Carte donnees;
    donnees.inserer(champLues, std::move(lues));
    return donnees;
}

Carte donneesLueEmploye(const Horodatage& date)
{
    Carte donnees;
    donnees.inserer(champLueEmploye, date);
    return donnees;
}

std::optional<QDateTime> derniereLueProprietaire(const Carte& utilisateur, const QString& boutiqueId)
{
    // A missing field, or one that is not a map, means nothing read yet for this shop, not an
    // error.
    const Valeur lues = utilisateur.valeur(champLues);
    if (!lues.estCarte())
        return std::nullopt;
    return lireDateTolerante(lues.carte().valeur(boutiqueId));
}

const Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider =
    provider(QStringLiteral("notificationRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<NotificationRepository>(*ref.watch(firestoreProvider),
                                                        *ref.watch(horlogeProvider));
    });

const Famille<ProviderFutur<std::optional<int>>, QString> nombreAReapprovisionnerProvider =
    familleFutur<QString>(
        QStringLiteral("nombreAReapprovisionnerProvider"),
        [](Ref ref, QString boutiqueId) -> QCoro::Task<std::optional<int>> {
            // The shared pointer held in the coroutine's frame keeps the repository alive while
            // the count is suspended; the reference and the shop id are by-value parameters for
            // the same reason.
            const auto depot = ref.watch(notificationRepositoryProvider);
            co_return co_await compteOuRien(depot->compterAReapprovisionner(boutiqueId));
        },
        OptionsProvider{.liberationAuto = true});

const Famille<ProviderFutur<std::optional<int>>, QString> nombreLotsAPeremptionProvider =
    familleFutur<QString>(
        QStringLiteral("nombreLotsAPeremptionProvider"),
        [](Ref ref, QString boutiqueId) -> QCoro::Task<std::optional<int>> {
            const auto depot = ref.watch(notificationRepositoryProvider);
            co_return co_await compteOuRien(depot->compterLotsAPeremption(boutiqueId));
        },
        OptionsProvider{.liberationAuto = true});

// The key pairs the shop id with the optional employee uid, so two employees of one shop get
// separate counts, and a key without a uid has its own.
const Famille<ProviderFutur<std::optional<int>>, CleRdvRappel> nombreRdvProchaines24hProvider =
    familleFutur<CleRdvRappel>(
        QStringLiteral("nombreRdvProchaines24hProvider"),
        [](Ref ref, CleRdvRappel cle) -> QCoro::Task<std::optional<int>> {
            const auto depot = ref.watch(notificationRepositoryProvider);
            co_return co_await compteOuRien(depot->compterRdvProchaines24h(cle.first, cle.second));
        },
        OptionsProvider{.liberationAuto = true});
