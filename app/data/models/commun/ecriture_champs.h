#pragma once

#include <initializer_list>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

class Carte;
class Nombre;
class Valeur;

// Values of the written documents: an absent optional is written as an explicit null.
Valeur texteOuNul(const std::optional<QString>& texte);
// Each field of the table with its text, or null when absent, in the table's order.
void insererTextesOuNul(Carte& donnees,
                        std::initializer_list<std::pair<QString, std::optional<QString>>> champs);
// The text trimmed; null when absent or blank.
Valeur texteNettoyeOuNul(const std::optional<QString>& texte);
Valeur nombreOuNul(const std::optional<Nombre>& nombre);
Valeur listeDeCartes(const QList<Carte>& cartes);
