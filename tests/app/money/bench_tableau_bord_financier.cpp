// Run by hand: the financial dashboard's "Cette semaine" and "Cette année" loads and the yearly PDF report of
// a shop with 20 000 validated sales over 2024 (366 days of aggregates posted by the backend), the screen
// offscreen, the clock on 31 December 2024, on the backend started in-process on loopback. Each figure is
// printed beside its reference measured in the same run: one query of the same documents (for calculerKpis,
// also one query of each collection it reads, one after the other).

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/diagnostic/diagnostic_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/presentation/providers/diagnostic/diagnostic_repository_provider.h"
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/money/vente_semee.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/semis_backend.h"
#include "tests/support/mesure_bench.h"

namespace
{

constexpr int repetitions = 7;
constexpr int nombreVentes = 20000;

QWidget* visible(QWidget& ecran, const QString& nom)
{
    for (QWidget* w : ecran.findChildren<QWidget*>(nom))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The figures and the diagnostic card shown: the screen says they are, and its new page is on screen
// (the chips back). The widgets are walked only once the screen says so: a walk on every turn of the
// event loop would be timed with the load.
bool chiffresAffiches(TableauBordFinancierScreen& ecran)
{
    return ecran.chiffresAffiches() && visible(ecran, QStringLiteral("periodeAnnee"));
}

// Every load ended, superseded ones too.
bool chargementTermine(TableauBordFinancierScreen& ecran)
{
    return ecran.chargementsEnCours() == 0 && chiffresAffiches(ecran);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AppTheme::appliquer();
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    const QString racine = QStringLiteral("boutiques/") + boutique;

    QList<std::pair<QString, Carte>> documents;
    for (int a = 0; a < 200; ++a)
        documents.append(
            {racine + QStringLiteral("/articles/a%1").arg(a),
             Carte{{"type", "physique"},
                   {"infos_generales", Carte{{"nom", QStringLiteral("Article %1").arg(a)},
                                             {"statut", "actif"},
                                             {"categorie_id", QStringLiteral("c%1").arg(a % 5)}}},
                   {"config_achat", Carte{{"prp_enc", 600}}}}});
    for (int c = 0; c < 5; ++c)
        documents.append({racine + QStringLiteral("/categories/c%1").arg(c),
                          Carte{{"nom", QStringLiteral("Catégorie %1").arg(c)}}});
    const QDateTime debutAnnee(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < nombreVentes; ++i)
        documents.append({racine + QStringLiteral("/ventes/v%1").arg(i),
                          venteSemee(i, debutAnnee.addSecs(qint64(i) * 366 * 86400 / nombreVentes), 200)});
    semerDocuments(env.session().backend(), documents);
    attendreDeclencheurs(env.session().backend());

    HorlogeFixe horloge(QDateTime(QDate(2024, 12, 31), QTime(18, 0)));
    const std::unique_ptr<Conteneur> conteneur =
        env.nouveauConteneur({horlogeProvider.surchargerParValeur(&horloge)});
    conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    BaseDocuments& base = env.session().kit().documents();
    const FinanceRepository finance(base, horloge);
    const QDateTime debut(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime fin(QDate(2024, 12, 31), QTime(0, 0));
    const auto calculerKpis = [&] {
        attendre(finance.calculerKpis(finance.nouveauContexte(boutique), debut, fin));
    };
    const MesureBench kpis = mesurerBench(repetitions, calculerKpis);

    TableauBordFinancierScreen ecran(*conteneur);
    ecran.resize(1366, 768);
    ecran.show();
    attendreQue([&] { return chargementTermine(ecran); });

    // From the chip's click to the figures and the diagnostic card shown.
    const auto charger = [&](const QString& puce) {
        std::vector<double> chiffres;
        for (int i = 0; i < repetitions; ++i) {
            // The screen left idle a moment, as between two clicks: what the last load left to lay out
            // and paint is not timed with the next.
            QElapsedTimer repos;
            repos.start();
            while (repos.elapsed() < 50)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            auto* bouton = qobject_cast<QAbstractButton*>(visible(ecran, puce));
            QElapsedTimer chrono;
            chrono.start();
            bouton->click();
            if (ecran.chiffresAffiches()) {
                std::fprintf(stderr, "le clic n'a pas lancé de chargement\n");
                std::exit(1);
            }
            attendreQue([&] { return chiffresAffiches(ecran); });
            // The layouts and shows the update asked for, as the next turn of the event loop runs them.
            QCoreApplication::sendPostedEvents();
            chiffres.push_back(double(chrono.nsecsElapsed()) / 1e6);
            attendreQue([&] { return chargementTermine(ecran); });
        }
        return resumerDurees(std::move(chiffres));
    };
    const MesureBench chargementSemaine = charger(QStringLiteral("periodeSemaine"));
    const MesureBench chargement = charger(QStringLiteral("periodeAnnee"));
    QByteArray pdf;
    const MesureBench rapport =
        mesurerBench(repetitions, [&] { pdf = attendre(ecran._construireRapport(boutique)); });

    // What a load reads and computes before it is shown, without the screen: the key figures, the
    // break-even, the diagnostic and the objectives of one context, in the screen's order.
    const std::shared_ptr<ObjectifRepository> objectifs = conteneur->lire(objectifRepositoryProvider);
    const std::shared_ptr<DiagnosticRepository> diagnostics = conteneur->lire(diagnosticRepositoryProvider);
    const auto calculsChargement = [&](const QDateTime& premier) {
        return mesurerBench(repetitions, [&] {
            const std::shared_ptr<ContexteCalculFinance> contexte = finance.nouveauContexte(boutique);
            attendre(finance.calculerKpis(contexte, premier, fin));
            attendre(finance.calculerBreakingPoint(contexte, premier, fin));
            attendre(diagnostics->calculerDiagnostic(boutique, contexte, true));
            attendre(objectifs->objectifs(contexte));
        });
    };
    const MesureBench calculsSemaine = calculsChargement(QDateTime(QDate(2024, 12, 30), QTime(0, 0)));
    const MesureBench calculsAnnee = calculsChargement(debut);
    const RequeteCloud agregats(base.collection(racine + QStringLiteral("/agregats_journaliers")));
    const MesureBench requeteAgregats =
        mesurerBench(repetitions, [&] { attendre(base.lire(agregats, SourceLecture::Serveur)); });
    // Every read of calculerKpis, one plain query after the other.
    const auto collection = [&](const QString& nom) {
        return RequeteCloud(base.collection(racine + QLatin1Char('/') + nom));
    };
    const RequeteCloud articles =
        collection(QStringLiteral("articles"))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("physique")));
    const MesureBench lecturesKpis = mesurerBench(repetitions, [&] {
        attendre(base.lire(agregats, SourceLecture::Serveur));
        attendre(base.lire(articles, SourceLecture::Serveur));
        for (const QString& nom : {QStringLiteral("stocks"), QStringLiteral("clients"),
                                   QStringLiteral("fournisseurs"), QStringLiteral("charges")})
            attendre(base.lire(collection(nom), SourceLecture::Serveur));
        attendre(base.lire(base.document(racine), SourceLecture::Serveur));
    });
    // The aggregates of a run of days, by their names; the seven of a week.
    const QString nom = racine + QStringLiteral("/agregats_journaliers/");
    const auto jours = [&](const QDate& premier, const QDate& dernier) {
        return agregats
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(nom + premier.toString(Qt::ISODate)))
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::InferieurOuEgal,
                     Valeur(nom + dernier.toString(Qt::ISODate)));
    };
    const RequeteCloud semaine = jours(QDate(2024, 12, 25), QDate(2024, 12, 31));
    const MesureBench requeteSemaine =
        mesurerBench(repetitions, [&] { attendre(base.lire(semaine, SourceLecture::Serveur)); });
    const RequeteCloud ventes =
        RequeteCloud(base.collection(racine + QStringLiteral("/ventes")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debut)))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(fin.addMSecs(86400000 - 1))));
    const MesureBench requeteVentes =
        mesurerBench(repetitions, [&] { attendre(base.lire(ventes, SourceLecture::Serveur)); });
    // The floor of a load: one plain query of each read it makes, in the load's order: the key
    // figures' (the period's aggregates, each collection and the shop document), then one after the
    // other the diagnostic's (the shop document, the month's and the previous month's
    // aggregates when the period does not hold them, the objectives, the expenses, the month's sales,
    // the stocks, the physical articles, the month's stock movements, the shop document for its
    // currency, the clients). The collaborators' names, a server function, are left out.
    const QDateTime debutMois(QDate(2024, 12, 1), QTime(0, 0));
    const QDateTime maintenant = horloge.maintenantDateTime();
    const RequeteCloud ventesMois =
        RequeteCloud(base.collection(racine + QStringLiteral("/ventes")))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debutMois)))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(QDateTime(fin.date(), QTime(23, 59, 59, 999)))));
    const RequeteCloud mouvementsMois =
        collection(QStringLiteral("mouvements_stock"))
            .filtrer(QStringLiteral("horodatage"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debutMois)))
            .filtrer(QStringLiteral("horodatage"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(maintenant)));
    const auto lecturesChargement = [&](const QDate& premier) {
        return mesurerBench(repetitions, [&] {
            const auto requete = [&](const RequeteCloud& r) {
                attendre(base.lire(r, SourceLecture::Serveur));
            };
            const auto boutiqueLue = [&] {
                attendre(base.lire(base.document(racine), SourceLecture::Serveur));
            };
            // The key figures' reads asked at once, the stocks after the articles, as calculerKpis.
            std::vector<QCoro::Task<InstantaneRequete>> ensemble;
            ensemble.push_back(base.lire(jours(premier, fin.date()), SourceLecture::Serveur));
            for (const QString& n :
                 {QStringLiteral("charges"), QStringLiteral("clients"), QStringLiteral("fournisseurs")})
                ensemble.push_back(base.lire(collection(n), SourceLecture::Serveur));
            ensemble.push_back(base.lire(articles, SourceLecture::Serveur));
            QCoro::Task<InstantaneDocument> document =
                base.lire(base.document(racine), SourceLecture::Serveur);
            for (QCoro::Task<InstantaneRequete>& lecture : ensemble)
                attendre(std::move(lecture));
            attendre(std::move(document));
            requete(collection(QStringLiteral("stocks")));
            boutiqueLue();
            if (premier > debutMois.date()) {
                requete(jours(debutMois.date(), fin.date()));
                requete(jours(QDate(2024, 11, 1), QDate(2024, 11, 30)));
            }
            requete(collection(QStringLiteral("objectifs")));
            requete(collection(QStringLiteral("charges")));
            requete(ventesMois);
            requete(collection(QStringLiteral("stocks")));
            requete(articles);
            requete(mouvementsMois);
            boutiqueLue();
            requete(collection(QStringLiteral("clients")));
        });
    };
    const MesureBench lecturesSemaine = lecturesChargement(QDate(2024, 12, 30));
    const MesureBench lecturesAnnee = lecturesChargement(debut.date());

    std::printf("rapport : %lld octets\n\n", static_cast<long long>(pdf.size()));
    afficherAvecReference("chargement « Cette semaine » (écran)", chargementSemaine,
                          "référence : une requête de 7 agrégats", requeteSemaine);
    afficherAvecReference("chargement « Cette année » (écran)", chargement,
                          "référence : une requête des 366 agrégats", requeteAgregats);
    afficherAvecReference("chargement « Cette semaine » (écran)", chargementSemaine,
                          "référence : une requête par lecture du chargement, l'une après l'autre",
                          lecturesSemaine);
    afficherAvecReference("chargement « Cette année » (écran)", chargement,
                          "référence : une requête par lecture du chargement, l'une après l'autre",
                          lecturesAnnee);
    afficherAvecReference("« Cette semaine », lectures et calculs (sans écran)", calculsSemaine,
                          "référence : une requête de 7 agrégats", requeteSemaine);
    afficherAvecReference("« Cette année », lectures et calculs (sans écran)", calculsAnnee,
                          "référence : une requête des 366 agrégats", requeteAgregats);
    afficherAvecReference("calculerKpis de l'année", kpis, "référence : une requête des 366 agrégats",
                          requeteAgregats);
    afficherAvecReference("calculerKpis de l'année", kpis,
                          "référence : une requête par collection lue, l'une après l'autre", lecturesKpis);
    afficherAvecReference("rapport PDF annuel (_construireRapport)", rapport,
                          "référence : une requête des 20 000 ventes", requeteVentes);
    return 0;
}
