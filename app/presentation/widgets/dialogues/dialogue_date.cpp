/*
 * Lets the user pick one day within bounds. choisirDate() creates the dialogue, suspends until it
 * closes, then reads the selected day and schedules the dialogue for deletion;
 * choisirDateExpiration() only fixes the bounds.
 */
#include "app/presentation/widgets/dialogues/dialogue_date.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/dialogues.h"

DialogueDate::DialogueDate(QDate initiale, QDate premiere, QDate derniere, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueDate"));
    setWindowTitle(QStringLiteral("Choisir une date"));
    auto* disposition = new QVBoxLayout(this);
    m_calendrier = new QCalendarWidget(this);
    m_calendrier->setObjectName(QStringLiteral("calendrier"));
    m_calendrier->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendrier->setFirstDayOfWeek(Qt::Monday);
    m_calendrier->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendrier->setDateRange(premiere, derniere);
    // An initial date outside the range set above ends up on the nearest bound, so the selection
    // stays within it.
    m_calendrier->setSelectedDate(initiale);
    m_calendrier->setStyleSheet(QStringLiteral("QToolButton { color: white; padding: 2px 10px; }"
                                               "QToolButton::menu-indicator { image: none; }"
                                               "QSpinBox { padding: 0 4px; border: none; }"));
    disposition->addWidget(m_calendrier);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("valider"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    boutons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("annuler"));
    disposition->addWidget(boutons);
    connect(m_calendrier, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the calendar directly, so it gives the current selection even if the dialogue was
// cancelled; the caller has to check the result code.
QDate DialogueDate::date() const
{
    return m_calendrier->selectedDate();
}

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QDate initiale, QDate premiere, QDate derniere)
{
    // The parent owns the dialogue, and both can be destroyed while the coroutine is suspended,
    // hence the two guarded pointers. parent must not be null, as a null guard is read as a parent
    // that is gone.
    QPointer<QWidget> garde(parent);
    QPointer<DialogueDate> dialogue = new DialogueDate(initiale, premiere, derniere, parent);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!garde || !dialogue)
        co_return std::nullopt;
    const QDate date = dialogue->date();
    // Placed before the test of the answer so that a dismissed dialogue is released too. The
    // deletion waits for the event loop, so the dialogue is not destroyed under the code that
    // resumed this coroutine.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return std::nullopt;
    co_return date;
}

QCoro::Task<std::optional<QDate>> choisirDateExpiration(QWidget* parent, QDate aujourdhui)
{
    // The upper bound counts days, not calendar years: from 1 January 2024 it is 29 December 2033.
    return choisirDate(parent, aujourdhui, aujourdhui, aujourdhui.addDays(3650));
}
