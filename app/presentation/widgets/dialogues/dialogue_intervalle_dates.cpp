/*
 * Lets the user pick a start and an end day on two calendars side by side. The start calendar
 * drives the other: each change of its selection becomes the minimum of the end calendar. The
 * calendars hold all the state, and the accessors read it from them, so the dialogue must still
 * exist when they are called.
 */
#include "app/presentation/widgets/dialogues/dialogue_intervalle_dates.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/presentation/theme/app_text_styles.h"

namespace
{

// Builds either calendar with the same bounds and look; the name is what tells them apart. A
// chosen day outside the bounds ends up on the nearest one.
QCalendarWidget*
calendrier(const QString& nom, QDate premiere, QDate derniere, QDate choisie, QWidget* parent)
{
    auto* c = new QCalendarWidget(parent);
    c->setObjectName(nom);
    c->setLocale(QLocale(QLocale::French, QLocale::France));
    c->setFirstDayOfWeek(Qt::Monday);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setDateRange(premiere, derniere);
    c->setSelectedDate(choisie);
    c->setStyleSheet(QStringLiteral("QToolButton { color: white; padding: 2px 10px; }"
                                    "QToolButton::menu-indicator { image: none; }"
                                    "QSpinBox { padding: 0 4px; border: none; }"));
    return c;
}

} // namespace

DialogueIntervalleDates::DialogueIntervalleDates(
    QDate debut, QDate fin, QDate premiere, QDate derniere, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueIntervalleDates"));
    setWindowTitle(QStringLiteral("Choisir la période"));

    auto* disposition = new QGridLayout(this);
    auto* du = new QLabel(QStringLiteral("Du"), this);
    auto* au = new QLabel(QStringLiteral("Au"), this);
    appliquerStyleTexte(du, AppTextStyles::sousTitre());
    appliquerStyleTexte(au, AppTextStyles::sousTitre());
    disposition->addWidget(du, 0, 0);
    disposition->addWidget(au, 0, 1);
    m_debut = calendrier(QStringLiteral("calendrierDebut"), premiere, derniere, debut, this);
    m_fin = calendrier(QStringLiteral("calendrierFin"), premiere, derniere, fin, this);
    // Needed once here because the signal connected below reports only later changes. An end
    // before the start is moved up to it: start on the 10th and end on the 5th open as the 10th
    // and the 10th.
    m_fin->setMinimumDate(m_debut->selectedDate());
    disposition->addWidget(m_debut, 1, 0);
    disposition->addWidget(m_fin, 1, 1);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes; the button keeps its Ok role, so accepted() is still emitted for it.
    boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Enregistrer"));
    boutons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("valider"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    boutons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("annuler"));
    disposition->addWidget(boutons, 2, 0, 1, 2);

    // A later start pushes an earlier end along with it. Moving the start back only widens the
    // choice again; the end stays where it was pushed.
    connect(m_debut, &QCalendarWidget::selectionChanged, this,
            [this] { m_fin->setMinimumDate(m_debut->selectedDate()); });
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate DialogueIntervalleDates::debut() const
{
    return m_debut->selectedDate();
}

QDate DialogueIntervalleDates::fin() const
{
    return m_fin->selectedDate();
}

// Read from the start calendar because the minimum of the end calendar moves with the chosen start
// and no longer tells the original bound.
QDate DialogueIntervalleDates::premiereDate() const
{
    return m_debut->minimumDate();
}

QDate DialogueIntervalleDates::derniereDate() const
{
    return m_debut->maximumDate();
}
