#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

// Audience targeting of the platform's messages and help articles: a stored target (`public_cible`)
// is a list of audience keys, empty for everyone. It hides an item from other readers; it protects nothing.
namespace publicCible
{

// The five audience keys with their labels, in the selector's order.
const QList<std::pair<QString, QString>>& cles();
// preselectionne, dealer, superdealer, distributeur: what the older key "reseau" stands for.
const QStringList& clesReseau();

} // namespace publicCible

// The stored list as a set of keys in order: "reseau" gives the four network keys, unknown values are
// dropped, a key stays where it first came.
QStringList normaliserPublicCible(const QStringList& publicCible);
// Whether a reader of that audience (none: no audience) belongs to the stored target, without normalising it.
bool estDansPublicCible(const QStringList& publicCible, const std::optional<QString>& audience);
