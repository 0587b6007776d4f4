#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

// A date-range picker: a start calendar ("calendrierDebut") and an end calendar ("calendrierFin"),
// both bounded by the given dates, the end never before the start. Accepted with intervalle() set.
class DialogueIntervalleDates final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueIntervalleDates)

public:
    DialogueIntervalleDates(
        QDate debut, QDate fin, QDate premiere, QDate derniere, QWidget* parent = nullptr);

    QDate debut() const;
    QDate fin() const;
    QDate premiereDate() const;
    QDate derniereDate() const;

private:
    QCalendarWidget* m_debut = nullptr;
    QCalendarWidget* m_fin = nullptr;
};
