/*
 * Keeps the window hidden until its content has been painted once. childEvent() picks the content
 * and schedules an off-screen grab, the paint event this causes reaches eventFilter(), and that
 * queues montrer(). The icon comes last, from event() or from a timer, whichever is first.
 */
#include "host/fenetre_principale.h"

#include <utility>

#include <QChildEvent>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QTimer>

#include "app/presentation/fenetre/geometrie_fenetre.h"

FenetrePrincipale::FenetrePrincipale(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fenetrePrincipale"));
    setWindowTitle(QStringLiteral("talvo"));
    m_maximisee = placerFenetrePrincipale(this);
}

void FenetrePrincipale::childEvent(QChildEvent* evenement)
{
    QWidget::childEvent(evenement);
    // Waits for ChildPolished because at ChildAdded the child may not be fully constructed, and
    // the cast below could fail. Only the first suitable child is taken.
    if (m_contenu || evenement->type() != QEvent::ChildPolished)
        return;
    auto* contenu = qobject_cast<QWidget*>(evenement->child());
    if (!contenu || contenu->isWindow())
        return;
    m_contenu = contenu;
    contenu->installEventFilter(this);
    // A hidden window paints nothing: the first frame is drawn off screen, once laid out.
    QTimer::singleShot(0, this, [this] {
        if (!m_contenu || m_peinte)
            return;
        if (layout())
            layout()->activate();
        // Rendering into a pixmap sends the content a paint event although the window is hidden;
        // eventFilter() is waiting for it.
        m_contenu->grab();
    });
}

bool FenetrePrincipale::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == m_contenu && evenement->type() == QEvent::Paint && !m_peinte) {
        m_peinte = true;
        m_contenu->removeEventFilter(this);
        // Queued so that the window is shown after the paint event has been handled, not inside
        // it.
        QMetaObject::invokeMethod(this, &FenetrePrincipale::montrer, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(objet, evenement);
}

void FenetrePrincipale::montrer()
{
    if (m_maximisee)
        showMaximized();
    else
        show();
    // Also when no frame comes (shown minimised, say).
    QTimer::singleShot(500, this, &FenetrePrincipale::poserIcone);
}

bool FenetrePrincipale::event(QEvent* evenement)
{
    const bool traite = QWidget::event(evenement);
    // The icon's images decoded once the first frame is drawn.
    if (evenement->type() == QEvent::UpdateRequest && !m_iconePosee)
        QMetaObject::invokeMethod(this, &FenetrePrincipale::poserIcone, Qt::QueuedConnection);
    return traite;
}

void FenetrePrincipale::poserIcone()
{
    // Both callers may get here, event() even several times; the exchange lets only the first one
    // load the images.
    if (std::exchange(m_iconePosee, true))
        return;
    QIcon icone;
    for (const int taille : {16, 32, 48, 64, 128, 256})
        icone.addFile(QStringLiteral(":/application/talvo_%1.png").arg(taille), QSize(taille, taille));
    setWindowIcon(icone);
}
