#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "app/data/models/boutique/app_employe.h"

class Carte;
class Valeur;

// How the conflicts screen names and compares the two versions of a document.
namespace VersionsConflit
{

// "Article", "Fournisseur", ... for the mirrored collections; any other name unchanged.
QString libelleCollection(const QString& collection);
// The version's readable name ("Sans nom" when its name field is absent).
QString nomLisible(const QString& collection, const Carte& version);
// The author of the set-aside version: "Inconnu" without auteur_id, the employee's name when the list
// holds that id, "Propriétaire" otherwise.
QString nomAuteur(const Carte& version, const QList<AppEmploye>& employes);
// The fields, but the ignored ones, whose values differ (an absent field counts as null; maps and lists
// compare by their JSON text).
QSet<QString> clesDifferentes(const Carte& versionServeur, const Carte& versionLocale);
// A field's value as the screen writes it ("—" for null).
QString texteValeur(const Valeur& valeur);

} // namespace VersionsConflit
