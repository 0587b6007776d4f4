#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

// The treasury's accounts (key, label) in their order: caisse, bancaire, administration.
const QList<std::pair<QString, QString>>& comptesTresorerie();
// The account's label; a key not in the table as stored.
QString libelleCompteTresorerie(const QString& compte);
// "TVA reversée à l'État" for "tva_reversee", none for none or "", any other motive unchanged.
std::optional<QString> libelleMotifTresorerie(const std::optional<QString>& motif);
// Only an exit from the till or the bank to the administration, in a shop concerned by VAT.
bool motifTvaReverseePossible(bool tva,
                              const QString& destination,
                              const QString& source,
                              const QString& type);
