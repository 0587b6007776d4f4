/*
 * Checks two pure text functions of AssignationForfait through data tables: the message shown when
 * an assignment is refused, and the UTC text of a date. Each _data slot fills the rows that the
 * slot of the same name runs one by one.
 */
#include <QTest>

#include "app/core/repositories/forfaits/assignation_forfait.h"
#include "platform/values/horodatage.h"

// The texts of a plan assignment: the refusal messages and the dates sent.
class TestAssignationForfait final : public QObject
{
    Q_OBJECT

private slots:
    void messageRefus_data();
    void messageRefus();
    void dates_data();
    void dates();
};

void TestAssignationForfait::messageRefus_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("attendu");
    const QString attribution =
        QStringLiteral("Attribution impossible pour le moment. Réessayez dans un instant.");
    const QString verification = QStringLiteral(
        "Vérification impossible pour le moment : vérifiez votre connexion internet puis réessayez.");
    // A refusal about the request itself passes the server's message through, whether the code
    // comes in the upper-case or the hyphenated form.
    QTest::newRow("statut REST avec message") << "FAILED_PRECONDITION"
                                              << "Ce forfait est inactif."
                                              << "Ce forfait est inactif.";
    QTest::newRow("code appelable avec message") << "invalid-argument"
                                                 << "Dates invalides."
                                                 << "Dates invalides.";
    // Three spaces count as no message, so the general text replaces them.
    QTest::newRow("introuvable sans message") << "NOT_FOUND"
                                              << "   " << attribution;
    // Connection failures ignore the message received and ask the user to check the connection.
    QTest::newRow("indisponible") << "UNAVAILABLE"
                                  << "Service indisponible" << verification;
    QTest::newRow("délai dépassé") << "deadline-exceeded"
                                   << "" << verification;
    QTest::newRow("réponse HTTP 502 sans corps") << "http-502"
                                                 << "Bad Gateway" << attribution;
    // The message of an internal error is dropped too, so "panne" never reaches the user.
    QTest::newRow("erreur interne avec message") << "INTERNAL"
                                                 << "panne" << attribution;
}

void TestAssignationForfait::messageRefus()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, attendu);
    QCOMPARE(AssignationForfait::_messageRefusAssignation(code, message), attendu);
}

void TestAssignationForfait::dates_data()
{
    QTest::addColumn<qint64>("microsecondes");
    QTest::addColumn<QString>("attendu");
    // Local midnight, in microseconds. The expected texts suppose a local zone of UTC+1, where 5
    // March 00:00 is 4 March 23:00 UTC.
    const qint64 minuitDouala =
        QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    QTest::newRow("minuit local à UTC+1") << minuitDouala << "2026-03-04T23:00:00.000Z";
    // 1234 µs must survive as .001234: six digits are written when whole milliseconds do not
    // suffice, three otherwise.
    QTest::newRow("microsecondes") << minuitDouala + 1234 << "2026-03-04T23:00:00.001234Z";
}

void TestAssignationForfait::dates()
{
    QFETCH(qint64, microsecondes);
    QFETCH(QString, attendu);
    QCOMPARE(AssignationForfait::texteDate(Horodatage::depuisMicrosecondes(microsecondes)), attendu);
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestAssignationForfait)
#include "test_assignation_forfait.moc"
