/*
 * Drives the two independent halves of RechercheDifferee: a restartable delay that ends in the
 * echue signal, and request numbers that tell the latest request from an outdated one.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/core/utils/texte/recherche_differee.h"

class TestRechercheDifferee : public QObject
{
    Q_OBJECT

private slots:
    void changementsRapprochesNeDeclenchentQuUneFois()
    {
        RechercheDifferee recherche(nullptr, 30);
        QSignalSpy echues(&recherche, &RechercheDifferee::echue);
        recherche.relancer();
        recherche.relancer();
        QVERIFY(recherche.enAttente());
        recherche.relancer();
        QVERIFY(echues.wait(2000));
        // The first signal has already arrived, so this wait, over three times the 30 ms delay,
        // leaves time for a second one to show up in the count.
        QTest::qWait(100);
        QCOMPARE(echues.count(), 1);
        QVERIFY(!recherche.enAttente());
    }

    void attenteAnnuleeNeDeclenchePas()
    {
        RechercheDifferee recherche(nullptr, 20);
        QSignalSpy echues(&recherche, &RechercheDifferee::echue);
        recherche.relancer();
        recherche.annuler();
        QTest::qWait(100);
        QCOMPARE(echues.count(), 0);
    }

    void seuleLaDerniereRequeteEstCourante()
    {
        RechercheDifferee recherche;
        const quint64 premiere = recherche.nouvelleRequete();
        QVERIFY(recherche.estCourante(premiere));
        const quint64 seconde = recherche.nouvelleRequete();
        QVERIFY(!recherche.estCourante(premiere));
        QVERIFY(recherche.estCourante(seconde));
        // 0 is refused even while a request is current, so it can't pass for a real number.
        QVERIFY(!recherche.estCourante(0));
    }
};

QTEST_GUILESS_MAIN(TestRechercheDifferee)
#include "test_recherche_differee.moc"
