/*
 * Chooses the main window's opening rectangle from the stored settings and the current screens,
 * applies it, and stores it again at closing. geometrieOuverture() works on plain rectangles only;
 * placerFenetrePrincipale() reads the settings and the screens for it. The rectangle is the client
 * area without the frame, both when stored and when applied with setGeometry().
 */
#include "app/presentation/fenetre/geometrie_fenetre.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/data/local/reglages.h"

namespace
{

// The first opening: at (10, 10) of the primary screen's available area, 1280 × 720 (logical units).
constexpr QRect geometrieVoulue(10, 10, 1280, 720);
// Room left around the client area for the window manager's frame and title bar.
constexpr QSize margeCadre(16, 48);

// Keeps the window's geometry in the settings when it is closed.
class MemoireGeometrie final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Runs before the window handles the close, so the settings are written even when the window
    // then refuses to close.
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Close) {
            auto* fenetre = static_cast<QWidget*>(objet);
            const bool maximisee = fenetre->isMaximized();
            ecrireReglage(Reglages::fenetreMaximisee, maximisee);
            // A maximised window stores its normal geometry, so that un-maximising it in the next
            // session gives back the former size and not the whole screen.
            ecrireReglage(Reglages::geometrieFenetre,
                          maximisee ? fenetre->normalGeometry() : fenetre->geometry());
        }
        return false;
    }
};

// The primary screen's area comes first, because geometrieOuverture() falls back to the front of
// the list.
QList<QRect> zonesDisponibles()
{
    QList<QRect> zones;
    for (const QScreen* ecran : QGuiApplication::screens())
        zones.push_back(ecran->availableGeometry());
    if (const QScreen* principal = QGuiApplication::primaryScreen()) {
        zones.removeOne(principal->availableGeometry());
        zones.prepend(principal->availableGeometry());
    }
    return zones;
}

} // namespace

QRect geometrieOuverture(const QRect& enregistree, const QRect& voulue, const QList<QRect>& zonesEcrans)
{
    if (zonesEcrans.isEmpty())
        return voulue;
    if (enregistree.isValid()) {
        for (const QRect& zone : zonesEcrans) {
            // The whole rectangle must lie within one screen: a window stored across two screens,
            // or on one since unplugged, is placed anew.
            if (zone.contains(enregistree))
                return enregistree;
        }
    }
    const QRect& zone = zonesEcrans.front();
    const QRect placee = voulue.translated(zone.topLeft());
    // The margin is added for the test only. On an area of 1920 × 1040 at (0, 0), the window at
    // (10, 10) needs 1296 × 768 and fits, so it keeps 1280 × 720.
    if (zone.contains(placee.adjusted(0, 0, margeCadre.width(), margeCadre.height())))
        return placee;
    // On an area of 1280 × 680 the size is clamped to 1264 × 632, and centring leaves 8 units at
    // the left and 24 at the top.
    QRect r(QPoint(0, 0), voulue.size().boundedTo(zone.size() - margeCadre));
    r.moveCenter(zone.center());
    return r;
}

bool placerFenetrePrincipale(QWidget* fenetre)
{
    const QRect enregistree = lireReglage(Reglages::geometrieFenetre);
    const QRect geometrie = geometrieOuverture(enregistree, geometrieVoulue, zonesDisponibles());
    fenetre->setGeometry(geometrie);
    // The filter is a child of the window and is deleted with it; call this once per window, since
    // each call adds another filter.
    fenetre->installEventFilter(new MemoireGeometrie(fenetre));
    // The maximised state counts only when the stored geometry was kept as it is; a window placed
    // anew opens at its normal size.
    return geometrie == enregistree && lireReglage(Reglages::fenetreMaximisee);
}

void ouvrirFenetrePrincipale(QWidget* fenetre)
{
    if (placerFenetrePrincipale(fenetre))
        fenetre->showMaximized();
    else
        fenetre->show();
}
