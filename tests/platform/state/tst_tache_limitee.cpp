#include <chrono>

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include "platform/state/tache_detachee.h"
#include "platform/state/tache_limitee.h"
#include "platform/values/erreur.h"

namespace
{
using namespace std::chrono_literals;

// Gives valeur after ms (at once for 0), or fails then when echoue.
QCoro::Task<int> valeurApres(int ms, int valeur, bool echoue = false)
{
    if (ms > 0) {
        QTimer t;
        t.setSingleShot(true);
        t.start(ms);
        co_await t;
    }
    if (echoue)
        throw Erreur(QStringLiteral("lecture impossible"));
    co_return valeur;
}
} // namespace

class TestTacheLimitee : public QObject
{
    Q_OBJECT

private slots:
    void valeurOuDefaut_data()
    {
        QTest::addColumn<int>("delaiMs");
        QTest::addColumn<bool>("echoue");
        QTest::addColumn<int>("attendu");
        QTest::newRow("sans attente") << 0 << false << 7;
        QTest::newRow("dans le délai") << 5 << false << 7;
        QTest::newRow("échec sans attente") << 0 << true << -1;
        QTest::newRow("échec dans le délai") << 5 << true << -1;
        QTest::newRow("hors délai") << 400 << false << -1;
    }

    void valeurOuDefaut()
    {
        QFETCH(int, delaiMs);
        QFETCH(bool, echoue);
        QFETCH(int, attendu);
        QCOMPARE(QCoro::waitFor(auPlusTard(valeurApres(delaiMs, 7, echoue), 100ms, -1)), attendu);
        // A task past its limit still runs to its end.
        QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 2000);
    }
};

QTEST_GUILESS_MAIN(TestTacheLimitee)
#include "tst_tache_limitee.moc"
