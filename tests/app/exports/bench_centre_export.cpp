// Run by hand: the export centre at scale, on the backend started in-process on loopback, the clock on
// 1 June 2025, the screen offscreen.
// - The periodic financial report over 7 days, 365 days and the selector's longest period (1 January 2020
//   to a year from now), beside one query of the period's aggregates; then the same reports while another
//   client, on a thread of its own, reads one document over and over: its latency beside the same reads
//   with the backend idle.
// - The sales export of 50 000 sales from the click to the save dialog, beside its parts measured in the
//   same run: one query of the same sales, the rows made alone, the same workbook written by the
//   writer alone, another client's read of one document while the rows are made (beside the same read
//   with the backend idle) and, when LibreOffice is installed (soffice), the same rows converted from CSV by
//   it.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/services/exports/excel_generation_service.h"
#include "app/presentation/screens/exports/centre_export_screen.h"
#include "app/presentation/widgets/exports/flux_export.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "tests/app/money/vente_semee.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/semis_backend.h"
#include "tests/support/mesure_bench.h"

namespace
{

constexpr int repetitions = 5;
constexpr int nombreVentes = 50000;

// Another client on a thread of its own: GETs of one document in a row until arreter(), each one timed.
class Sonde
{
public:
    Sonde(QUrl url, QByteArray jeton)
        : m_url(std::move(url))
        , m_jeton(std::move(jeton))
    {
    }
    void demarrer()
    {
        m_arret = false;
        m_durees.clear();
        m_fil.reset(QThread::create([this] { boucle(); }));
        m_fil->start();
    }
    std::vector<double> arreter()
    {
        m_arret = true;
        m_fil->wait();
        return m_durees;
    }
    // n reads with nothing else running.
    std::vector<double> lectures(int n)
    {
        m_limite = n;
        demarrer();
        m_fil->wait();
        m_limite = 0;
        return m_durees;
    }

private:
    void boucle()
    {
        QNetworkAccessManager reseau;
        QNetworkRequest requete(m_url);
        requete.setRawHeader("Authorization", "Bearer " + m_jeton);
        while (!m_arret && (m_limite == 0 || std::ssize(m_durees) < m_limite)) {
            QElapsedTimer chrono;
            chrono.start();
            QNetworkReply* reponse = reseau.get(requete);
            QEventLoop attente;
            QObject::connect(reponse, &QNetworkReply::finished, &attente, &QEventLoop::quit);
            attente.exec();
            if (reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                std::fprintf(stderr, "sonde : %s\n", reponse->readAll().left(200).constData());
            reponse->deleteLater();
            m_durees.push_back(double(chrono.nsecsElapsed()) / 1e6);
        }
    }

    QUrl m_url;
    QByteArray m_jeton;
    std::unique_ptr<QThread> m_fil;
    std::atomic<bool> m_arret{false};
    int m_limite = 0;
    std::vector<double> m_durees;
};

void rapportPeriodique(FixtureOperationsStock& f,
                       Sonde& sonde,
                       const MesureBench& sondeSeule,
                       const char* nom,
                       const QDateTime& debut,
                       const QDateTime& fin)
{
    ExportRepository depot(f.env().kit().documents(), f.horloge());
    qsizetype rangees = 0;
    const auto produire = [&] {
        rangees = std::ssize(
            attendre(depot.exporterRapportFinancierPeriodique(f.boutique(), debut, fin, AppDevise{}))
                .lignes());
    };
    // The report alone, then again while the other client reads, for that client's latency.
    const MesureBench rapport = mesurerBench(repetitions, produire);
    std::vector<double> pendant;
    for (int i = 0; i < repetitions; ++i) {
        sonde.demarrer();
        produire();
        const std::vector<double> durees = sonde.arreter();
        pendant.insert(pendant.end(), durees.begin(), durees.end());
    }
    // The period's aggregates by their names (all of them for the longest period).
    BaseDocuments& documents = f.env().kit().documents();
    const QString prefixe = f.chemin(QStringLiteral("agregats_journaliers/"));
    const RequeteCloud agregats =
        RequeteCloud(documents.collection(f.chemin(QStringLiteral("agregats_journaliers"))))
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(prefixe + debut.date().toString(Qt::ISODate)))
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::InferieurOuEgal,
                     Valeur(prefixe + fin.date().toString(Qt::ISODate)));
    const MesureBench requete =
        mesurerBench(repetitions, [&] { attendre(documents.lire(agregats, SourceLecture::Serveur)); });
    std::printf("%s : %lld lignes, %lld jours\n", nom, static_cast<long long>(rangees),
                static_cast<long long>(debut.date().daysTo(fin.date()) + 1));
    afficherAvecReference("  jusqu'au tableau", rapport,
                          "  référence : une requête des agrégats de la période", requete);
    afficherAvecReference("  lecture d'un document par un autre client, pendant", resumerDurees(pendant),
                          "  référence : la même, serveur au repos", sondeSeule);
}

// The rows as CSV, as a spreadsheet program reads them.
QByteArray texteCsv(const QStringList& entetes, const std::vector<LigneExport>& lignes)
{
    const auto cellule = [](const QString& t) {
        return '"' + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"';
    };
    QByteArray csv;
    QByteArrayList ligne;
    for (const QString& e : entetes)
        ligne.append(cellule(e));
    csv += ligne.join(',') + '\n';
    for (const LigneExport& l : lignes) {
        ligne.clear();
        for (const Valeur& v : l) {
            if (v.type() == Valeur::Type::Entier)
                ligne.append(QByteArray::number(v.versEntier()));
            else if (v.type() == Valeur::Type::Reel)
                ligne.append(QByteArray::number(v.versReel(), 'g', 17));
            else if (v.type() == Valeur::Type::Texte)
                ligne.append(cellule(v.versTexte()));
            else if (v.type() == Valeur::Type::Horodatage)
                ligne.append(v.versHorodatage().versRfc3339().toUtf8());
            else
                ligne.append(QByteArray());
        }
        csv += ligne.join(',') + '\n';
    }
    return csv;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    definirOuvreurDossier([](const QString&) {});
    FixtureOperationsStock f;
    f.nouvelleBoutique();

    // A year of aggregates before now and 50 000 sales of the last 30 days (whose aggregates the backend
    // posts).
    QList<std::pair<QString, Carte>> documents;
    const QDate aujourdhui = f.horloge().maintenantDateTime().date();
    for (QDate j = aujourdhui.addDays(-400); j < aujourdhui.addDays(-30); j = j.addDays(1))
        documents.append(
            {f.chemin(QStringLiteral("agregats_journaliers/") + j.toString(Qt::ISODate)),
             Carte{{"ca_enc", 250000}, {"cogs_enc", 150000}, {"nb_ventes", 120}, {"achats_enc", 9000}}});
    const QDateTime debutVentes(aujourdhui.addDays(-29), QTime(8, 0));
    for (int i = 0; i < nombreVentes; ++i)
        documents.append({f.chemin(QStringLiteral("ventes/v%1").arg(i)),
                          venteSemee(i, debutVentes.addSecs(qint64(i) * 28 * 86400 / nombreVentes), 200)});
    semerDocuments(f.env().backend(), documents);
    attendreDeclencheurs(f.env().backend());

    const QByteArray jeton = attendre(f.env().kit().auth().jetonId()).toUtf8();
    const OptionsCloud options = f.env().backend().options();
    Sonde sonde(
        QUrl(QStringLiteral("%1/v1/projects/%2/databases/(default)/documents/%3")
                 .arg(options.urlBackend.toString(), options.projet, f.chemin(QStringLiteral("ventes/v1")))),
        jeton);
    const MesureBench sondeSeule = resumerDurees(sonde.lectures(300));

    const QDateTime maintenant = f.horloge().maintenantDateTime();
    const QDateTime minuit(aujourdhui, QTime(0, 0));
    rapportPeriodique(f, sonde, sondeSeule, "rapport financier, 7 jours", minuit.addDays(-36),
                      minuit.addDays(-30));
    rapportPeriodique(f, sonde, sondeSeule, "rapport financier, 365 jours", minuit.addDays(-364), minuit);
    rapportPeriodique(f, sonde, sondeSeule, "rapport financier, 1/1/2020 → maintenant + 365 jours",
                      QDateTime(QDate(2020, 1, 1), QTime(0, 0)), maintenant.addDays(365));

    // The sales export, from the click to the save dialog.
    CentreExportScreen ecran(f.conteneur());
    ecran.resize(1366, 768);
    ecran.show();
    auto* bouton = ecran.findChild<QPushButton*>(QStringLiteral("export_ventes"));
    attendreQue([&] { return bouton && bouton->isVisible(); });
    auto* flux = ecran.findChild<FluxExport*>();
    QTemporaryDir sortie;
    const QString fichier = sortie.filePath(QStringLiteral("ventes.xlsx"));
    const MesureBench clic = mesurerBench(repetitions, [&] {
        QFile::remove(fichier);
        prevoirReponseConfirmation(true);
        prevoirCheminEnregistrement(fichier);
        bouton->click();
        // The flow starts once the shop's currency is read, and never when that read fails.
        QDeadlineTimer limite(std::chrono::minutes(1));
        attendreQue([&] { return flux->enCours() || limite.hasExpired(); });
        if (!flux->enCours()) {
            std::printf("l'export des ventes n'a pas commencé (devise de la boutique illisible)\n");
            std::exit(1);
        }
        attendreQue([&] { return !flux->enCours(); });
        if (!QFile::exists(fichier)) {
            std::printf("export des ventes sans fichier : %s\n",
                        qPrintable(flux->message().value_or(QString())));
            std::exit(1);
        }
        f.horloge().avancerMillisecondes(1);
    });
    if (!flux->message() || flux->message()->isEmpty())
        std::printf("export des ventes : %lld octets\n", static_cast<long long>(QFile(fichier).size()));
    else
        std::printf("export des ventes : %s\n", qPrintable(*flux->message()));

    ExportRepository depot(f.env().kit().documents(), f.horloge());
    AppResultatExport resultat({}, {});
    const MesureBench lecture = mesurerBench(repetitions, [&] {
        resultat = attendre(depot.exporterVentes(f.boutique(), ecran.debut(), ecran.fin(), AppDevise{}));
    });
    // Another client's read while the export's rows are read from the backend.
    std::vector<double> pendantExport;
    for (int i = 0; i < repetitions; ++i) {
        sonde.demarrer();
        attendre(depot.exporterVentes(f.boutique(), ecran.debut(), ecran.fin(), AppDevise{}));
        const std::vector<double> durees = sonde.arreter();
        pendantExport.insert(pendantExport.end(), durees.begin(), durees.end());
    }
    const MesureBench ecriture = mesurerBench(repetitions, [&] {
        ExcelGenerationService::genererFichierExcel(resultat.entetes(), resultat.lignes());
    });
    BaseDocuments& base = f.env().kit().documents();
    const RequeteCloud ventes =
        RequeteCloud(base.collection(f.chemin(QStringLiteral("ventes"))))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(ecran.debut())))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(ecran.fin().addMSecs(86400000 - 1))));
    const MesureBench requete =
        mesurerBench(repetitions, [&] { attendre(base.lire(ventes, SourceLecture::Serveur)); });
    std::printf("%lld lignes\n", static_cast<long long>(resultat.lignes().size()));
    afficherAvecReference("export des ventes, du clic au dialogue", clic,
                          "référence : une requête des mêmes ventes", requete);
    afficherAvecReference("export des ventes, du clic au dialogue", clic,
                          "référence : les lignes seules (exporterVentes)", lecture);
    afficherAvecReference("export des ventes, du clic au dialogue", clic,
                          "référence : le même classeur par l'écrivain seul", ecriture);
    afficherAvecReference("lecture d'un document par un autre client, pendant les lignes de l'export",
                          resumerDurees(pendantExport), "référence : la même, serveur au repos", sondeSeule);

    const QString tableur = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (tableur.isEmpty()) {
        std::printf("pas de tableur (soffice) installé : la conversion depuis CSV n'est pas mesurée\n");
        return 0;
    }
    const QString csv = sortie.filePath(QStringLiteral("ventes.csv"));
    QFile fichierCsv(csv);
    if (!fichierCsv.open(QIODevice::WriteOnly))
        return 1;
    fichierCsv.write(texteCsv(resultat.entetes(), resultat.lignes()));
    fichierCsv.close();
    const QStringList arguments{QStringLiteral("-env:UserInstallation=file://") +
                                    sortie.filePath(QStringLiteral("profil")),
                                QStringLiteral("--headless"),
                                QStringLiteral("--convert-to"),
                                QStringLiteral("xlsx"),
                                QStringLiteral("--outdir"),
                                sortie.filePath(QStringLiteral("tableur")),
                                csv};
    const auto convertir = [&] {
        QProcess p;
        p.start(tableur, arguments);
        p.waitForFinished(-1);
    };
    convertir(); // the profile made once, outside the measure
    const MesureBench conversion = mesurerBench(3, convertir);
    afficherAvecReference("export des ventes, du clic au dialogue", clic,
                          "référence : un tableur convertissant les mêmes lignes depuis CSV", conversion);
    return 0;
}
