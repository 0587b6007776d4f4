#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

class PuceChoix;

// The finance screens' predefined periods, in their chips' order.
enum class PeriodePredefinie { jour, semaine, mois, annee, personnalisee };

// The period's first and last days for today: today, from Monday, from the 1st of the month or from
// 1 January, each to today. Not for personnalisee (chosen in a picker).
std::pair<QDate, QDate> bornesPeriode(PeriodePredefinie periode, QDate aujourdhui);

// The five chips "Aujourd'hui" ("periodeJour"), "Cette semaine" ("periodeSemaine"), "Ce mois"
// ("periodeMois"), "Cette année" ("periodeAnnee"), "Personnalisée" ("periodePersonnalisee"); a tap emits
// choisie, even on the chip already selected, which only definirChoisie changes.
class PucesPeriode final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PucesPeriode)

public:
    explicit PucesPeriode(PeriodePredefinie choisie, QWidget* parent = nullptr);

    void definirChoisie(PeriodePredefinie periode);

signals:
    void choisie(PeriodePredefinie periode);

private:
    QList<std::pair<PeriodePredefinie, PuceChoix*>> m_puces;
};
