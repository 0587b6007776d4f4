#include "app/core/utils/recrutement/validation_candidats.h"

#include <algorithm>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/core/utils/texte/texte_sans_decimales.h"

std::optional<AppTentativeExamen> meilleureTentative(const QList<AppTentativeExamen>& tentatives)
{
    if (tentatives.isEmpty())
        return std::nullopt;
    QList<AppTentativeExamen> triees = tentatives;
    std::stable_sort(triees.begin(), triees.end(),
                     [](const AppTentativeExamen& a, const AppTentativeExamen& b) {
                         return resultatTentative(a, 0).pourcentage() > resultatTentative(b, 0).pourcentage();
                     });
    return triees.front();
}

ResultatExamen resultatTentative(const AppTentativeExamen& tentative, double seuil)
{
    ResultatExamen r;
    r.scoreFinal = tentative.scoreFinal.value_or(0);
    r.scoreMax = tentative.scoreMax.value_or(1);
    r.seuilReussite = seuil;
    return r;
}

QString texteScoreTentative(const ResultatExamen& r)
{
    return QStringLiteral("Score : ") + texteSansDecimales(r.scoreFinal) + QLatin1Char('/') +
           texteSansDecimales(r.scoreMax) + QStringLiteral(" (") + texteSansDecimales(r.pourcentage()) +
           QStringLiteral(" %) — seuil indicatif : ") + texteSansDecimales(r.seuilReussite) +
           QStringLiteral(" %");
}

std::optional<AppActeurActif> parentSuggere(const QList<AppActeurActif>& acteurs, const QString& code)
{
    const QString cherche = code.toUpper();
    for (const AppActeurActif& a : acteurs)
        if (a.codeParrain && a.codeParrain->toUpper() == cherche)
            return a;
    return std::nullopt;
}
