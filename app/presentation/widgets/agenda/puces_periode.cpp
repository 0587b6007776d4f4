/*
 * Turns a predefined period into a pair of dates and offers the choice as a row of chips. The
 * constructor builds the chips from one table and keeps each beside its period in m_puces. A click
 * only emits the period; the checked marks come from definirChoisie, which the constructor calls
 * for the initial choice.
 */
#include "app/presentation/widgets/agenda/puces_periode.h"

#include <QHBoxLayout>

#include "app/presentation/widgets/boutons/puce_choix.h"

std::pair<QDate, QDate> bornesPeriode(PeriodePredefinie periode, QDate aujourdhui)
{
    switch (periode) {
    case PeriodePredefinie::semaine:
        // dayOfWeek runs from 1 on Monday to 7 on Sunday: a Wednesday gives 1 - 3 = -2, two days
        // back, and a Monday gives 0.
        return {aujourdhui.addDays(1 - aujourdhui.dayOfWeek()), aujourdhui};
    case PeriodePredefinie::mois:
        return {QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui};
    case PeriodePredefinie::annee:
        return {QDate(aujourdhui.year(), 1, 1), aujourdhui};
    case PeriodePredefinie::jour:
    case PeriodePredefinie::personnalisee:
        break;
    }
    return {aujourdhui, aujourdhui};
}

PucesPeriode::PucesPeriode(PeriodePredefinie choisie, QWidget* parent)
    : QWidget(parent)
{
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    const QList<std::tuple<PeriodePredefinie, QString, QString>> choix{
        {PeriodePredefinie::jour, QStringLiteral("Aujourd'hui"), QStringLiteral("periodeJour")},
        {PeriodePredefinie::semaine, QStringLiteral("Cette semaine"), QStringLiteral("periodeSemaine")},
        {PeriodePredefinie::mois, QStringLiteral("Ce mois"), QStringLiteral("periodeMois")},
        {PeriodePredefinie::annee, QStringLiteral("Cette année"), QStringLiteral("periodeAnnee")},
        {PeriodePredefinie::personnalisee, QStringLiteral("Personnalisée"),
         QStringLiteral("periodePersonnalisee")}};
    for (const auto& [periode, libelle, nom] : choix) {
        auto* puce = new PuceChoix(libelle, nom, this);
        const PeriodePredefinie p = periode;
        // The constructor's parameter choisie hides the signal of that name, so the signal has to
        // be reached through this.
        connect(puce, &PuceChoix::clicked, this, [this, p] { emit this->choisie(p); });
        ligne->addWidget(puce);
        m_puces.append({periode, puce});
    }
    ligne->addStretch(1);
    definirChoisie(choisie);
}

void PucesPeriode::definirChoisie(PeriodePredefinie periode)
{
    for (const auto& [p, puce] : m_puces)
        puce->setChecked(p == periode);
}
