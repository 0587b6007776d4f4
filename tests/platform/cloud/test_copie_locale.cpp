/*
 * Drives the local SQLite copy through sends that are not awaited and reads that are, then reopens
 * the file to see what lasted. A read acts as a barrier: once it answers, everything sent before
 * it has been applied. Documents carry a single number, so one integer tells which version a read
 * saw. Further cases cover eviction under a tiny size limit and a file that isn't a database.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "attente_cloud.h"
#include "platform/cloud/copie_locale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/references_cloud.h"
#include "platform/cloud/requete_cloud.h"

// The copy's SQLite work runs on its worker: what is sent without waiting is seen by the reads that
// follow, reads answer in the order asked, and what was sent is on disk once the copy is gone.
class TestCopieLocale : public QObject
{
    Q_OBJECT

private slots:
    void envoisVusDansLOrdreEtGardes();
    void evictionApresLesEnvois();
    void fichierIllisible();

private:
    // The modification time decides which version wins, so callers choose it with care.
    static CopieLocale::DocumentLocal document(const QString& chemin, qint64 n, qint64 modificationUs)
    {
        return {chemin, Carte{{QStringLiteral("n"), n}}, Horodatage::depuisMicrosecondes(modificationUs)};
    }
    // Gives -1 for a document that is unknown or has no fields, a value no test stores, so an
    // absence fails the comparison instead of passing as 0.
    static qint64 champN(const std::optional<CopieLocale::DocumentLocal>& d)
    {
        return d && d->champs ? d->champs->valeur(QStringLiteral("n")).versEntier() : -1;
    }
    // Relies on the answer holding an entry for every path asked, empty when the copy has no such
    // document.
    static std::optional<CopieLocale::DocumentLocal> lu(CopieLocale& copie, const QString& chemin)
    {
        return attendre(copie.lire({chemin})).documents.at(chemin);
    }
};

void TestCopieLocale::envoisVusDansLOrdreEtGardes()
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("copie.sqlite"));
    const RequeteCloud requete{RefCollection(QStringLiteral("c"))};
    qint64 taille = 0;
    qint64 second = 0;
    {
        CopieLocale copie(fichier, 1 << 20);
        // Also records c/a as the result of the query under the key "r", which the read by query
        // below finds again as its one candidate.
        copie.enregistrer({document(QStringLiteral("c/a"), 2, 2000)}, &requete, QStringLiteral("r"),
                          {QStringLiteral("c/a")});
        // An older version sent after is ignored; the read waits for both.
        copie.enregistrer({document(QStringLiteral("c/a"), 1, 1000)});
        QCOMPARE(champN(lu(copie, QStringLiteral("c/a"))), 2);
        QCOMPARE(attendre(copie.lire({}, requete, QStringLiteral("r"))).candidats.size(), size_t(1));
        // Reads asked before and after a change answer in that order, each with what was sent before it.
        QCoro::Task<CopieLocale::Lecture> avant = copie.lire({QStringLiteral("c/a")});
        copie.enregistrer({document(QStringLiteral("c/a"), 3, 2500)});
        QCoro::Task<CopieLocale::Lecture> apres = copie.lire({QStringLiteral("c/a")});
        std::vector<qint64> vus;
        // The task is taken by value so that the coroutine owns it while suspended. The lambda
        // itself must outlive both calls, because its capture lives in it.
        const auto noter = [&vus](QCoro::Task<CopieLocale::Lecture> t) -> QCoro::Task<> {
            const CopieLocale::Lecture l = co_await t;
            vus.push_back(champN(l.documents.at(QStringLiteral("c/a"))));
        };
        // The later read is awaited first on purpose: the order in vus then comes from the copy's
        // answers, not from the order of waiting.
        QCoro::Task<> lectureApres = noter(std::move(apres));
        QCoro::Task<> lectureAvant = noter(std::move(avant));
        attendre(std::move(lectureApres));
        attendre(std::move(lectureAvant));
        QCOMPARE(vus, (std::vector<qint64>{2, 3}));

        const std::vector<EcritureCloud> ecritures = {
            EcritureCloud(EcritureCloud::Genre::Definir, QStringLiteral("c/b"), {{QStringLiteral("n"), 5}})};
        const qint64 premier = copie.mettreEnAttente(QStringLiteral("op-1"), ecritures);
        second = copie.mettreEnAttente(QStringLiteral("op-2"), ecritures);
        QVERIFY(second > premier);
        // Confirming takes op-1 out of the queue, which leaves op-2 alone, and its write stays
        // visible in c/b.
        copie.confirmer(premier, ecritures, Horodatage::depuisMicrosecondes(3000));
        QCOMPARE(attendre(copie.enAttente()).size(), size_t(1));
        QCOMPARE(champN(lu(copie, QStringLiteral("c/b"))), 5);

        // Sent just before the copy goes: written all the same.
        copie.enregistrer({document(QStringLiteral("c/d"), 7, 4000)});
        // Empties the queue, which is checked only after reopening, so the removal must have
        // reached the disk.
        copie.retirer(second);
        copie.enregistrer({document(QStringLiteral("c/e"), 8, 4000)});
        QCOMPARE(champN(lu(copie, QStringLiteral("c/e"))), 8);
        // Taken after the read of c/e, so the size covers all that was sent so far. Adding c/f
        // must then make the reopened copy larger than this.
        taille = copie.taille();
        copie.enregistrer({document(QStringLiteral("c/f"), 9, 4000)});
    }
    // Opened only after the block above has destroyed the first copy, so nothing here can come
    // from its memory.
    CopieLocale rouverte(fichier, 1 << 20);
    QCOMPARE(champN(lu(rouverte, QStringLiteral("c/a"))), 3);
    QCOMPARE(champN(lu(rouverte, QStringLiteral("c/d"))), 7);
    QCOMPARE(champN(lu(rouverte, QStringLiteral("c/f"))), 9);
    QVERIFY(attendre(rouverte.enAttente()).empty());
    QVERIFY(rouverte.taille() > taille);
}

// With a limit of 1 any document is too much, so eviction removes all but the path passed as
// protected.
void TestCopieLocale::evictionApresLesEnvois()
{
    QTemporaryDir dossier;
    CopieLocale copie(dossier.filePath(QStringLiteral("copie.sqlite")), 1);
    copie.enregistrer({document(QStringLiteral("c/a"), 1, 1000), document(QStringLiteral("c/b"), 2, 1000),
                       document(QStringLiteral("c/c"), 3, 1000)});
    copie.evincer({QStringLiteral("c/b")});
    QVERIFY(!lu(copie, QStringLiteral("c/a")));
    QVERIFY(!lu(copie, QStringLiteral("c/c")));
    QCOMPARE(champN(lu(copie, QStringLiteral("c/b"))), 2);
    // The protected document keeps the size above 0 even though that exceeds the limit.
    QVERIFY(copie.taille() > 0);
}

void TestCopieLocale::fichierIllisible()
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("copie.sqlite"));
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A page full of "x" lacks the SQLite header, so the file exists and opens but can't be read
    // as a database.
    f.write(QByteArray(4096, 'x'));
    f.close();
    // Opened by the worker: the reads and the queue say so.
    CopieLocale copie(fichier, 1 << 20);
    // A QVERIFY failing in here leaves only the lambda; the test is still marked as failed.
    const auto verifier = [](const std::optional<ErreurCloud>& e) {
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("internal"));
        QVERIFY2(e->message().startsWith(QStringLiteral("La copie locale est illisible : ")),
                 qPrintable(e->message()));
    };
    verifier(erreurCloudDe(copie.lire({QStringLiteral("c/a")})));
    verifier(erreurCloudDe(copie.enAttente()));
    std::optional<ErreurCloud> enFile;
    try {
        // This call returns a number rather than a task, so its error arrives as a plain
        // exception. If none is thrown, enFile stays empty and the check fails.
        copie.mettreEnAttente(QStringLiteral("op-1"), {});
    } catch (const ErreurCloud& e) {
        enFile = e;
    }
    verifier(enFile);
}

QTEST_GUILESS_MAIN(TestCopieLocale)
#include "test_copie_locale.moc"
