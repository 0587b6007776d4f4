#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

struct AppPointEvolution;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;

// What the trend chart draws: the turnover and margin of each point at positions 0, 1, 2, … and the
// bottom labels "d/M" of those positions.
struct DonneesEvolution {
    QList<double> ca;
    QList<double> marge;
    QStringList etiquettes;

    bool operator==(const DonneesEvolution&) const = default;
};

// The turnover (dark blue) and margin (green) lines of a trend, width 3 without markers, over a grid;
// the default numeric left axis, nothing on top or right; the legend "CA" and "Marge" below.
class GraphiqueEvolution final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GraphiqueEvolution)

public:
    explicit GraphiqueEvolution(QWidget* parent = nullptr);

    void definirPoints(const QList<AppPointEvolution>& points);
    const DonneesEvolution& donnees() const { return m_donnees; }

    static DonneesEvolution donneesDe(const QList<AppPointEvolution>& points);

private:
    DonneesEvolution m_donnees;
    QLineSeries* m_ca = nullptr;
    QLineSeries* m_marge = nullptr;
    QCategoryAxis* m_axeX = nullptr;
    QValueAxis* m_axeY = nullptr;
};
