#include "app/presentation/fenetre/geometrie_fenetre.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/data/local/reglages.h"

namespace
{

constexpr QSize tailleVoulue(1280, 800);
// Room left around the client area for the window manager's frame and title bar.
constexpr QSize margeCadre(16, 48);

// Keeps the window's geometry in the settings when it is closed.
class MemoireGeometrie final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Close) {
            auto* fenetre = static_cast<QWidget*>(objet);
            const bool maximisee = fenetre->isMaximized();
            ecrireReglage(Reglages::fenetreMaximisee, maximisee);
            ecrireReglage(Reglages::geometrieFenetre, maximisee ? fenetre->normalGeometry() : fenetre->geometry());
        }
        return false;
    }
};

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

QRect geometrieOuverture(const QRect& enregistree, const QSize& voulue, const QList<QRect>& zonesEcrans)
{
    if (zonesEcrans.isEmpty())
        return QRect(QPoint(0, 0), voulue);
    if (enregistree.isValid()) {
        for (const QRect& zone : zonesEcrans) {
            if (zone.contains(enregistree))
                return enregistree;
        }
    }
    const QRect& zone = zonesEcrans.front();
    QRect r(QPoint(0, 0), voulue.boundedTo(zone.size() - margeCadre));
    r.moveCenter(zone.center());
    return r;
}

void ouvrirFenetrePrincipale(QWidget* fenetre)
{
    const QRect enregistree = lireReglage(Reglages::geometrieFenetre);
    const QList<QRect> zones = zonesDisponibles();
    const QRect geometrie = geometrieOuverture(enregistree, tailleVoulue, zones);
    fenetre->setGeometry(geometrie);
    fenetre->installEventFilter(new MemoireGeometrie(fenetre));
    if (geometrie == enregistree && lireReglage(Reglages::fenetreMaximisee))
        fenetre->showMaximized();
    else
        fenetre->show();
}
