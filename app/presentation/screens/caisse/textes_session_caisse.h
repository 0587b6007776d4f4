#pragma once

#include <optional>

#include <QColor>
#include <QDateTime>
#include <QString>

#include "app/core/utils/forfaits/formats_credit.h"
#include "platform/values/nombre.h"

// The texts and colours shared by the cash-session history and detail screens.

// None: dark grey; 0: green; within the limit (the threshold when above 0, else 500): amber; beyond: red.
QRgb couleurEcart(const std::optional<Nombre>& ecart, Nombre seuil);
// "Écart : " and the discrepancy as a whole number, or "Écart : —".
QString texteEcart(const std::optional<Nombre>& ecart);
// The label of a cash movement's type, or the raw type.
QString libelleTypeMouvementSession(const QString& type);
// The label of a means of payment, or the raw value.
QString libelleModePaiementSession(const QString& mode);
// Refunds and treasury exits take money out of the till.
bool mouvementSortant(const QString& type);
