/*
 * Checks how raw stock documents and movements become dormant articles, expiring lots and losses,
 * and how dates of several kinds are read. Small helpers build the documents as loosely typed
 * maps, and the stock and loss tests share a fixed clock and a price table. An article missing
 * from that table is left out of the stock lists but still counted among the losses. An unreadable
 * date is passed over quietly, while a quantity or a lot list of the wrong type raises an error.
 */
#include <QTest>

#include "app/domain/diagnostic/calcul_pertes.h"
#include "app/domain/diagnostic/calcul_stock_diagnostic.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
// Handed to the stock calculations as their current time, so ages and remaining days do not depend
// on the real clock.
const QDateTime maintenant(QDate(2025, 3, 15), QTime(12, 0));
// a1 costs 250, a2 is known at 0 and a9, used below, is absent. The stock lists treat 0 and absent
// differently; the losses flag both as an unknown price.
const QHash<QString, double> prp{{QStringLiteral("a1"), 250}, {QStringLiteral("a2"), 0}};

// Counts in hours so that a row can fall just short of a whole day. A negative number gives a
// moment in the future.
Valeur ilYa(qint64 heures)
{
    return Horodatage::depuisQDateTime(maintenant.addSecs(-heures * 3600));
}

// The quantity and the lots are taken as Valeur so that the error rows can pass text or a map in
// their place.
Carte stock(const QString& id, Valeur qte, Carte dates = {}, Valeur lots = {})
{
    Carte s{{QStringLiteral("id"), id}, {QStringLiteral("qte_totale"), qte}, {QStringLiteral("lots"), lots}};
    // Only the dates given are inserted; the others are absent from the map rather than null.
    for (const auto& [cle, valeur] : dates)
        s.inserer(cle, valeur);
    return s;
}

Carte lot(Valeur qte, Valeur dateExp, Valeur numLot = QStringLiteral("L1"))
{
    return {{QStringLiteral("qte"), qte},
            {QStringLiteral("date_exp"), dateExp},
            {QStringLiteral("num_lot"), numLot}};
}

// The quantity is signed, negative when stock leaves, and a movement has no date unless one is
// given.
MouvementStockBrut mouvement(const QString& type,
                             std::optional<QString> motif,
                             double qte,
                             std::optional<QDateTime> date = std::nullopt,
                             const QString& article = QStringLiteral("a1"))
{
    return {article, type, std::move(motif), qte, date};
}
} // namespace

// Dormant articles, lots near expiry, the tolerant date reader and the losses, over plain maps.
class TestSanteStockPertes : public QObject
{
    Q_OBJECT

private slots:
    void dormants_data();
    void dormants();
    void lots_data();
    void lots();
    void nomsEtValeurs();
    void erreursDeType_data();
    void erreursDeType();
    void dateTolerante();
    void origines_data();
    void origines();
    void pertes();
};

void TestSanteStockPertes::dormants_data()
{
    QTest::addColumn<Carte>("document");
    QTest::addColumn<qint64>("jours"); // -1: not dormant
    // 90 days and 23 hours count as 90 full days, which is not yet dormant; 91 days is.
    QTest::newRow("90 j 23 h") << stock(QStringLiteral("a1"), 10,
                                        {{QStringLiteral("derniere_sortie"), ilYa(90 * 24 + 23)}})
                               << qint64(-1);
    QTest::newRow("91 j") << stock(QStringLiteral("a1"), 10,
                                   {{QStringLiteral("derniere_sortie"), ilYa(91 * 24)}})
                          << qint64(91);
    // With no recorded exit, the age is counted from the last entry.
    QTest::newRow("entrée seule il y a 100 j")
        << stock(QStringLiteral("a1"), 10, {{QStringLiteral("derniere_entree"), ilYa(100 * 24)}})
        << qint64(100);
    // An empty map cannot be read as a date, so the exit is treated as missing and the entry is
    // used.
    QTest::newRow("sortie illisible, entrée") << stock(QStringLiteral("a1"), 10,
                                                       {{QStringLiteral("derniere_sortie"), Carte{}},
                                                        {QStringLiteral("derniere_entree"), ilYa(95 * 24)}})
                                              << qint64(95);
    // Without either date no age can be worked out, and the article is not listed.
    QTest::newRow("sans date") << stock(QStringLiteral("a1"), 10) << qint64(-1);
    // 200 days would be plenty, but a9 has no entry in the price table.
    QTest::newRow("sans PRP") << stock(QStringLiteral("a9"), 10,
                                       {{QStringLiteral("derniere_sortie"), ilYa(200 * 24)}})
                              << qint64(-1);
    QTest::newRow("stock vide") << stock(QStringLiteral("a1"), 0,
                                         {{QStringLiteral("derniere_sortie"), ilYa(200 * 24)}})
                                << qint64(-1);
    // A plain integer is read as milliseconds since the epoch. The fractional quantity gives a
    // value of 2.5 * 250 = 625.
    QTest::newRow("sortie en millisecondes")
        << stock(QStringLiteral("a1"), 2.5,
                 {{QStringLiteral("derniere_sortie"), Valeur(maintenant.addDays(-120).toMSecsSinceEpoch())}})
        << qint64(120);
}

void TestSanteStockPertes::dormants()
{
    QFETCH(Carte, document);
    QFETCH(qint64, jours);
    const QList<ArticleDormant> d = calculerArticlesDormants(
        maintenant, {{QStringLiteral("a1"), QStringLiteral("Riz")}}, prp, {document});
    if (jours < 0) {
        QVERIFY(d.isEmpty());
        return;
    }
    QCOMPARE(d.size(), 1);
    QCOMPARE(d.front().joursSansSortie, jours);
    QCOMPARE(d.front().nom, QStringLiteral("Riz"));
    // The expected quantity is read back from the row's document, so the table need not repeat it;
    // for 10 units the value is 2500.
    const double qte = document.valeur(QStringLiteral("qte_totale")).versReel();
    QCOMPARE(d.front().qteTotale, qte);
    QCOMPARE(d.front().valeurEnc, qte * 250);
}

void TestSanteStockPertes::lots_data()
{
    QTest::addColumn<Carte>("document");
    QTest::addColumn<QList<qint64>>("jours");
    // Turns hours ahead into the negative hours that ilYa expects.
    const auto dans = [](qint64 heures) { return ilYa(-heures); };
    // Days are cut towards zero: 12 hours either side of now give 0, and 36 hours ago gives -1,
    // where rounding down would give -2. Expired lots stay in the list, in the order of the
    // document.
    QTest::newRow("±12 h et −36 h") << stock(QStringLiteral("a1"), 5, {},
                                             Liste{lot(1, dans(12)), lot(2, dans(-12)), lot(3, dans(-36))})
                                    << QList<qint64>{0, 0, -1};
    // 30 days and 5 hours still count as 30 and are listed; 31 days is too far off.
    QTest::newRow("30 j listé, 31 j non")
        << stock(QStringLiteral("a1"), 5, {}, Liste{lot(1, dans(30 * 24 + 5)), lot(1, dans(31 * 24))})
        << QList<qint64>{30};
    // The empty lot and the two without a usable date are skipped without an error, and the last
    // lot is still read.
    QTest::newRow("quantité nulle ou date illisible")
        << stock(
               QStringLiteral("a1"), 5, {},
               Liste{lot(0, dans(24)), lot(1, QStringLiteral("bientôt")), lot(1, Valeur()), lot(1, dans(48))})
        << QList<qint64>{2};
    // An article with a total of 0 is passed over even though its lot still shows 4.
    QTest::newRow("stock à zéro") << stock(QStringLiteral("a1"), 0, {}, Liste{lot(4, dans(24))})
                                  << QList<qint64>{};
    QTest::newRow("sans PRP") << stock(QStringLiteral("a9"), 5, {}, Liste{lot(4, dans(24))})
                              << QList<qint64>{};
    // The text means midnight local time on the 20th, 4.5 days after noon on the 15th, hence 4.
    QTest::newRow("date en texte") << stock(QStringLiteral("a1"), 5, {},
                                            Liste{lot(1, QStringLiteral("2025-03-20"))})
                                   << QList<qint64>{4};
}

void TestSanteStockPertes::lots()
{
    QFETCH(Carte, document);
    QFETCH(QList<qint64>, jours);
    QList<qint64> lus;
    for (const LotProchePeremption& l : calculerLotsProchesPeremption(maintenant, {}, prp, {document}))
        lus << l.joursRestants;
    QCOMPARE(lus, jours);
}

void TestSanteStockPertes::nomsEtValeurs()
{
    const QList<Carte> stocks{
        stock(QStringLiteral("a1"), 10, {{QStringLiteral("derniere_sortie"), ilYa(100 * 24)}},
              Liste{lot(4, ilYa(-48), Valeur())}),
        stock(QStringLiteral("a2"), 3, {{QStringLiteral("derniere_sortie"), ilYa(100 * 24)}},
              Liste{lot(2.5, ilYa(-24))})};
    // The names table is empty, so the article id stands in for the name.
    const QList<ArticleDormant> d = calculerArticlesDormants(maintenant, {}, prp, stocks);
    QCOMPARE(d.size(), 2);
    QCOMPARE(d[0].nom, QStringLiteral("a1"));
    // 10 units at 250 each; the lot of 4 further down is worth 1000 in the same way.
    QCOMPARE(d[0].valeurEnc, 2500.0);
    // A physical article without a cost price: listed, valued 0.
    QCOMPARE(d[1].nom, QStringLiteral("a2"));
    QCOMPARE(d[1].valeurEnc, 0.0);

    const QList<LotProchePeremption> l = calculerLotsProchesPeremption(maintenant, {}, prp, stocks);
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[0].articleId, QStringLiteral("a1"));
    QCOMPARE(l[0].nom, QStringLiteral("a1"));
    // A null lot number gives an empty optional, not an empty string.
    QVERIFY(!l[0].numLot);
    QCOMPARE(l[0].valeurEnc, 1000.0);
    QCOMPARE(l[0].dateExp, maintenant.addDays(2));
    QCOMPARE(l[1].numLot, QStringLiteral("L1"));
    QCOMPARE(l[1].qte, 2.5);
    QCOMPARE(l[1].valeurEnc, 0.0);
}

void TestSanteStockPertes::erreursDeType_data()
{
    QTest::addColumn<Carte>("document");
    QTest::addColumn<QString>("message");
    // Text is not converted, even when it spells a number such as 10.
    QTest::newRow("qte_totale en texte") << stock(QStringLiteral("a1"), QStringLiteral("10"))
                                         << "Stock : le champ qte_totale doit être un nombre.";
    QTest::newRow("qte de lot en texte")
        << stock(QStringLiteral("a1"), 5, {}, Liste{lot(QStringLiteral("1"), ilYa(-24))})
        << "Stock : le champ qte doit être un nombre.";
    // A map in place of the list and a list holding a number give the same message.
    QTest::newRow("lots qui ne sont pas une liste") << stock(QStringLiteral("a1"), 5, {}, Carte{})
                                                    << "Stock : le champ lots doit être une liste de tables.";
    QTest::newRow("lot qui n'est pas une table") << stock(QStringLiteral("a1"), 5, {}, Liste{Valeur(3)})
                                                 << "Stock : le champ lots doit être une liste de tables.";
}

void TestSanteStockPertes::erreursDeType()
{
    QFETCH(Carte, document);
    QFETCH(QString, message);
    try {
        calculerLotsProchesPeremption(maintenant, {}, prp, {document});
        if (document.valeur(QStringLiteral("qte_totale")).estTexte())
            calculerArticlesDormants(maintenant, {}, prp, {document});
        // Reached when nothing was thrown. The catch below names ErreurValeur, so an exception of
        // another type would not satisfy the row.
        QFAIL("pas d'erreur de type");
    } catch (const ErreurValeur& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestSanteStockPertes::dateTolerante()
{
    QCOMPARE(lireDateTolerante(Valeur()), std::nullopt);
    // A date without a time becomes midnight in local time.
    QCOMPARE(lireDateTolerante(QStringLiteral("2024-05-01")), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    QCOMPARE(lireDateTolerante(QStringLiteral("2024-05-01T10:30:00.250")),
             QDateTime(QDate(2024, 5, 1), QTime(10, 30, 0, 250)));
    // The Z is honoured. The expected value is in local time, 01:00 for 00:00 UTC, which supposes
    // a local zone one hour ahead of UTC on that day.
    QCOMPARE(lireDateTolerante(QStringLiteral("2024-05-01T00:00:00Z")),
             QDateTime(QDate(2024, 5, 1), QTime(1, 0)));
    QCOMPARE(lireDateTolerante(QStringLiteral("pas une date")), std::nullopt);
    QCOMPARE(lireDateTolerante(Valeur(qint64(1714521600000))), QDateTime::fromMSecsSinceEpoch(1714521600000));
    QCOMPARE(lireDateTolerante(Horodatage::depuisMillisecondes(1714521600000)),
             QDateTime::fromMSecsSinceEpoch(1714521600000));
    QCOMPARE(lireDateTolerante(Carte{}), std::nullopt);
    // An integer is taken as milliseconds, but a fractional number is not a date.
    QCOMPARE(lireDateTolerante(1.5), std::nullopt);
}

void TestSanteStockPertes::origines_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("motif");
    QTest::addColumn<double>("qte");
    QTest::addColumn<int>("origine"); // -1: none
    // Typed as the column is, because a bare nullopt would not match the optional string that Qt
    // Test expects.
    const std::optional<QString> aucun;
    QTest::newRow("casse péremption") << "casse" << std::optional<QString>(QStringLiteral("peremption"))
                                      << -3.0 << static_cast<int>(OriginePerte::peremption);
    QTest::newRow("casse autre") << "casse" << std::optional<QString>(QStringLiteral("autre")) << -3.0
                                 << static_cast<int>(OriginePerte::autre);
    // A reason that is neither peremption nor autre falls back to casse, just as a missing one
    // does.
    QTest::newRow("casse motif quelconque") << "casse" << std::optional<QString>(QStringLiteral("chute"))
                                            << -3.0 << static_cast<int>(OriginePerte::casse);
    QTest::newRow("casse sans motif") << "casse" << aucun << -3.0 << static_cast<int>(OriginePerte::casse);
    QTest::newRow("ajustement d'inventaire")
        << "ajustement_inventaire" << aucun << -2.0 << static_cast<int>(OriginePerte::inventaire);
    QTest::newRow("ajustement") << "ajustement" << aucun << -2.0
                                << static_cast<int>(OriginePerte::inventaire);
    // An adjustment upwards adds stock, so it is no loss; the same kind with -2 counts as
    // inventaire.
    QTest::newRow("ajustement positif") << "ajustement" << aucun << 2.0 << -1;
    QTest::newRow("vente") << "vente" << aucun << -2.0 << -1;
    // A quantity of 0 is no loss even for a breakage.
    QTest::newRow("casse nulle") << "casse" << aucun << 0.0 << -1;
}

void TestSanteStockPertes::origines()
{
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, motif);
    QFETCH(double, qte);
    QFETCH(int, origine);
    const std::optional<OriginePerte> o = originePerteDe(type, motif, qte);
    // A missing origin is turned into -1 so that both outcomes fit the int column.
    QCOMPARE(o ? static_cast<int>(*o) : -1, origine);
}

void TestSanteStockPertes::pertes()
{
    // The four origins are present even when there are no movements.
    QCOMPARE(calculerPertes({}, prp).parOrigine.size(), 4);
    const QDateTime hier = maintenant.addDays(-1);
    const ResultatPertes r = calculerPertes(
        {mouvement(QStringLiteral("casse"), std::nullopt, -3, hier.addDays(-2)),
         mouvement(QStringLiteral("vente"), std::nullopt, -5, hier),
         mouvement(QStringLiteral("ajustement"), std::nullopt, -2, std::nullopt, QStringLiteral("a9")),
         mouvement(QStringLiteral("casse"), QStringLiteral("peremption"), -1.5, hier, QStringLiteral("a2"))},
        prp);
    // The sale is left out. The remaining lines run from the newest to the oldest, with the
    // undated one last.
    QCOMPARE(r.lignes.size(), 3);
    QCOMPARE(r.lignes[0].origine, OriginePerte::peremption);
    QCOMPARE(r.lignes[0].date, hier);
    // a2 is in the price table, but at 0, which counts here as unknown.
    QVERIFY(r.lignes[0].prpInconnu);
    QCOMPARE(r.lignes[1].origine, OriginePerte::casse);
    // Quantities turn positive in the result: 3 units at 250 make 750.
    QCOMPARE(r.lignes[1].qte, 3.0);
    QCOMPARE(r.lignes[1].valeurEnc, 750.0);
    QVERIFY(!r.lignes[1].prpInconnu);
    QCOMPARE(r.lignes[2].origine, OriginePerte::inventaire);
    QVERIFY(!r.lignes[2].date);
    QVERIFY(r.lignes[2].prpInconnu);
    // 3 + 1.5 + 2 = 6.5 units, whereas the value comes from a1 alone, since the lines without a
    // known price add 0.
    QCOMPARE(r.qteTotale, 6.5);
    QCOMPARE(r.valeurTotaleEnc, 750.0);
    QStringList libelles;
    for (const auto& [origine, total] : r.parOrigine)
        libelles << libelleOriginePerte(origine);
    // The labels come in a fixed order that does not depend on the movements.
    QCOMPARE(libelles, (QStringList{"Casse", "Péremption", "Autre motif", "Ajustements d'inventaire"}));
    QCOMPARE(r.total(OriginePerte::autre).qte, 0.0);
    QCOMPARE(r.total(OriginePerte::autre).valeurEnc, 0.0);
    QCOMPARE(r.total(OriginePerte::inventaire).qte, 2.0);
    QCOMPARE(r.total(OriginePerte::peremption).valeurEnc, 0.0);
}

// No application object is created here, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestSanteStockPertes)
#include "test_sante_stock_pertes.moc"
