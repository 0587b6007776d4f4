/*
 * Records freehand strokes from three input sources, paints them on screen and exports them as a
 * PNG. Mouse, pen and touch handlers all feed the same three steps: commencer opens a stroke,
 * prolonger adds points and terminer closes it. The strokes are kept as point lists in widget
 * coordinates, and the same helper draws them for both the screen and the export, so the two look
 * alike. A flag tells whether a stroke is open, and points that arrive while none is open are
 * dropped.
 */
#include "platform/ui/surface_signature.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

namespace
{

constexpr qreal epaisseur = 3;
// Must stay at least half of epaisseur (1.5), or the round ends of strokes at the edge of the
// export would be cut off.
constexpr qreal marge = 3;
constexpr qreal rayon = 8;
constexpr qreal bordure = 2;
const QColor couleurBordure(0xF3, 0xF4, 0xF6);

void dessinerTraits(QPainter& p, const QList<QPolygonF>& traits)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, epaisseur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& trait : traits) {
        // A stroke holds a single point between its press and the first move. A polyline needs two
        // points to show something, so the dot is drawn on its own.
        if (trait.size() == 1)
            p.drawPoint(trait.front());
        else
            p.drawPolyline(trait);
    }
}

} // namespace

SurfaceSignature::SurfaceSignature(QWidget* parent)
    : QWidget(parent)
{
    // Without this attribute Qt does not deliver touch events to the widget, and the touch cases
    // in event() would not run.
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Tells Qt not to erase the background before painting, so paintEvent must cover every pixel
    // itself, including the corners outside the rounded shape.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void SurfaceSignature::effacer()
{
    m_traits.clear();
    // Clearing in the middle of a drag ends the stroke: later moves are ignored until the next
    // press.
    m_enTrait = false;
    update();
    emit traitsChanges();
}

QByteArray SurfaceSignature::exporterPng() const
{
    if (m_traits.isEmpty())
        return {};
    // Taking the first point is valid because commencer creates each stroke with one point already
    // in it, so no stroke is empty.
    qreal gauche = m_traits.front().front().x();
    qreal haut = m_traits.front().front().y();
    qreal droite = gauche;
    qreal bas = haut;
    for (const QPolygonF& trait : m_traits)
        for (const QPointF& point : trait) {
            gauche = std::min(gauche, point.x());
            droite = std::max(droite, point.x());
            haut = std::min(haut, point.y());
            bas = std::max(bas, point.y());
        }
    // Strokes spanning (10, 20) to (110, 60) give an image of 106 x 46 pixels; a lone dot gives 6
    // x 6.
    const QSize taille(static_cast<int>(std::ceil(droite - gauche + 2 * marge)),
                       static_cast<int>(std::ceil(bas - haut + 2 * marge)));
    QImage image(taille, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved. The translation moves the
        // top-left extent to (3, 3): with the extent starting at (10, 20) it shifts by (-7, -17).
        QPainter p(&image);
        p.translate(marge - gauche, marge - haut);
        dessinerTraits(p, m_traits);
    }
    QByteArray png;
    QBuffer tampon(&png);
    if (!tampon.open(QIODevice::WriteOnly) || !image.save(&tampon, "PNG"))
        return {};
    return png;
}

void SurfaceSignature::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so the frame is moved in by half its width (1 pixel) to
    // keep the border from being cut at the widget's edge.
    const QRectF cadre = QRectF(rect()).adjusted(bordure / 2, bordure / 2, -bordure / 2, -bordure / 2);
    QPainterPath forme;
    forme.addRoundedRect(cadre, rayon, rayon);
    p.fillPath(forme, Qt::white);
    // The clip holds for the strokes only. It is lifted before the border is drawn, last, so that
    // the outline keeps its full width and lies over strokes that reach it.
    p.save();
    p.setClipPath(forme);
    dessinerTraits(p, m_traits);
    p.restore();
    p.setPen(QPen(couleurBordure, bordure));
    p.drawPath(forme);
}

void SurfaceSignature::commencer(QPointF point)
{
    m_traits.append(QPolygonF{point});
    m_enTrait = true;
    update();
    emit traitsChanges();
}

void SurfaceSignature::prolonger(QPointF point)
{
    // Drops moves that have no stroke to extend, such as the rest of a drag after effacer. Adding
    // a point repaints but emits no traitsChanges, which is sent when a stroke starts or all are
    // cleared.
    if (!m_enTrait || m_traits.isEmpty())
        return;
    m_traits.last().append(point);
    update();
}

void SurfaceSignature::terminer()
{
    m_enTrait = false;
}

void SurfaceSignature::mousePressEvent(QMouseEvent* evenement)
{
    if (evenement->button() == Qt::LeftButton)
        commencer(evenement->position());
}

void SurfaceSignature::mouseMoveEvent(QMouseEvent* evenement)
{
    // In a move event button() is always NoButton, so the held buttons are tested instead.
    if (evenement->buttons() & Qt::LeftButton)
        prolonger(evenement->position());
}

void SurfaceSignature::mouseReleaseEvent(QMouseEvent* evenement)
{
    if (evenement->button() == Qt::LeftButton) {
        // The release position is added before closing, because terminer makes prolonger ignore
        // later points.
        prolonger(evenement->position());
        terminer();
    }
}

void SurfaceSignature::tabletEvent(QTabletEvent* evenement)
{
    switch (evenement->type()) {
    case QEvent::TabletPress:
        commencer(evenement->position());
        break;
    case QEvent::TabletMove:
        prolonger(evenement->position());
        break;
    case QEvent::TabletRelease:
        prolonger(evenement->position());
        terminer();
        break;
    default:
        break;
    }
    // An ignored tablet event makes Qt send a matching mouse event, which would record the same
    // pen stroke a second time.
    evenement->accept();
}

bool SurfaceSignature::event(QEvent* evenement)
{
    switch (evenement->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* toucher = static_cast<QTouchEvent*>(evenement);
        // Guards the front() call below; the event still counts as handled.
        if (toucher->points().isEmpty())
            return true;
        // Only the first touch point draws; other fingers are ignored.
        const QPointF point = toucher->points().front().position();
        if (evenement->type() == QEvent::TouchBegin)
            commencer(point);
        else
            prolonger(point);
        if (evenement->type() == QEvent::TouchEnd)
            terminer();
        evenement->accept();
        // Returning true for TouchBegin matters: Qt sends the updates and the end of a touch only
        // to a widget that accepted its beginning.
        return true;
    }
    default:
        return QWidget::event(evenement);
    }
}
