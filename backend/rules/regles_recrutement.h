#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

struct Identite;

// Who may reach the recruitment documents: the exam attempts (tentatives_examen/{id}, written by the
// backend only), their keys (never reached by a client), the question bank and the path settings
// (config/parcours_dealer).
namespace ReglesRecrutement
{

inline const QString tentatives = QStringLiteral("tentatives_examen");
inline const QString corriges = QStringLiteral("corriges_examen");
inline const QString parcours = QStringLiteral("parcours_dealer");
// The question bank holds the correct answers: operators only.
inline const QString banque = QStringLiteral("questions_examen_dealer");
// First-contact applications, created outside the application: read by operators.
inline const QString candidatures = QStringLiteral("candidatures_dealer");

// An attempt: by its candidate and by operators.
bool lectureTentative(const Identite& appelant, const std::optional<Carte>& tentative);
// The path settings: by operators, only its own fields, never a removal.
bool ecritureParcours(const Identite& appelant,
                      const std::optional<Carte>& avant,
                      const std::optional<Carte>& apres);

// An application: only marked "traitee" by an operator, no other field; never created or removed.
bool ecritureCandidature(const Identite& appelant,
                         const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres);

} // namespace ReglesRecrutement
