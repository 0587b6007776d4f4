/*
 * Times an operation run by run, sorts the durations to read the median, p95 and extremes, and
 * prints them in aligned columns, alone or against a reference. Waiting on a condition is separate
 * and pumps Qt's event loop.
 */
#include "tests/support/mesure_bench.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>

MesureBench resumerDurees(std::vector<double> durees)
{
    // Without this exit, size() - 1 would wrap around and front() would read an empty vector.
    if (durees.empty())
        return {};
    std::sort(durees.begin(), durees.end());
    // The rank is truncated, with no interpolation: for 10 durations, 0.5 gives index 4 (from 4.5)
    // and 0.95 gives index 8 (from 8.55).
    const auto rang = [&](double q) {
        return durees[static_cast<std::size_t>(q * double(durees.size() - 1))];
    };
    return {rang(0.5), rang(0.95), durees.front(), durees.back()};
}

MesureBench mesurerBench(int repetitions, const std::function<void()>& operation)
{
    std::vector<double> durees;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        operation();
        durees.push_back(double(chrono.nsecsElapsed()) / 1e6);
    }
    return resumerDurees(std::move(durees));
}

void afficherMesure(const char* nom, const MesureBench& m)
{
    std::printf("%-52s médiane %9.2f ms (p95 %9.2f, min %9.2f, max %9.2f)\n", nom, m.mediane, m.p95, m.min,
                m.max);
}

void afficherAvecReference(const char* nom,
                           const MesureBench& m,
                           const char* nomReference,
                           const MesureBench& reference)
{
    afficherMesure(nom, m);
    afficherMesure(nomReference, reference);
    std::printf("%-52s rapport des médianes %.2f\n\n", "", m.mediane / reference.mediane);
    std::fflush(stdout);
}

void attendreQue(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
