/*
 * Tests the bytes of a thermal receipt and their delivery to a printer. Most receipt tests build a
 * sale, run it through the ticket generator and compare the result with a hand-written byte
 * sequence or a stored reference file. The delivery tests save a printer choice in an in-memory
 * store, print through a service reading that same store, then look at what a test printer server
 * or a file received. Logos come from a small loopback HTTP server owned by the test object, whose
 * routes the data functions fill before the rows run.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/services/documents/thermal_print_service_native.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "decodeur_escpos.h"
#include "platform/printers/service_imprimantes.h"
#include "platform/system/stockage_securise.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/printers/serveur_imprimante_test.h"
#include "tests/support/port_ferme.h"

// A loopback HTTP server answering each path with a status and a body.
class ServeurLogos final
{
public:
    ServeurLogos()
    {
        // No port is given, so the system picks a free one; adresse() must therefore be asked for
        // the URL of this very instance.
        m_serveur.listen(QHostAddress::LocalHost);
        // One signal can stand for several queued connections, hence the loop until
        // nextPendingConnection() returns null. The sockets are children of m_serveur, which frees
        // them at the latest when it is destroyed.
        QObject::connect(&m_serveur, &QTcpServer::newConnection, &m_serveur, [this]() {
            while (QTcpSocket* client = m_serveur.nextPendingConnection())
                QObject::connect(client, &QTcpSocket::readyRead, client,
                                 [this, client]() { repondre(client); });
        });
    }

    // Registers the answer for a path, replacing an earlier one. The key must match the request
    // target exactly, leading slash included.
    void servir(const QByteArray& chemin, int statut, const QByteArray& corps)
    {
        m_reponses[chemin] = {statut, corps};
    }
    QString adresse(const QString& chemin) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_serveur.serverPort()).arg(chemin);
    }

private:
    // Runs at each readyRead, since a request may arrive in pieces. Nothing is answered until the
    // blank line ending the headers is there; a request body is not expected.
    void repondre(QTcpSocket* client)
    {
        m_requete += client->readAll();
        if (!m_requete.contains("\r\n\r\n"))
            return;
        // The second word of the request line is the path: "GET /logo.png HTTP/1.1" gives
        // "/logo.png". With fewer words, value(1) gives an empty path, which falls to the 404
        // answer unless one was registered for it.
        const QByteArray chemin = m_requete.split(' ').value(1);
        // The buffer is emptied before answering so that the next request starts clean; otherwise
        // its path would be read from the old one.
        m_requete.clear();
        // An unregistered path gets a 404, which the "404" row of logo_data relies on.
        const auto [statut, corps] = m_reponses.value(chemin, {404, "introuvable"});
        client->write("HTTP/1.1 " + QByteArray::number(statut) +
                      " X\r\nConnection: close\r\nContent-Length: " + QByteArray::number(corps.size()) +
                      "\r\n\r\n" + corps);
        // Closes only once the pending bytes are written, so the body is not cut short.
        client->disconnectFromHost();
    }

    QTcpServer m_serveur;
    QHash<QByteArray, std::pair<int, QByteArray>> m_reponses;
    // Shared by all connections, so requests have to come one after the other: two arriving in
    // pieces at once would be mixed.
    QByteArray m_requete;
};

namespace
{

using Service = ThermalPrintService;

// Encodes in memory; the buffer writes straight into octets, which must outlive it.
QByteArray png(const QImage& image)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Draws three kinds of pixel: opaque black and opaque white in diagonal stripes over the first 60
// columns, and full transparency over the other 140. A pixel is black when x + y is a multiple of
// 3, so (1, 2) is black and (1, 1) white. The width of 200 is the one logo_data expects after
// scaling.
QImage logoDEssai()
{
    QImage logo(200, 30, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            logo.setPixel(x, y, (x + y) % 3 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255));
    return logo;
}

AppDevise fcfa()
{
    AppDevise d;
    d.code = QStringLiteral("XAF");
    d.symbole = QStringLiteral("FCFA");
    return d;
}

// Unlike fcfa(), asks for two decimals, and its symbol does not exist in ISO-8859-1;
// boutiqueEnEuros depends on both.
AppDevise euro()
{
    AppDevise d;
    d.code = QStringLiteral("EUR");
    d.symbole = QStringLiteral("€");
    d.decimales = 2;
    return d;
}

// The smallest consistent sale: 2 x 500 = 1000, equal to the total and to the single payment.
// ticketSimple() spells out the receipt of this sale, so a change to a value here must be made
// there too.
AppVenteResume venteSimple()
{
    AppVenteResume v;
    v.numFacture = QStringLiteral("F-1");
    // One-digit day, month and hour, to show the zero padding: 05/03/2024 07:04.
    v.date = QDateTime(QDate(2024, 3, 5), QTime(7, 4));
    v.totalTtc = 1000;
    v.lignes = {Carte{{"nom_article", "Pain"}, {"qte", 2}, {"prix_unitaire", 500}}};
    v.paiements = {Carte{{"mode", "especes"}, {"montant", 1000}}};
    return v;
}

// Lets commands holding zero bytes be written as text; a plain string literal converted to
// QByteArray would stop at the first zero.
QByteArray hex(const char* octets)
{
    return QByteArray::fromHex(octets);
}

// Expected receipt for venteSimple() with the names given by construire() and no billing details.
// Only two things depend on the paper: the rule, printed three times, and the command placing the
// right-hand column, used for the line amount, the total and the payment.
QByteArray ticketSimple(const QByteArray& regle, const QByteArray& positionDroite)
{
    const QByteArray droite = positionDroite + hex("1b61321c2e");
    return hex("1b2400001b61311b45011c2e") + "Chez Awa\n" + hex("1b2400001b61301b45001c2e") + regle + "\n" +
           hex("1b2400001b45011c2e") + "F-1\n" + hex("1b2400001b45001c2e") + "05/03/2024 07:04\n" +
           hex("1b2400001c2e") + "Client : Awa\n" + hex("1b2400001c2e") + regle + "\n" + hex("1b2400001c2e") +
           "Pain\n" + hex("1b2400001c2e") + "2 x 500 FCFA" + droite + "1 000 FCFA\n" +
           hex("1b2400001b61301c2e") + regle + "\n" + hex("1b2400001b45011c2e") + "TOTAL" + droite +
           "1 000 FCFA\n" + hex("1b6401") + hex("1b2400001b61301b45001c2e457370e8636573") + droite +
           "1 000 FCFA\n" + hex("1b6402") + hex("0a0a0a0a0a1d5630");
}

// Calls the generator directly, without store or printer, and waits for its task. The shop and
// customer names are fixed because ticketSimple() contains them.
QByteArray construire(const AppDevise& devise,
                      const AppInfosFacturation& infos,
                      std::optional<QString> type,
                      const AppVenteResume& vente)
{
    return attendre(Service::_genererBytesTicket(devise, infos, QStringLiteral("Chez Awa"),
                                                 QStringLiteral("Awa"), std::move(type), vente));
}

// TALVO_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
// next literal at compile time.
QString chemin(const QString& nom)
{
    return QStringLiteral(TALVO_SOURCE_DIR "/tests/app/documents/tickets/") + nom;
}

} // namespace

// Qt Test runs the private slots in declaration order, and calls a slot ending in _data first to
// fill the table of the slot with the same name.
class TestTicketThermique final : public QObject
{
    Q_OBJECT

private slots:
    void ticketOctetPourOctet();
    void papierSelonLeType();
    void ticketsDeReference_data();
    void ticketsDeReference();
    void ligneRepliee();
    void boutiqueEnEuros();
    void logo_data();
    void logo();
    void imprimerSansChoix_data();
    void imprimerSansChoix();
    void imprimerSurImprimanteReseau();
    void imprimerVersFichier();
    void echecsDImpression();
    void deuxImpressionsEnsemble();

private:
    // A member rather than a local, because the rows carry URLs with its port: it has to be still
    // listening when the test functions fetch them.
    ServeurLogos m_logos;
};

void TestTicketThermique::ticketOctetPourOctet()
{
    // ESC $ takes its position low byte first, so 0201 is 258 and c201 is 450. The gap of 192 for
    // 16 more characters in the rule makes 12 per character.
    QCOMPARE(construire(fcfa(), {}, QStringLiteral("thermique_58"), venteSimple()),
             ticketSimple(QByteArray(32, '-'), hex("1b240201")));
    QCOMPARE(construire(fcfa(), {}, QStringLiteral("thermique_80"), venteSimple()),
             ticketSimple(QByteArray(48, '-'), hex("1b24c201")));
}

// A missing type and one that is not a thermal format both give the same 32-character layout as
// thermique_58.
void TestTicketThermique::papierSelonLeType()
{
    for (const std::optional<QString>& type :
         {std::optional<QString>(), std::optional(QStringLiteral("thermique_58")),
          std::optional(QStringLiteral("a4_ordinaire"))})
        QCOMPARE(construire(fcfa(), {}, type, venteSimple()),
                 ticketSimple(QByteArray(32, '-'), hex("1b240201")));
}

void TestTicketThermique::ticketsDeReference_data()
{
    // Registered before any row is built, as every row below uses this logo.
    m_logos.servir("/logo.png", 200, png(logoDEssai()));

    AppInfosFacturation complet;
    complet.logoUrl = m_logos.adresse(QStringLiteral("/logo.png"));
    complet.adresse = QStringLiteral("Rue de la Joie, Douala");
    complet.telephoneContact = QStringLiteral("+237 699 00 00 00");
    complet.siretNui = QStringLiteral("M0123456789");
    complet.registreCommerce = QStringLiteral("RC/DLA/2024/B/1");
    complet.emailContact = QStringLiteral("awa@exemple.cm");
    complet.slogan = QStringLiteral("Le bon pain du quartier");
    complet.conditionsVente = QStringLiteral("Marchandise ni reprise ni échangée");

    // Exercises the optional parts together: two VAT rates, a global discount, a line discount, a
    // fractional quantity and notes. The totals agree: 1350 + 200 = 1550 of VAT, and 10000 + 1550
    // - 500 = 11050.
    AppVenteResume avecTva;
    avecTva.numFacture = QStringLiteral("F-2024-0007");
    avecTva.date = QDateTime(QDate(2024, 12, 31), QTime(23, 59));
    avecTva.avecTva = true;
    avecTva.baseHt = Nombre(10000);
    avecTva.montantTva = 1550;
    avecTva.remiseGlobale = 500;
    avecTva.totalTtc = 11050;
    avecTva.tvaParTaux = {Carte{{"taux", 18}, {"montant_tva", 1350}},
                          Carte{{"taux", 5.5}, {"montant_tva", 200}}};
    // The first name is too long for one 32-character row and holds a curly apostrophe; the last
    // line has no name at all.
    avecTva.lignes = {Carte{{"nom_article", "Gâteau d’anniversaire « Prestige » au chocolat noir"},
                            {"qte", 1.5},
                            {"prix_unitaire", 6000},
                            {"remise_ligne", 300}},
                      Carte{{"nom_article", "Baguette"}, {"qte", 4}, {"prix_unitaire", 250}},
                      Carte{{"qte", 1}, {"prix_unitaire", 1400}}};
    // The second payment has no amount, to cover the missing key.
    avecTva.paiements = {Carte{{"mode", "mobile_money"}, {"montant", 5000}}, Carte{{"mode", "bon"}}};
    avecTva.notes = QStringLiteral("Livraison samedi");

    // A discount without VAT: 2 x 1500 - 200 = 2800, with 3000 paid. The date is left unset and
    // the notes hold only spaces.
    AppVenteResume remise;
    remise.numFacture = QStringLiteral("F-8");
    remise.remiseGlobale = 200;
    remise.totalTtc = 2800;
    remise.lignes = {Carte{{"nom_article", "Jus"}, {"qte", 2}, {"prix_unitaire", 1500}}};
    remise.paiements = {Carte{{"mode", "especes"}, {"montant", 3000}}};
    remise.notes = QStringLiteral("   ");

    // Columns have to be declared before the first row, and each row must stream its values in
    // this same order.
    QTest::addColumn<AppInfosFacturation>("infos");
    QTest::addColumn<QString>("type");
    QTest::addColumn<AppVenteResume>("vente");
    QTest::addColumn<QString>("fichier");
    QTest::newRow("complet 58") << complet << "thermique_58" << avecTva << "complet_58.bin";
    QTest::newRow("complet 80") << complet << "thermique_80" << avecTva << "complet_80.bin";
    QTest::newRow("remise sans TVA 58") << complet << "thermique_58" << remise << "remise_sans_tva_58.bin";
}

void TestTicketThermique::ticketsDeReference()
{
    QFETCH(AppInfosFacturation, infos);
    QFETCH(QString, type);
    QFETCH(AppVenteResume, vente);
    QFETCH(QString, fichier);
    const QByteArray octets = construire(fcfa(), infos, type, vente);
    QFile reference(chemin(fichier));
    // With this variable set, the reference files are rewritten from the current output and
    // nothing is compared. The decoded receipt is logged so it can be read before the new files
    // are kept; a second run without the variable does the checking.
    if (qEnvironmentVariableIsSet("TALVO_REGENERER_TICKETS")) {
        QVERIFY(reference.open(QIODevice::WriteOnly));
        reference.write(octets);
        qInfo().noquote() << decoderEscPos(octets);
        return;
    }
    QVERIFY(reference.open(QIODevice::ReadOnly));
    const QByteArray attendu = reference.readAll();
    // The decoded form is compared first because its failure message is readable; the raw
    // comparison then catches differences that decode to the same text.
    QCOMPARE(decoderEscPos(octets), decoderEscPos(attendu));
    QCOMPARE(octets, attendu);
}

// The detail "2 x 1 500 FCFA (-200 FCFA)" takes 26 characters and the amount "2 800 FCFA" 10,
// which is 36 for a paper of 32. The detail is cut after "(-200", the amount stays on the first
// row, and " FCFA)" follows on a second row whose right-hand column is empty.
void TestTicketThermique::ligneRepliee()
{
    AppVenteResume v = venteSimple();
    v.lignes = {Carte{{"nom_article", "Jus"}, {"qte", 2}, {"prix_unitaire", 1500}, {"remise_ligne", 200}}};
    const QByteArray octets = construire(fcfa(), {}, QStringLiteral("thermique_58"), v);
    QVERIFY(octets.contains(hex("1b2400001c2e") + "2 x 1 500 FCFA (-200" + hex("1b2402011b61321c2e") +
                            "2 800 FCFA\n" + hex("1b2400001b61301c2e") + " FCFA)" +
                            hex("1b247a011b61321c2e0a")));
}

// Kept on purpose: ISO-8859-1 has no "€", curly quote, long dash or ellipsis; the amount is printed with
// "EUR" and the others folded, where the receipt would fail to build and nothing would print.
void TestTicketThermique::boutiqueEnEuros()
{
    AppVenteResume v = venteSimple();
    v.lignes = {Carte{{"nom_article", "Café “serré” — tasse…"}, {"qte", 1}, {"prix_unitaire", 12000}}};
    v.totalTtc = 12000;
    v.paiements = {Carte{{"mode", "especes"}, {"montant", 12000}}};
    StockageSecuriseMemoire stockage;
    ServiceImprimantes imprimantes;
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("ticket.bin"));
    // The "fichier:" prefix makes the identifier a file path instead of a device. The temporary
    // service lives until the end of the whole expression, so it is still there while attendre()
    // runs its task.
    attendre(ImprimanteLocaleService(stockage).definir(
        QStringLiteral("b1"), QStringLiteral("fichier:") + fichier, std::nullopt, QStringLiteral("USB")));
    ThermalPrintService service(stockage, imprimantes);
    const ThermalPrintResult r =
        attendre(service.imprimer(QStringLiteral("b1"), euro(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), std::nullopt, v));
    QVERIFY2(r.succes, qPrintable(r.message.value_or(QString())));
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    // \xE9 is the single ISO-8859-1 byte for é: accents that the encoding has are kept, while the
    // quotes, dash and ellipsis become ASCII.
    QVERIFY(octets.contains("Caf\xE9 \"serr\xE9\" - tasse...\n"));
    QVERIFY(octets.contains("1 x 12 000,00 EUR"));
}

void TestTicketThermique::logo_data()
{
    QImage grand(400, 60, QImage::Format_RGB32);
    grand.fill(Qt::black);
    QImage petit(100, 10, QImage::Format_RGB32);
    petit.fill(Qt::black);
    m_logos.servir("/grand.png", 200, png(grand));
    m_logos.servir("/petit.png", 200, png(petit));
    m_logos.servir("/texte", 200, "pas une image");
    // The body is a valid image, so only the status can explain the refusal.
    m_logos.servir("/erreur.png", 500, png(petit));

    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QSize>("taille");
    // The width is brought to 200 and the height follows: 400 x 60 is halved to 200 x 30, and 100
    // x 10 is doubled to 200 x 20. An empty QSize means that no image is expected.
    QTest::newRow("réduit") << m_logos.adresse(QStringLiteral("/grand.png")) << QSize(200, 30);
    QTest::newRow("agrandi") << m_logos.adresse(QStringLiteral("/petit.png")) << QSize(200, 20);
    QTest::newRow("404") << m_logos.adresse(QStringLiteral("/absent.png")) << QSize();
    QTest::newRow("500") << m_logos.adresse(QStringLiteral("/erreur.png")) << QSize();
    QTest::newRow("pas une image") << m_logos.adresse(QStringLiteral("/texte")) << QSize();
    QTest::newRow("adresse vide") << QString() << QSize();
    QTest::newRow("adresse invalide") << QStringLiteral("::pas une adresse") << QSize();
}

void TestTicketThermique::logo()
{
    QFETCH(QString, adresse);
    QFETCH(QSize, taille);
    const std::optional<QImage> image = attendre(Service::_telechargerEtDecoderLogo(adresse));
    // A missing image is turned into an invalid QSize, so success and failure rows share one
    // comparison.
    QCOMPARE(image ? image->size() : QSize(), taille);
    if (taille.isValid())
        return;
    // The receipt is printed without the logo.
    AppInfosFacturation infos;
    infos.logoUrl = adresse;
    QCOMPARE(construire(fcfa(), infos, std::nullopt, venteSimple()),
             ticketSimple(QByteArray(32, '-'), hex("1b240201")));
}

// An empty value means that nothing is stored. The other two are a text that does not parse as
// JSON and valid JSON whose id is a number; all three must end in the same message.
void TestTicketThermique::imprimerSansChoix_data()
{
    QTest::addColumn<QString>("valeur");
    QTest::newRow("aucun choix") << QString();
    QTest::newRow("pas du JSON") << "{id:P1";
    QTest::newRow("id nombre") << R"({"id":5})";
}

void TestTicketThermique::imprimerSansChoix()
{
    QFETCH(QString, valeur);
    StockageSecuriseMemoire stockage;
    // Written straight under the service's own key, bypassing definir(), so that a malformed
    // choice can be planted.
    if (!valeur.isEmpty())
        attendre(stockage.ecrire(ImprimanteLocaleService::_cle(QStringLiteral("b1")), valeur));
    ServiceImprimantes imprimantes;
    ThermalPrintService service(stockage, imprimantes);
    const ThermalPrintResult r =
        attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), std::nullopt, venteSimple()));
    QVERIFY(!r.succes);
    QCOMPARE(r.message, QStringLiteral("Aucune imprimante thermique configurée sur cet appareil."));
}

void TestTicketThermique::imprimerSurImprimanteReseau()
{
    ServeurImprimanteTest imprimante;
    StockageSecuriseMemoire stockage;
    attendre(ImprimanteLocaleService(stockage).definir(QStringLiteral("b1"), imprimante.identifiant(),
                                                       QStringLiteral("Caisse"), QStringLiteral("NETWORK")));
    ServiceImprimantes imprimantes;
    ThermalPrintService service(stockage, imprimantes);
    const ThermalPrintResult r =
        attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), QStringLiteral("thermique_80"), venteSimple()));
    QVERIFY(r.succes);
    QCOMPARE(r.message, std::nullopt);
    // The print task may end before the server has noticed the closing, so the check is retried
    // while events are processed. Only then are the received bytes complete enough to compare.
    QTRY_COMPARE(imprimante.fermees(), 1);
    QCOMPARE(imprimante.recus(), QList<QByteArray>{ticketSimple(QByteArray(48, '-'), hex("1b24c201"))});
}

void TestTicketThermique::imprimerVersFichier()
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("tickets.bin"));
    StockageSecuriseMemoire stockage;
    attendre(ImprimanteLocaleService(stockage).definir(
        QStringLiteral("b1"), QStringLiteral("fichier:") + fichier, std::nullopt, std::nullopt));
    ServiceImprimantes imprimantes;
    ThermalPrintService service(stockage, imprimantes);
    // Printing twice shows that the file is appended to: it must hold two receipts end to end, not
    // just the last one.
    for (int n = 0; n < 2; ++n) {
        const ThermalPrintResult r =
            attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                      QStringLiteral("Awa"), std::nullopt, venteSimple()));
        QVERIFY(r.succes);
    }
    QFile f(fichier);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray ticket = ticketSimple(QByteArray(32, '-'), hex("1b240201"));
    QCOMPARE(f.readAll(), ticket + ticket);
}

// Changes the choice of the same shop "b1" between prints while keeping one service, so each print
// has to read the store again. Failures come back as a result with a message, not as an exception.
void TestTicketThermique::echecsDImpression()
{
    StockageSecuriseMemoire stockage;
    ServiceImprimantes imprimantes;
    ThermalPrintService service(stockage, imprimantes);
    ImprimanteLocaleService choix(stockage);

    // Must stay in scope during the print that is meant to be refused.
    const PortFerme ferme;
    const QString portFerme = ferme.adresse();
    attendre(choix.definir(QStringLiteral("b1"), portFerme, std::nullopt, QStringLiteral("NETWORK")));
    ThermalPrintResult r =
        attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), std::nullopt, venteSimple()));
    QVERIFY(!r.succes);
    QCOMPARE(r.message,
             QStringLiteral("Erreur d'impression : Imprimante réseau %1 injoignable : Connection refused")
                 .arg(portFerme));

    // A line that cannot be read fails once the printer is connected: it sees a connection and no bytes.
    ServeurImprimanteTest imprimante;
    attendre(choix.definir(QStringLiteral("b1"), imprimante.identifiant(), std::nullopt,
                           QStringLiteral("NETWORK")));
    AppVenteResume illisible = venteSimple();
    // "deux" is text where a number is needed; the message has to name the field, qte.
    illisible.lignes = {Carte{{"nom_article", "Pain"}, {"qte", "deux"}, {"prix_unitaire", 500}}};
    r = attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), std::nullopt, illisible));
    QVERIFY(!r.succes);
    QVERIFY2(r.message->startsWith(QStringLiteral("Erreur d'impression : ")) &&
                 r.message->contains(QStringLiteral("qte")),
             qPrintable(*r.message));
    QTRY_COMPARE(imprimante.fermees(), 1);
    // One empty entry, not an empty list: the connection was made but carried nothing.
    QCOMPARE(imprimante.recus(), QList<QByteArray>{QByteArray()});

    // A connection type the computer cannot reach.
    attendre(choix.definir(QStringLiteral("b1"), QStringLiteral("P1"), std::nullopt, QStringLiteral("BLE")));
    r = attendre(service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"),
                                  QStringLiteral("Awa"), std::nullopt, venteSimple()));
    QCOMPARE(r.message,
             QStringLiteral("Erreur d'impression : Les imprimantes Bluetooth LE ne sont pas prises en charge "
                            "sur cet ordinateur."));
}

// Two prints overlap on one service, and the printer must get two whole receipts on two
// connections, with no bytes interleaved. Both receipts are identical, so their order is not
// checked.
void TestTicketThermique::deuxImpressionsEnsemble()
{
    ServeurImprimanteTest imprimante;
    StockageSecuriseMemoire stockage;
    attendre(ImprimanteLocaleService(stockage).definir(QStringLiteral("b1"), imprimante.identifiant(),
                                                       std::nullopt, QStringLiteral("NETWORK")));
    ServiceImprimantes imprimantes;
    ThermalPrintService service(stockage, imprimantes);
    // A QCoro task starts as soon as it is called, so both prints are under way before the first
    // is awaited. Tasks cannot be copied, hence the std::move below.
    QCoro::Task<ThermalPrintResult> premiere =
        service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"), QStringLiteral("Awa"),
                         std::nullopt, venteSimple());
    QCoro::Task<ThermalPrintResult> seconde =
        service.imprimer(QStringLiteral("b1"), fcfa(), {}, QStringLiteral("Chez Awa"), QStringLiteral("Awa"),
                         std::nullopt, venteSimple());
    QVERIFY(attendre(std::move(premiere)).succes);
    QVERIFY(attendre(std::move(seconde)).succes);
    QTRY_COMPARE(imprimante.fermees(), 2);
    const QByteArray ticket = ticketSimple(QByteArray(32, '-'), hex("1b240201"));
    QCOMPARE(imprimante.recus(), (QList<QByteArray>{ticket, ticket}));
}

// Creates a QCoreApplication, which provides the event loop the sockets need without requiring a
// display. The .moc include that follows is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestTicketThermique)
#include "test_ticket_thermique.moc"
