#pragma once

#include <QList>

class Carte;

// The twelve starting sectors written into an empty `secteurs_activite` referential, in order, each
// under a generated id; their fields: nom, actif (true) (the writer adds the audit fields).
QList<Carte> documentsSecteursDepart();
