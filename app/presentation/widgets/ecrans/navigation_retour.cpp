/*
 * Gives the router's screens their ways back. A stack change or a bar being shown leads to
 * equiperBarre, which adds the button; Esc, Alt+Left and the mouse's back button lead to revenir,
 * which pops. Both paths check that the stack can go back and that the current screen has not
 * refused it through a property. Closures and filter hold the router weakly, so they do not keep
 * it alive.
 */
#include "app/presentation/widgets/ecrans/navigation_retour.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>

#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/boutons/bouton_retour.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
const char* const proprieteRetourRefuse = "retourRefuse";

bool retourRefuse(const QWidget* ecran)
{
    // A screen that never had the property set yields an invalid variant, which reads as false:
    // going back is allowed by default.
    return ecran && ecran->property(proprieteRetourRefuse).toBool();
}

// The current screen's bar gets the back button while the stack can go back: once the stack changed,
// and for a bar the screen shows later (a page rebuilt once its data arrived).
void equiperBarre(Conteneur& conteneur, const Routeur& routeur, BarreApplication* barre)
{
    QWidget* ecran = routeur.ecranCourant();
    // The ancestor test leaves out bars outside the current screen, since the filter sees every
    // bar in the application.
    if (!barre || !ecran || !routeur.peutRevenir() || !ecran->isAncestorOf(barre) || retourRefuse(ecran))
        return;
    // A bar can be shown many times, so the button is looked up by name before one is added.
    if (!barre->findChild<QWidget*>(QStringLiteral("boutonRetour")))
        ajouterBoutonRetour(barre, conteneur);
}

void revenir(const std::weak_ptr<Routeur>& faible)
{
    // The right to go back is tested at the moment of the key or click, as the stack may have
    // changed since the shortcut was installed.
    if (const std::shared_ptr<Routeur> r = faible.lock();
        r && r->peutRevenir() && !retourRefuse(r->ecranCourant()))
        r->pop();
}

// Equips the bars as they show, and takes the mouse's back button pressed on the current screen (not in a
// dialog, which is another window).
class FiltreBarres final : public QObject
{
public:
    FiltreBarres(Conteneur& conteneur, std::weak_ptr<Routeur> routeur, QObject* parent)
        : QObject(parent)
        , m_conteneur(&conteneur)
        , m_routeur(std::move(routeur))
    {
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Show && m_conteneur) {
            if (auto* barre = qobject_cast<BarreApplication*>(objet)) {
                if (const std::shared_ptr<Routeur> r = m_routeur.lock())
                    equiperBarre(*m_conteneur, *r, barre);
            }
        }
        // The type is tested first because the cast to QMouseEvent is only valid for a mouse
        // event.
        if (evenement->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(evenement)->button() == Qt::BackButton) {
            const std::shared_ptr<Routeur> r = m_routeur.lock();
            QWidget* ecran = r ? r->ecranCourant() : nullptr;
            auto* widget = qobject_cast<QWidget*>(objet);
            // isAncestorOf holds only within one window, so a press inside a dialog is left out
            // even when the screen is its parent.
            if (ecran && widget && (widget == ecran || ecran->isAncestorOf(widget))) {
                revenir(m_routeur);
                // The press is consumed even if revenir did nothing; passed on, it could travel up
                // to a parent widget and be handled again there.
                return true;
            }
        }
        return false;
    }

private:
    QPointer<Conteneur> m_conteneur;
    std::weak_ptr<Routeur> m_routeur;
};
} // namespace

void installerNavigationRetour(Conteneur& conteneur, QWidget* fenetre)
{
    const std::shared_ptr<Routeur> routeur = conteneur.lire(appRouterProvider);
    QPointer<Conteneur> c(&conteneur);
    std::weak_ptr<Routeur> faible = routeur;
    // With fenetre as context, the connection ends when the window is destroyed.
    QObject::connect(routeur.get(), &Routeur::pileChangee, fenetre, [c, faible] {
        const std::shared_ptr<Routeur> r = faible.lock();
        QWidget* ecran = r ? r->ecranCourant() : nullptr;
        if (c && ecran)
            equiperBarre(*c, *r, ecran->findChild<BarreApplication*>());
    });
    // Installed on the application, the filter sees events for all its widgets; as a child of
    // fenetre it is removed with the window.
    qApp->installEventFilter(new FiltreBarres(conteneur, faible, fenetre));
    for (const QKeySequence& touche : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* raccourci = new QShortcut(touche, fenetre);
        raccourci->setObjectName(QStringLiteral("raccourciRetour"));
        QObject::connect(raccourci, &QShortcut::activated, fenetre, [faible] { revenir(faible); });
    }
}

void refuserRetour(QWidget* ecran, bool refuse)
{
    ecran->setProperty(proprieteRetourRefuse, refuse);
}
