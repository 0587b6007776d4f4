/*
 * Creates the back button of a bar and makes its click pop the application's router.
 */
#include "app/presentation/widgets/bouton_retour.h"

#include <QBoxLayout>
#include <QPointer>
#include <QToolButton>

#include "app/presentation/providers/app_router_provider.h"
#include "app/presentation/widgets/barre_application.h"
#include "platform/router/routeur.h"

void ajouterBoutonRetour(BarreApplication* barre, Conteneur& conteneur)
{
    auto* retour = new QToolButton(barre);
    retour->setObjectName(QStringLiteral("boutonRetour"));
    // Drawn in the bar's text colour (the style's arrow icon hardly shows on the primary colour).
    retour->setText(QStringLiteral("←"));
    retour->setToolTip(QStringLiteral("Retour (Échap)"));
    retour->setAutoRaise(true);
    // The container can be destroyed before the bar, so the click checks a guarded pointer instead
    // of keeping a reference.
    QPointer<Conteneur> c(&conteneur);
    QObject::connect(retour, &QToolButton::clicked, barre, [c] {
        if (!c)
            return;
        const auto routeur = c->lire(appRouterProvider);
        // On the first screen there is nothing to return to, and the click does nothing.
        if (routeur->peutRevenir())
            routeur->pop();
    });
    // Index 0 puts the button ahead of the widgets already in the row.
    if (auto* disposition = qobject_cast<QBoxLayout*>(barre->layout()))
        disposition->insertWidget(0, retour);
}
