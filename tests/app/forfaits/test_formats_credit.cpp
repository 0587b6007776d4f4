/*
 * Checks the French texts that the credit and debt views show for amounts, dates and codes. Two of
 * the checks are table driven: the _data slot fills rows of input and expected text, and QTest
 * runs the slot of the same name once for each row. The column names and types fetched there must
 * match the ones added in the table.
 */
#include <QTest>

#include "app/core/utils/forfaits/formats_credit.h"

// The texts of the credit and debt views.
class TestFormatsCredit final : public QObject
{
    Q_OBJECT

private slots:
    void montant_data();
    void montant();
    void dateHeure();
    void libelles_data();
    void libelles();
};

void TestFormatsCredit::montant_data()
{
    QTest::addColumn<double>("montant");
    QTest::addColumn<QString>("texte");
    QTest::newRow("millions") << 1234567.4 << "1 234 567";
    QTest::newRow("demi arrondi vers le haut") << 2500.5 << "2 501";
    QTest::newRow("trois chiffres") << 999.0 << "999";
    QTest::newRow("zéro") << 0.0 << "0";
    QTest::newRow("cent mille") << 100000.0 << "100 000";
    // Halves go away from zero on both sides: 2500.5 gives 2 501 and -1234.5 gives -1 235, while
    // 1234567.4 just loses its fraction.
    QTest::newRow("négatif") << -1234.5 << "-1 235";
}

void TestFormatsCredit::montant()
{
    QFETCH(double, montant);
    QFETCH(QString, texte);
    QCOMPARE(formaterMontantEntier(montant), texte);
}

void TestFormatsCredit::dateHeure()
{
    QCOMPARE(formaterDateHeure(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime)),
             QStringLiteral("05/03/2026 09:07"));
    // A missing date gives a dash, not an empty text.
    QCOMPARE(formaterDateHeure(std::nullopt), QStringLiteral("—"));
}

void TestFormatsCredit::libelles_data()
{
    // True sends the row to libelleMoyen, false to libelleMotifDette; a code without a label, such
    // as cheque or geste, comes back unchanged.
    QTest::addColumn<bool>("moyen");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("libelle");
    QTest::newRow("espèces") << true << "especes"
                             << "Espèces";
    QTest::newRow("mobile money") << true << "mobile_money"
                                  << "Mobile Money";
    QTest::newRow("virement") << true << "virement"
                              << "Virement";
    QTest::newRow("ovami") << true << "ovami"
                           << "Ovami";
    QTest::newRow("moyen inconnu") << true << "cheque"
                                   << "cheque";
    QTest::newRow("offre de lancement") << false << "offre_lancement"
                                        << "Offre de lancement";
    QTest::newRow("autre motif") << false << "autre"
                                 << "Autre";
    QTest::newRow("motif inconnu") << false << "geste"
                                   << "geste";
}

void TestFormatsCredit::libelles()
{
    QFETCH(bool, moyen);
    QFETCH(QString, valeur);
    QFETCH(QString, libelle);
    QCOMPARE(moyen ? libelleMoyen(valeur) : libelleMotifDette(valeur), libelle);
}

QTEST_APPLESS_MAIN(TestFormatsCredit)
#include "test_formats_credit.moc"
