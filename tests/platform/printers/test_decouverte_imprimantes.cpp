/*
 * Checks printer discovery from pure functions up to the running service. USB descriptors are
 * turned into printer handles and looked up again by identifier, and a job is cut into Bluetooth
 * LE pieces, both without hardware. The last test registers the two real sources in
 * DecouverteImprimantes and stands in for a device with a file named by an environment variable.
 * It then follows the reports through a search, a refused search, a periodic listing and the stop.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/printers/decouverte_imprimantes.h"
#include "platform/printers/source_ble.h"
#include "platform/printers/source_usb.h"
#include "platform/printers/transport_ble.h"
#include "tests/platform/attente_erreur.h"

// Discovery of printers: the USB mapping, the Bluetooth LE pieces, the service over the real sources.
class TestDecouverteImprimantes final : public QObject
{
    Q_OBJECT

private slots:
    void correspondanceUsb_data();
    void correspondanceUsb();
    void morceauxBle();
    void decouverteAvecImprimanteFichier();
};

// Each row gives a descriptor with the identifier and name expected from it. An empty identifier
// marks a device that must give no handle.
void TestDecouverteImprimantes::correspondanceUsb_data()
{
    QTest::addColumn<DescripteurUsb>("descripteur");
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("nom");
    DescripteurUsb complet{0x04b8, 0x0202,           QString("SN42"),   1,
                           {2, 3}, QString("EPSON"), QString("TM-T20"), true};
    QTest::newRow("numéro de série et textes") << complet << "usb:04b8:0202:SN42"
                                               << "EPSON TM-T20";
    DescripteurUsb sansSerie = complet;
    // A serial number made of spaces counts as none, so the identifier falls back to bus 1 and
    // ports 2 and 3, written "@1-2.3". Without a manufacturer, the name is the product text alone.
    sansSerie.numeroSerie = QString("  ");
    sansSerie.fabricant.reset();
    QTest::newRow("sans numéro de série : bus et ports") << sansSerie << "usb:04b8:0202@1-2.3"
                                                         << "TM-T20";
    // With neither text, the name is built from the vendor and product numbers, so the printer can
    // still be told apart in a list.
    DescripteurUsb muet{0x0fe6, 0x811e, std::nullopt, 3, {1}, std::nullopt, std::nullopt, true};
    QTest::newRow("sans textes") << muet << "usb:0fe6:811e@3-1"
                                 << "Imprimante USB 0fe6:811e";
    DescripteurUsb souris{0x046d, 0xc077, QString("X"), 1, {4}, QString("Logitech"), QString("Mouse"), false};
    QTest::newRow("autre appareil") << souris << ""
                                    << "";
}

void TestDecouverteImprimantes::correspondanceUsb()
{
    QFETCH(DescripteurUsb, descripteur);
    QFETCH(QString, identifiant);
    QFETCH(QString, nom);
    const QList<PoigneeImprimante> poignees = poigneesUsb({descripteur});
    if (identifiant.isEmpty()) {
        QVERIFY(poignees.isEmpty());
        // The lookup applies the same filter as the listing: an identifier with the right numbers
        // and serial does not bring back a device that is not a printer.
        QVERIFY(!descripteurDe(QStringLiteral("usb:046d:c077:X"), {descripteur}));
        return;
    }
    QCOMPARE(poignees.size(), 1);
    QCOMPARE(poignees.first().identifiant(), identifiant);
    QCOMPARE(poignees.first().nom(), nom);
    QCOMPARE(poignees.first().connexion(), std::optional(ConnexionImprimante::usb));
    // Replugged on another port, a device with a serial number keeps its identifier.
    DescripteurUsb rebranche = descripteur;
    rebranche.ports = {7};
    // Only the first row has a usable serial number. The others are identified by their port, so
    // "@1-2.3" no longer matches once the device sits on port 7.
    QCOMPARE(descripteurDe(identifiant, {rebranche}).has_value(), descripteur.numeroSerie == QString("SN42"));
}

void TestDecouverteImprimantes::morceauxBle()
{
    const QByteArray travail(1000, 'x');
    QList<qsizetype> tailles;
    for (const QByteArray& m : decouperPourBle(travail, 185))
        tailles.append(m.size());
    // Pieces are three bytes smaller than the given size: 185 leaves 182, and 1000 bytes make five
    // pieces of 182 and a last one of 90.
    QCOMPARE(tailles, (QList<qsizetype>{182, 182, 182, 182, 182, 90}));
    // A size of zero or less means unknown and must not reach a division or an endless loop. The
    // fallback gives 50 pieces for 1000 bytes, and joined they restore the job in order.
    for (const int inconnu : {0, -1}) {
        const QList<QByteArray> morceaux = decouperPourBle(travail, inconnu);
        QCOMPARE(morceaux.size(), 50);
        QCOMPARE(morceaux.join(), travail);
    }
}

void TestDecouverteImprimantes::decouverteAvecImprimanteFichier()
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("ticket.bin"));
    qputenv("TALVO_IMPRIMANTE_FICHIER", chemin.toUtf8());
    DecouverteImprimantes decouverte;
    decouverte.enregistrerSource(ConnexionImprimante::usb, std::make_shared<SourceUsb>());
    decouverte.enregistrerSource(ConnexionImprimante::ble, std::make_shared<SourceBle>());
    QList<QList<PoigneeImprimante>> rapports;
    bool horsDuFilPrincipal = false;
    const Abonnement abonnement = decouverte.rapports().ecouter([&](const QList<PoigneeImprimante>& l) {
        // The flag accumulates, so a single report delivered on another thread is still seen by
        // the check near the end.
        horsDuFilPrincipal |= QThread::currentThread() != QCoreApplication::instance()->thread();
        rapports.append(l);
    });

    attendre(decouverte.decouvrir({ConnexionImprimante::usb}));
    QVERIFY(!rapports.isEmpty());
    const PoigneeImprimante fichier = rapports.last().first();
    QCOMPARE(fichier.identifiant(), QStringLiteral("fichier:") + chemin);
    QCOMPARE(fichier.nom(), QStringLiteral("Imprimante fichier"));

    // No adapter here: Bluetooth LE refuses to search, USB goes on.
    QVERIFY_THROWS_EXCEPTION(ErreurImprimante,
                             relancer(attendre(erreurDe(decouverte.decouvrir({ConnexionImprimante::ble})))));
    // The refused search leaves the USB result in place: the last report still starts with the
    // file printer.
    QCOMPARE(rapports.last().first().identifiant(), fichier.identifiant());

    // The periodic listing, made on a worker, reports on this thread.
    const qsizetype avantRelisting = rapports.size();
    QTRY_VERIFY_WITH_TIMEOUT(rapports.size() > avantRelisting, 6000);
    QCOMPARE(rapports.last().first().identifiant(), fichier.identifiant());
    QVERIFY(!horsDuFilPrincipal);

    decouverte.arreter();
    const qsizetype avant = rapports.size();
    // The wait keeps the event loop running, so a listing still active after arreter() would have
    // time to add a report.
    QTest::qWait(3500);
    QCOMPARE(rapports.size(), avant);
    qunsetenv("TALVO_IMPRIMANTE_FICHIER");
}

QTEST_GUILESS_MAIN(TestDecouverteImprimantes)
#include "test_decouverte_imprimantes.moc"
