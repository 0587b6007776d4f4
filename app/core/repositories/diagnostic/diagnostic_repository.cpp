/*
 * Gathers the figures behind a shop's financial and stock diagnosis, and also serves the stock and
 * loss parts on their own. _contexteDiagnostic awaits the finance, target, charge, client and
 * stock reads one after another and fills a ContexteDiagnostic, which calculerDiagnostic hands to
 * ServiceDiagnostic. Private readers turn raw documents into stocks, movements, prices and names,
 * and the calculer functions work on those. Stocks are cached per shop and shared by the full
 * diagnosis and the stock view, while articles and movements are read each time.
 */
#include "app/core/repositories/diagnostic/diagnostic_repository.h"

#include <algorithm>

#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/services/noms_collaborateurs.h"
#include "app/core/utils/ventes/ca_ht_utils.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/domain/diagnostic/service_diagnostic.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/montant_mineur.h"

namespace
{

// These labels are passed to the field readers to tell which kind of document a field belongs to.
const QString quoiMouvement = QStringLiteral("Mouvement de stock");
const QString quoiArticle = QStringLiteral("Article");
const QString quoiVente = QStringLiteral("Vente");
// 30 days × 24 hours × 3600 seconds.
constexpr qint64 secondesTrenteJours = 2592000;

QDateTime minuit(const QDate& jour)
{
    return QDateTime(jour, QTime(0, 0));
}

QDate premierDuMois(const QDate& jour)
{
    return QDate(jour.year(), jour.month(), 1);
}

// Goes to the first of the next month and one day back, which handles every month length: 10
// February 2024 gives 1 February, 1 March, then 29 February.
QDate dernierDuMois(const QDate& jour)
{
    return premierDuMois(jour).addMonths(1).addDays(-1);
}

// Adds up the part of each charge that applies to the period, as computed by
// chargeApplicablePourPeriode, not its full amount.
Nombre montantPeriode(const QList<AppCharge>& charges, const QDateTime& debut, const QDateTime& fin)
{
    const Horodatage de = Horodatage::depuisQDateTime(debut);
    const Horodatage a = Horodatage::depuisQDateTime(fin);
    Nombre total;
    for (const AppCharge& charge : charges)
        total += chargeApplicablePourPeriode(charge, de, a).montant;
    return total;
}

// Turnover excluding tax by article of the sales' goods lines, in order of first appearance.
QList<std::pair<QString, double>> caParArticle(const QList<InstantaneDocument>& ventes)
{
    QList<std::pair<QString, double>> ca;
    // Gives the index of each article in ca, so a repeated article is found without scanning the
    // list, whose order of first appearance stays intact.
    QHash<QString, qsizetype> rang;
    for (const InstantaneDocument& v : ventes)
        for (const Carte* ligne : cartesDeListe(v.donnees(), QStringLiteral("lignes"), quoiVente)) {
            // A line without a type is taken as "physique" and therefore counted.
            if (lireTexte(*ligne, QStringLiteral("type"), QStringLiteral("physique"), quoiVente) ==
                QLatin1String("service"))
                continue;
            const QString article = lireTexte(*ligne, QStringLiteral("article_id"), QString(), quoiVente);
            if (article.isEmpty())
                continue;
            // On first sight the article gets the next index and a zero amount, then the line is
            // added in both cases: lines A 10, B 5 and A 7 give A 17, B 5.
            auto place = rang.constFind(article);
            if (place == rang.cend()) {
                place = rang.insert(article, ca.size());
                ca.append({article, 0.0});
            }
            ca[*place].second += htDeLigneDeVente(*ligne, v.donnees()).versReel();
        }
    return ca;
}

// The list's entries by article id.
QHash<QString, const AppTopArticle*> parArticle(const QList<AppTopArticle>& liste)
{
    // The index points into the list it was given, so that list must outlive it and stay
    // unmodified. If an id appears twice, the last entry wins.
    QHash<QString, const AppTopArticle*> index;
    index.reserve(liste.size());
    for (const AppTopArticle& a : liste)
        index.insert(a.articleId, &a);
    return index;
}

// Picks the best-selling articles that together make at least 80 % of the turnover. With 50, 30,
// 15 and 5, the running share is 0.5 then 0.8, so the first two are kept.
QList<ArticleClasseA> articlesClasseA(const QList<InstantaneDocument>& ventes, const AppTopArticles& top)
{
    QList<std::pair<QString, double>> ca = caParArticle(ventes);
    // Largest turnover first, which the cumulative cut below relies on; equal amounts keep their
    // order of first appearance.
    std::stable_sort(ca.begin(), ca.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    double total = 0;
    for (const auto& [article, montant] : ca)
        total += montant;
    const QHash<QString, const AppTopArticle*> marges = parArticle(top.parMarge);
    QList<ArticleClasseA> classeA;
    double cumul = 0;
    for (const auto& [article, montant] : ca) {
        // An article absent from the margin list is still kept, with its id for a name and a
        // margin of 0.
        const AppTopArticle* parMarge = marges.value(article);
        classeA.append(ArticleClasseA{article, parMarge ? parMarge->nom : article, montant,
                                      parMarge ? parMarge->valeur.versReel() : 0.0,
                                      total > 0 ? montant / total * 100 : 0.0});
        cumul += montant;
        // Tested after the article is added, so the one that crosses the threshold is included: a
        // single article with 90 % forms the whole class. When the total is zero or negative the
        // loop never stops early, and each article is returned with a share of 0.
        if (total > 0 && cumul / total >= 0.8)
            break;
    }
    return classeA;
}

} // namespace

DiagnosticRepository::DiagnosticRepository(std::shared_ptr<FinanceRepository> finance,
                                           std::shared_ptr<ObjectifRepository> objectifs,
                                           std::shared_ptr<ChargeRepository> charges,
                                           std::shared_ptr<BoutiqueRepository> boutiques,
                                           std::shared_ptr<ClientRepository> clients,
                                           BaseDocuments& documents,
                                           const Horloge& horloge)
    : m_finance(std::move(finance))
    , m_objectifs(std::move(objectifs))
    , m_charges(std::move(charges))
    , m_boutiques(std::move(boutiques))
    , m_clients(std::move(clients))
    , m_documents(documents)
    , m_horloge(horloge)
{
}

// Covers as many days of the previous month as have begun in the current one, so both can be
// compared: 15 March gives 1 to 15 February, and 31 March 2023 gives 1 to 28 February. Both bounds
// are midnights.
std::pair<QDateTime, QDateTime> DiagnosticRepository::fenetreMoisPrecedent(const QDateTime& maintenant)
{
    const QDate debut = premierDuMois(maintenant.date()).addMonths(-1);
    // Past the previous month's last day, the window ends on that day rather than carrying over into the
    // current month, whose first days would then be counted twice.
    const QDate fin = debut.addDays(std::min(maintenant.date().day(), debut.daysInMonth()) - 1);
    return {minuit(debut), minuit(fin)};
}

// Separates the reading from the reasoning: the service receives a complete context and is run
// once the reads are over.
QCoro::Task<ResultatDiagnostic> DiagnosticRepository::calculerDiagnostic(
    QString boutiqueId, std::shared_ptr<ContexteCalculFinance> contexte, bool voirConseilsCollaborateurs)
{
    QCoro::Task<ContexteDiagnostic> rassemblement =
        _contexteDiagnostic(boutiqueId, std::move(contexte), voirConseilsCollaborateurs);
    const ContexteDiagnostic c = co_await std::move(rassemblement);
    co_return ServiceDiagnostic().executer(c);
}

// The reads run in sequence, and one that throws ends the whole diagnosis. The same contexte is
// passed to the finance and target calculations, so they work from one shared object.
QCoro::Task<ContexteDiagnostic> DiagnosticRepository::_contexteDiagnostic(
    QString boutiqueId, std::shared_ptr<ContexteCalculFinance> contexte, bool voirConseilsCollaborateurs)
{
    ContexteDiagnostic c;
    // The clock is read once and the value reused, so every window ends at the same instant even
    // though the reads take time.
    c.maintenant = m_horloge.maintenantDateTime();
    c.voirConseilsCollaborateurs = voirConseilsCollaborateurs;
    const QDateTime maintenant = c.maintenant;
    const QDateTime debutMois = minuit(premierDuMois(maintenant.date()));
    c.joursDansMois = dernierDuMois(maintenant.date()).day();
    c.jourDuMois = maintenant.date().day();
    const std::pair<QDateTime, QDateTime> moisPrecedent = fenetreMoisPrecedent(maintenant);
    const QDateTime debut30Jours = maintenant.addSecs(-secondesTrenteJours);

    // Read early because the average of the charges further down must not reach back before the
    // shop existed.
    QCoro::Task<QDateTime> creation = m_boutiques->lireDateCreation(boutiqueId);
    c.dateCreationBoutique = co_await std::move(creation);

    QCoro::Task<AppBreakingPoint> lectureSeuil =
        m_finance->calculerBreakingPoint(contexte, debutMois, maintenant);
    const AppBreakingPoint seuil = co_await std::move(lectureSeuil);

    QCoro::Task<AppKpisFinanciers> kpisMois = m_finance->calculerKpis(contexte, debutMois, maintenant);
    const AppKpisFinanciers mois = co_await std::move(kpisMois);
    c.caMoisEnc = mois.caEnc.versReel();
    QCoro::Task<AppKpisFinanciers> kpisPrecedent =
        m_finance->calculerKpis(contexte, moisPrecedent.first, moisPrecedent.second);
    const AppKpisFinanciers precedent = co_await std::move(kpisPrecedent);
    c.caMoisPrecedentEnc = precedent.caEnc.versReel();

    QCoro::Task<QList<ObjectifActifPeriode>> objectifs = objectifsActifs(contexte, debutMois, maintenant);
    c.objectifsActifs = co_await std::move(objectifs);

    QCoro::Task<QList<ChargeCategoriePeriode>> charges =
        chargesParCategorie(boutiqueId, debutMois, maintenant, c.dateCreationBoutique);
    c.chargesParCategorie = co_await std::move(charges);

    QCoro::Task<AppTopArticles> lectureTop =
        m_finance->calculerTopArticles(boutiqueId, debutMois, maintenant, contexte, 1000);
    const AppTopArticles top = co_await std::move(lectureTop);
    // Points into top, which lives until the end of this coroutine; top must not be changed or
    // moved in the meantime.
    const QHash<QString, const AppTopArticle*> volumes = parArticle(top.parVolume);
    for (const AppTopArticle& article : top.parMarge) {
        // Losses are included, so a margin of 100 and one of -20 give 80. The loss-making articles
        // are also listed apart.
        c.margeTotaleEnc += article.valeur.versReel();
        if (article.valeur < Nombre(0)) {
            // The quantity sold comes from the volume list; when the article is not in it, 1 is
            // used.
            const AppTopArticle* vendu = volumes.value(article.articleId);
            c.articlesEnPerte.append(ArticlePerteMois{article.articleId, article.nom,
                                                      article.valeur.versReel(),
                                                      vendu ? vendu->valeur.versReel() : 1.0});
        }
    }

    QCoro::Task<QList<InstantaneDocument>> lectureVentes = contexte->ventesValidees(debutMois, maintenant);
    const QList<InstantaneDocument> ventes = co_await std::move(lectureVentes);
    // Turnover is computed from the sales, margins and names come from top: both must cover the
    // same period, from the start of the month to now.
    c.articlesClasseA = articlesClasseA(ventes, top);

    // Accepts the cached stocks, if any; lireStockDiagnostic is the method that can force a new
    // read.
    QCoro::Task<QList<Carte>> lectureStocks = _lireStocksBruts(boutiqueId, false);
    const QList<Carte> stocks = co_await std::move(lectureStocks);
    // One read of the articles serves three calculations: dormant articles, lots close to expiry
    // and, below, the losses.
    QCoro::Task<PrpEtNoms> lectureArticles = _lirePrpEtNoms(boutiqueId);
    const PrpEtNoms articles = co_await std::move(lectureArticles);
    c.articlesDormants = calculerArticlesDormants(maintenant, articles.noms, articles.prp, stocks);
    c.lotsProchesPeremption = calculerLotsProchesPeremption(maintenant, articles.noms, articles.prp, stocks);

    QCoro::Task<QList<MouvementStockBrut>> mouvements = lireMouvements(boutiqueId, debutMois, maintenant);
    const QList<MouvementStockBrut> mouvementsMois = co_await std::move(mouvements);
    c.pertesMois.valeurEnc = calculerPertes(mouvementsMois, articles.prp).valeurTotaleEnc;

    // Must come before the clients: the number of decimals is needed to read their balances and to
    // add them up.
    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const int decimales = co_await std::move(lectureDecimales);
    // Takes the first value of a live stream, which makes it a one-time read; chargesParCategorie
    // does the same.
    QCoro::Task<QList<AppClient>> clients =
        m_clients->ecouterClientsAvecCreance(boutiqueId, decimales).premier();
    const QList<AppClient> debiteurs = co_await std::move(clients);
    // Adds in the minor unit of the currency and converts once at the end, so no rounding builds
    // up: with 2 decimals, 1050 and 250 give 1300, then 13.00.
    MontantMineur creances = MontantMineur::depuisUnites(0, decimales);
    for (const AppClient& client : debiteurs)
        creances += MontantMineur(client.soldeCreanceEnc, decimales);
    c.creancesEnc = creances.versNombre().versReel();

    // A sliding window of 30 days that usually reaches into the previous month, unlike the monthly
    // figures above.
    QCoro::Task<AppKpisFinanciers> kpis30Jours = m_finance->calculerKpis(contexte, debut30Jours, maintenant);
    const AppKpisFinanciers trenteJours = co_await std::move(kpis30Jours);
    c.ca30JoursEnc = trenteJours.caEnc.versReel();

    // Without this right, the discounts and names of the staff are not even read. The call fills c
    // by reference, which holds because c lives in this coroutine and the task is awaited before
    // it returns.
    if (voirConseilsCollaborateurs) {
        QCoro::Task<> lectureCollaborateurs = collaborateurs(c, boutiqueId, contexte, debutMois);
        co_await std::move(lectureCollaborateurs);
    }

    c.seuilEnc = seuil.seuilEnc;
    c.seuilAtteint = seuil.atteint;
    // Once the threshold is reached the date is the present moment, not the day it was crossed;
    // before that it is the estimate, which may be empty.
    c.dateSeuil = seuil.atteint ? std::optional(maintenant) : seuil.dateEstimee;
    co_return c;
}

QCoro::Task<QList<ObjectifActifPeriode>> DiagnosticRepository::objectifsActifs(
    std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debutMois, QDateTime maintenant) const
{
    QCoro::Task<QList<AppObjectif>> lecture = m_objectifs->objectifs(contexte);
    const QList<AppObjectif> objectifs = co_await std::move(lecture);
    QList<ObjectifActifPeriode> actifs;
    for (const AppObjectif& objectif : objectifs) {
        // Keeps the targets whose period overlaps the one from the start of the month to now. On
        // 15 March, a target from 10 February to 5 March stays, and one starting on 20 March is
        // left out.
        if (objectif.statut != QLatin1String("en_cours") || objectif.dateFin < debutMois ||
            objectif.dateDebut > maintenant)
            continue;
        QCoro::Task<AppSuiviObjectif> calcul = m_objectifs->calculerSuivi(contexte, objectif);
        const AppSuiviObjectif suivi = co_await std::move(calcul);
        // Turnover comes first and margin is used in its absence; a target with neither is
        // skipped. The reference points into suivi, which lives until the end of the iteration.
        const std::optional<AppProgressionObjectif>& progression = suivi.ca ? suivi.ca : suivi.marge;
        if (!progression)
            continue;
        actifs.append(ObjectifActifPeriode{objectif.id, objectif.periodeType,
                                           progression->objectif.versReel(), progression->realise.versReel(),
                                           progression->pourcentage});
    }
    co_return actifs;
}

QCoro::Task<QList<ChargeCategoriePeriode>> DiagnosticRepository::chargesParCategorie(QString boutiqueId,
                                                                                     QDateTime debutMois,
                                                                                     QDateTime maintenant,
                                                                                     QDateTime creation) const
{
    QCoro::Task<QList<AppCharge>> lecture = m_charges->ecouterCharges(boutiqueId).premier();
    const QList<AppCharge> charges = co_await std::move(lecture);
    // Holds the categories in order of first appearance, because a QHash has no defined order and
    // the result would otherwise vary.
    QStringList categories;
    QHash<QString, QList<AppCharge>> parCategorie;
    for (const AppCharge& charge : charges) {
        if (!parCategorie.contains(charge.categorie))
            categories.append(charge.categorie);
        parCategorie[charge.categorie].append(charge);
    }
    QList<ChargeCategoriePeriode> resultat;
    for (const QString& categorie : categories) {
        const QList<AppCharge>& liste = parCategorie[categorie];
        ChargeCategoriePeriode p{categorie, montantPeriode(liste, debutMois, maintenant).versReel(),
                                 std::nullopt};
        double somme = 0;
        int mois = 0;
        // Goes back one month at a time and stops at the first month that began before the shop
        // was created. In March, a shop created on 15 January counts February alone, since 1
        // January is earlier than its creation.
        for (int j = 1; j <= 3; ++j) {
            const QDateTime debut = debutMois.addMonths(-j);
            if (debut < creation)
                break;
            somme += montantPeriode(liste, debut, minuit(dernierDuMois(debut.date()))).versReel();
            ++mois;
        }
        // The average needs three complete months; with fewer it stays empty rather than being
        // computed on one or two.
        if (mois == 3)
            p.moyenne3MoisEnc = somme / 3;
        resultat.append(p);
    }
    co_return resultat;
}

// Adds the staff figures to a context that the caller owns and must keep alive until the task
// ends. c.maintenant has to be set beforehand, as it closes the period.
QCoro::Task<> DiagnosticRepository::collaborateurs(ContexteDiagnostic& c,
                                                   QString boutiqueId,
                                                   std::shared_ptr<ContexteCalculFinance> contexte,
                                                   QDateTime debutMois) const
{
    QCoro::Task<QList<AppRemisesParEmploye>> lecture =
        m_finance->calculerRemisesParEmploye(boutiqueId, contexte, debutMois, c.maintenant);
    const QList<AppRemisesParEmploye> remises = co_await std::move(lecture);
    QStringList uids;
    for (const AppRemisesParEmploye& r : remises)
        uids.append(r.employeId);
    // The ids are collected first so that the names are resolved in one call; a uid without a name
    // is shown as "Collaborateur".
    QCoro::Task<QHash<QString, QString>> resolution = resoudreNomsCollaborateurs(boutiqueId, uids);
    const QHash<QString, QString> noms = co_await std::move(resolution);
    for (const AppRemisesParEmploye& r : remises) {
        c.collaborateurs.append(CollaborateurTauxRemise{
            noms.value(r.employeId, QStringLiteral("Collaborateur")), r.remisesEnc.versReel(),
            r.baseEnc.versReel(), static_cast<int>(r.nbVentes)});
        // The totals grow with the same rows as the list, so the overall discount rate and the
        // individual ones rest on the same data.
        c.remisesTotalesEnc += r.remisesEnc.versReel();
        c.baseRemisesTotaleEnc += r.baseEnc.versReel();
    }
}

// forcer applies to the stocks, which are cached; the articles are read anew in either case.
QCoro::Task<StockDiagnostic> DiagnosticRepository::lireStockDiagnostic(QString boutiqueId, bool forcer)
{
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    QCoro::Task<QList<Carte>> lectureStocks = _lireStocksBruts(boutiqueId, forcer);
    const QList<Carte> stocks = co_await std::move(lectureStocks);
    QCoro::Task<PrpEtNoms> lectureArticles = _lirePrpEtNoms(boutiqueId);
    const PrpEtNoms articles = co_await std::move(lectureArticles);
    co_return StockDiagnostic{calculerArticlesDormants(maintenant, articles.noms, articles.prp, stocks),
                              calculerLotsProchesPeremption(maintenant, articles.noms, articles.prp, stocks)};
}

QCoro::Task<PertesPeriode> DiagnosticRepository::lirePertes(QString boutiqueId, QDate debut, QDate fin)
{
    // The end is the last millisecond of the day, so that the last day counts in full: the same
    // date for debut and fin covers that one day.
    QCoro::Task<QList<MouvementStockBrut>> lectureMouvements =
        lireMouvements(boutiqueId, minuit(debut), QDateTime(fin, QTime(23, 59, 59, 999)));
    const QList<MouvementStockBrut> mouvements = co_await std::move(lectureMouvements);
    QCoro::Task<PrpEtNoms> lectureArticles = _lirePrpEtNoms(boutiqueId);
    const PrpEtNoms articles = co_await std::move(lectureArticles);
    co_return PertesPeriode{calculerPertes(mouvements, articles.prp), articles.noms};
}

QCoro::Task<QList<MouvementStockBrut>>
DiagnosticRepository::lireMouvements(QString boutiqueId, QDateTime debut, QDateTime fin) const
{
    // Two filters on the same field form a range that includes both ends.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/mouvements_stock").arg(boutiqueId)))
            .filtrer(QStringLiteral("horodatage"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debut)))
            .filtrer(QStringLiteral("horodatage"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(fin)));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete resultat = co_await std::move(lecture);
    QList<MouvementStockBrut> mouvements;
    mouvements.reserve(static_cast<qsizetype>(resultat.documents.size()));
    for (const InstantaneDocument& d : resultat.documents)
        mouvements.append(_mouvementBrutDepuis(d.donnees()));
    co_return mouvements;
}

// Missing fields do not reject a movement: the article and the type become empty texts, the
// quantity 0, and the reason stays absent.
MouvementStockBrut DiagnosticRepository::_mouvementBrutDepuis(const Carte& donnees)
{
    return MouvementStockBrut{lireTexte(donnees, QStringLiteral("article_id"), QString(), quoiMouvement),
                              lireTexte(donnees, QStringLiteral("type"), QString(), quoiMouvement),
                              lireTexteOptionnel(donnees, QStringLiteral("motif"), quoiMouvement),
                              lireNombre(donnees, QStringLiteral("qte"), Nombre(0), quoiMouvement).versReel(),
                              lireDateTolerante(donnees.valeur(QStringLiteral("horodatage")))};
}

QCoro::Task<QList<Carte>> DiagnosticRepository::_lireStocksBruts(QString boutiqueId, bool forcer)
{
    // With forcer the cached copy is passed over, then replaced by the fresh one at the end, which
    // later unforced calls receive.
    if (!forcer) {
        const auto entree = _cacheStocks.constFind(boutiqueId);
        if (entree != _cacheStocks.constEnd())
            co_return *entree;
    }
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/stocks").arg(boutiqueId))));
    const InstantaneRequete resultat = co_await std::move(lecture);
    QList<Carte> stocks;
    stocks.reserve(static_cast<qsizetype>(resultat.documents.size()));
    for (const InstantaneDocument& d : resultat.documents) {
        // The id of a document is not part of its data, so it is added to the map; the
        // calculations receive plain maps and could not find it otherwise.
        Carte stock{{QStringLiteral("id"), Valeur(d.id())}};
        for (const auto& [champ, valeur] : d.donnees())
            stock.inserer(champ, valeur);
        stocks.append(std::move(stock));
    }
    // Stored after a successful read, so a failed one leaves the former entry in place.
    _cacheStocks.insert(boutiqueId, stocks);
    co_return stocks;
}

// Reads physical articles alone, so a service has no entry in either table. An article without a
// purchase price has an entry of 0, which differs from having none.
QCoro::Task<DiagnosticRepository::PrpEtNoms> DiagnosticRepository::_lirePrpEtNoms(QString boutiqueId) const
{
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/articles").arg(boutiqueId)))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("physique"))));
    const InstantaneRequete resultat = co_await std::move(lecture);
    PrpEtNoms articles;
    for (const InstantaneDocument& d : resultat.documents) {
        const Carte achat = lireCarte(d.donnees(), QStringLiteral("config_achat"), quoiArticle);
        articles.prp.insert(d.id(),
                            lireNombre(achat, QStringLiteral("prp_enc"), Nombre(0), quoiArticle).versReel());
        const Carte infos = lireCarte(d.donnees(), QStringLiteral("infos_generales"), quoiArticle);
        // The id is passed as the text to use when the article has no name.
        articles.noms.insert(d.id(), formeTexte(infos.valeur(QStringLiteral("nom")), d.id()));
    }
    co_return articles;
}
