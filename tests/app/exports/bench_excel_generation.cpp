// Run by hand: the workbook writer on 50 000 rows of 11 mixed cells (texts, integers, reals, none);
// prints the time of each of three runs, the peak memory of the process and the file's size.

#include <cstdio>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/core/services/exports/excel_generation_service.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList entetes{"N° Facture", "Date",  "Client", "Total HT", "TVA",  "Total TTC",
                              "Remise",     "Modes", "Statut", "Quantité", "Notes"};
    std::vector<LigneExport> lignes;
    lignes.reserve(50'000);
    for (int i = 0; i < 50'000; ++i)
        lignes.push_back({Valeur(QStringLiteral("F-%1").arg(i, 6, 10, QLatin1Char('0'))),
                          Valeur("05/03/2026 09:07"), Valeur(QStringLiteral("Client %1 & fils").arg(i % 300)),
                          Valeur(i * 1000 + 17), Valeur(i * 0.1925), Valeur(i * 1.1925), Valeur(),
                          Valeur("especes, mobile_money"), Valeur("validee"), Valeur(qint64(i % 7)),
                          Valeur("Livraison <urgente>")});
    qsizetype taille = 0;
    for (int essai = 0; essai < 3; ++essai) {
        QElapsedTimer chrono;
        chrono.start();
        taille = ExcelGenerationService::genererFichierExcel(entetes, lignes).size();
        std::printf("essai %d : %lld ms\n", essai + 1, static_cast<long long>(chrono.elapsed()));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("fichier : %lld octets, mémoire de pointe : %ld Kio\n", static_cast<long long>(taille),
                usage.ru_maxrss);
    return 0;
}
