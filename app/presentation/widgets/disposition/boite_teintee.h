#pragma once

#include <QColor>

class QFrame;
class QString;
class QWidget;

// A rounded frame of that objectName on a light tint of the colour, bordered with it.
QFrame* boiteTeintee(const QString& nom, QRgb teinte, int rayon, QWidget* parent);
