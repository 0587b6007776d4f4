#pragma once

#include <QLayout>
#include <QList>

// A layout that places its items left to right and wraps them onto the next row when the width runs out.
class DispositionFlux final : public QLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DispositionFlux)

public:
    explicit DispositionFlux(QWidget* parent = nullptr, int espacement = 8);
    ~DispositionFlux() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_elements.size()); }
    QLayoutItem* itemAt(int index) const override { return m_elements.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override { return placer(QRect(0, 0, largeur, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures); gives the height used.
    int placer(const QRect& rect, bool appliquer) const;

    QList<QLayoutItem*> m_elements;
    int m_espacement = 8;
};
