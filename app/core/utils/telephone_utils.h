#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

// Phone-number helpers over the known dialling codes (those of AppCountry::liste()). Codes and results
// are digits without "+".

// The first known code (in the list's order) with which the digits begin.
std::optional<QString> indicatifConnu(const QString& chiffres);

// Digits of the number; after a known code, one 0 in front of the subscriber number is dropped.
std::optional<QString> normaliserTelephone(const std::optional<QString>& texte);

// Digits for a messaging link: as typed when the known code is one that keeps the 0, otherwise
// normaliserTelephone.
std::optional<QString> chiffresPourLien(const std::optional<QString>& texte,
                                        const QSet<QString>& indicatifsZeroConserve);

// The spellings under which a number may be stored, for an equality query over a list of values.
QStringList variantesTelephonePourRecherche(const QString& texte);
