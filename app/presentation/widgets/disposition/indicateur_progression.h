#pragma once

#include <QString>

class QProgressBar;
class QWidget;

// A busy indicator without end (objectName nom), thin, of the given width.
QProgressBar* indicateurProgression(QWidget* parent, const QString& nom, int largeur = 160);
// A page that holds only a centred busy indicator ("indicateurChargement").
QWidget* pageChargement(QWidget* parent);
