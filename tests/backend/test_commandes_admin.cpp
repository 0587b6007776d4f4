/*
 * Runs the talvo-serveur program as an operator would and checks its output, its exit codes and
 * the effect on a server using the same data folder. commande starts the program on the shared
 * folder m_dossier, while ClientServices serves that folder inside the test process, so a change
 * made by one side must be visible to the other. The help and seeding cases start their processes
 * themselves, because they need no data folder or one of their own. The accounts in m_dossier
 * outlive a test function, which makes the order of the slots matter.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "backend/auth/jetons_id.h"
#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/valeur.h"

// talvo-serveur's admin commands, run as a separate program on the data folder of a running server.
class TestCommandesAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay ahead of donnerSupraAdmin: it expects lister-comptes to print a single account,
    // and the other case adds a second one to the same folder. QtTest runs the slots in the order
    // they are declared.
    void comptesRevendicationsEtBoiteEnvoi();
    void aideEnFrancais();
    void donnerSupraAdmin();
    void semisRefuseSousUnServeur();

private:
    QString commande(const QStringList& arguments, const QByteArray& entree = {}, int* code = nullptr);

    QTemporaryDir m_dossier;
};

// Returns the standard output only; a case that expects a failure passes code and looks at the
// exit status instead.
QString TestCommandesAdmin::commande(const QStringList& arguments, const QByteArray& entree, int* code)
{
    QProcess p;
    p.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"),
            QStringList(arguments) << QStringLiteral("--data") << m_dossier.path());
    p.write(entree);
    // Closes the program's input once the pending bytes are written, so a command that reads a
    // password meets the end of its input instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished();
    if (code)
        *code = p.exitCode();
    // trimmed() drops the final newline, but also trailing tabs, so an empty last column would
    // disappear from a tab-separated row.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void TestCommandesAdmin::comptesRevendicationsEtBoiteEnvoi()
{
    ClientServices client(m_dossier.path());
    // The password goes through standard input, not the argument list. The later sign-in with
    // "secret12" shows that the line end is not taken as part of it.
    const QString uid =
        commande({QStringLiteral("creer-compte"), QStringLiteral("--email"), QStringLiteral("chef@talvo.fr")},
                 "secret12\n");
    QCOMPARE(uid.size(), 20);
    int code = 0;
    commande({QStringLiteral("creer-compte"), QStringLiteral("--email"), QStringLiteral("chef@talvo.fr")},
             "secret12\n", &code);
    // The address is already taken by the account created just above, so the second creation must
    // fail.
    QCOMPARE(code, 1);

    // Signed in before any claim is set, so that refreshing this same session later can show the
    // claims arriving without a new sign-in.
    const SessionTest avant = client.connecter(QStringLiteral("chef@talvo.fr"), QStringLiteral("secret12"));
    QCOMPARE(avant.uid, uid);
    // The command prints the claims as they stand after the change, which is why the removal of
    // essai below prints supra_admin alone.
    QCOMPARE(commande({QStringLiteral("revendications"), QStringLiteral("--uid"), uid,
                       QStringLiteral("--definir"), QStringLiteral(R"({"supra_admin":true,"essai":1})")}),
             QStringLiteral(R"({"supra_admin":true,"essai":1})"));
    QCOMPARE(commande({QStringLiteral("revendications"), QStringLiteral("--uid"), uid,
                       QStringLiteral("--retirer"), QStringLiteral("essai")}),
             QStringLiteral(R"({"supra_admin":true})"));

    const QString jeton = client.rafraichir(avant.rafraichissement);
    Carte charges;
    client.surServeur([&](ServeurBackend& b) {
        // verifier takes the time in seconds while maintenantMs gives milliseconds, hence the
        // division.
        charges =
            b.services().comptes().jetons().verifier(jeton, b.services().comptes().maintenantMs() / 1000);
    });
    QCOMPARE(charges.valeur(QStringLiteral("supra_admin")), Valeur(true));
    QVERIFY(!charges.contient(QStringLiteral("essai")));

    client.comptes(QStringLiteral("sendOobCode"),
                   {{"requestType", "PASSWORD_RESET"}, {"email", "chef@talvo.fr"}});
    // One message has been sent from this folder, so the whole output is a single row that can be
    // split on tabs directly.
    const QStringList envoi = commande({QStringLiteral("boite-envoi")}).split(QLatin1Char('\t'));
    QCOMPARE(envoi.size(), 5);
    QCOMPARE(envoi[2], QStringLiteral("reinitialisation_mot_de_passe"));
    QCOMPARE(envoi[3], QStringLiteral("chef@talvo.fr"));

    commande({QStringLiteral("desactiver-compte"), QStringLiteral("--uid"), uid});
    // The third column is empty for this account, which gives the two tabs in a row. The claims
    // stay listed although the account is disabled.
    QCOMPARE(commande({QStringLiteral("lister-comptes")}),
             uid + QStringLiteral("\tchef@talvo.fr\t\tdesactive\t{\"supra_admin\":true}"));
    // A refresh token issued before the account was disabled must stop working too, and the right
    // password must no longer open a session.
    QVERIFY(client.rafraichir(avant.rafraichissement).isEmpty());
    const auto refus = client.comptes(QStringLiteral("signInWithPassword"),
                                      {{"email", "chef@talvo.fr"}, {"password", "secret12"}});
    QCOMPARE(refus.message(), QStringLiteral("USER_DISABLED"));
}

// The first operator: the claim is given by e-mail (trimmed, any case) and read at the next sign-in.
void TestCommandesAdmin::donnerSupraAdmin()
{
    ClientServices client(m_dossier.path());
    const QString uid = commande(
        {QStringLiteral("creer-compte"), QStringLiteral("--email"), QStringLiteral("operateur@talvo.fr")},
        "secret12\n");
    // The printed uid is that of the account created above, which proves that the address with
    // spaces and capitals was matched to it.
    QCOMPARE(commande({QStringLiteral("donner-supra-admin"), QStringLiteral("--email"),
                       QStringLiteral(" Operateur@Talvo.fr ")}),
             uid);
    int code = 0;
    commande({QStringLiteral("donner-supra-admin"), QStringLiteral("--email"),
              QStringLiteral("personne@talvo.fr")},
             {}, &code);
    QCOMPARE(code, 1);
    // The sign-in comes after the claim was given, so its first token must already carry it.
    const SessionTest session =
        client.connecter(QStringLiteral("operateur@talvo.fr"), QStringLiteral("secret12"));
    Carte charges;
    client.surServeur([&](ServeurBackend& b) {
        charges = b.services().comptes().jetons().verifier(session.jeton,
                                                           b.services().comptes().maintenantMs() / 1000);
    });
    QCOMPARE(charges.valeur(QStringLiteral("supra_admin")), Valeur(true));
}

// --help lists every command with its options, in French, whatever comes first.
void TestCommandesAdmin::aideEnFrancais()
{
    // commande is not used here because it would append --data, and the help has to come out
    // without a data folder.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--help")},
          QStringList{QStringLiteral("serve"), QStringLiteral("--help")},
          QStringList{QStringLiteral("semer-references"), QStringLiteral("-h")}}) {
        QProcess p;
        p.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"), arguments);
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        const QString aide = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& attendu :
             {QStringLiteral("serve"), QStringLiteral("semer-references"), QStringLiteral("--port"),
              QStringLiteral("--host"), QStringLiteral("--data"), QStringLiteral("--projet"),
              QStringLiteral("Commandes :"), QStringLiteral("Affiche cette aide.")})
            QVERIFY2(aide.contains(attendu), qPrintable(attendu));
        // Qt's own English description of the help option starts with this word, so finding it
        // would mean that an untranslated text got through.
        QVERIFY(!aide.contains(QStringLiteral("Displays")));
    }
}

// A serving process holds its data folder: semer-references says so and writes nothing; stopped, the
// command runs (and finds the lists the server seeded at its start).
void TestCommandesAdmin::semisRefuseSousUnServeur()
{
    // Declared before the processes so that it is destroyed after them: if a check fails early,
    // the server is killed before its folder is removed.
    QTemporaryDir dossier;
    QProcess serveur;
    // Port 0 lets the system choose a free port, so the case cannot collide with another server on
    // the machine.
    serveur.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"),
                  {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--data"), dossier.path()});
    QVERIFY(serveur.waitForStarted());
    QString sortie;
    // Each read drains what the process has printed so far, so the pieces are gathered in sortie;
    // testing only the latest piece could miss a message split between two reads. The wait lasts
    // up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((sortie += QString::fromUtf8(serveur.readAllStandardOutput()),
                              sortie.contains(QStringLiteral("à l'écoute"))),
                             20000);
    QVERIFY(sortie.contains(QStringLiteral("documents de référence semés")));

    QProcess semis;
    semis.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"),
                {QStringLiteral("semer-references"), QStringLiteral("--data"), dossier.path()});
    QVERIFY(semis.waitForFinished());
    QCOMPARE(semis.exitCode(), 1);
    QVERIFY(QString::fromUtf8(semis.readAllStandardError())
                .contains(QStringLiteral("Un serveur utilise ce dossier de données")));

    serveur.terminate();
    // The folder is released only when the process has ended, so the second run must not start
    // before this wait succeeds.
    QVERIFY(serveur.waitForFinished());
    semis.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"),
                {QStringLiteral("semer-references"), QStringLiteral("--data"), dossier.path()});
    QVERIFY(semis.waitForFinished());
    QCOMPARE(semis.exitCode(), 0);
    // The command prints how many documents it wrote: none, as the lists were already there.
    QCOMPARE(QString::fromUtf8(semis.readAllStandardOutput()).trimmed(), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestCommandesAdmin)
#include "test_commandes_admin.moc"
