#pragma once

#include <QString>

class QLabel;
class QWidget;

// The pieces of the article form's page.

// "Nouvel article", "Modifier le service"... after the type.
QString titreFormulaireArticle(const QString& type, bool enModification);
// A location as its pickers name it: site / warehouse / location number.
QString libelleEmplacement(const QString& site, const QString& warehouse, const QString& locationNum);
// A section heading.
QLabel* titreSection(const QString& texte, QWidget* parent);
// A word-wrapped text of the form, in italics when asked.
QLabel* texteFormulaire(const QString& texte, const QString& nom, QWidget* parent, bool italique = false);
