#pragma once

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QWidget>

// A pad that records strokes drawn with the mouse, a pen or a finger, in a black pen of width 3, on
// white inside a light-grey rounded border that clips them.
class SurfaceSignature final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurfaceSignature)

public:
    explicit SurfaceSignature(QWidget* parent = nullptr);

    bool estVide() const { return m_traits.isEmpty(); }
    void effacer();
    // The strokes alone on opaque white, cropped to their extent plus 3 pixels on each side (in logical
    // pixels); empty when there is no stroke or the image cannot be written.
    QByteArray exporterPng() const;

signals:
    void traitsChanges();

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;
    void mouseMoveEvent(QMouseEvent* evenement) override;
    void mouseReleaseEvent(QMouseEvent* evenement) override;
    void tabletEvent(QTabletEvent* evenement) override;
    bool event(QEvent* evenement) override;

private:
    void commencer(QPointF point);
    void prolonger(QPointF point);
    void terminer();

    QList<QPolygonF> m_traits;
    bool m_enTrait = false;
};
