#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

// Where the main window opens: the stored geometry when it still fits one of the available screen
// areas; otherwise the wanted one, placed from the primary screen's available area, when it fits there
// with room for the frame; otherwise the wanted size clamped to that area and centred on it.
QRect geometrieOuverture(const QRect& enregistree, const QRect& voulue, const QList<QRect>& zonesEcrans);

// Gives the main window the geometry geometrieOuverture() says, and stores its geometry and maximised
// state in the settings when it closes. True when it should be shown maximised (it was, and the stored
// geometry fits).
bool placerFenetrePrincipale(QWidget* fenetre);
// placerFenetrePrincipale(), then shows the window.
void ouvrirFenetrePrincipale(QWidget* fenetre);
