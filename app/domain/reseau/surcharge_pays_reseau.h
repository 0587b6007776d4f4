#pragma once

#include <map>
#include <optional>
#include <set>

#include <QString>

#include "platform/economie/groupes_reseau.h"
#include "platform/values/valeur.h"

class QRegularExpression;

// Reading a country's network overrides and building the document the editor sends for it.
namespace SurchargePaysReseau
{

// The document to send, or the error to show; never both.
struct ResultatConstruction {
    std::optional<Carte> document;
    std::optional<QString> erreur;
};

// ^[A-Z]{2}$, case-sensitive.
const QRegularExpression& _codePays();
// The key of a field's text: the group's request key, then "." and the field's when it has one.
QString cleTexte(const DefinitionGroupe& groupe, const ChampGroupe& champ);
// The text type of the group's rule in the document, none when the value is no map or its type no text.
std::optional<QString> typeGroupe(const std::optional<Carte>& document, GroupeReseau groupe);
// The group's value (null counts as absent), or for a named field its value inside the group's map.
std::optional<Valeur>
valeurChamp(const std::optional<Carte>& document, GroupeReseau groupe, const ChampGroupe& champ);
// Trimmed, "," read as "."; none for no text, an empty, unreadable or infinite number.
std::optional<Nombre> lireNombre(const std::optional<QString>& texte);
// The stored groups are those the country holds now, the own groups those the user wants it to hold;
// textes by cleTexte, types by typed group. The first error in group and field order is reported.
ResultatConstruction construireDonneesPays(const std::set<GroupeReseau>& stockes,
                                           const std::set<GroupeReseau>& propres,
                                           const QString& code,
                                           const std::map<QString, QString>& textes,
                                           const std::map<GroupeReseau, QString>& types);

} // namespace SurchargePaysReseau
