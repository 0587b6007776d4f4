#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

class Valeur;

// The labelled action types of the activity journal, in the order of the view's chips.
const QList<std::pair<QString, QString>>& typesActionLibelles();
// The label of an action type, or none for a type without one.
std::optional<QString> libelleTypeAction(const QString& typeAction);
// A data key as the detail sheet titles it: underscores as spaces, each word capitalised
// ("fond_defaut_enc" gives "Fond Defaut Enc").
QString libelleChamp(const QString& cle);
// A data value as the detail sheet writes it: "—" for none or null, "Oui"/"Non" for a boolean, a map's
// entries as "label : value" one per line, anything else in its plain text form ([a, b] for a list).
QString formaterValeur(const Valeur* valeur);
