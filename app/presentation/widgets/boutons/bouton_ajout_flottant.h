#pragma once

class QPushButton;
class QString;
class QWidget;

// The round dark-blue "+" button floating over a screen's bottom right corner, named nom; the screen calls
// placerBoutonFlottant from its resizeEvent.
QPushButton* boutonAjoutFlottant(const QString& nom, const QString& bulle, QWidget* ecran);
void placerBoutonFlottant(QPushButton* bouton, const QWidget* ecran);
