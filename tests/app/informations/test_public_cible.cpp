/*
 * Checks how a stored audience list is expanded, how one audience is matched against it, and how
 * the chip selector lets a user change it. The first two are tables over plain functions. The
 * selector test drives real buttons with mouse clicks: a click calls the owner's callback with the
 * new selection, and the chips change only when the owner passes that selection back.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/presentation/widgets/informations/selecteur_public_cible.h"

// Audience keys, membership and the selector.
class TestPublicCible final : public QObject
{
    Q_OBJECT

private slots:
    void normalisation_data();
    void normalisation();
    void appartenance_data();
    void appartenance();
    void selecteur();
};

void TestPublicCible::normalisation_data()
{
    QTest::addColumn<QStringList>("stocke");
    QTest::addColumn<QStringList>("attendu");
    // The single key "reseau" stands for these four, and is replaced by them in this order.
    const QStringList reseau{"preselectionne", "dealer", "superdealer", "distributeur"};
    QTest::newRow("reseau") << QStringList{"reseau"} << reseau;
    QTest::newRow("valeur inconnue écartée") << QStringList{"boutique", "x"} << QStringList{"boutique"};
    // "dealer" is already in first place, so expanding "reseau" adds only the three other keys
    // after it.
    QTest::newRow("première place gardée")
        << QStringList{"dealer", "reseau"}
        << QStringList{"dealer", "preselectionne", "superdealer", "distributeur"};
    // The second "boutique" goes, and so does the final "dealer", which the expansion of "reseau"
    // has already brought in.
    QTest::newRow("doublons") << QStringList{"boutique", "boutique", "reseau", "dealer"}
                              << QStringList{"boutique", "preselectionne", "dealer", "superdealer",
                                             "distributeur"};
    QTest::newRow("vide") << QStringList() << QStringList();
}

void TestPublicCible::normalisation()
{
    QFETCH(QStringList, stocke);
    QFETCH(QStringList, attendu);
    QCOMPARE(normaliserPublicCible(stocke), attendu);
}

void TestPublicCible::appartenance_data()
{
    QTest::addColumn<QStringList>("cible");
    QTest::addColumn<std::optional<QString>>("audience");
    QTest::addColumn<bool>("dedans");
    const std::optional<QString> aucune;
    // The values streamed into a row must have the exact type of the column, so a plain text has
    // to be wrapped in the optional first.
    const auto a = [](const char* cle) { return std::optional<QString>(QString::fromLatin1(cle)); };
    // An empty target is open to everyone, even to a reader with no audience.
    QTest::newRow("cible vide, sans audience") << QStringList() << aucune << true;
    QTest::newRow("cible vide, boutique") << QStringList() << a("boutique") << true;
    // Once a target is set, a reader with no audience is outside it.
    QTest::newRow("cible, sans audience") << QStringList{"boutique"} << aucune << false;
    QTest::newRow("reseau, superdealer") << QStringList{"reseau"} << a("superdealer") << true;
    QTest::newRow("reseau, preselectionne") << QStringList{"reseau"} << a("preselectionne") << true;
    QTest::newRow("reseau, boutique") << QStringList{"reseau"} << a("boutique") << false;
    // The network keys do not include one another: "dealer" admits neither those listed after it
    // in the network nor the one before.
    QTest::newRow("dealer, dealer") << QStringList{"dealer"} << a("dealer") << true;
    QTest::newRow("dealer, superdealer") << QStringList{"dealer"} << a("superdealer") << false;
    QTest::newRow("dealer, distributeur") << QStringList{"dealer"} << a("distributeur") << false;
    QTest::newRow("dealer, preselectionne") << QStringList{"dealer"} << a("preselectionne") << false;
    QTest::newRow("distributeur, dealer") << QStringList{"distributeur"} << a("dealer") << false;
    // Membership accepts an unknown value that equals the audience, although normalisation drops
    // the same value.
    QTest::newRow("valeur inconnue gardée telle quelle") << QStringList{"x"} << a("x") << true;
}

void TestPublicCible::appartenance()
{
    QFETCH(QStringList, cible);
    QFETCH(std::optional<QString>, audience);
    QFETCH(bool, dedans);
    QCOMPARE(estDansPublicCible(cible, audience), dedans);
}

// The selector shows what it is given and hands each new selection to its owner, who shows it again.
void TestPublicCible::selecteur()
{
    QStringList recue;
    int appels = 0;
    // The callback needs the selector that is being built with it, so it goes through this
    // pointer, which must be set before the first click.
    SelecteurPublicCible* s = nullptr;
    SelecteurPublicCible selecteur(normaliserPublicCible({"reseau"}), [&](QStringList nouvelle) {
        recue = nouvelle;
        ++appels;
        s->afficher(nouvelle);
    });
    s = &selecteur;
    selecteur.show();
    // Chips are found by object name, the prefix followed by the audience key, with "tous" for the
    // chip that means no restriction.
    const auto puce = [&selecteur](const QString& cle) {
        return selecteur.findChild<QPushButton*>(QStringLiteral("puce_public_") + cle);
    };
    QVERIFY(!puce("tous")->isChecked());
    QVERIFY(!puce("boutique")->isChecked());
    for (const QString& cle : publicCible::clesReseau())
        QVERIFY(puce(cle)->isChecked());

    // Deselecting every chip down to the last gives the empty selection, "Tous" then selected.
    for (const QString& cle : publicCible::clesReseau())
        QTest::mouseClick(puce(cle), Qt::LeftButton);
    QCOMPARE(recue, QStringList());
    QVERIFY(puce("tous")->isChecked());
    // A tap on "Tous" gives the empty set whatever its state.
    QTest::mouseClick(puce("boutique"), Qt::LeftButton);
    QCOMPARE(recue, QStringList{"boutique"});
    QVERIFY(!puce("tous")->isChecked());
    QTest::mouseClick(puce("tous"), Qt::LeftButton);
    QCOMPARE(recue, QStringList());
    QTest::mouseClick(puce("tous"), Qt::LeftButton);
    QCOMPARE(recue, QStringList());
    QVERIFY(puce("tous")->isChecked());
    // Four clicks on the network chips, one on "boutique" and two on "Tous". The last is reported
    // too, although "Tous" was already selected.
    QCOMPARE(appels, 7);

    // Without its owner showing the new selection, the chips keep showing the one given.
    SelecteurPublicCible fixe({"dealer"}, [](QStringList) {});
    fixe.show();
    auto* dealer = fixe.findChild<QPushButton*>(QStringLiteral("puce_public_dealer"));
    QTest::mouseClick(dealer, Qt::LeftButton);
    // The callback ignored the new selection, so the click must not leave the chip unchecked as a
    // plain checkable button would.
    QVERIFY(dealer->isChecked());
}

QTEST_MAIN(TestPublicCible)
#include "test_public_cible.moc"
