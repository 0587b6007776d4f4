/*
 * Puts a back button in the current screen's app bar when the stack changes and there is somewhere
 * to return to, and binds Escape and Alt+Left to pop the router. The window is the context of each
 * connection, so they end with it.
 */
#include "app/presentation/widgets/navigation_retour.h"

#include <QPointer>
#include <QShortcut>

#include "app/presentation/providers/app_router_provider.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/bouton_retour.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

void installerNavigationRetour(Conteneur& conteneur, QWidget* fenetre)
{
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);
    QPointer<Conteneur> c(&conteneur);
    // A shared_ptr captured in a connection on the router itself would keep the router alive.
    std::weak_ptr<Routeur> faible = routeur;
    QObject::connect(routeur.get(), &Routeur::pileChangee, fenetre, [c, faible] {
        const std::shared_ptr<Routeur> r = faible.lock();
        QWidget* ecran = r ? r->ecranCourant() : nullptr;
        if (!c || !ecran || !r->peutRevenir())
            return;
        auto* barre = ecran->findChild<BarreApplication*>();
        // The signal can come again for the same screen, so a bar that has its button gets no
        // second one.
        if (barre && !barre->findChild<QWidget*>(QStringLiteral("boutonRetour")))
            ajouterBoutonRetour(barre, *c);
    });
    for (const QKeySequence& touche : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* raccourci = new QShortcut(touche, fenetre);
        raccourci->setObjectName(QStringLiteral("raccourciRetour"));
        QObject::connect(raccourci, &QShortcut::activated, fenetre, [faible] {
            if (const std::shared_ptr<Routeur> r = faible.lock(); r && r->peutRevenir())
                r->pop();
        });
    }
}
