/*
 * Drives the period picker as a user would: a click on its box opens a dialog with two calendars,
 * and the chosen dates come back through periodeChoisie once confirmed. Each test builds its own
 * picker from the fixed clock, two dates and a flag that decides whether the click opens anything.
 * The open dialog is reached through dialogue(), and child widgets by object name, so renaming one
 * breaks these tests.
 */
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/system/horloge.h"
#include "tests/support/capture_ecran.h"

namespace
{

// The picker's last day is a year after this clock's day.
const HorlogeFixe horloge(QDateTime(QDate(2026, 6, 15), QTime(23, 30)));

} // namespace

class TestSelecteurPeriode final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void texte();
    void bornesEtChoix();
    void annulation();
    void inactif();
};

void TestSelecteurPeriode::texte()
{
    SelecteurPeriode selecteur(horloge, QDate(2024, 3, 5), QDate(2024, 11, 30), true);
    QCOMPARE(selecteur.texte(), QStringLiteral("05/03/2024 → 30/11/2024"));
    selecteur.definirPeriode(QDate(2025, 1, 1), QDate(2025, 1, 9));
    // Reads the label instead of texte(), so the new period has to reach the screen.
    QCOMPARE(selecteur.findChild<QLabel*>(QStringLiteral("textePeriode"))->text(),
             QStringLiteral("01/01/2025 → 09/01/2025"));
}

void TestSelecteurPeriode::bornesEtChoix()
{
    SelecteurPeriode selecteur(horloge, QDate(2024, 3, 5), QDate(2024, 3, 20), true);
    QSignalSpy choix(&selecteur, &SelecteurPeriode::periodeChoisie);
    selecteur.show();
    QTest::mouseClick(selecteur.findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    // The dialog may appear after the click returns, hence the polling; the first operand keeps a
    // null dialog from being dereferenced.
    QTRY_VERIFY(selecteur.dialogue() && selecteur.dialogue()->isVisible());
    DialogueIntervalleDates* dialogue = selecteur.dialogue();
    auto* debut = dialogue->findChild<QCalendarWidget*>(QStringLiteral("calendrierDebut"));
    auto* fin = dialogue->findChild<QCalendarWidget*>(QStringLiteral("calendrierFin"));
    QCOMPARE(debut->selectedDate(), QDate(2024, 3, 5));
    QCOMPARE(fin->selectedDate(), QDate(2024, 3, 20));
    const QDate derniere(2027, 6, 15);
    for (QCalendarWidget* calendrier : {debut, fin}) {
        QCOMPARE(calendrier->maximumDate(), derniere);
        calendrier->setSelectedDate(QDate(2019, 12, 31));
        // The start calendar's pass leaves it on 15 June 2027. The end calendar can't go before
        // that, so a lower limit is checked here and not an exact date.
        QVERIFY(calendrier->selectedDate() >= QDate(2020, 1, 1));
        calendrier->setSelectedDate(derniere.addDays(1));
        QCOMPARE(calendrier->selectedDate(), derniere);
    }
    QCOMPARE(debut->minimumDate(), QDate(2020, 1, 1));
    QVERIFY(!capturerEcran(dialogue, QStringLiteral("dialogue_intervalle_dates")).isEmpty());

    // The start goes back first: the loop left it on the last day, and an end of 15 February 2020
    // would precede it.
    debut->setSelectedDate(QDate(2020, 1, 1));
    fin->setSelectedDate(QDate(2020, 2, 15));
    // The end never precedes the start.
    debut->setSelectedDate(QDate(2020, 3, 1));
    // The end was pushed from 15 February to 1 March, so the confirmed period is a single day and
    // both signal arguments are equal.
    QCOMPARE(fin->selectedDate(), QDate(2020, 3, 1));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_COMPARE(choix.size(), 1);
    QCOMPARE(choix.at(0).at(0).toDate(), QDate(2020, 3, 1));
    QCOMPARE(choix.at(0).at(1).toDate(), QDate(2020, 3, 1));
}

void TestSelecteurPeriode::annulation()
{
    SelecteurPeriode selecteur(horloge, QDate(2024, 3, 5), QDate(2024, 3, 20), true);
    QSignalSpy choix(&selecteur, &SelecteurPeriode::periodeChoisie);
    selecteur.show();
    QTest::mouseClick(selecteur.findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    QTRY_VERIFY(selecteur.dialogue());
    QTest::mouseClick(selecteur.dialogue()->findChild<QPushButton*>(QStringLiteral("annuler")),
                      Qt::LeftButton);
    // Waits for the dialog to be gone, so that the two checks below read the state after the
    // cancellation.
    QTRY_VERIFY(!selecteur.dialogue());
    QCOMPARE(choix.size(), 0);
    QCOMPARE(selecteur.texte(), QStringLiteral("05/03/2024 → 20/03/2024"));
}

void TestSelecteurPeriode::inactif()
{
    SelecteurPeriode selecteur(horloge, QDate(2024, 3, 5), QDate(2024, 3, 20), false);
    selecteur.show();
    auto* boite = selecteur.findChild<QPushButton*>(QStringLiteral("boite"));
    QVERIFY(boite->isEnabled()); // looks the same
    // The button is enabled and takes the click, so it is the picker's flag that keeps the dialog
    // closed.
    QTest::mouseClick(boite, Qt::LeftButton);
    QVERIFY(!selecteur.dialogue());
}

QTEST_MAIN(TestSelecteurPeriode)
#include "test_selecteur_periode.moc"
