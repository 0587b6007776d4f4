#pragma once

#include <functional>

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>

#include "app/presentation/widgets/agenda/puces_periode.h"
#include "app/presentation/widgets/dialogues/dialogue_intervalle_dates.h"

// The period a finance screen shows, chosen through its chips, from the initial one. A predefined period runs
// from its first day to today; "personnalisee" opens the range picker (1 January 2020 to 1 January 2100) on
// the current days, whose cancelling changes nothing. appliquee is emitted after every choice made, also of
// the period already selected.
class ChoixPeriode final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoixPeriode)

public:
    // The picker opens over the screen; aujourdhui gives the current local date.
    ChoixPeriode(PeriodePredefinie initiale, std::function<QDate()> aujourdhui, QWidget* ecran);

    PeriodePredefinie periode() const { return m_periode; }
    QDate debut() const { return m_debut; }
    QDate fin() const { return m_fin; }
    // The range picker while it is open (a test seam), else null.
    DialogueIntervalleDates* dialogue() const { return m_dialogue; }

    // What a tap on a chip does.
    void appliquer(PeriodePredefinie periode);

signals:
    void appliquee();

private:
    QCoro::Task<> choisirIntervalle();

    std::function<QDate()> m_aujourdhui;
    QWidget* m_ecran;
    PeriodePredefinie m_periode;
    QDate m_debut;
    QDate m_fin;
    QPointer<DialogueIntervalleDates> m_dialogue;
};
