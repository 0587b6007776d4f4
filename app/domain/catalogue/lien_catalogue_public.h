#pragma once

#include <optional>

#include <QString>

enum class AppTypeCompte;

// A readable link made from the shop's name: lower case, accents folded (œ → oe, æ → ae), every run of
// other characters one dash, no dash at either end, at most 40 characters; empty when under 3.
QString suggestionDepuisNom(const QString& nom);

// The refusal of the typed link (trimmed and lower-cased first), none when it is valid.
std::optional<QString> erreurFormatLien(const QString& saisie);

// The typed link as it is checked and saved: trimmed, lower case.
QString normaliserLien(const QString& saisie);

// The owner's entry to on-site ordering, once the catalogue is active.
bool peutVoirEntreeSurPlace(bool catalogueActif, std::optional<AppTypeCompte> typeCompte);
