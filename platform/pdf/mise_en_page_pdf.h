#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/pdf/element_pdf.h"

class ThemePdf;

// The laid-out document, page by page, in points from the page's top-left corner.
struct TextePlace {
    QString texte;
    StyleTextePdf style;
    QRectF rect; // the line's box
    double ligneDeBase = 0;
};
struct BoitePlacee {
    QRectF rect;
    std::optional<QColor> fond;
    std::optional<QColor> bordure;
    double largeurBordure = 0;
    double rayon = 0;
};
struct ReglePlacee {
    QRectF rect; // a filled band: a horizontal rule or a table line
    QColor couleur;
};
struct ImagePlacee {
    QRectF rect;
    QImage image;
};
struct PageMiseEnPage {
    QSizeF taille;
    QList<TextePlace> textes;
    QList<BoitePlacee> boites;
    QList<ReglePlacee> regles;
    QList<ImagePlacee> images;
};

// A page format: a fixed size, or a roll of fixed width whose height is the content's (hauteur none).
struct FormatPage {
    double largeur = 595.28;
    std::optional<double> hauteur = 841.89;
    MargesPdf marges = MargesPdf::partout(32);
};

// One page holding the element (clipped to it when a fixed page is too short; a roll grows, its
// height rounded up to a whole point).
PageMiseEnPage mettreEnPage(const ThemePdf& theme, const FormatPage& format, const ElementPdf& contenu);
// The elements from top to bottom over as many pages as needed: one that does not fit the rest of a
// page starts the next; a table splits between rows, a text taller than a page between lines.
QList<PageMiseEnPage>
mettreEnPages(const ThemePdf& theme, const FormatPage& format, const ElementsPdf& contenu);
