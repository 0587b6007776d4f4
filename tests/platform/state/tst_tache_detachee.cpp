#include <exception>
#include <memory>
#include <stdexcept>

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Fails at once (ms 0, before any suspension) or after a timer.
QCoro::Task<> echecApres(int ms, std::exception_ptr echec)
{
    if (ms > 0) {
        QTimer t;
        t.setSingleShot(true);
        t.start(ms);
        co_await t;
    }
    std::rethrow_exception(echec);
}

} // namespace

class TestTacheDetachee : public QObject
{
    Q_OBJECT

private slots:
    void echecJournaliseEtSignale_data()
    {
        QTest::addColumn<int>("delaiMs");
        QTest::addColumn<bool>("erreurSysteme");
        QTest::newRow("après une attente, erreur du système") << 5 << true;
        QTest::newRow("sans attente, autre exception") << 0 << false;
    }
    void echecJournaliseEtSignale()
    {
        QFETCH(int, delaiMs);
        QFETCH(bool, erreurSysteme);
        const std::exception_ptr echec =
            erreurSysteme ? std::make_exception_ptr(Erreur(QStringLiteral("écriture refusée")))
                          : std::make_exception_ptr(std::runtime_error("écriture refusée"));
        QObject contexte;
        QString signale;
        QTest::ignoreMessage(QtWarningMsg, "Tâche détachée en échec (QObject) : écriture refusée");
        lancerDetache(echecApres(delaiMs, echec), &contexte,
                      [&](std::exception_ptr e) { signale = texteErreur(e); });
        QTRY_COMPARE(signale, QStringLiteral("écriture refusée"));
    }

    void contexteDetruitJournaliseSansSignaler()
    {
        auto contexte = std::make_unique<QObject>();
        bool signale = false;
        bool journalise = false;
        lancerDetache(echecApres(5, std::make_exception_ptr(Erreur(QStringLiteral("perdue")))),
                      contexte.get(), [&](std::exception_ptr) { signale = true; });
        contexte.reset();
        static bool* vu = nullptr;
        vu = &journalise;
        const QtMessageHandler precedent =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                if (type == QtWarningMsg && m == QStringLiteral("Tâche détachée en échec (QObject) : perdue"))
                    *vu = true;
            });
        QTRY_VERIFY(journalise);
        qInstallMessageHandler(precedent);
        QVERIFY(!signale);
    }

    void reussiteSansMessage()
    {
        QObject contexte;
        bool fini = false;
        lancerDetache(
            [](bool* f) -> QCoro::Task<> {
                QTimer t;
                t.setSingleShot(true);
                t.start(1);
                co_await t;
                *f = true;
            }(&fini),
            &contexte, [](std::exception_ptr) { QFAIL("aucun échec attendu"); });
        QTRY_VERIFY(fini);
    }
};

QTEST_GUILESS_MAIN(TestTacheDetachee)
#include "tst_tache_detachee.moc"
