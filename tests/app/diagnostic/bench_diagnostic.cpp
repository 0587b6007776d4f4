// Run by hand: the month's diagnostic of a shop with 3 000 sales this month, 2 000 articles with their
// stock documents and 5 000 stock movements, on the backend started in-process on loopback, the clock on
// 15 March 2024. Printed beside its reference measured in the same run: the same documents read by one
// plain query per collection, one after the other.

#include <cstdio>

#include <QCoreApplication>
#include <QStandardPaths>

#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/money/vente_semee.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/semis_backend.h"
#include "tests/support/mesure_bench.h"

namespace
{

// The same count goes to the three measurements, so the two diagnostic figures and the reference
// rest on equal numbers of runs.
constexpr int repetitions = 10;
constexpr int nombreVentes = 3000;
constexpr int nombreArticles = 2000;
// Also the divisor that spaces the movements in time: raising it makes them denser without
// lengthening the 14 days they cover.
constexpr int nombreMouvements = 5000;

using Documents = QList<std::pair<QString, Carte>>;

// A moment of March 2024 in local time, on the hour. The day must lie in 1 to 31 and the hour in 0
// to 23, otherwise Qt gives an invalid date or time.
QDateTime mars(int jour, int heure = 0)
{
    return QDateTime(QDate(2024, 3, jour), QTime(heure, 0));
}

// Wraps the index, so that a caller counting past the last article still gets the id of a seeded
// one: 2005 gives "a5". The index must not be negative, since the remainder would keep its sign.
QString article(int i)
{
    return QStringLiteral("a%1").arg(i % nombreArticles);
}

// A shop made a year before, with the members of the fixture's.
Documents boutiqueSemee(const QString& racine, const QString& uid)
{
    // The shop's own document comes first, and the paths added below hang from it. Its creation
    // date, 15 March 2023, gives it a year of age at the bench's clock.
    Documents d{{racine, Carte{{"proprietaire_uid", uid},
                               {"membres_ids", Liste{Valeur(uid)}},
                               {"date_creation", Horodatage::depuisQDateTime(mars(15).addYears(-1))}}}};
    // Takes a path relative to the shop and appends to the list by reference, so the list must
    // outlive the lambda.
    const auto ajouter = [&](const QString& chemin, Carte champs) {
        d.append({racine + QLatin1Char('/') + chemin, std::move(champs)});
    };
    // All 29 days of February 2024, a leap year, with the day padded to two digits as in
    // "2024-02-05". The month adds up to 8 700 000 in ca_enc and 5 220 000 in cogs_enc.
    for (int j = 1; j <= 29; ++j)
        ajouter(QStringLiteral("agregats_journaliers/2024-02-%1").arg(j, 2, 10, QLatin1Char('0')),
                Carte{{"ca_enc", 300000}, {"cogs_enc", 180000}, {"nb_ventes", 200}});
    for (int a = 0; a < nombreArticles; ++a) {
        const QString id = article(a);
        ajouter(
            QStringLiteral("articles/") + id,
            Carte{{"type", "physique"},
                  {"infos_generales", Carte{{"nom", QStringLiteral("Article ") + id}, {"statut", "actif"}}},
                  {"config_achat", Carte{{"prp_enc", 600}}}});
        // Quantities run from 20 to 49. The last exit goes back 0 to 399 days from 14 March, so
        // five articles share each date and the stock mixes recent exits with very old ones.
        Carte stock{{"qte_totale", 20 + a % 30},
                    {"derniere_sortie", Horodatage::depuisQDateTime(mars(14).addDays(-(a % 400)))}};
        // One article in four has a lot, 500 in all. As the index is a multiple of 4, the expiry
        // falls 0, 4, up to 56 days after 15 March, so the last ones expire on 10 May.
        if (a % 4 == 0)
            stock.inserer(QStringLiteral("lots"),
                          Liste{Carte{{"num_lot", QStringLiteral("L%1").arg(a)},
                                      {"qte", 5},
                                      {"date_exp", Horodatage::depuisQDateTime(mars(15).addDays(a % 60))}}});
        ajouter(QStringLiteral("stocks/") + id, std::move(stock));
    }
    // 13 shares no factor with 2 000, so the first 2 000 movements touch each article once and the
    // 5 000 give each two or three. One in five is a breakage. The product is taken in 64 bits
    // before dividing: for the last movement it exceeds six billion, and the result is 1 209 358
    // seconds, just short of 14 days.
    for (int m = 0; m < nombreMouvements; ++m)
        ajouter(QStringLiteral("mouvements_stock/m%1").arg(m),
                Carte{{"article_id", article(m * 13)},
                      {"type", m % 5 == 0 ? "casse" : "sortie"},
                      {"qte", -(1 + m % 3)},
                      {"horodatage", Horodatage::depuisQDateTime(
                                         mars(1).addSecs(qint64(m) * 14 * 86400 / nombreMouvements))}});
    // The odd half of the clients owes 15 000 each, 1 500 000 in total, and the other half has a
    // zero balance.
    for (int c = 0; c < 200; ++c)
        ajouter(QStringLiteral("clients/c%1").arg(c),
                Carte{{"nom", QStringLiteral("Client %1").arg(c)}, {"solde_creance_enc", c % 2 ? 15000 : 0}});
    for (int c = 0; c < 5; ++c)
        ajouter(
            QStringLiteral("charges/ch%1").arg(c),
            Carte{{"montant_enc", 50000},
                  {"frequence", "mensuelle"},
                  {"categorie", c % 2 ? "loyer" : "salaires"},
                  {"date_debut", Horodatage::depuisQDateTime(QDateTime(QDate(2023, 1, 1), QTime(0, 0)))}});
    // The objective spans the whole of March, so the bench's clock falls inside it.
    ajouter(QStringLiteral("objectifs/o1"),
            Carte{{"periode_type", "mensuel"},
                  {"statut", "en_cours"},
                  {"objectif_ca_enc", 5000000},
                  {"date_debut", Horodatage::depuisQDateTime(mars(1))},
                  {"date_fin", Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 31), QTime(23, 59)))}});
    // Sales start on 1 March at 08:00 and follow each other about 403 seconds apart. The last
    // comes 1 209 196 seconds later, on the morning of the 15th, hence before the clock's noon.
    for (int i = 0; i < nombreVentes; ++i)
        ajouter(QStringLiteral("ventes/v%1").arg(i),
                venteSemee(i, mars(1, 8).addSecs(qint64(i) * 14 * 86400 / nombreVentes), nombreArticles));
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Must come before the fixture is built: it turns the standard locations to test directories,
    // away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("bench_diagnostic"));
    FixtureRejeu f;
    f.nouvelleBoutique();
    const QString boutique = f.boutique();
    const QString racine = QStringLiteral("boutiques/") + boutique;
    semerDocuments(f.backend(), boutiqueSemee(racine, f.uid()));
    // Waited for before any timing starts, so that this delay is not counted in a measurement.
    attendreDeclencheurs(f.backend());

    BaseDocuments& documents = f.kit().documents();
    const HorlogeFixe horloge(mars(15, 12));
    const auto finance = std::make_shared<FinanceRepository>(documents, horloge);
    // Gives a diagnostic repository with newly made dependencies, except the finance repository,
    // the documents and the clock, which all instances share.
    const auto nouveauDepot = [&] {
        return std::make_unique<DiagnosticRepository>(
            finance, std::make_shared<ObjectifRepository>(documents, finance, horloge),
            std::make_shared<ChargeRepository>(documents, nullptr, horloge),
            std::make_shared<BoutiqueRepository>(documents, horloge),
            std::make_shared<ClientRepository>(documents, nullptr, f.database()), documents, horloge);
    };

    ResultatDiagnostic dernier;
    // The repository is built inside the timed body, so each run starts with a new one and its
    // construction is counted. The result of the last run is kept for the printout.
    const MesureBench froid = mesurerBench(repetitions, [&] {
        const std::unique_ptr<DiagnosticRepository> depot = nouveauDepot();
        dernier = attendre(depot->calculerDiagnostic(boutique, finance->nouveauContexte(boutique), true));
    });
    // One repository serves the whole warm series. Its stock is read once here, outside the
    // timing, while the finance context is still made anew in each run.
    const std::unique_ptr<DiagnosticRepository> depot = nouveauDepot();
    attendre(depot->lireStockDiagnostic(boutique));
    const MesureBench chaud = mesurerBench(repetitions, [&] {
        attendre(depot->calculerDiagnostic(boutique, finance->nouveauContexte(boutique), true));
    });

    const auto collection = [&](const char* nom) {
        return RequeteCloud(documents.collection(racine + QLatin1Char('/') + QLatin1String(nom)));
    };
    // Both bounds are inclusive. The upper one repeats the instant given to the fixed clock, so
    // the two must be changed together.
    const auto entre = [&](RequeteCloud requete, const char* champ, const QDateTime& debut) {
        return requete
            .filtrer(QLatin1String(champ), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debut)))
            .filtrer(QLatin1String(champ), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(mars(15, 12))));
    };
    // Built once, outside the timed body, so that the reference counts the reads and not the
    // making of the queries.
    const QList<RequeteCloud> requetes{
        collection("agregats_journaliers"),
        entre(collection("ventes").filtrer(QStringLiteral("statut"), OperateurFiltre::Egal,
                                           Valeur(QStringLiteral("validee"))),
              "date", mars(1)),
        collection("stocks"),
        collection("articles")
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("physique"))),
        entre(collection("mouvements_stock"), "horodatage", mars(1)),
        collection("clients"),
        collection("charges"),
        collection("objectifs")};
    // Each read is awaited before the next is sent, so the figure is the sum of the eight reads,
    // with no gain from overlap.
    const MesureBench reference = mesurerBench(repetitions, [&] {
        for (const RequeteCloud& r : requetes)
            attendre(documents.lire(r, SourceLecture::Serveur));
    });

    // The size is cast because its Qt type need not match %lld on each platform.
    std::printf("diagnostic : « %s », %lld conseils\n\n", qPrintable(dernier.message),
                static_cast<long long>(dernier.conseils.size()));
    afficherAvecReference("calculerDiagnostic, cache des stocks vide", froid,
                          "référence : une requête par collection lue", reference);
    afficherAvecReference("calculerDiagnostic, stocks en cache", chaud,
                          "référence : une requête par collection lue", reference);
    return 0;
}
