/*
 * Checks how a stock document becomes a list of shares, and how a requested quantity is spread
 * over them. Each row builds the document with small helpers, passes it to partsDisponibles or
 * suggererParts and compares the result as one short text, so that lot, location, quantity and
 * order are checked together. The last test looks at the stored form of a share instead.
 * Everything works on values built in memory, so no application object is needed.
 */
#include <QTest>

#include "app/data/repositories/stock/repartition_stock.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

// Without an expiry, date_exp is still written and holds null: an undated lot here has a null
// date, not a missing key.
Valeur lot(const char* numero,
           const char* emplacement,
           Valeur qte,
           std::optional<qint64> expirationMs = std::nullopt)
{
    Carte l{{"num_lot", numero}, {"emplacement_id", emplacement}, {"qte", qte}};
    l.inserer("date_exp",
              expirationMs ? Valeur(Horodatage::depuisMillisecondes(*expirationMs)) : Valeur(nullptr));
    return Valeur(std::move(l));
}

Carte stock(Liste lots, Carte parEmplacement)
{
    return Carte{{"lots", Valeur(std::move(lots))}, {"par_emplacement", Valeur(std::move(parEmplacement))}};
}

// "L1@A:2" per share, "-@A:2" for a lot-less one.
QString decrire(const QList<AppRepartitionLot>& parts)
{
    QStringList textes;
    for (const AppRepartitionLot& p : parts)
        textes.append(
            QStringLiteral("%1@%2:%3").arg(p.numLot.value_or("-"), p.emplacementId, p.quantite.texte()));
    return textes.join(' ');
}

// Times in milliseconds, 92 days apart. Only their order matters to the fefo rows: mars expires
// first.
const qint64 mars = 1709251200000;
const qint64 juin = 1717200000000;

} // namespace

class TestRepartitionStock final : public QObject
{
    Q_OBJECT

private slots:
    void disponibles_data();
    void disponibles();
    void suggestion_data();
    void suggestion();
    void lotGardeSesChamps();
};

void TestRepartitionStock::disponibles_data()
{
    QTest::addColumn<Carte>("stock");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("sans document") << Carte{} << "";
    // The lots hold 5 + 3 of the 10 units at A; the 2 left over become a share without a lot,
    // listed last.
    QTest::newRow("lots et reste sans lot")
        << stock({lot("L1", "A", 5), lot("L2", "A", 3)}, Carte{{"A", 10}}) << "L1@A:5 L2@A:3 -@A:2";
    QTest::newRow("sans lots: chaque emplacement")
        << stock({}, Carte{{"A", 4}, {"B", 0}, {"C", 1.5}}) << "-@A:4 -@C:1.5";
    // L1 and L2 give no share, yet their quantities count in the remainder: 5 - (0 - 1 + 2) = 4.
    // Skipping the negative lot would give 3.
    QTest::newRow("un lot vide compte dans le reste")
        << stock({lot("L1", "A", 0), lot("L2", "A", -1), lot("L3", "A", 2)}, Carte{{"A", 5}})
        << "L3@A:2 -@A:4";
    QTest::newRow("lot sans emplacement compte pour \"\"")
        << stock({Valeur(Carte{{"num_lot", "L9"}, {"qte", 2}})}, Carte{{"", 3}}) << "L9@:2 -@:1";
}

void TestRepartitionStock::disponibles()
{
    QFETCH(Carte, stock);
    QFETCH(QString, attendu);
    QCOMPARE(decrire(partsDisponibles(stock)), attendu);
}

void TestRepartitionStock::suggestion_data()
{
    QTest::addColumn<Carte>("stock");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<QString>("strategie");
    QTest::addColumn<QString>("attendu");
    // Stored neither by date nor with the undated lot last, so the fefo rows pass only if the lots
    // are really sorted. They hold all 6 units at A, which leaves no lot-less share.
    const Carte dates =
        stock({lot("JUIN", "A", 2, juin), lot("SANS", "A", 2), lot("MARS", "A", 2, mars)}, Carte{{"A", 6}});
    QTest::newRow("fefo: mars puis juin, le non daté en dernier") << dates << 3 << "fefo"
                                                                  << "MARS@A:2 JUIN@A:1";
    QTest::newRow("fefo: tout") << dates << 6 << "fefo"
                                << "MARS@A:2 JUIN@A:2 SANS@A:2";
    // L1 and L2 cover A entirely, while B has one unit outside L3: 7 units in all, the limit that
    // the rows asking for 7 and 8 rely on.
    const Carte trois =
        stock({lot("L1", "A", 2), lot("L2", "A", 2), lot("L3", "B", 2)}, Carte{{"A", 4}, {"B", 3}});
    QTest::newRow("lifo: le dernier d'abord") << trois << 3 << "lifo"
                                              << "L3@B:2 L2@A:1";
    QTest::newRow("manuel: ordre stocké") << trois << 3 << "manuel"
                                          << "L1@A:2 L2@A:1";
    QTest::newRow("inconnue: ordre stocké") << trois << 1 << "autre"
                                            << "L1@A:1";
    QTest::newRow("les lots puis le reste sans lot") << trois << 7 << "fifo"
                                                     << "L1@A:2 L2@A:2 L3@B:2 -@B:1";
    // 8 units against 7 available give an empty list, not a partial split.
    QTest::newRow("plus que tout le stock: rien") << trois << 8 << "fifo"
                                                  << "";
    QTest::newRow("quantité nulle") << trois << 0 << "fifo"
                                    << "";
    QTest::newRow("lot vide jamais suggéré")
        << stock({lot("L0", "A", 0), lot("L1", "A", 1)}, Carte{{"A", 3}}) << 3 << "fifo"
        << "L1@A:1 -@A:2";
    // A is emptied first, then B gives only the 2 units still needed out of its 5.
    QTest::newRow("sans lots: par emplacement") << stock({}, Carte{{"A", 1}, {"B", 5}}) << 3 << "fifo"
                                                << "-@A:1 -@B:2";
    QTest::newRow("sans lots ni emplacements") << stock({}, Carte{}) << 1 << "fifo"
                                               << "";
}

void TestRepartitionStock::suggestion()
{
    QFETCH(Carte, stock);
    QFETCH(int, quantite);
    QFETCH(QString, strategie);
    QFETCH(QString, attendu);
    QCOMPARE(decrire(suggererParts(stock, Nombre(quantite), strategie)), attendu);
}

// The share carries the lot's extra fields into its stored form. The key list is compared in
// order, the date comes back as plain milliseconds, and the quantity is the 1 unit taken, not the
// 4 in the lot.
void TestRepartitionStock::lotGardeSesChamps()
{
    const Carte s{{"lots", Liste{Valeur(Carte{{"num_lot", "L12"},
                                              {"emplacement_id", "E3"},
                                              {"qte", 4},
                                              {"date_exp", Horodatage::depuisMillisecondes(mars)},
                                              {"num_serie", "S-1"},
                                              {"numero_bl", "BL-7"}})}},
                  {"par_emplacement", Carte{{"E3", 4}}}};
    const QList<AppRepartitionLot> parts = suggererParts(s, Nombre(1), "fefo");
    QCOMPARE(parts.size(), 1);
    const Carte stockee = parts.first().versFirestore();
    QCOMPARE(stockee.cles(), (QStringList{"emplacement_id", "num_lot", "quantite", "date_expiration",
                                          "num_serie", "numero_bl"}));
    QCOMPARE(stockee.valeur("date_expiration"), Valeur(mars));
    QCOMPARE(stockee.valeur("num_serie"), Valeur("S-1"));
    QCOMPARE(stockee.valeur("numero_bl"), Valeur("BL-7"));
    QCOMPARE(stockee.valeur("quantite"), Valeur(1));
}

QTEST_APPLESS_MAIN(TestRepartitionStock)
#include "test_repartition_stock.moc"
