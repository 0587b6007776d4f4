#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

struct AppRepartitionCategorie;
class QPieSeries;
class QVBoxLayout;

// One slice of the categories' pie: the name, the amount, the palette colour of its position and its
// title, the share rounded to a whole number + "%" ("0%" for all when the total is 0 or less).
struct SectionRepartition {
    QString nom;
    double montant = 0;
    QColor couleur;
    QString titre;

    bool operator==(const SectionRepartition&) const = default;
};

// The turnover by category as a pie, titles inside in white bold, then a legend of squares and names
// in list order ("legendeCategorie"). With a total of 0 or less the slices are drawn equal (a pie cannot
// draw zero values) and every title reads "0%".
class GraphiqueRepartition final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GraphiqueRepartition)

public:
    explicit GraphiqueRepartition(QWidget* parent = nullptr);

    void definirCategories(const QList<AppRepartitionCategorie>& categories);
    const QList<SectionRepartition>& sections() const { return m_sections; }

    static QList<SectionRepartition> sectionsDe(const QList<AppRepartitionCategorie>& categories);
    // Dark blue, yellow, green, red, purple, cyan, then again.
    static QColor couleurCategorie(qsizetype position);

private:
    QList<SectionRepartition> m_sections;
    QPieSeries* m_serie = nullptr;
    QVBoxLayout* m_legende = nullptr;
};
