#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QWidget;

// The lines of a report dialog.

// A text line, red when asked ("alerte" then).
QLabel* ajouterTexte(QBoxLayout* disposition, const QString& texte, bool rouge = false);
// A section title in the subtitle style.
QLabel* ajouterTitreSection(QBoxLayout* disposition, const QString& titre);
// A label with its value on the right, the value red when asked.
void ajouterCompteur(QBoxLayout* disposition, const QString& libelle, qint64 valeur, bool rouge = false);
