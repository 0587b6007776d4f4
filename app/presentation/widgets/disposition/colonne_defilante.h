#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A frameless scroll area holding one vertical column of widgets, scrolled rather than squeezed when
// the window is shorter than the column.
struct ColonneDefilante {
    QScrollArea* zone = nullptr;
    QWidget* contenu = nullptr; // the scrolled widget, parent of the column's widgets
    QVBoxLayout* colonne = nullptr;
};

ColonneDefilante colonneDefilante(QWidget* parent, int marge, int espacement);

// The usual screen: a title bar, then a scrolled column taking the rest of the height.
ColonneDefilante ecranAvecBarre(QWidget* ecran, const QString& titre, int marge = 24, int espacement = 12);

// A column at most `largeurMax` wide, centred in `page`; its widgets take the column's widget
// (colonne->parentWidget()) as parent.
QVBoxLayout* colonneCentree(QWidget* page, int largeurMax, int marge, int espacement);

// A frameless scroll area whose page holds colonneCentree's column; contenu is the column's widget.
ColonneDefilante colonneDefilanteCentree(QWidget* parent, int largeurMax, int marge, int espacement);

// Once laid out, `zone` shows the scroll position `ancien` had, when `ancien` is a scroll area (a page
// rebuilt in place keeps its place).
void garderDefilement(const QWidget* ancien, QScrollArea* zone);
