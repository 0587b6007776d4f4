// The periodic financial report of the export centre, from the backend's daily aggregates.
#include <array>
#include <exception>
#include <optional>

#include <QHash>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/money/app_charge.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/periodes_rapport_financier.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

// These labels go to the field readers beside each field name, so that a read of a daily aggregate
// or of an article names what it was reading.
const QString kAgregat = QStringLiteral("Agrégat journalier");
const QString kArticle = QStringLiteral("Article");

// The daily aggregate figures the report adds up, in the order of their columns.
enum Figure { ca, cogs, achats, avoirs, remboursements, commissions, tvaCollectee, tvaReversee, nbFigures };
// Indexed by Figure: the summing loop reads champsFigures[f] into figures[f], so the names must
// stay in the order of the enum. A name moved here alone would put one figure under another's
// heading, and the compiler would not notice. nbFigures stays last in the enum because it sizes
// both arrays.
const std::array<QString, nbFigures> champsFigures{
    QStringLiteral("ca_enc"),
    QStringLiteral("cogs_enc"),
    QStringLiteral("achats_enc"),
    QStringLiteral("avoirs_emis_enc"),
    QStringLiteral("remboursements_creance_enc"),
    QStringLiteral("commissions_wallet_enc"),
    QStringLiteral("tva_collectee_enc"),
    QStringLiteral("tva_reversee_enc"),
};

// The sums of one period: element i of the report's vector belongs to periodes.at(i). The expenses
// stand apart from the figures because they come from the expense documents, not from the daily
// aggregates.
struct Totaux {
    std::array<Nombre, nbFigures> figures{};
    Nombre charges;
};

// The cost price of each physical article whose status is "actif".
QHash<QString, Nombre> prixRevientActifs(const InstantaneRequete& articles)
{
    // Being in this hash is what marks an article as retained: the stock sum skips every id it
    // does not find here. An active article without prp_enc is still inserted, at 0, so its stock
    // counts for nothing.
    QHash<QString, Nombre> prix;
    for (const InstantaneDocument& a : articles.documents) {
        const Carte infos = lireCarte(a.donnees(), QStringLiteral("infos_generales"), kArticle);
        if (lireTexte(infos, QStringLiteral("statut"), {}, kArticle) != QLatin1String("actif"))
            continue;
        const Carte achat = lireCarte(a.donnees(), QStringLiteral("config_achat"), kArticle);
        prix.insert(a.id(), lireNombre(achat, QStringLiteral("prp_enc"), Nombre(0), kArticle));
    }
    return prix;
}

} // namespace

// Works in three stages: start the reads and wait for them all, add up figures and expenses by
// period, then write one row per period. The parameters are taken by value because the coroutine
// still uses them after it has been suspended, when the caller's own objects may be gone.
QCoro::Task<AppResultatExport> ExportRepository::exporterRapportFinancierPeriodique(QString boutiqueId,
                                                                                    QDateTime debut,
                                                                                    QDateTime fin,
                                                                                    AppDevise devise)
{
    // If this list is empty, no aggregate is asked and no row is written, but the other reads
    // still run and the headings are still returned.
    const QList<PeriodeRapport> periodes = periodesRapport(debut, fin);

    // Every read but the stocks' asked at once: the first failure fails the report. Every day's
    // aggregate by one query; each period adds up its slice of days.
    std::optional<QCoro::Task<AgregatsJournaliers>> lectureAgregats;
    // The guard keeps front() and back() off an empty list. The single range from the first
    // period's first day to the last period's last day relies on the periods being in date order.
    if (!periodes.isEmpty())
        lectureAgregats.emplace(lireAgregatsJournaliers(&m_documents, boutiqueId,
                                                        periodes.front().premierJour,
                                                        periodes.back().dernierJour, SourceLecture::Serveur));
    // A QCoro::Task starts running as soon as it is created, so this read is already under way
    // here and is only collected further down. Adding co_await at this point would make the reads
    // run one after another.
    QCoro::Task<std::vector<InstantaneDocument>> lectureCharges =
        _lireTout(_chemin(boutiqueId, QStringLiteral("charges")));
    // The query narrows the articles to the physical ones; their status is tested afterwards, in
    // prixRevientActifs.
    const RequeteCloud physiques =
        RequeteCloud(m_documents.collection(_chemin(boutiqueId, QStringLiteral("articles"))))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("physique")));
    QCoro::Task<InstantaneRequete> lectureArticles = m_documents.lire(physiques, SourceLecture::Serveur);
    QCoro::Task<std::vector<InstantaneDocument>> lectureClients =
        _lireTout(_chemin(boutiqueId, QStringLiteral("clients")));

    // The articles first, so that the stocks, read only for retained articles, are asked while the
    // other reads run. Each failure is still reported where the report meets it: a failed read in
    // the order the reads are asked, what the articles hold after the expenses.
    std::exception_ptr echecLectureArticles;
    // Kept apart from echecLectureArticles because the two are rethrown at different places: a
    // failed read with the other reads, bad article contents only after the expenses have been
    // worked out.
    std::exception_ptr echecArticles;
    QHash<QString, Nombre> prixRevient;
    std::optional<QCoro::Task<std::vector<InstantaneDocument>>> lectureStocks;
    // The inner try catches what the contents throw, the outer one what the read throws. Both only
    // store the exception, since co_await is not allowed inside a catch block and the other tasks
    // still have to be awaited.
    try {
        const InstantaneRequete articles = co_await std::move(lectureArticles);
        try {
            prixRevient = prixRevientActifs(articles);
        } catch (...) {
            echecArticles = std::current_exception();
        }
    } catch (...) {
        echecLectureArticles = std::current_exception();
    }
    // With no active article every stock document would be skipped in the sum, so the read is
    // spared and the stock value stays 0.
    if (!echecLectureArticles && !echecArticles && !prixRevient.isEmpty())
        lectureStocks.emplace(_lireTout(_chemin(boutiqueId, QStringLiteral("stocks"))));

    AgregatsJournaliers agregats;
    std::vector<InstantaneDocument> documentsCharges;
    std::vector<InstantaneDocument> clients;
    // Holds the first failure in the order aggregates, expenses, articles, clients. Each task is
    // awaited even once this is set, so that none is still running when the report ends.
    std::exception_ptr echec;
    // Call it only from a catch block: elsewhere std::current_exception() is null and nothing
    // would be kept.
    const auto retenir = [&echec] {
        if (!echec)
            echec = std::current_exception();
    };
    try {
        if (lectureAgregats)
            agregats = co_await std::move(*lectureAgregats);
    } catch (...) {
        retenir();
    }
    try {
        documentsCharges = co_await std::move(lectureCharges);
    } catch (...) {
        retenir();
    }
    // Placed between the expenses and the clients to keep the order in which the reads were asked:
    // if the articles and the clients both fail, the articles' failure is the one reported.
    if (!echec)
        echec = echecLectureArticles;
    try {
        clients = co_await std::move(lectureClients);
    } catch (...) {
        retenir();
    }
    std::vector<InstantaneDocument> stocks;
    std::exception_ptr echecStocks;
    // This failure is not passed to retenir: it must come out after the errors of the expenses,
    // not with the other reads.
    if (lectureStocks) {
        try {
            stocks = co_await std::move(*lectureStocks);
        } catch (...) {
            echecStocks = std::current_exception();
        }
    }
    if (echec)
        std::rethrow_exception(echec);

    // One entry per period, at the same index as in periodes; the three loops over the periods
    // rely on it.
    std::vector<Totaux> totaux(periodes.size());
    bool colonnesTva = false;
    for (qsizetype i = 0; i < periodes.size(); ++i) {
        // Both end days are included: a period from the 1st to the 7th adds up seven aggregates. A
        // field missing from a day's aggregate counts as 0.
        for (QDate j = periodes.at(i).premierJour; j <= periodes.at(i).dernierJour; j = j.addDays(1)) {
            const Carte& agregat = agregats.du(j);
            for (int f = 0; f < nbFigures; ++f)
                totaux[i].figures[f] += lireNombre(agregat, champsFigures[f], Nombre(0), kAgregat);
        }
        // One period with a VAT total other than 0 brings the VAT columns to every row, so that
        // all rows keep the same width. The test is on the period's sum, not on each day.
        colonnesTva = colonnesTva || totaux[i].figures[tvaCollectee] != Nombre(0) ||
                      totaux[i].figures[tvaReversee] != Nombre(0);
    }

    // Taken once, so that all the expenses are converted against the same instant.
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    std::vector<AppCharge> charges;
    for (const InstantaneDocument& d : documentsCharges) {
        AppCharge charge = AppCharge::depuisFirestore(d.id(), d.donnees(), maintenant);
        // Expenses flagged utilisePourCalculCout are dropped once here, before the loop over the
        // periods, and so enter neither the expenses column nor the net result.
        if (!charge.utilisePourCalculCout)
            charges.push_back(std::move(charge));
    }
    for (qsizetype i = 0; i < periodes.size(); ++i) {
        const Horodatage debutFenetre =
            Horodatage::depuisQDateTime(QDateTime(periodes.at(i).premierJour, QTime(0, 0)));
        // The window runs from midnight of the first day to the upper bound that the dated exports
        // also use for their last day.
        const Horodatage finFenetre = _borneSuperieure(QDateTime(periodes.at(i).dernierJour, QTime(0, 0)));
        for (const AppCharge& charge : charges) {
            // Each expense is tried against each period, so one expense may give a share to
            // several rows; each row adds only the share computed for its own window.
            const AppResultatChargeApplicable part =
                chargeApplicablePourPeriode(charge, debutFenetre, finFenetre);
            if (part.applicable)
                totaux[i].charges += part.montant;
        }
    }

    // Today's stock value: physical active articles at their cost price.
    if (echecArticles)
        std::rethrow_exception(echecArticles);
    // At most one of these two failures is set, because the stocks are not asked once the article
    // contents have failed.
    if (echecStocks)
        std::rethrow_exception(echecStocks);
    Nombre valeurStock(0);
    for (const InstantaneDocument& s : stocks) {
        // A stock document carries the id of its article, which is how quantity and cost price
        // meet. For example, 12 units at a cost price of 250 add 3000.
        const auto prix = prixRevient.constFind(s.id());
        if (prix != prixRevient.cend())
            valeurStock +=
                lireNombre(s.donnees(), QStringLiteral("qte_totale"), Nombre(0), QStringLiteral("Stock")) *
                *prix;
    }

    // Adds the balances with their sign over all the clients, whatever the period; a client
    // without the field adds 0.
    Nombre creances(0);
    for (const InstantaneDocument& c : clients)
        creances +=
            lireNombre(c.donnees(), QStringLiteral("solde_creance_enc"), Nombre(0), QStringLiteral("Client"));

    // Sums and differences are done on Nombre and turned into text only here, so no formatted
    // amount is ever computed with.
    const auto montant = [&devise](Nombre n) { return Valeur(formaterMontant(n, devise)); };
    std::vector<LigneExport> lignes;
    lignes.reserve(periodes.size());
    for (qsizetype i = 0; i < periodes.size(); ++i) {
        const Totaux& t = totaux[i];
        // With sales of 1000 and a cost of 600 the margin is 400, and expenses of 150 leave a net
        // result of 250. Purchases, credit notes, repayments and commissions are shown but not
        // subtracted.
        const Nombre marge = t.figures[ca] - t.figures[cogs];
        LigneExport ligne{Valeur(periodes.at(i).cle),
                          montant(t.figures[ca]),
                          montant(t.figures[cogs]),
                          montant(marge),
                          montant(t.charges),
                          montant(marge - t.charges),
                          montant(t.figures[achats]),
                          montant(t.figures[avoirs]),
                          montant(t.figures[remboursements]),
                          montant(t.figures[commissions])};
        // This test must match the one on the headings below. The third cell is collected minus
        // paid: 200 and 50 give 150, and the result may be negative.
        if (colonnesTva)
            ligne.insert(ligne.end(), {montant(t.figures[tvaCollectee]), montant(t.figures[tvaReversee]),
                                       montant(t.figures[tvaCollectee] - t.figures[tvaReversee])});
        // Stock value and receivables are as of now, not per period, so only the last row shows
        // them. The other rows get empty cells to keep their width.
        const bool derniere = i == periodes.size() - 1;
        ligne.push_back(derniere ? montant(valeurStock) : Valeur(QString()));
        ligne.push_back(derniere ? montant(creances) : Valeur(QString()));
        lignes.push_back(std::move(ligne));
    }

    // The headings follow the order in which the cells are pushed above: ten fixed ones, three for
    // VAT when colonnesTva is set, then the two snapshots, so 12 or 15 in all. A column added to
    // one side must be added to the other.
    QStringList entetes{QStringLiteral("Période"),
                        QStringLiteral("CA"),
                        QStringLiteral("COGS"),
                        QStringLiteral("Marge brute"),
                        QStringLiteral("Charges"),
                        QStringLiteral("Résultat net"),
                        QStringLiteral("Achats"),
                        QStringLiteral("Avoirs émis"),
                        QStringLiteral("Remboursements créance"),
                        QStringLiteral("Commissions wallet")};
    if (colonnesTva)
        entetes << QStringLiteral("TVA collectée") << QStringLiteral("TVA reversée")
                << QStringLiteral("TVA à reverser (estimation)");
    entetes << QStringLiteral("Valeur stock (instantané)")
            << QStringLiteral("Créances en cours (instantané)");
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}
