/*
 * Drives ServiceImprimantes through its public calls, connecter and envoyer, and checks what comes
 * out at the other end. Network jobs go to a loopback server in the same process, which records
 * the bytes per connection, and file jobs are read back from disk. Failures are captured, rethrown
 * by messageDe and compared by their message. Since the server runs on the test's own event loop,
 * its state is awaited with the QTRY macros.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/printers/service_imprimantes.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/printers/serveur_imprimante_test.h"
#include "tests/support/port_ferme.h"

namespace
{

// Rethrows the captured error to read its message. Without an error the result is empty and
// matches no expected message, while an exception of another type escapes and fails the test.
QString messageDe(const ErreurCapturee& capturee)
{
    try {
        relancer(capturee);
    } catch (const ErreurImprimante& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestTransportsImprimante final : public QObject
{
    Q_OBJECT

private slots:
    void reseauEnvoieLeTravailSurLaConnexionOuverte();
    void reseauSansConnexionPrealable();
    void reseauInjoignableOuAdresseInvalide();
    void fichierAjouteChaqueTravail();
    void fichierInaccessible();
    void connexionInconnueOuNonPriseEnCharge();
};

// connecter opens the connection and envoyer uses it, then closes it. A single recorded entry
// proves that no second connection was made for the job.
void TestTransportsImprimante::reseauEnvoieLeTravailSurLaConnexionOuverte()
{
    ServeurImprimanteTest serveur;
    ServiceImprimantes service;
    const PoigneeImprimante poignee(serveur.identifiant(), ConnexionImprimante::reseau,
                                    QStringLiteral("Caisse"));
    attendre(service.connecter(poignee));
    QTRY_COMPARE(serveur.recus().size(), 1);

    const QByteArray travail = QByteArray(100000, 'x') + "\x1D\x56\x30";
    attendre(service.envoyer(poignee, travail));
    // The 100003 bytes may arrive in several reads, so the content is compared only after the
    // server has seen the connection close.
    QTRY_COMPARE(serveur.fermees(), 1);
    QCOMPARE(serveur.recus(), QList<QByteArray>{travail});
}

// envoyer opens the connection itself when connecter was not called before it.
void TestTransportsImprimante::reseauSansConnexionPrealable()
{
    ServeurImprimanteTest serveur;
    ServiceImprimantes service;
    attendre(
        service.envoyer(PoigneeImprimante(serveur.identifiant(), ConnexionImprimante::reseau), "ticket"));
    QTRY_COMPARE(serveur.fermees(), 1);
    QCOMPARE(serveur.recus(), QList<QByteArray>{"ticket"});
}

void TestTransportsImprimante::reseauInjoignableOuAdresseInvalide()
{
    ServiceImprimantes service;
    const PortFerme portFerme;
    const QString ferme = portFerme.adresse();
    const QString message = messageDe(
        QCoro::waitFor(erreurDe(service.connecter(PoigneeImprimante(ferme, ConnexionImprimante::reseau)))));
    // Just the start is compared, because the text after the colon is the reason for the failure
    // and may differ between systems.
    QVERIFY2(message.startsWith(QStringLiteral("Imprimante réseau %1 injoignable : ").arg(ferme)),
             qPrintable(message));

    // A port that is not a number, a port above 65535 and a missing host are reported as invalid
    // addresses, a different message from that of a printer that cannot be reached.
    for (const QString& identifiant :
         {QStringLiteral("127.0.0.1:abc"), QStringLiteral("127.0.0.1:70000"), QStringLiteral(":9100")}) {
        QCOMPARE(messageDe(QCoro::waitFor(erreurDe(
                     service.connecter(PoigneeImprimante(identifiant, ConnexionImprimante::reseau))))),
                 QStringLiteral("Adresse d'imprimante réseau invalide : %1").arg(identifiant));
    }
}

// Three rounds of connecting and sending to one path must leave three jobs in the file: neither
// call may truncate it, and connecting may not write to it.
void TestTransportsImprimante::fichierAjouteChaqueTravail()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("tickets.bin"));
    ServiceImprimantes service;
    // The file transport answers whatever the connection type.
    for (const std::optional<ConnexionImprimante> connexion :
         {std::optional<ConnexionImprimante>(), std::optional(ConnexionImprimante::usb),
          std::optional(ConnexionImprimante::ble)}) {
        const PoigneeImprimante poignee(QStringLiteral("fichier:") + chemin, connexion);
        attendre(service.connecter(poignee));
        attendre(service.envoyer(poignee, "job\n"));
    }
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), QByteArray("job\njob\njob\n"));
}

// A directory and an empty path both give a valid prefix but nothing that can be written.
// Connecting and sending must each report it, since a caller may send without connecting first.
void TestTransportsImprimante::fichierInaccessible()
{
    QTemporaryDir dossier;
    ServiceImprimantes service;
    for (const QString& identifiant :
         {QStringLiteral("fichier:") + dossier.path(), QStringLiteral("fichier:")}) {
        const PoigneeImprimante poignee(identifiant, ConnexionImprimante::usb);
        QVERIFY(messageDe(QCoro::waitFor(erreurDe(service.connecter(poignee))))
                    .startsWith(QStringLiteral("Fichier d'impression inaccessible : ")));
        QVERIFY(messageDe(QCoro::waitFor(erreurDe(service.envoyer(poignee, "x"))))
                    .startsWith(QStringLiteral("Fichier d'impression inaccessible : ")));
    }
}

// Without the file prefix, the connection type selects the transport. A missing type gives an
// error naming the printer, and a type with no transport here gives its own message, so the two
// cases stay distinct for the user.
void TestTransportsImprimante::connexionInconnueOuNonPriseEnCharge()
{
    ServiceImprimantes service;
    QCOMPARE(messageDe(QCoro::waitFor(
                 erreurDe(service.connecter(PoigneeImprimante(QStringLiteral("P1"), std::nullopt))))),
             QStringLiteral("Type de connexion inconnu pour l'imprimante P1."));
    QCOMPARE(messageDe(QCoro::waitFor(erreurDe(
                 service.envoyer(PoigneeImprimante(QStringLiteral("P1"), ConnexionImprimante::ble), "x")))),
             QStringLiteral("Les imprimantes Bluetooth LE ne sont pas prises en charge sur cet ordinateur."));
}

QTEST_GUILESS_MAIN(TestTransportsImprimante)
#include "test_transports_imprimante.moc"
