/*
 * Splits amounts by category into a pie with a legend under it. sectionsDe does the arithmetic and
 * gives each category its name, amount, colour and percentage; definirCategories stores that list
 * and draws both parts from it, so their colours and order agree. Each call throws away the former
 * slices and legend rows and builds new ones.
 */
#include "app/presentation/widgets/money/graphique_repartition.h"

#include <cmath>

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include "app/data/models/money/app_analyses_financieres.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

// Position 6 wraps round to the first colour. The position must not be negative, since % could
// then give a negative index.
QColor GraphiqueRepartition::couleurCategorie(qsizetype position)
{
    static const QRgb palette[] = {0xFF1E3A8A, 0xFFF2B705, 0xFF16A34A, 0xFFDC2626, 0xFF9333EA, 0xFF0891B2};
    return QColor(palette[position % 6]);
}

QList<SectionRepartition> GraphiqueRepartition::sectionsDe(const QList<AppRepartitionCategorie>& categories)
{
    double total = 0;
    for (const AppRepartitionCategorie& c : categories)
        total += c.montantEnc.versReel();
    QList<SectionRepartition> sections;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const double montant = categories[i].montantEnc.versReel();
        // Each share is rounded by itself, so titles need not add up to 100: three equal amounts
        // give 33% each. Amounts 30 and 90 give 25% and 75%.
        const QString titre = total > 0
                                  ? QString::number(std::llround(montant / total * 100)) + QLatin1Char('%')
                                  : QStringLiteral("0%");
        sections.append({categories[i].categorie, montant, couleurCategorie(i), titre});
    }
    return sections;
}

GraphiqueRepartition::GraphiqueRepartition(QWidget* parent)
    : QWidget(parent)
{
    auto* graphique = new QChart;
    graphique->setBackgroundVisible(false);
    graphique->legend()->hide();
    m_serie = new QPieSeries(graphique);
    graphique->addSeries(m_serie);
    auto* vue = new QChartView(graphique, this);
    vue->setObjectName(QStringLiteral("vueGraphiqueRepartition"));
    vue->setRenderHint(QPainter::Antialiasing);
    vue->setMinimumHeight(260);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(vue, 1);
    m_legende = new QVBoxLayout;
    m_legende->setSpacing(4);
    colonne->addLayout(m_legende);
}

void GraphiqueRepartition::definirCategories(const QList<AppRepartitionCategorie>& categories)
{
    m_sections = sectionsDe(categories);
    double total = 0;
    // This is the same sum as in sectionsDe, so the equal slices and the "0%" titles appear under
    // the same condition.
    for (const SectionRepartition& s : m_sections)
        total += s.montant;
    m_serie->clear();
    QFont police;
    police.setPixelSize(11);
    police.setBold(true);
    for (const SectionRepartition& s : m_sections) {
        // Without a positive total each slice weighs 1, so three categories take a third each;
        // otherwise a negative amount is drawn as 0.
        auto* part = new QPieSlice(s.titre, total > 0 ? std::max(s.montant, 0.0) : 1.0);
        part->setColor(s.couleur);
        part->setBorderColor(Qt::white);
        part->setLabelVisible(true);
        part->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        part->setLabelColor(Qt::white);
        part->setLabelFont(police);
        m_serie->append(part);
    }
    // takeAt only detaches the item, so the row widget, with its labels, and the item itself are
    // both deleted here.
    while (QLayoutItem* element = m_legende->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    for (const SectionRepartition& s : m_sections) {
        auto* entree = new QWidget(this);
        entree->setObjectName(QStringLiteral("legendeCategorie"));
        auto* rangee = new QHBoxLayout(entree);
        rangee->setContentsMargins(0, 0, 0, 0);
        auto* carre = new QLabel(entree);
        carre->setFixedSize(12, 12);
        carre->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(s.couleur.name()));
        rangee->addWidget(carre);
        rangee->addWidget(
            texteEcran(s.nom, QStringLiteral("nomCategorie"), AppTextStyles::texteCourant(), entree), 1);
        m_legende->addWidget(entree);
    }
}
