#pragma once

#include <optional>

#include <QRgb>
#include <QString>

// The label of a movement type; a breakage ("casse") reads its reason ("peremption", "autre") when one
// is given; an unknown type reads as itself.
QString libelleTypeMouvement(const QString& type, const std::optional<QString>& motif = std::nullopt);
// Green for entries and sale cancellations, red for exits, blue for transfers, adjustments and the rest.
QRgb couleurTypeMouvement(const QString& type);
// Whether the movement brings goods in (the arrow points down): types beginning with "entree" and
// "annulation_vente".
bool mouvementEntrant(const QString& type);
