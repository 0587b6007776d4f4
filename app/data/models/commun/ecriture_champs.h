#pragma once

#include <optional>

#include <QList>
#include <QString>

class Carte;
class Nombre;
class Valeur;

// Values of the written documents: an absent optional is written as an explicit null.
Valeur texteOuNul(const std::optional<QString>& texte);
// The text trimmed; null when absent or blank.
Valeur texteNettoyeOuNul(const std::optional<QString>& texte);
Valeur nombreOuNul(const std::optional<Nombre>& nombre);
Valeur listeDeCartes(const QList<Carte>& cartes);
