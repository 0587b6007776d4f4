#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/recrutement/app_tentative_examen.h"

struct AppActeurActif;
struct ResultatExamen;

// The best of a candidate's attempts: the highest final/maximum ratio (a missing final counts as 0, a
// missing maximum as 1, a maximum of 0 as ratio 0); equal ratios keep the given order. None without one.
std::optional<AppTentativeExamen> meilleureTentative(const QList<AppTentativeExamen>& tentatives);

// The attempt's scores with their defaults, against the threshold.
ResultatExamen resultatTentative(const AppTentativeExamen& tentative, double seuil);

// "Score : f/m (p %) — seuil indicatif : t %", each number rounded half away from zero.
QString texteScoreTentative(const ResultatExamen& resultat);

// The first actor whose referral code, in capitals, equals the typed code in capitals (no trimming).
std::optional<AppActeurActif> parentSuggere(const QList<AppActeurActif>& acteurs, const QString& code);
