#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class QWidget;

// Where the main window opens: the stored geometry when it still fits one of the available screen
// areas, otherwise the wanted size clamped to the primary screen's available area and centred on it.
QRect geometrieOuverture(const QRect& enregistree, const QSize& voulue, const QList<QRect>& zonesEcrans);

// Opens the main window where geometrieOuverture() says (maximised when it was and the stored
// geometry fits), and stores its geometry and maximised state in the settings when it closes.
void ouvrirFenetrePrincipale(QWidget* fenetre);
