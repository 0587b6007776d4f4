#pragma once

#include <optional>

#include <QRgb>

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
// A list's empty text (centred, "nom") or, while the history still downloads, "Chargement de l'historique
// en cours..." under its indicator ("indicateurHistorique").
QWidget* pageListeVide(const QString& texte, const QString& nom, bool historiqueEnCours, QWidget* parent);
// texteEcran in a colour of its own (none: the style's).
QLabel* texteCouleur(const QString& contenu,
                     const QString& nom,
                     QWidget* parent,
                     const StyleTexte& style,
                     std::optional<QRgb> couleur = {});
