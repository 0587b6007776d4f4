/*
 * Computes a shop's financial figures for a period. Sales, purchases and taxes come from daily
 * aggregates and expenses from the charges that apply to the period, while stock value,
 * receivables, bank balance and debts are the balances as stored at the time of reading. The reads
 * go through one calculation context and are started before they are awaited, so they overlap. The
 * order of the awaits therefore matters little for speed, but it decides which failure the caller
 * sees first.
 */
#include "app/core/repositories/money/finance_repository.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include <QHash>

#include "app/core/services/contexte_calcul_finance.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/system/horloge.h"

namespace
{

Nombre champNombre(const Carte& donnees, const QString& cle, const QString& quoi)
{
    return lireNombre(donnees, cle, Nombre(0), quoi);
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Whole numbers skip the
// conversion to double, which would lose precision above 2^53.
qint64 tronque(Nombre n)
{
    return n.estEntier() ? n.versEntier() : static_cast<qint64>(std::trunc(n.versReel()));
}

// Each active article's unit cost, by id.
QHash<QString, Nombre> coutsUnitairesActifs(const InstantaneRequete& articles)
{
    // An article without a status is left out like an inactive one. An active article without a
    // cost is still entered, at zero, so the map being empty means that no article is active.
    QHash<QString, Nombre> couts;
    const QString quoiArticle = QStringLiteral("Article");
    for (const InstantaneDocument& d : articles.documents) {
        const Carte general = lireCarte(d.donnees(), QStringLiteral("infos_generales"), quoiArticle);
        if (lireTexteOptionnel(general, QStringLiteral("statut"), quoiArticle) != QStringLiteral("actif"))
            continue;
        const Carte achat = lireCarte(d.donnees(), QStringLiteral("config_achat"), quoiArticle);
        couts.insert(d.id(), champNombre(achat, QStringLiteral("prp_enc"), quoiArticle));
    }
    return couts;
}

// An empty result gives zero, and a negative balance lowers the total.
Nombre somme(const InstantaneRequete& requete, const QString& cle, const QString& quoi)
{
    Nombre total(0);
    for (const InstantaneDocument& d : requete.documents)
        total += champNombre(d.donnees(), cle, quoi);
    return total;
}

} // namespace

FinanceRepository::FinanceRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// calculerKpis takes no shop id and uses the one held by the context, so a context must be created
// for the shop whose figures are wanted.
std::shared_ptr<ContexteCalculFinance> FinanceRepository::nouveauContexte(const QString& boutiqueId) const
{
    return std::make_shared<ContexteCalculFinance>(&m_documents, boutiqueId);
}

// Month and day are padded to two digits: 5 March 2024 gives "2024-03-05". calculerKpis asks the
// context for a day's aggregate under this text, so the form must match the stored one.
QString FinanceRepository::_formatDate(const QDate& jour)
{
    return QStringLiteral("%1-%2-%3")
        .arg(jour.year())
        .arg(jour.month(), 2, 10, QLatin1Char('0'))
        .arg(jour.day(), 2, 10, QLatin1Char('0'));
}

AppKpisFinanciers FinanceRepository::kpisVides()
{
    return AppKpisFinanciers{};
}

// Uses the clock member after several suspensions, so the repository must stay alive until the
// task has finished.
QCoro::Task<AppKpisFinanciers> FinanceRepository::calculerKpis(
    std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const
{
    // Every read but the stocks' asked at once. The period's days are read by one query of their run,
    // recorded first so that each day's read takes it.
    QCoro::Task<AgregatsJournaliers> lectureAgregats = contexte->agregats(debut.date(), fin.date());
    // Both ends are included: a period from 30 January to 2 February gives four reads.
    std::vector<QCoro::Task<Carte>> lecturesJours;
    // Day after day by calendar date, so that a daylight-saving change neither repeats nor skips a day.
    for (QDate jour = debut.date(); jour <= fin.date(); jour = jour.addDays(1))
        lecturesJours.push_back(contexte->agregatJour(_formatDate(jour)));
    // A QCoro task starts running when it is called, not when it is awaited, so these reads are
    // under way before the first co_await below.
    QCoro::Task<RequetePartagee> lectureCharges = contexte->charges();
    QCoro::Task<RequetePartagee> lectureArticles = contexte->articlesPhysiques();
    QCoro::Task<RequetePartagee> lectureClients = contexte->clients();
    QCoro::Task<InstantaneDocument> lectureBoutique = contexte->boutique();
    QCoro::Task<RequetePartagee> lectureFournisseurs = contexte->fournisseurs();

    // The articles first, so that the stocks, read only for active articles, are asked while the
    // aggregates are read. Their failure is reported where the figures meet it, after the expenses'.
    std::exception_ptr echecArticles;
    QHash<QString, Nombre> coutUnitaire;
    try {
        const RequetePartagee articles = co_await std::move(lectureArticles);
        coutUnitaire = coutsUnitairesActifs(*articles);
    } catch (...) {
        echecArticles = std::current_exception();
    }
    // Stays empty when the articles failed or none is active; the stock value then keeps its
    // initial value.
    std::optional<QCoro::Task<RequetePartagee>> lectureStocks;
    if (!echecArticles && !coutUnitaire.isEmpty())
        lectureStocks.emplace(contexte->stocks());

    // Awaited for its completion and its failure; the figures themselves come from the reads of
    // the days.
    co_await std::move(lectureAgregats);
    AppKpisFinanciers k;
    const QString quoiAgregat = QStringLiteral("Agrégat journalier");
    for (QCoro::Task<Carte>& lecture : lecturesJours) {
        const Carte d = co_await std::move(lecture);
        if (d.estVide())
            continue;
        k.caEnc += champNombre(d, QStringLiteral("ca_enc"), quoiAgregat);
        k.cogsEnc += champNombre(d, QStringLiteral("cogs_enc"), quoiAgregat);
        // Truncated day by day before adding, so two days at 2.5 would count 4 and not 5.
        k.nbVentes += tronque(champNombre(d, QStringLiteral("nb_ventes"), quoiAgregat));
        k.achatsEnc += champNombre(d, QStringLiteral("achats_enc"), quoiAgregat);
        k.avoirsEmisEnc += champNombre(d, QStringLiteral("avoirs_emis_enc"), quoiAgregat);
        k.remboursementsCreanceEnc +=
            champNombre(d, QStringLiteral("remboursements_creance_enc"), quoiAgregat);
        k.commissionsWalletEnc += champNombre(d, QStringLiteral("commissions_wallet_enc"), quoiAgregat);
        k.remisesEnc += champNombre(d, QStringLiteral("remises_enc"), quoiAgregat);
        k.tvaCollecteeEnc += champNombre(d, QStringLiteral("tva_collectee_enc"), quoiAgregat);
        k.tvaReverseeEnc += champNombre(d, QStringLiteral("tva_reversee_enc"), quoiAgregat);
    }

    const RequetePartagee charges = co_await std::move(lectureCharges);
    const Horodatage de = Horodatage::depuisQDateTime(debut);
    const Horodatage a = Horodatage::depuisQDateTime(fin);
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    for (const InstantaneDocument& d : charges->documents) {
        const AppCharge charge = AppCharge::depuisFirestore(d.id(), d.donnees(), maintenant);
        // These expenses count in the cost of a linked document, so adding them here would deduct
        // them twice.
        if (charge.utilisePourCalculCout)
            continue;
        // Receives the exact start and end times, whereas the aggregates above cover whole
        // calendar days.
        const AppResultatChargeApplicable compte = chargeApplicablePourPeriode(charge, de, a);
        if (compte.applicable)
            k.chargesEnc += compte.montant;
    }

    if (echecArticles)
        std::rethrow_exception(echecArticles);
    if (lectureStocks) {
        const RequetePartagee stocks = co_await std::move(*lectureStocks);
        // A stock document has the same id as its article, which is how the quantity finds its
        // cost; stocks of articles that are not active find none and are skipped. Ten units at 250
        // and four at 100 add up to 2900.
        for (const InstantaneDocument& d : stocks->documents)
            if (const auto cout = coutUnitaire.constFind(d.id()); cout != coutUnitaire.cend())
                k.valeurStockEnc +=
                    champNombre(d.donnees(), QStringLiteral("qte_totale"), QStringLiteral("Stock")) * *cout;
    }

    const RequetePartagee clients = co_await std::move(lectureClients);
    k.creancesEnc = somme(*clients, QStringLiteral("solde_creance_enc"), QStringLiteral("Client"));
    const InstantaneDocument boutique = co_await std::move(lectureBoutique);
    k.soldeBancaireEnc =
        champNombre(boutique.donnees(), QStringLiteral("solde_bancaire_enc"), QStringLiteral("Boutique"));
    const RequetePartagee fournisseurs = co_await std::move(lectureFournisseurs);
    k.dettesEnc = somme(*fournisseurs, QStringLiteral("solde_dette_enc"), QStringLiteral("Fournisseur"));

    // With sales of 1000, cost of goods of 600 and expenses of 150, the margin is 400 and the net
    // result 250. Commissions, discounts and taxes are reported beside these figures and not
    // subtracted here.
    k.margeBruteEnc = k.caEnc - k.cogsEnc;
    k.resultatNetEnc = k.margeBruteEnc - k.chargesEnc;
    co_return k;
}
