/*
 * Turns dated points into two lines on one chart, turnover and margin, over shared positions.
 * definirPoints converts the points with donneesDe, a static step that needs no widget, keeps the
 * result for donnees(), then refills the series and rescales both axes. The constructor builds the
 * chart once; later calls change only its contents.
 */
#include "app/presentation/widgets/money/graphique_evolution.h"

#include <algorithm>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/data/models/money/app_analyses_financieres.h"

namespace
{

QLineSeries* ligne(const QString& nom, QRgb couleur, QObject* parent)
{
    auto* serie = new QLineSeries(parent);
    serie->setName(nom);
    serie->setPen(QPen(QColor(couleur), 3));
    serie->setPointsVisible(false);
    return serie;
}

QFont petitePolice()
{
    QFont police;
    police.setPixelSize(10);
    return police;
}

} // namespace

DonneesEvolution GraphiqueEvolution::donneesDe(const QList<AppPointEvolution>& points)
{
    DonneesEvolution d;
    for (const AppPointEvolution& p : points) {
        d.ca.append(p.caEnc.versReel());
        d.marge.append(p.margeEnc.versReel());
        d.etiquettes.append(QStringLiteral("%1/%2").arg(p.date.date().day()).arg(p.date.date().month()));
    }
    return d;
}

GraphiqueEvolution::GraphiqueEvolution(QWidget* parent)
    : QWidget(parent)
{
    auto* graphique = new QChart;
    graphique->setBackgroundVisible(false);
    graphique->legend()->setAlignment(Qt::AlignBottom);
    m_ca = ligne(QStringLiteral("CA"), 0xFF1E3A8A, graphique);
    m_marge = ligne(QStringLiteral("Marge"), 0xFF16A34A, graphique);
    graphique->addSeries(m_ca);
    graphique->addSeries(m_marge);
    m_axeX = new QCategoryAxis(graphique);
    m_axeX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axeX->setLabelsFont(petitePolice());
    m_axeY = new QValueAxis(graphique);
    graphique->addAxis(m_axeX, Qt::AlignBottom);
    graphique->addAxis(m_axeY, Qt::AlignLeft);
    // attachAxis works only for a series and an axis already in the same chart, so this follows
    // the addSeries and addAxis calls.
    for (QLineSeries* serie : {m_ca, m_marge}) {
        serie->attachAxis(m_axeX);
        serie->attachAxis(m_axeY);
    }
    auto* vue = new QChartView(graphique, this);
    vue->setObjectName(QStringLiteral("vueGraphiqueEvolution"));
    vue->setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(280);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(vue);
}

void GraphiqueEvolution::definirPoints(const QList<AppPointEvolution>& points)
{
    m_donnees = donneesDe(points);
    QList<QPointF> ca;
    QList<QPointF> marge;
    for (int i = 0; i < m_donnees.ca.size(); ++i) {
        ca.append(QPointF(i, m_donnees.ca[i]));
        marge.append(QPointF(i, m_donnees.marge[i]));
    }
    m_ca->replace(ca);
    m_marge->replace(marge);
    // categoriesLabels() returns its own list, so labels can be removed while looping over it.
    for (const QString& e : m_axeX->categoriesLabels())
        m_axeX->remove(e);
    // Labels sit on the end value of their category and the first one ends at 0, so the axis start
    // must lie below 0.
    m_axeX->setStartValue(-1);
    for (int i = 0; i < m_donnees.etiquettes.size(); ++i)
        m_axeX->append(m_donnees.etiquettes[i], i);
    const qsizetype n = m_donnees.ca.size();
    // Leaves a quarter step free on each side: 7 points span -0.25 to 6.25, while 0 or 1 point
    // gives -0.25 to 0.25.
    m_axeX->setRange(-0.25, std::max<double>(double(n) - 0.75, 0.25));
    // Starting both bounds at 0 keeps zero in view: values 40 and -10 give -10 to 40. When
    // everything is 0 the top becomes 1, so that the range is not empty.
    double bas = 0;
    double haut = 0;
    for (int i = 0; i < n; ++i) {
        bas = std::min({bas, m_donnees.ca[i], m_donnees.marge[i]});
        haut = std::max({haut, m_donnees.ca[i], m_donnees.marge[i]});
    }
    m_axeY->setRange(bas, haut > bas ? haut : bas + 1);
    m_axeY->applyNiceNumbers();
}
