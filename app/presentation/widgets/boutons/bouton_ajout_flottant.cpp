/*
 * Creates a round "+" button as a child of the screen, outside any layout, and places it on
 * request.
 */
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"

#include <QPushButton>

#include "app/presentation/theme/couleurs_app.h"

QPushButton* boutonAjoutFlottant(const QString& nom, const QString& bulle, QWidget* ecran)
{
    auto* bouton = new QPushButton(QStringLiteral("+"), ecran);
    bouton->setObjectName(nom);
    bouton->setToolTip(bulle);
    bouton->setAccessibleName(bulle);
    // The fixed side of 56 is twice the border radius of 28, which makes the square a circle.
    bouton->setFixedSize(56, 56);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 28px;"
                                         " font-size: 28px; border: none; }")
                              .arg(CouleursApp::nomCss(CouleursApp::primaire)));
    return bouton;
}

void placerBoutonFlottant(QPushButton* bouton, const QWidget* ecran)
{
    // In a screen of 800 by 600 the button lands at (720, 520).
    bouton->move(ecran->width() - bouton->width() - 24, ecran->height() - bouton->height() - 24);
    bouton->raise();
}
