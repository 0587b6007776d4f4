/*
 * Checks that the administration export prints a timestamp as day/month/year hour:minute, cutting
 * off the seconds.
 */
#include <QDateTime>
#include <QTest>

#include "app/data/repositories/exports/export_admin_repository.h"

class TestExportAdminRepository : public QObject
{
    Q_OBJECT

private slots:
    void formaterDate()
    {
        const Horodatage matin = Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 42)));
        QCOMPARE(ExportAdminRepository::_formaterDate(matin), "05/03/2026 09:07");

        const Horodatage minuit = Horodatage::depuisQDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        // One nanosecond before 31 December. Rounding the fraction up at any stage would carry
        // into the next day and print 31/12/2026 00:00.
        const Horodatage dernierInstant(minuit.secondes() - 1, 999'999'999);
        QCOMPARE(ExportAdminRepository::_formaterDate(dernierInstant), "30/12/2026 23:59");
        QCOMPARE(ExportAdminRepository::_formaterDate(Horodatage(minuit.secondes() - 1, 999'999'000)),
                 "30/12/2026 23:59");
        // A missing date gives an empty text.
        QCOMPARE(ExportAdminRepository::_formaterDate(std::nullopt), "");
    }
};

QTEST_GUILESS_MAIN(TestExportAdminRepository)
#include "test_export_admin_repository.moc"
