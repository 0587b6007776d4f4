// Benchmark of the start, run by hand:
//   talvo-bench-demarrage [--repetitions R]
// Starts, R times each and in turn, the minimal Qt widget program (talvo-bench-fenetre-minimale,
// the reference) and Talvo with its embedded backend (this program with --talvo, which runs the
// application's own entry), and measures from the process start to the first frame of a window. Talvo
// gets a temporary home, so its data folder is new at the first run and kept for the next ones.
// Prints the median, the minimum and the maximum of each, in milliseconds, and the ratio of medians.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "host/bench/premiere_peinture.h"
#include "host/hote.h"

namespace
{

// Milliseconds from the start of the program to its "peint", or -1.
double
mesurer(const QString& programme, const QStringList& arguments, const QProcessEnvironment& environnement)
{
    QProcess processus;
    processus.setProcessEnvironment(environnement);
    processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer chrono;
    chrono.start();
    processus.start(programme, arguments);
    double ms = -1;
    while (processus.waitForReadyRead(30000)) {
        if (processus.readAll().contains("peint")) {
            ms = double(chrono.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!processus.waitForFinished(30000))
        processus.kill();
    return ms;
}

void afficher(const char* nom, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-38s n=%3zu  médiane %8.1f ms  min %8.1f ms  max %8.1f ms\n", nom, ms.size(),
                ms[ms.size() / 2], ms.front(), ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--talvo") == 0) {
            qAddPreRoutine(signalerPremierePeinture);
            return lancerHote(argc, argv);
        }
    }

    QCoreApplication application(argc, argv);
    QCommandLineParser parseur;
    const QCommandLineOption optRepetitions(QStringLiteral("repetitions"),
                                            QStringLiteral("Démarrages de chaque programme."),
                                            QStringLiteral("n"), QStringLiteral("10"));
    parseur.addOption(optRepetitions);
    parseur.addHelpOption();
    parseur.process(application);
    const int repetitions = parseur.value(optRepetitions).toInt();

    QTemporaryDir maison;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("HOME"), maison.path());
    environnement.insert(QStringLiteral("XDG_DATA_HOME"), maison.filePath(QStringLiteral("donnees")));
    environnement.insert(QStringLiteral("XDG_CONFIG_HOME"), maison.filePath(QStringLiteral("config")));
    environnement.remove(QStringLiteral("TALVO_BACKEND_URL"));
    const QString dossier = QCoreApplication::applicationDirPath();
    const QString minimale = QDir(dossier).filePath(QStringLiteral("talvo-bench-fenetre-minimale"));

    std::vector<double> reference, talvo;
    for (int i = 0; i < repetitions; ++i) {
        reference.push_back(mesurer(minimale, {}, environnement));
        talvo.push_back(
            mesurer(QCoreApplication::applicationFilePath(), {QStringLiteral("--talvo")}, environnement));
        if (reference.back() < 0 || talvo.back() < 0) {
            std::fprintf(stderr, "un programme n'a pas peint de fenêtre\n");
            return 1;
        }
    }
    afficher("programme Qt minimal (référence)", reference);
    afficher("Talvo, première fenêtre peinte", talvo);
    std::sort(reference.begin(), reference.end());
    std::sort(talvo.begin(), talvo.end());
    std::printf("rapport des médianes Talvo / référence : %.2f\n",
                talvo[talvo.size() / 2] / reference[reference.size() / 2]);
    return 0;
}
