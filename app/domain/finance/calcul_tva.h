#pragma once

#include <optional>

#include <QString>

#include "platform/economie/tva.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

// The VAT computation (platform/economie/tva.h) and the input helpers of amounts.

// A number typed in French notation: trimmed, every "," read as "."; an integer text gives an
// integer, a decimal text (optional sign, digits, one point, optional exponent) a real; otherwise nothing.
std::optional<Nombre> lireNombreSaisi(const QString& texte);
// The same with a decimal point only: a text holding "," is no number.
std::optional<Nombre> lireNombrePoint(const QString& texte);
// An amount typed in a dialog: lireNombrePoint of the trimmed text, when finite and above 0.
std::optional<Nombre> lireMontantPositif(const QString& texte);
// The same, also above 0 in the currency's minor units (and within their bounds): the typed number.
std::optional<Nombre> lireMontantPositif(const QString& texte, int decimales);
