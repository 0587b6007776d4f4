#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "app/domain/pays/saisie_pays.h"

bool codePaysValide(const QString& code);           // two capital letters
bool nomPaysValide(const QString& nom);             // not empty once trimmed
bool indicatifPaysValide(const QString& indicatif); // "+" then 1 to 4 digits
bool languePaysValide(const QString& langue);       // 2 or 3 lower-case letters
// True when no currency is chosen (none or empty), else whether the code is known.
bool deviseParDefautValide(const std::optional<QString>& devise, const QSet<QString>& codesDevises);

// The message of the first failing check, or none when the country is valid. The code is checked
// only at creation.
std::optional<QString> validerPays(const SaisiePays& saisie,
                                   bool enCreation,
                                   const QSet<QString>& codesExistants,
                                   const QSet<QString>& codesDevises);
