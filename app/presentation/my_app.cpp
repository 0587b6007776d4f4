/*
 * Lays the router's host and the two banners over one another in a single grid cell, then starts
 * the router. The banners are made once in the constructor, while the router is taken from its
 * provider inside partie(), which follows what it watches.
 */
#include "app/presentation/my_app.h"

#include <QGridLayout>
#include <QPointer>
#include <QStackedWidget>

#include "app/core/session/reinitialisation_session.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/ecrans/navigation_retour.h"
#include "app/presentation/widgets/informations/bandeau_cookies_widget.h"
#include "app/presentation/widgets/session/bandeau_erreur_session.h"
#include "platform/router/routeur.h"

MyApp::MyApp(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(QStringLiteral("TALVO"));
    AppTheme::appliquer();

    auto* pile = new QGridLayout(this);
    pile->setContentsMargins(0, 0, 0, 0);
    auto* cookies = new BandeauCookiesWidget(this);
    auto* erreur = new BandeauErreurSession(conteneur, this);
    pile->addWidget(cookies, 0, 0, Qt::AlignTop);
    pile->addWidget(erreur, 0, 0, Qt::AlignBottom);
    installerNavigationRetour(conteneur, this);

    partie([this, pile, cookies, erreur](Lecteur& l) {
        // The value is not used: watching is what keeps the guard alive as long as this view.
        l.watch(gardienSessionProvider);
        const std::shared_ptr<Routeur> routeur = l.watch(appRouterProvider);
        QStackedWidget* hote = routeur->hote();
        // A router whose host is already in this view is not added to the grid again.
        if (hote->parentWidget() != this) {
            pile->addWidget(hote, 0, 0);
            // A widget added later is stacked on top, so the banners are raised again or the host
            // would cover them.
            cookies->raise();
            erreur->raise();
        }
        routeur->demarrer();
    });
}
