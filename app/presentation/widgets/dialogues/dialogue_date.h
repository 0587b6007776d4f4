#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QDialog>

class QCalendarWidget;

// A one-date picker: a calendar ("calendrier") bounded by the given dates; "Annuler" ("annuler") and
// "OK" ("valider"), also Enter or a double click on a day. Accepted with date() set.
class DialogueDate final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueDate)

public:
    DialogueDate(QDate initiale, QDate premiere, QDate derniere, QWidget* parent = nullptr);

    QDate date() const;
    QCalendarWidget* calendrier() const { return m_calendrier; }

private:
    QCalendarWidget* m_calendrier = nullptr;
};

// A date from premiere to derniere, opened at initiale; none when the picker is dismissed or the parent is
// gone.
QCoro::Task<std::optional<QDate>>
choisirDate(QWidget* parent, QDate initiale, QDate premiere, QDate derniere);
// An expiry date from today to today + 3650 days, opened at today; none when the picker is dismissed or
// the parent is gone.
QCoro::Task<std::optional<QDate>> choisirDateExpiration(QWidget* parent, QDate aujourdhui);
