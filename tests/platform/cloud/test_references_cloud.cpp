/*
 * Builds document and collection references from a table of paths and checks the id and parent
 * they expose, or the error they throw. The chemins_data slot supplies the rows and chemins runs
 * once for each.
 */
#include <QTest>

#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/references_cloud.h"

class TestReferencesCloud : public QObject
{
    Q_OBJECT

private slots:
    // The document column picks the type to build. For rejected paths id and parent stay empty, as
    // they are not meant to be reached.
    void chemins_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<bool>("document");
        QTest::addColumn<bool>("valide");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("parent");
        // Collections and documents alternate along a path, so a document has an even number of
        // segments, four here, and a collection an odd number.
        QTest::newRow("document") << "boutiques/b1/ventes/v1" << true << true << "v1"
                                  << "boutiques/b1/ventes";
        QTest::newRow("document de premier niveau") << "boutiques/b1" << true << true << "b1"
                                                    << "boutiques";
        QTest::newRow("collection") << "boutiques/b1/ventes" << false << true << "ventes"
                                    << "boutiques/b1";
        // A top-level collection has no document above it, hence the empty parent.
        QTest::newRow("collection de premier niveau") << "boutiques" << false << true << "boutiques"
                                                      << "";
        QTest::newRow("document, segments impairs") << "boutiques/b1/ventes" << true << false << ""
                                                    << "";
        QTest::newRow("collection, segments pairs") << "boutiques/b1" << false << false << ""
                                                    << "";
        QTest::newRow("vide") << "" << false << false << ""
                              << "";
        // Dropping the empty segment would leave boutiques/b1, a valid document: the path must be
        // refused, not tidied up.
        QTest::newRow("barre au début") << "/boutiques/b1" << true << false << ""
                                        << "";
        QTest::newRow("barre à la fin") << "boutiques/b1/" << true << false << ""
                                        << "";
        // Likewise, merging the bars would give three segments, a valid collection.
        QTest::newRow("deux barres") << "boutiques//b1/ventes" << false << false << ""
                                     << "";
        QTest::newRow("une barre") << "/" << false << false << ""
                                   << "";
    }

    void chemins()
    {
        QFETCH(QString, chemin);
        QFETCH(bool, document);
        QFETCH(bool, valide);
        QFETCH(QString, id);
        QFETCH(QString, parent);
        try {
            if (document) {
                const RefDocument ref(chemin);
                QCOMPARE(ref.id(), id);
                QCOMPARE(ref.cheminParent(), parent);
            } else {
                const RefCollection ref(chemin);
                QCOMPARE(ref.id(), id);
                QCOMPARE(ref.cheminParent(), parent);
            }
            // Reached only if the constructor did not throw, so an invalid path that gets accepted
            // fails here, if not already in the comparisons above.
            QVERIFY2(valide, "chemin accepté");
        } catch (const ErreurCloud& e) {
            // A valid path that was refused fails here and shows the error's own message.
            QVERIFY2(!valide, qPrintable(e.message()));
            QCOMPARE(e.code(), QStringLiteral("invalid-argument"));
        }
    }
};

QTEST_GUILESS_MAIN(TestReferencesCloud)
#include "test_references_cloud.moc"
