#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// A named text style: Poppins at a size in logical pixels, a weight and a colour (none: the colour of
// its context). Screens copy a shared style to derive a variant; the shared values never change.
struct StyleTexte {
    QString nom;
    int taille = 14;
    QFont::Weight graisse = QFont::Normal;
    std::optional<QColor> couleur;

    QFont police() const;
    // The style as style-sheet declarations (no selector).
    QString declarationsCss() const;
    StyleTexte avecCouleur(const QColor& autre) const;
    StyleTexte avecGraisse(QFont::Weight autre) const;

    bool operator==(const StyleTexte&) const = default;
};

// The six shared styles, made once.
namespace AppTextStyles
{

const StyleTexte& titreGrand();
const StyleTexte& titre();
const StyleTexte& sousTitre();
const StyleTexte& texteCourant();
const StyleTexte& texteLeger();
const StyleTexte& bouton();

} // namespace AppTextStyles

// Gives a widget a text style: a shared style through the theme's style sheet (property "styleTexte"),
// a variant through the widget's own style sheet.
void appliquerStyleTexte(QWidget* widget, const StyleTexte& style);
