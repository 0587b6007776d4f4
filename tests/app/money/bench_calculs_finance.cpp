// Run by hand: the key figures of a year (366 seeded daily aggregates) and the four sales breakdowns of a
// month of 3 000 validated sales, on the backend started in-process on loopback. Each figure is printed
// beside its reference measured in the same run: one query reading the same documents at once.

#include <QCoreApplication>
#include <QStandardPaths>

#include "app/core/repositories/money/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/money/vente_semee.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/semis_backend.h"
#include "tests/support/mesure_bench.h"

namespace
{

// Shared by the measured figures and their references, so both sides of a printed pair come from
// the same number of runs.
constexpr int repetitions = 15;
// Sets how many sales are seeded and how far apart they are. The printed labels spell out 3 000 as
// text, so they have to be changed along with it.
constexpr int nombreVentes = 3000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Comes before the environment is built, so that standard paths looked up from then on are
    // Qt's test locations and not the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    EnvironnementSync env;
    env.activerRest();
    const QString boutique = env.nouvelleBoutique();
    const QString racine = QStringLiteral("boutiques/") + boutique;

    // A year of daily aggregates, some articles with their stock, five categories.
    QList<std::pair<QString, Carte>> graines;
    // 2024 is a leap year: offsets 0 to 365 run from 1 January to 31 December, one document per
    // day. The document names come from the repository's own date formatting, so they follow the
    // form it uses.
    const QDate premierJour(2024, 1, 1);
    for (int j = 0; j < 366; ++j)
        graines.append(
            {racine + QStringLiteral("/agregats_journaliers/") +
                 FinanceRepository::_formatDate(premierJour.addDays(j)),
             Carte{{"ca_enc", 10000 + j}, {"cogs_enc", 6000}, {"nb_ventes", 4}, {"remises_enc", 50}}});
    // The category is a % 5, so a0, a5, a10 and so on go to c0. The 40 articles fall evenly into
    // c0 to c4, eight in each, and those five ids are the ones seeded below.
    for (int a = 0; a < 40; ++a) {
        const QString id = QStringLiteral("a%1").arg(a);
        graines.append({racine + QStringLiteral("/articles/") + id,
                        Carte{{"nom", QStringLiteral("Article ") + id},
                              {"type", "physique"},
                              {"actif", true},
                              {"prp_enc", 600},
                              {"categorie_id", QStringLiteral("c%1").arg(a % 5)}}});
        // The stock document bears its article's id, which is what ties the two together.
        graines.append({racine + QStringLiteral("/stocks/") + id, Carte{{"qte_totale", 1000000}}});
    }
    for (int c = 0; c < 5; ++c)
        graines.append({racine + QStringLiteral("/categories/c%1").arg(c),
                        Carte{{"nom", QStringLiteral("Catégorie %1").arg(c)}}});
    semerDocuments(env.backend(), graines);

    // A month of validated sales (March 2024), spread over its days; the backend's postings done first.
    const QDateTime debutMois(QDate(2024, 3, 1), QTime(0, 0));
    QList<std::pair<QString, Carte>> ventes;
    // The sales are 31 × 86400 / 3000 = 892.8 seconds apart. Multiplying before dividing keeps the
    // fraction from adding up: v1 is at 892 s, v2999 at 2 677 507 s, still under 31 days. The
    // product passes the 32-bit range from i = 802, hence the qint64.
    for (int i = 0; i < nombreVentes; ++i)
        ventes.append({racine + QStringLiteral("/ventes/v%1").arg(i),
                       venteSemee(i, debutMois.addSecs(qint64(i) * 31 * 86400 / nombreVentes), 40)});
    semerDocuments(env.backend(), ventes);
    // Without this wait, the work set off by the seeded sales could still be running during the
    // measures, and would be timed with them.
    attendreDeclencheurs(env.backend());

    BaseDocuments& documents = env.kit().documents();
    // A fixed date after both measured periods: the year and the month are complete, and the run
    // does not depend on the day it is launched.
    const HorlogeFixe horloge(QDateTime(QDate(2025, 1, 15), QTime(12, 0)));
    const FinanceRepository finance(documents, horloge);

    const QDateTime debutAnnee(premierJour, QTime(0, 0));
    const QDateTime finAnnee(QDate(2024, 12, 31), QTime(0, 0));
    // The context is created inside the timed function, so each repetition starts with a new one
    // and nothing held by the previous context can shorten it.
    const MesureBench kpis = mesurerBench(repetitions, [&] {
        attendre(finance.calculerKpis(finance.nouveauContexte(boutique), debutAnnee, finAnnee));
    });
    // Reads the whole collection without a filter, and from the server, so that a local copy does
    // not stand in for the query.
    const MesureBench requeteAgregats = mesurerBench(repetitions, [&] {
        attendre(documents.lire(
            RequeteCloud(documents.collection(racine + QStringLiteral("/agregats_journaliers"))),
            SourceLecture::Serveur));
    });
    afficherAvecReference("calculerKpis, un an (366 jours)", kpis, "référence : une requête des 366 agrégats",
                          requeteAgregats);

    const QDateTime finMois(QDate(2024, 3, 31), QTime(0, 0));
    // The four calculations share one context and are all started before the first wait, as a
    // QCoro task runs from its creation. The time measured is therefore that of overlapping
    // calculations, not the sum of four separate ones.
    const MesureBench ventilations = mesurerBench(repetitions, [&] {
        const std::shared_ptr<ContexteCalculFinance> contexte = finance.nouveauContexte(boutique);
        QCoro::Task<AppTopArticles> tops =
            finance.calculerTopArticles(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppRepartitionCategorie>> categories =
            finance.calculerRepartitionCategories(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppAnalyseEmploye>> employes =
            finance.calculerAnalyseEmployes(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppRepartitionModePaiement>> modes =
            finance.calculerRepartitionModesPaiement(boutique, debutMois, finMois, contexte);
        // A task can only be moved, not copied. The order of the four waits does not matter to the
        // result: the repetition ends when the slowest calculation has ended.
        attendre(std::move(tops));
        attendre(std::move(categories));
        attendre(std::move(employes));
        attendre(std::move(modes));
    });
    // Built once, outside the timed function, so that only the read is measured. Since finMois is
    // the midnight that opens 31 March, the upper bound adds a day less one millisecond to take in
    // that day's sales.
    const RequeteCloud ventesDuMois =
        RequeteCloud(documents.collection(racine + QStringLiteral("/ventes")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debutMois)))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(finMois.addMSecs(86400000 - 1))));
    const MesureBench requeteVentes =
        mesurerBench(repetitions, [&] { attendre(documents.lire(ventesDuMois, SourceLecture::Serveur)); });
    afficherAvecReference("quatre ventilations, un mois de 3 000 ventes", ventilations,
                          "référence : une requête des 3 000 ventes", requeteVentes);
    return 0;
}
