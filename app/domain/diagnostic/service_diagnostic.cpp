/*
 * Chooses the rules to run from the state of the context, gathers their advice, sorts it and keeps
 * the first few. A restricted mode lists the allowed rule codes and sets an explanatory message;
 * the full mode leaves the list empty and computes the health with its message. The rule objects
 * are built once and shared between calls, and each run keeps its own result in local variables.
 */
#include "app/domain/diagnostic/service_diagnostic.h"

#include <algorithm>

#include <QStringList>

#include "app/domain/diagnostic/regles/regles_diagnostic.h"

namespace
{
std::vector<std::unique_ptr<ReglDiagnostic>> creerRegles()
{
    // This order decides which advice comes first when gravity and impact are equal, because the
    // later sort is stable.
    std::vector<std::unique_ptr<ReglDiagnostic>> regles;
    regles.push_back(std::make_unique<ReglR1RetardRentabilite>());
    regles.push_back(std::make_unique<ReglR2VolumeFaibleMarge>());
    regles.push_back(std::make_unique<ReglR3ArticlesPerte>());
    regles.push_back(std::make_unique<ReglR4HausseCharges>());
    regles.push_back(std::make_unique<ReglR5StockDormant>());
    regles.push_back(std::make_unique<ReglR6LotsPeremption>());
    regles.push_back(std::make_unique<ReglR7CreancesElevees>());
    regles.push_back(std::make_unique<ReglR8RemisesAnormales>());
    regles.push_back(std::make_unique<ReglR9ObjectifRetard>());
    regles.push_back(std::make_unique<ReglR10PertesElevees>());
    regles.push_back(std::make_unique<ReglR11Encouragement>());
    return regles;
}

QString messageSante(SanteTalvoMira sante)
{
    switch (sante) {
    case SanteTalvoMira::vert:
        return QStringLiteral("Ton argent va bien");
    case SanteTalvoMira::orange:
        return QStringLiteral("Proche du seuil de rentabilité");
    case SanteTalvoMira::rouge:
        return QStringLiteral("Attention aux pertes");
    case SanteTalvoMira::neutre:
        // This state has no message and falls through to the empty text. Without a default case,
        // the compiler can warn when a new enum value is not handled.
        break;
    }
    return {};
}
} // namespace

const std::vector<std::unique_ptr<ReglDiagnostic>>& ServiceDiagnostic::regles()
{
    // A local static is initialised once, even with concurrent first calls, and the returned
    // reference stays valid while the program runs.
    static const std::vector<std::unique_ptr<ReglDiagnostic>> regles = creerRegles();
    return regles;
}

bool ServiceDiagnostic::comparerConseils(const ConseilDiagnostic& a, const ConseilDiagnostic& b)
{
    // Relies on the numeric values of the gravities, the smallest coming first, so reordering the
    // enum reorders the advice.
    if (a.gravite != b.gravite)
        return static_cast<int>(a.gravite) < static_cast<int>(b.gravite);
    // The comparison must stay strict: two equal items have to answer false both ways, or the
    // sort's behaviour is undefined.
    return a.impact > b.impact;
}

SanteTalvoMira ServiceDiagnostic::calculerSante(const ContexteDiagnostic& c)
{
    if (c.seuilAtteint)
        return SanteTalvoMira::vert;
    // A missing threshold reads as 0 and gives vert, like a threshold already reached.
    const double seuil = c.seuilEnc.value_or(0);
    if (seuil <= 0)
        return SanteTalvoMira::vert;
    // The threshold is spread evenly over the month: 3000 on day 10 of 30 expects 1000, so 900
    // gives vert, 700 gives orange and 699 gives rouge.
    const double attendu = seuil * c.jourDuMois / c.joursDansMois;
    // Keeps the division below from running with a zero or negative divisor.
    if (attendu <= 0)
        return SanteTalvoMira::vert;
    const double ratio = c.caMoisEnc / attendu;
    if (ratio >= 0.9)
        return SanteTalvoMira::vert;
    return ratio >= 0.7 ? SanteTalvoMira::orange : SanteTalvoMira::rouge;
}

ResultatDiagnostic ServiceDiagnostic::executer(const ContexteDiagnostic& c) const
{
    ResultatDiagnostic resultat;
    QStringList codes; // empty: every rule
    // Short history is tested first, so its message wins even when the threshold is missing too.
    // Both restricted modes leave sante at its default.
    if (c.historiqueInsuffisant()) {
        codes = {QStringLiteral("R3"), QStringLiteral("R6")};
        resultat.message = QStringLiteral("Diagnostic disponible après 30 jours d'activité.");
    } else if (!c.seuilEnc || c.jourDuMois < 7) {
        codes = {QStringLiteral("R3"), QStringLiteral("R5"), QStringLiteral("R6")};
        // When both conditions hold, the missing threshold is reported rather than the early day.
        resultat.message = !c.seuilEnc ? QStringLiteral("Renseigne tes charges pour activer le diagnostic.")
                                       : QStringLiteral("Diagnostic disponible à partir du 7e jour du mois.");
    } else {
        resultat.sante = calculerSante(c);
        resultat.message = messageSante(resultat.sante);
    }
    QList<ConseilDiagnostic> conseils;
    for (const std::unique_ptr<ReglDiagnostic>& regle : regles()) {
        if (codes.isEmpty() || codes.contains(regle->code()))
            conseils.append(regle->evaluer(c));
    }
    std::stable_sort(conseils.begin(), conseils.end(), &ServiceDiagnostic::comparerConseils);
    // mid accepts a shorter list, so fewer than three advices are returned as they are.
    resultat.conseils = conseils.mid(0, nombreConseils);
    return resultat;
}
