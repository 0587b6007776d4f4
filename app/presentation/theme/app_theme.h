#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The application's one visual theme: palette (colour scheme), default font, and the style sheet of the
// text roles, the app bar and the input fields.
struct ThemeApp {
    QPalette palette;
    QFont police;
    QString feuilleDeStyle;
};

namespace AppTheme
{

// The theme, built afresh at each call.
ThemeApp theme();

// Loads the Poppins faces (once) and applies the theme to the whole application.
void appliquer();

// Gives a screen its own background in the theme's window colour.
void fondEcran(QWidget& ecran);

} // namespace AppTheme
