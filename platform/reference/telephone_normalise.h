#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Phone-number forms over the dialling codes of the starting countries, shared by the application and
// the backend. Codes and results are digits without "+".

// The digits of the text, in order.
QString chiffresTelephone(const QString& texte);

// The first known code (in the list's order) with which the digits begin.
std::optional<QString> indicatifConnu(const QString& chiffres);

// Digits of the number; after a known code, one 0 in front of the subscriber number is dropped.
std::optional<QString> normaliserTelephone(const std::optional<QString>& texte);

// The spellings under which a number may be stored, for an equality query over a list of values.
QStringList variantesTelephonePourRecherche(const QString& texte);
