/*
 * Checks the message bar and the dialog coroutines without a user at the screen. Most dialog tests
 * queue their answers beforehand, so the coroutine finishes without opening anything; the others
 * open the real confirmation and click a button or destroy its parent. The queued answers and the
 * folder opener live outside the test object, so they must be reset between tests.
 */
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

class TestUiPlateforme : public QObject
{
    Q_OBJECT

private slots:
    // Drops answers a previous test left unused, which would otherwise be served to the next one.
    void init() { oublierReponsesPrevues(); }

    void barreMessageTransitoireEnBas()
    {
        QWidget fenetre;
        fenetre.resize(800, 600);
        auto* ecran = new QWidget(&fenetre);
        fenetre.show();
        afficherMessage(ecran, QStringLiteral("Vente enregistrée"), BarreMessage::Genre::Succes, 50);
        auto* barre = fenetre.findChild<BarreMessage*>();
        QVERIFY(barre);
        QVERIFY(barre->isVisible());
        QCOMPARE(barre->findChild<QLabel*>(QStringLiteral("texteBarreMessage"))->text(),
                 QStringLiteral("Vente enregistrée"));
        // The window is 600 high, so a lower edge beyond 500 puts the bar in its last sixth.
        QVERIFY(barre->geometry().bottom() > 500); // at the bottom of the window
        afficherMessage(ecran, QStringLiteral("Deuxième"), BarreMessage::Genre::Erreur, 50);
        QCOMPARE(fenetre.findChildren<BarreMessage*>().size(), 1); // one bar, the message replaced
        QCOMPARE(barre->texte(), QStringLiteral("Deuxième"));
        // The bar hides by itself, so the check polls while the event loop runs; its text must be
        // emptied by then too.
        QTRY_VERIFY(!barre->isVisible());
        QCOMPARE(barre->texte(), QString());
    }

    void confirmationReponsePrevue()
    {
        QWidget parent;
        // Answers are consumed in the order queued: the first request gets true, the second false.
        prevoirReponseConfirmation(true);
        prevoirReponseConfirmation(false);
        QCOMPARE(QCoro::waitFor(demanderConfirmation(&parent, {.titre = QStringLiteral("Supprimer")})), true);
        QCOMPARE(QCoro::waitFor(demanderConfirmation(&parent, {.titre = QStringLiteral("Supprimer")})),
                 false);
        QVERIFY(!parent.findChild<QDialog*>());
    }

    // Each row pairs the object name of the button to click with the answer it must give.
    void confirmationParClic_data()
    {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("confirmer") << "boutonConfirmer" << true;
        QTest::newRow("annuler") << "boutonAnnuler" << false;
    }
    void confirmationParClic()
    {
        QFETCH(QString, bouton);
        QFETCH(bool, attendu);
        QWidget parent;
        parent.show();
        auto tache = demanderConfirmation(&parent, {.titre = QStringLiteral("Clôturer"),
                                                    .message = QStringLiteral("Clôturer la session ?"),
                                                    .libelleConfirmer = QStringLiteral("Clôturer"),
                                                    .destructif = true});
        // Found right after the call, without waiting: the coroutine has already created the
        // dialog by the time it hands back its task.
        auto* dialogue = parent.findChild<QDialog*>(QStringLiteral("dialogueConfirmation"));
        QVERIFY(dialogue);
        QTRY_VERIFY(dialogue->isVisible()); // opened with open(): not modal to the event loop
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
                 QStringLiteral("Clôturer la session ?"));
        QTest::mouseClick(dialogue->findChild<QPushButton*>(bouton), Qt::LeftButton);
        // Awaited only after the click, since nothing else would answer the dialog and the wait
        // would not end.
        QCOMPARE(QCoro::waitFor(tache), attendu);
    }

    void confirmationParentDetruit()
    {
        auto* parent = new QWidget;
        auto tache = demanderConfirmation(parent, {.titre = QStringLiteral("x")});
        // Destroys the parent while the question is still pending. The task must then finish as a
        // refusal, not stay suspended.
        delete parent;
        QCOMPARE(QCoro::waitFor(tache), false);
    }

    void partageEnregistrepuisOuvreLeDossier()
    {
        QTemporaryDir dossier;
        const QString source = dossier.filePath(QStringLiteral("facture.pdf"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        f.close();
        QStringList ouverts;
        // Records the folders instead of opening them on the desktop.
        definirOuvreurDossier([&](const QString& d) { ouverts << d; });

        QVERIFY(QDir(dossier.path()).mkpath(QStringLiteral("exports")));
        const QString cible = dossier.filePath(QStringLiteral("exports/F-0001.pdf"));
        prevoirCheminEnregistrement(cible);
        QCOMPARE(QCoro::waitFor(partagerFichier(nullptr, source)), std::optional<QString>(cible));
        QFile copie(cible);
        QVERIFY(copie.open(QIODevice::ReadOnly));
        QCOMPARE(copie.readAll(), QByteArray("%PDF-1.4"));
        // What gets opened is the folder that holds the copy, not the copy itself.
        QCOMPARE(ouverts, QStringList{dossier.filePath(QStringLiteral("exports"))});

        prevoirCheminEnregistrement(std::nullopt); // cancelled
        QCOMPARE(QCoro::waitFor(partagerFichier(nullptr, source)), std::nullopt);
        // Still the single entry from the first save: a cancelled one opens no folder.
        QCOMPARE(ouverts.size(), 1);
        // The opener holds a reference to the local list ouverts, so it has to be removed before
        // the function returns.
        definirOuvreurDossier({});
    }

    void choixImagePrevu()
    {
        // The path comes back exactly as queued; the test creates no image there.
        prevoirImageChoisie(QStringLiteral("/tmp/logo.png"));
        prevoirImageChoisie(std::nullopt);
        QCOMPARE(QCoro::waitFor(choisirImage(nullptr)),
                 std::optional<QString>(QStringLiteral("/tmp/logo.png")));
        QCOMPARE(QCoro::waitFor(choisirImage(nullptr)), std::nullopt);
    }
};

QTEST_MAIN(TestUiPlateforme)
#include "tst_ui_plateforme.moc"
