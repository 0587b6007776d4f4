#pragma once

#include <optional>

#include <QString>

// The network's three levels: a distributor creates super-dealers, a super-dealer creates dealers.

// The type of actor that an actor of this type may create; none for a dealer or an unknown type.
std::optional<QString> typeEnfantCreable(const QString& type);
// "Distributeur", "Super-dealer", "Dealer"; any other text unchanged.
QString libellePosition(const QString& position);
