/*
 * Checks the dynamic value type and its ordered map, then the field paths that reach into nested
 * maps, and the generated document identifiers. The map tests follow one rule through growth,
 * replacement and removal: a key keeps its place until it is removed, and comes back at the end.
 * The path tests go from text to segments and back to a canonical text, so splitting and joining
 * must agree on quoting.
 */
#include <QRegularExpression>
#include <QTest>

#include "platform/values/chemin_champ.h"
#include "platform/values/erreur.h"
#include "platform/values/identifiant.h"
#include "platform/values/valeur.h"

class TestValeur : public QObject
{
    Q_OBJECT

private slots:
    void entierEtReelRestentDistincts()
    {
        QVERIFY(Valeur(12).estEntier());
        QVERIFY(Valeur(12.0).estReel());
        QVERIFY(!(Valeur(12) == Valeur(12.0)));
        QCOMPARE(Valeur(12).versReel(), 12.0);
        // The conversion works one way only: an integer reads as a real, but a real gives the
        // fallback, here -1, even when it is whole.
        QCOMPARE(Valeur(12.0).versEntier(-1), qint64(-1));
        QVERIFY(Valeur(true).estBooleen());
        // C++ prefers turning a string literal into bool over building a string class from it, so
        // this guards against "a" being stored as true.
        QVERIFY(Valeur("a").estTexte());
        QVERIFY(Valeur(qint64(1) << 40).estEntier());
    }

    void carteGardeLOrdre()
    {
        Carte c{{"z", 1}, {"a", 2}, {"m", 3}};
        // Inserting an existing key replaces its value in place, so a stays second, while the new
        // key b goes last.
        c.inserer("a", 20);
        c["b"] = 4;
        QCOMPARE(c.cles(), (QStringList{"z", "a", "m", "b"}));
        QCOMPARE(c.valeur("a"), Valeur(20));
        QVERIFY(c.retirer("z"));
        QVERIFY(!c.retirer("z"));
        QCOMPARE(c.cles(), (QStringList{"a", "m", "b"}));
        QCOMPARE(c.valeur("b"), Valeur(4));
        // Once removed, z has lost its first place and is added at the end.
        c.inserer("z", 5);
        QCOMPARE(c.cles(), (QStringList{"a", "m", "b", "z"}));
        QCOMPARE(*c.trouver("m"), Valeur(3));
        // Equality ignores the order of keys.
        QCOMPARE(c, (Carte{{"z", 5}, {"b", 4}, {"m", 3}, {"a", 20}}));
    }

    // Small maps are searched in order and large ones through an index: both find, replace and
    // remove alike, as the map grows past the index and shrinks back.
    void carteGrandissanteEtRetrecissante()
    {
        Carte c;
        QStringList attendues;
        // After each insertion all the keys so far are searched again, so an entry lost while
        // passing from one search method to the other is reported with the size at which it
        // happened.
        for (int i = 0; i < 40; ++i) {
            const QString cle = QStringLiteral("k%1").arg(i);
            QVERIFY(!c.contient(cle));
            c.inserer(cle, i);
            attendues.push_back(cle);
            for (int j = 0; j <= i; ++j)
                QVERIFY2(c.contient(QStringLiteral("k%1").arg(j)),
                         qPrintable(QStringLiteral("%1 / %2").arg(j).arg(i)));
        }
        c.inserer(QStringLiteral("k3"), 300);
        QCOMPARE(c.cles(), attendues);
        QCOMPARE(c.valeur(QStringLiteral("k3")), Valeur(300));
        // Removes k0 to k36 by twos, 19 keys out of 40. The 21 left must keep their order and
        // still be found although their positions have moved.
        for (int i = 0; i < 38; i += 2) {
            QVERIFY(c.retirer(QStringLiteral("k%1").arg(i)));
            attendues.removeOne(QStringLiteral("k%1").arg(i));
        }
        QCOMPARE(c.cles(), attendues);
        // Each value is the number in its key, except k3, which was replaced by 300.
        for (const QString& cle : attendues)
            QCOMPARE(c.valeur(cle), cle == QLatin1String("k3") ? Valeur(300) : Valeur(cle.mid(1).toInt()));
        QVERIFY(!c.contient(QStringLiteral("k0")));
        QVERIFY(c.trouver(QStringLiteral("k36")) == nullptr);
        c.inserer(QStringLiteral("k0"), 0);
        QCOMPARE(c.cles().last(), QStringLiteral("k0"));
        QVERIFY(c.contient(QStringLiteral("k0")));
    }

    void copieSurEcriture()
    {
        Valeur original(Carte{{"liste", Liste{1, 2}}, {"n", 1}});
        Valeur copie = original;
        copie.carteModifiable()["n"] = 2;
        // The change is two levels down: both the map and the list inside it must be separated
        // from the original, whose list keeps its 2 items while the copy's has 3.
        copie.carteModifiable()["liste"].listeModifiable().push_back(3);
        QCOMPARE(original["n"], Valeur(1));
        QCOMPARE(original["liste"].liste().size(), size_t(2));
        QCOMPARE(copie["liste"].liste().size(), size_t(3));
        // Reading a missing key, or a key of something that is not a map, gives a null value
        // instead of an error.
        QVERIFY(original["absent"].estNul());
        QVERIFY(Valeur(1)["x"].estNul());
    }

    void cheminsDansLesCartes()
    {
        Carte c;
        // The maps on the way, stock and lot-42, do not exist yet and are created by the call.
        c.definirChemin({"stock", "lot-42", "qte"}, 5);
        c.definirChemin({"stock", "total"}, 7.5);
        QCOMPARE(*c.trouverChemin({"stock", "lot-42", "qte"}), Valeur(5));
        QCOMPARE(c.valeur("stock").carte().cles(), (QStringList{"lot-42", "total"}));
        // total holds 7.5, not a map, so a path going through it finds nothing.
        QVERIFY(!c.trouverChemin({"stock", "total", "x"}));
        QVERIFY(c.retirerChemin({"stock", "lot-42"}));
        QVERIFY(!c.retirerChemin({"stock", "lot-42"}));
        QCOMPARE(c.valeur("stock").carte().cles(), (QStringList{"total"}));
        // A non-map on the way is replaced.
        c.definirChemin({"stock", "total", "ht"}, 1);
        // The earlier 7.5 has given way to a map holding ht.
        QCOMPARE(*c.trouverChemin({"stock", "total", "ht"}), Valeur(1));
    }

    void cheminsDeChamp_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("canonique");
        QTest::newRow("simple") << "a" << QStringList{"a"} << "a";
        QTest::newRow("pointe") << "config_tva.active" << QStringList{"config_tva", "active"}
                                << "config_tva.active";
        QTest::newRow("quote") << "stock.`lot-42`" << QStringList{"stock", "lot-42"} << "stock.`lot-42`";
        // Without the C++ escapes the text is `a\`b\\c`: inside backquotes a backslash protects a
        // backquote or another backslash, which leaves the single segment a`b\c.
        QTest::newRow("echappes") << "`a\\`b\\\\c`" << QStringList{"a`b\\c"} << "`a\\`b\\\\c`";
        QTest::newRow("point dans quotes") << "`a.b`.c" << QStringList{"a.b", "c"} << "`a.b`.c";
        // Splitting accepts the hyphen without quotes, but joining adds them, so the canonical
        // text can differ from the one read.
        QTest::newRow("non simple sans quotes")
            << "par_emplacement.loc-1" << QStringList{"par_emplacement", "loc-1"}
            << "par_emplacement.`loc-1`";
    }

    void cheminsDeChamp()
    {
        QFETCH(QString, texte);
        QFETCH(QStringList, segments);
        QFETCH(QString, canonique);
        QCOMPARE(decouperCheminChamp(texte), segments);
        QCOMPARE(joindreCheminChamp(segments), canonique);
    }

    void cheminsDeChampInvalides_data()
    {
        QTest::addColumn<QString>("texte");
        // Each row has an empty segment or an unclosed quote; backquotes do not make an empty name
        // valid.
        QTest::newRow("vide") << "";
        QTest::newRow("segment vide") << "a..b";
        QTest::newRow("point final") << "a.";
        QTest::newRow("quote non fermee") << "`abc";
        QTest::newRow("quotes vides") << "``";
    }

    void cheminsDeChampInvalides()
    {
        QFETCH(QString, texte);
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, decouperCheminChamp(texte));
    }

    void identifiants()
    {
        static const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9]{20}$"));
        const QString a = genererIdDocument();
        QVERIFY(forme.match(a).hasMatch());
        // Two calls in a row must not give the same identifier.
        QVERIFY(a != genererIdDocument());
    }
};

QTEST_APPLESS_MAIN(TestValeur)
#include "test_valeur.moc"
