#pragma once

#include <memory>
#include <vector>

#include "app/domain/diagnostic/diagnostic_models.h"

class ReglDiagnostic;

// Runs the rules that the context's mode allows, sorts their advice and keeps three. Stateless.
class ServiceDiagnostic final
{
public:
    static constexpr int nombreConseils = 3;

    ResultatDiagnostic executer(const ContexteDiagnostic& contexte) const;

    // One instance of each rule, R1 to R11, shared by every engine and built at first use.
    static const std::vector<std::unique_ptr<ReglDiagnostic>>& regles();
    // Whether a comes before b: gravity rouge, orange, vert, then the larger impact.
    static bool comparerConseils(const ConseilDiagnostic& a, const ConseilDiagnostic& b);
    static SanteTalvoMira calculerSante(const ContexteDiagnostic& contexte);
};
