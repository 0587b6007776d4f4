#pragma once

#include <functional>
#include <vector>

// Timings of the benchmarks run by hand, in milliseconds.
struct MesureBench {
    double mediane = 0;
    double p95 = 0;
    double min = 0;
    double max = 0;
};

MesureBench resumerDurees(std::vector<double> durees);
// The operation run that many times in a row, each run timed.
MesureBench mesurerBench(int repetitions, const std::function<void()>& operation);
void afficherMesure(const char* nom, const MesureBench& m);
// The figure, then its reference and the ratio of the medians.
void afficherAvecReference(const char* nom,
                           const MesureBench& m,
                           const char* nomReference,
                           const MesureBench& reference);
// Runs the event loop until the condition holds.
void attendreQue(const std::function<bool()>& condition);
