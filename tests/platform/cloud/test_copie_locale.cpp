#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/cloud/copie_locale.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/references_cloud.h"
#include "platform/cloud/requete_cloud.h"

// The copy's SQLite work runs on its worker: what is sent without waiting is seen by the reads that
// follow, in order, and is on disk once the copy is gone.
class TestCopieLocale : public QObject
{
    Q_OBJECT

private slots:
    void envoisVusDansLOrdreEtGardes();
    void evictionApresLesEnvois();
    void fichierIllisible();

private:
    static CopieLocale::DocumentLocal document(const QString& chemin, qint64 n, qint64 modificationUs)
    {
        return {chemin, Carte{{QStringLiteral("n"), n}}, Horodatage::depuisMicrosecondes(modificationUs)};
    }
    static qint64 champN(const std::optional<CopieLocale::DocumentLocal>& d)
    {
        return d && d->champs ? d->champs->valeur(QStringLiteral("n")).versEntier() : -1;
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
        copie.enregistrer({document(QStringLiteral("c/a"), 2, 2000)}, &requete, QStringLiteral("r"),
                          {QStringLiteral("c/a")});
        // An older version sent after is ignored; the read waits for both.
        copie.enregistrer({document(QStringLiteral("c/a"), 1, 1000)});
        QCOMPARE(champN(copie.lire(QStringLiteral("c/a"))), 2);
        QCOMPARE(copie.candidats(requete, QStringLiteral("r")).size(), size_t(1));

        const std::vector<EcritureCloud> ecritures = {
            EcritureCloud(EcritureCloud::Genre::Definir, QStringLiteral("c/b"), {{QStringLiteral("n"), 5}})};
        const qint64 premier = copie.mettreEnAttente(QStringLiteral("op-1"), ecritures);
        second = copie.mettreEnAttente(QStringLiteral("op-2"), ecritures);
        QVERIFY(second > premier);
        copie.confirmer(premier, ecritures, Horodatage::depuisMicrosecondes(3000));
        QCOMPARE(copie.enAttente().size(), size_t(1));
        QCOMPARE(champN(copie.lire(QStringLiteral("c/b"))), 5);

        // Sent just before the copy goes: written all the same.
        copie.enregistrer({document(QStringLiteral("c/d"), 7, 4000)});
        copie.retirer(second);
        copie.enregistrer({document(QStringLiteral("c/e"), 8, 4000)});
        QCOMPARE(champN(copie.lire(QStringLiteral("c/e"))), 8);
        taille = copie.taille();
        copie.enregistrer({document(QStringLiteral("c/f"), 9, 4000)});
    }
    CopieLocale rouverte(fichier, 1 << 20);
    QCOMPARE(champN(rouverte.lire(QStringLiteral("c/a"))), 2);
    QCOMPARE(champN(rouverte.lire(QStringLiteral("c/d"))), 7);
    QCOMPARE(champN(rouverte.lire(QStringLiteral("c/f"))), 9);
    QVERIFY(rouverte.enAttente().empty());
    QVERIFY(rouverte.taille() > taille);
}

void TestCopieLocale::evictionApresLesEnvois()
{
    QTemporaryDir dossier;
    CopieLocale copie(dossier.filePath(QStringLiteral("copie.sqlite")), 1);
    copie.enregistrer({document(QStringLiteral("c/a"), 1, 1000), document(QStringLiteral("c/b"), 2, 1000),
                       document(QStringLiteral("c/c"), 3, 1000)});
    copie.evincer({QStringLiteral("c/b")});
    QVERIFY(!copie.lire(QStringLiteral("c/a")));
    QVERIFY(!copie.lire(QStringLiteral("c/c")));
    QCOMPARE(champN(copie.lire(QStringLiteral("c/b"))), 2);
    QVERIFY(copie.taille() > 0);
}

void TestCopieLocale::fichierIllisible()
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("copie.sqlite"));
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        CopieLocale copie(fichier, 1 << 20);
        QFAIL("la copie illisible a été ouverte");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("internal"));
        QVERIFY2(e.message().startsWith(QStringLiteral("La copie locale est illisible : ")),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestCopieLocale)
#include "test_copie_locale.moc"
