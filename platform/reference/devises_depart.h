#pragma once

#include <QList>

class Carte;

// The starting currencies written into an empty `devises` referential, in order XAF, ECO, EUR, USD.
// Each document's id is its `code`; its fields, in this order: code, nom, symbole, position_symbole,
// decimales, separateur_milliers, actif (the writer adds the audit fields).
QList<Carte> documentsDevisesDepart();
