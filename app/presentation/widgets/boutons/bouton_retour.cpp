#include "app/presentation/widgets/boutons/bouton_retour.h"

#include <QBoxLayout>
#include <QPointer>
#include <QToolButton>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/router/routeur.h"

void ajouterBoutonRetour(BarreApplication* barre, Conteneur& conteneur)
{
    auto* retour = new QToolButton(barre);
    retour->setObjectName(QStringLiteral("boutonRetour"));
    // Drawn in the bar's text colour (the style's arrow icon hardly shows on the primary colour).
    retour->setText(QStringLiteral("←"));
    retour->setToolTip(QStringLiteral("Retour (Échap)"));
    retour->setAutoRaise(true);
    QPointer<Conteneur> c(&conteneur);
    QObject::connect(retour, &QToolButton::clicked, barre, [c] {
        if (!c)
            return;
        const auto routeur = c->lire(appRouterProvider);
        if (routeur->peutRevenir())
            routeur->pop();
    });
    if (auto* disposition = qobject_cast<QBoxLayout*>(barre->layout()))
        disposition->insertWidget(0, retour);
    // First in the Tab order, as it is first on screen (it was made after the screen's fields).
    QWidget* ecran = barre->parentWidget();
    if (!ecran)
        return;
    QList<QWidget*> ordre{retour};
    for (QWidget* w = ecran->nextInFocusChain(); w != ecran; w = w->nextInFocusChain()) {
        if (w != retour && ecran->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            ordre.append(w);
    }
    for (qsizetype i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre.at(i - 1), ordre.at(i));
}
