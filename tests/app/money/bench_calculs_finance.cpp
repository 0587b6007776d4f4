// Run by hand: the key figures of a year (366 seeded daily aggregates) and the four sales breakdowns of a
// month of 3 000 validated sales, on the backend started in-process on loopback. Each figure is printed
// beside its reference measured in the same run: one query reading the same documents at once.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "app/core/repositories/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/data/models/app_analyses_financieres.h"
#include "app/data/models/app_kpis_financiers.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{

constexpr int repetitions = 15;
constexpr int nombreVentes = 3000;

struct Mesure {
    double mediane = 0;
    double min = 0;
    double max = 0;
};

Mesure mesurer(const std::function<void()>& operation)
{
    std::vector<double> durees;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        operation();
        durees.push_back(double(chrono.nsecsElapsed()) / 1e6);
    }
    std::sort(durees.begin(), durees.end());
    return {durees[durees.size() / 2], durees.front(), durees.back()};
}

void afficher(const char* nom, const Mesure& m, const char* nomReference, const Mesure& reference)
{
    std::printf("%-48s médiane %8.2f ms (min %8.2f, max %8.2f)\n", nom, m.mediane, m.min, m.max);
    std::printf("%-48s médiane %8.2f ms (min %8.2f, max %8.2f)   rapport %.2f\n", nomReference,
                reference.mediane, reference.min, reference.max, m.mediane / reference.mediane);
}

Ecriture ecriture(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

Carte vente(int i, const QDateTime& date)
{
    const QString article = QStringLiteral("a%1").arg(i % 40);
    const QString autre = QStringLiteral("a%1").arg((i + 7) % 40);
    return Carte{
        {"statut", "validee"},
        {"date", Horodatage::depuisQDateTime(date)},
        {"employe_id", i % 3 == 0 ? "e1" : "e2"},
        {"mode_prix", "ht"},
        {"base_ht", 2500},
        {"total_ttc", 2500},
        {"paiements", Liste{Carte{{"mode", i % 2 == 0 ? "especes" : "mobile_money"}, {"montant", 2500}}}},
        {"lignes", Liste{Carte{{"article_id", article},
                               {"nom_article", QStringLiteral("Article ") + article},
                               {"categorie_id", QStringLiteral("c%1").arg(i % 5)},
                               {"type", "physique"},
                               {"prix_unitaire", 1000},
                               {"qte", 2},
                               {"prf_enc", 600}},
                         Carte{{"article_id", autre},
                               {"nom_article", QStringLiteral("Article ") + autre},
                               {"type", "physique"},
                               {"prix_unitaire", 500},
                               {"qte", 1},
                               {"prf_enc", 300}}}}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    EnvironnementSync env;
    env.activerRest();
    const QString boutique = env.nouvelleBoutique();
    const QString racine = QStringLiteral("boutiques/") + boutique;
    const QString projet = env.backend().options().projet;
    const auto semer = [&](const QList<Ecriture>& ecritures) {
        env.backend().serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, ecritures); });
    };

    // A year of daily aggregates, some articles with their stock, five categories.
    QList<Ecriture> graines;
    const QDate premierJour(2024, 1, 1);
    for (int j = 0; j < 366; ++j)
        graines.append(
            ecriture(racine + QStringLiteral("/agregats_journaliers/") +
                         FinanceRepository::_formatDate(premierJour.addDays(j)),
                     {{"ca_enc", 10000 + j}, {"cogs_enc", 6000}, {"nb_ventes", 4}, {"remises_enc", 50}}));
    for (int a = 0; a < 40; ++a) {
        const QString id = QStringLiteral("a%1").arg(a);
        graines.append(ecriture(racine + QStringLiteral("/articles/") + id,
                                {{"nom", QStringLiteral("Article ") + id},
                                 {"type", "physique"},
                                 {"actif", true},
                                 {"prp_enc", 600},
                                 {"categorie_id", QStringLiteral("c%1").arg(a % 5)}}));
        graines.append(ecriture(racine + QStringLiteral("/stocks/") + id, {{"qte_totale", 1000000}}));
    }
    for (int c = 0; c < 5; ++c)
        graines.append(ecriture(racine + QStringLiteral("/categories/c%1").arg(c),
                                {{"nom", QStringLiteral("Catégorie %1").arg(c)}}));
    semer(graines);

    // A month of validated sales (March 2024), spread over its days; the backend's postings done first.
    const QDateTime debutMois(QDate(2024, 3, 1), QTime(0, 0));
    for (int lot = 0; lot < nombreVentes / 500; ++lot) {
        QList<Ecriture> ventes;
        for (int i = lot * 500; i < (lot + 1) * 500; ++i)
            ventes.append(ecriture(racine + QStringLiteral("/ventes/v%1").arg(i),
                                   vente(i, debutMois.addSecs(qint64(i) * 31 * 86400 / nombreVentes))));
        semer(ventes);
    }
    bool enAttente = true;
    while (enAttente) {
        env.backend().serveur().executer(
            [&](ServeurBackend& s) { enAttente = s.magasin().premierDeclencheur().has_value(); });
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    BaseDocuments& documents = env.kit().documents();
    const HorlogeFixe horloge(QDateTime(QDate(2025, 1, 15), QTime(12, 0)));
    const FinanceRepository finance(documents, horloge);

    const QDateTime debutAnnee(premierJour, QTime(0, 0));
    const QDateTime finAnnee(QDate(2024, 12, 31), QTime(0, 0));
    const Mesure kpis = mesurer(
        [&] { attendre(finance.calculerKpis(finance.nouveauContexte(boutique), debutAnnee, finAnnee)); });
    const Mesure requeteAgregats = mesurer([&] {
        attendre(documents.lire(
            RequeteCloud(documents.collection(racine + QStringLiteral("/agregats_journaliers"))),
            SourceLecture::Serveur));
    });
    afficher("calculerKpis, un an (366 jours)", kpis, "référence : une requête des 366 agrégats",
             requeteAgregats);

    const QDateTime finMois(QDate(2024, 3, 31), QTime(0, 0));
    const Mesure ventilations = mesurer([&] {
        const std::shared_ptr<ContexteCalculFinance> contexte = finance.nouveauContexte(boutique);
        QCoro::Task<AppTopArticles> tops =
            finance.calculerTopArticles(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppRepartitionCategorie>> categories =
            finance.calculerRepartitionCategories(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppAnalyseEmploye>> employes =
            finance.calculerAnalyseEmployes(boutique, debutMois, finMois, contexte);
        QCoro::Task<QList<AppRepartitionModePaiement>> modes =
            finance.calculerRepartitionModesPaiement(boutique, debutMois, finMois, contexte);
        attendre(std::move(tops));
        attendre(std::move(categories));
        attendre(std::move(employes));
        attendre(std::move(modes));
    });
    const RequeteCloud ventesDuMois =
        RequeteCloud(documents.collection(racine + QStringLiteral("/ventes")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debutMois)))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(finMois.addMSecs(86400000 - 1))));
    const Mesure requeteVentes =
        mesurer([&] { attendre(documents.lire(ventesDuMois, SourceLecture::Serveur)); });
    afficher("quatre ventilations, un mois de 3 000 ventes", ventilations,
             "référence : une requête des 3 000 ventes", requeteVentes);
    return 0;
}
