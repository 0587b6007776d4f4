/*
 * Creates an icon button and appends it to the bar's layout. The bar must already have a layout,
 * since it is used without a test; the caller connects the click.
 */
#include "app/presentation/widgets/boutons/bouton_barre.h"

#include <QLayout>
#include <QToolButton>

#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"

QToolButton* boutonBarre(const QString& nom, const QString& icone, const QString& bulle, QWidget* barre)
{
    auto* bouton = new QToolButton(barre);
    bouton->setObjectName(nom);
    bouton->setIcon(iconeApp(icone, QColor(CouleursApp::surface)));
    bouton->setToolTip(bulle);
    bouton->setAutoRaise(true);
    barre->layout()->addWidget(bouton);
    return bouton;
}
