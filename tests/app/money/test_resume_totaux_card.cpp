/*
 * Checks what the totals card displays, with and without VAT. Each data row computes its totals
 * with calculerTotaux(), builds a card from them and compares the card's labels, flattened to one
 * string by contenu(), with the expected string. The other tests give new totals to an existing
 * card and look at the title's style on an empty list of lines.
 */
#include <QLabel>
#include <QTest>

#include "app/presentation/widgets/money/resume_totaux_card.h"
#include "platform/economie/calcul_totaux.h"

namespace
{

// "libellé=montant" per row, joined by " | ", then " || " and the title.
QString contenu(const ResumeTotauxCard& carte)
{
    QStringList t;
    // Rows come in the order of the card's children, so a misplaced row changes the string just as
    // a wrong amount does.
    for (const QWidget* ligne : carte.findChildren<QWidget*>(QStringLiteral("ligneResume"))) {
        const auto* libelle = ligne->findChild<QLabel*>(QStringLiteral("libelle"));
        const auto* montant = ligne->findChild<QLabel*>(QStringLiteral("montant"));
        if (libelle == nullptr || montant == nullptr)
            return QStringLiteral("ligne incomplète");
        t << libelle->text() + QLatin1Char('=') + montant->text();
    }
    const auto* titre = carte.findChild<QLabel*>(QStringLiteral("titreTotal"));
    return t.join(QStringLiteral(" | ")) + QStringLiteral(" || ") +
           (titre ? titre->text() : QStringLiteral("?"));
}

} // namespace

class TestResumeTotauxCard final : public QObject
{
    Q_OBJECT

private slots:
    void affichage_data();
    void affichage();
    void reconstruction();
    void titre();
};

void TestResumeTotauxCard::affichage_data()
{
    QTest::addColumn<ResultatTotaux>("totaux");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("attendu");

    const QString ht = QStringLiteral("ht");
    // The number of decimals passed is 0, yet two are expected without VAT; the last data row
    // passes 3 and expects two as well.
    QTest::newRow("sans TVA, remise 500: sous-total, remise, total à 2 décimales")
        << calculerTotaux(false, 0, {{2500, 2, 0, 0}}, ht, Nombre(500)) << 0
        << "Sous-total=5000.00 | Remise=500.00 || Total : 4500.00";
    QTest::newRow("sans TVA, sans remise")
        << calculerTotaux(false, 0, {{1500, 1, 0, 0}}, ht, Nombre(0)) << 0 << " || Total : 1500.00";
    // The discount is spread in proportion to the groups: 2000 of the 2500 bears 240 of the 300,
    // so VAT is 18 % of 1760, or 316.8, shown as 317, and 2516.8 gives 2517.
    QTest::newRow("groupes 0 % et 18 %: une ligne TVA 18 % du total")
        << calculerTotaux(true, 0, {{1000, 2, 0, 18}, {500, 1, 0, 0}}, ht, Nombre(300)) << 0
        << "Remise=300 | Total HT=2200 | TVA 18 %=317 || Total à payer TTC : 2517";
    QTest::newRow("deux taux non nuls: une ligne par taux et la TVA totale")
        << calculerTotaux(true, 2, {{100, 1, 0, 5.5}, {100, 1, 0, 19.25}}, ht, Nombre(0)) << 2
        << "Total HT=200.00 | TVA 5,5 %=5.50 | TVA 19,25 %=19.25 | TVA totale=24.75 || Total à payer TTC : "
           "224.75";
    QTest::newRow("seul le taux 0: une ligne TVA") << calculerTotaux(true, 0, {{800, 1, 0, 0}}, ht, Nombre(0))
                                                   << 0 << "Total HT=800 | TVA=0 || Total à payer TTC : 800";
    QTest::newRow("remise négative montrée")
        << calculerTotaux(true, 0, {{1000, 1, 0, 18}}, ht, Nombre(-100)) << 0
        << "Remise=-100 | Total HT=1100 | TVA 18 %=198 || Total à payer TTC : 1298";
    QTest::newRow("sans TVA, remise négative montrée")
        << calculerTotaux(false, 3, {{10, 1, 0, 0}}, ht, Nombre(-2.5)) << 3
        << "Sous-total=10.00 | Remise=-2.50 || Total : 12.50";
}

void TestResumeTotauxCard::affichage()
{
    QFETCH(ResultatTotaux, totaux);
    QFETCH(int, decimales);
    QFETCH(QString, attendu);
    const ResumeTotauxCard carte(totaux, decimales);
    QCOMPARE(carte.objectName(), QStringLiteral("resumeTotauxCard"));
    QCOMPARE(contenu(carte), attendu);
}

void TestResumeTotauxCard::reconstruction()
{
    const QString ht = QStringLiteral("ht");
    ResumeTotauxCard carte(calculerTotaux(true, 0, {{1000, 1, 0, 18}}, ht, Nombre(100)), 0);
    QCOMPARE(contenu(carte),
             QStringLiteral("Remise=100 | Total HT=900 | TVA 18 %=162 || Total à payer TTC : 1062"));
    // The line still carries a rate of 18, but VAT is off, so the total is the plain 1000. A row
    // of the former totals left among the card's children would still be found by contenu().
    carte.definirTotaux(calculerTotaux(false, 0, {{1000, 1, 0, 18}}, ht, Nombre(0)), 0);
    QCOMPARE(contenu(carte), QStringLiteral(" || Total : 1000.00"));
}

void TestResumeTotauxCard::titre()
{
    const ResumeTotauxCard carte(calculerTotaux(false, 0, {}, QStringLiteral("ht"), Nombre(0)), 0);
    const auto* titre = carte.findChild<QLabel*>(QStringLiteral("titreTotal"));
    QVERIFY(titre != nullptr);
    QCOMPARE(titre->property("styleTexte").toString(), QStringLiteral("titre"));
    QVERIFY(titre->property("accent").toBool());
    QCOMPARE(carte.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// A Q_OBJECT class declared in a .cpp needs its generated .moc included after it.
QTEST_MAIN(TestResumeTotauxCard)
#include "test_resume_totaux_card.moc"
