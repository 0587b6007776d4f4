#pragma once

class QLabel;
class QString;
class QWidget;
struct StyleTexte;

// A wrapped label of that objectName in that text style.
QLabel* texteEcran(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent);
// The same, centred, in the body text style (an empty list, "— Accès restreint —").
QLabel* texteCentreEcran(const QString& texte, const QString& nom, QWidget* parent);
// The same in the error colour (a read that failed).
QLabel* texteErreurCentreEcran(const QString& texte, const QString& nom, QWidget* parent);
