#pragma once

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
