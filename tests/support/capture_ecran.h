#pragma once

#include <QString>

class QWidget;

// Saves a picture of the widget (shown first when hidden) to <build folder>/screens/<nom>.png, for a
// reviewer to look at; returns the file's path, empty when it could not be written.
QString capturerEcran(QWidget* widget, const QString& nom);
