/*
 * Sends upload, download, metadata and delete requests to the storage service through a test
 * client and checks status codes, bodies and returned fields. Two accounts, one owning shop s1 and
 * the other s2, are created once and shared by the tests, so access can be tried from inside and
 * outside a shop. Objects stay in place between tests, which is why most tests use a name of their
 * own. An upload returns a download token, and that token in the address then opens the object
 * without any authorization header.
 */
#include <QTest>
#include <QUrl>

#include "client_services.h"

namespace
{

// The tail holds a zero byte, a line break and two dashes, like the start of a multipart
// delimiter. A parser that stops at a zero or cuts at the first dashes would shorten the file. The
// explicit length 6 is needed because the literal begins with a zero and would otherwise be read
// as empty.
const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                           "1f15c4890000000d49444154789c6300010000050001") +
                       QByteArray("\0\r\n--x", 6);

// Encodes the slashes too, so the whole object name is one segment of the path:
// boutiques/s1/logo.png becomes boutiques%2Fs1%2Flogo.png.
QString adresseObjet(const QString& nom)
{
    return QStringLiteral("/v0/b/talvo-dev.appspot.com/o/") +
           QString::fromLatin1(QUrl::toPercentEncoding(nom));
}

// Builds the two parts the upload expects, in this order: a JSON description, then the bytes. The
// word frontiere must match the boundary in the Content-Type header set by envoyerMultipart(). The
// type is written in both parts, and the source metadata lets a test check that custom fields come
// back.
QByteArray multipart(const QByteArray& nom, const QByteArray& type, const QByteArray& contenu)
{
    return "--frontiere\r\nContent-Type: application/json; charset=utf-8\r\n\r\n{\"name\":\"" + nom +
           "\",\"contentType\":\"" + type +
           "\",\"metadata\":{\"source\":\"test\"}}\r\n--frontiere\r\nContent-Type: " + type + "\r\n\r\n" +
           contenu + "\r\n--frontiere--";
}

} // namespace

// There is no per-test setup: initTestCase() runs once before the first test, and the server, the
// accounts, the stored objects and the clock carry over from one test to the next.
class TestStockage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void envoiTelechargementSansEnTeteEtSuppression();
    void envoiSimpleGardeLeType();
    void dateeParLHorlogeDuServeur();
    void nomsRefuses_data();
    void nomsRefuses();
    void accesRefuses_data();
    void accesRefuses();
    void jetonFauxSansIndiceDExistence_data();
    void jetonFauxSansIndiceDExistence();
    void telechargementsPendantLesRemplacements();

private:
    ReponseServices envoyerMultipart(const QString& nom, const QByteArray& contenu, const QString& jeton);

    std::unique_ptr<ClientServices> m_client;
    SessionTest m_proprietaire;
    SessionTest m_autre;
};

// Signing up comes before creating the shops, as each shop is created with its owner's session.
// m_proprietaire gets s1 and m_autre gets s2; the access tests depend on this split.
void TestStockage::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("proprietaire@boutique.fr"));
    m_autre = m_client->inscrire(QStringLiteral("autre@boutique.fr"));
    QVERIFY(m_client->creerBoutique(m_proprietaire, QStringLiteral("s1")));
    QVERIFY(m_client->creerBoutique(m_autre, QStringLiteral("s2")));
}

// Gives the name twice, encoded in the address and plain in the JSON part. The caller chooses the
// token, so the same upload can be made by either owner.
ReponseServices
TestStockage::envoyerMultipart(const QString& nom, const QByteArray& contenu, const QString& jeton)
{
    return m_client->envoyer("POST",
                             QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(nom)),
                             multipart(nom.toUtf8(), "image/png", contenu),
                             {{"X-Goog-Upload-Protocol", "multipart"},
                              {"Content-Type", "multipart/related; boundary=frontiere"},
                              {"Authorization", "Firebase " + jeton.toUtf8()}});
}

void TestStockage::envoiTelechargementSansEnTeteEtSuppression()
{
    const QString nom = QStringLiteral("boutiques/s1/logo.png");
    const auto envoi = envoyerMultipart(nom, png, m_proprietaire.jeton);
    QCOMPARE(envoi.code, 200);
    QVERIFY(envoi.json["name"] == nom.toStdString());
    QVERIFY(envoi.json["contentType"] == "image/png");
    // The size comes back as a string in the JSON, not as a number.
    QVERIFY(envoi.json["size"] == std::to_string(png.size()));
    QVERIFY(envoi.json["metadata"]["source"] == "test");
    const QString jeton = QString::fromStdString(envoi.json["downloadTokens"]);
    QVERIFY(!jeton.isEmpty());

    // Sent without headers below: the token in the address is enough to read.
    const QString telechargement = adresseObjet(nom) + QStringLiteral("?alt=media&token=") + jeton;
    auto lu = m_client->envoyer("GET", telechargement);
    QCOMPARE(lu.code, 200);
    QCOMPARE(lu.brut, png);
    QCOMPARE(lu.typeContenu, QByteArray("image/png"));

    // Replacing the object keeps its address.
    QCOMPARE(envoyerMultipart(nom, "autre", m_proprietaire.jeton).code, 200);
    // The address with the first token now serves the new bytes, so a replacement must keep the
    // token. A link already handed out would stop working otherwise.
    QCOMPARE(m_client->envoyer("GET", telechargement).brut, QByteArray("autre"));

    const QList<QPair<QByteArray, QByteArray>> auth{
        {"Authorization", "Firebase " + m_proprietaire.jeton.toUtf8()}};
    auto meta = m_client->envoyer("GET", adresseObjet(nom), {}, auth);
    QCOMPARE(meta.code, 200);
    QVERIFY(meta.json["downloadTokens"] == jeton.toStdString());

    QCOMPARE(m_client->envoyer("DELETE", adresseObjet(nom), {}, auth).code, 204);
    // Once the object is gone its old token opens nothing, and a caller without rights gets 403,
    // which does not say whether the object exists. The owner, who may know, gets 404 for the same
    // address.
    QCOMPARE(m_client->envoyer("GET", telechargement).code, 403);
    QCOMPARE(m_client->envoyer("GET", telechargement, {}, auth).code, 404);
    // Deleting twice is not a silent success: the second attempt reports 404.
    QCOMPARE(m_client->envoyer("DELETE", adresseObjet(nom), {}, auth).code, 404);
}

// In a simple upload the request body is the object itself and its type comes from the request's
// Content-Type header. The sign-in token is sent as Bearer here and as Firebase in the multipart
// uploads; the service takes both.
void TestStockage::envoiSimpleGardeLeType()
{
    const QString nom = QStringLiteral("boutiques/s1/ventes/v1/ticket.pdf");
    const auto envoi = m_client->envoyer(
        "POST",
        QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=") +
            QString::fromLatin1(QUrl::toPercentEncoding(nom)),
        "%PDF-1.4",
        {{"Content-Type", "application/pdf"}, {"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}});
    QCOMPARE(envoi.code, 200);
    const auto lu = m_client->envoyer("GET", adresseObjet(nom) + QStringLiteral("?alt=media&token=") +
                                                 QString::fromStdString(envoi.json["downloadTokens"]));
    QCOMPARE(lu.brut, QByteArray("%PDF-1.4"));
    QCOMPARE(lu.typeContenu, QByteArray("application/pdf"));
}

// An object is dated by the server's clock, here a year ahead of the machine's.
void TestStockage::dateeParLHorlogeDuServeur()
{
    // The jump is 365 * 24 * 3600 = 31,536,000 seconds. No test here sets the clock back, so the
    // ones that run afterwards keep the later date.
    m_client->avancerHorlogeDocuments(365 * 24 * 3600);
    const Horodatage avant = m_client->horlogeDocuments().maintenant();
    const auto envoi = envoyerMultipart(QStringLiteral("boutiques/s1/photo.png"), png, m_proprietaire.jeton);
    const Horodatage apres = m_client->horlogeDocuments().maintenant();
    QCOMPARE(envoi.code, 200);
    const QDateTime creee =
        QDateTime::fromString(QString::fromStdString(envoi.json["timeCreated"]), Qt::ISODateWithMs);
    QVERIFY2(creee.isValid(), envoi.json.dump().c_str());
    // The creation time must lie between two readings of the server's clock taken around the
    // upload. A date from the machine's clock would be about a year before the first one.
    QVERIFY(creee.toMSecsSinceEpoch() >= avant.millisecondes());
    QVERIFY(creee.toMSecsSinceEpoch() <= apres.millisecondes());
    // A first upload has not been changed since, so both dates are the same.
    QVERIFY(envoi.json["updated"] == envoi.json["timeCreated"]);
}

void TestStockage::nomsRefuses_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("remontée") << "../cle_jetons";
    // Begins with the caller's own shop folder, then climbs out: boutiques/s1/../../comptes.sqlite
    // leads to comptes.sqlite. Looking at the start of the name would not be enough to stop it.
    QTest::newRow("remontée au milieu") << "boutiques/s1/../../comptes.sqlite";
    QTest::newRow("absolu") << "/etc/passwd";
    QTest::newRow("point") << "boutiques/s1/./logo.png";
    QTest::newRow("segment vide") << "boutiques//logo.png";
    QTest::newRow("barre inverse") << "boutiques\\s1\\logo.png";
    QTest::newRow("vide") << "";
}

// The uploads carry a valid owner token, so that what comes back is 400 for a malformed name and
// not a refusal for lack of rights.
void TestStockage::nomsRefuses()
{
    QFETCH(QString, nom);
    const auto r = envoyerMultipart(nom, png, m_proprietaire.jeton);
    QCOMPARE(r.code, 400);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
}

void TestStockage::accesRefuses_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("authentifie");
    QTest::newRow("dossier d'une autre boutique") << "boutiques/s2/logo.png" << true;
    QTest::newRow("hors des dossiers connus") << "divers/logo.png" << true;
    QTest::newRow("plateforme sans revendication") << "plateforme/exports/a.xlsx" << true;
    // The folder is the caller's own, so only the missing token can explain this refusal.
    QTest::newRow("sans jeton") << "boutiques/s1/logo.png" << false;
    // Also in the caller's own shop and with a .pdf ending, but the test sends it as text/plain.
    // The declared type decides, not the ending of the name.
    QTest::newRow("rapport financier hors PDF") << "boutiques/s1/rapports_financiers/1.pdf" << true;
}

void TestStockage::accesRefuses()
{
    QFETCH(QString, nom);
    QFETCH(bool, authentifie);
    const QString jeton = authentifie ? m_proprietaire.jeton : QString();
    const auto envoi = m_client->envoyer(
        "POST",
        QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=") +
            QString::fromLatin1(QUrl::toPercentEncoding(nom)),
        "x", {{"Content-Type", "text/plain"}, {"Authorization", "Bearer " + jeton.toUtf8()}});
    // Without a valid sign-in the answer is 401; a known account that lacks the right gets 403.
    QCOMPARE(envoi.code, authentifie ? 403 : 401);

    // The other shop's own object cannot be read with our rights nor with a made-up token.
    const auto sien = envoyerMultipart(QStringLiteral("boutiques/s2/cachet.png"), png, m_autre.jeton);
    QCOMPARE(sien.code, 200);
    const QString adresse = adresseObjet(QStringLiteral("boutiques/s2/cachet.png"));
    // Without alt=media this asks for the object's metadata, which is closed to another shop's
    // owner just like its content.
    QCOMPARE(
        m_client->envoyer("GET", adresse, {}, {{"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}})
            .code,
        403);
    QCOMPARE(m_client->envoyer("GET", adresse + QStringLiteral("?alt=media&token=faux")).code, 403);
    QCOMPARE(
        m_client
            ->envoyer("DELETE", adresse, {}, {{"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}})
            .code,
        403);
}

// The two rows cover a caller with no account at all and one signed in as the owner of another
// shop, since either could reach a different check in the service.
void TestStockage::jetonFauxSansIndiceDExistence_data()
{
    QTest::addColumn<bool>("authentifie");
    QTest::newRow("anonyme") << false;
    QTest::newRow("autre compte") << true;
}

void TestStockage::jetonFauxSansIndiceDExistence()
{
    QFETCH(bool, authentifie);
    QCOMPARE(envoyerMultipart(QStringLiteral("boutiques/s2/existe.png"), png, m_autre.jeton).code, 200);
    QList<QPair<QByteArray, QByteArray>> entetes;
    if (authentifie)
        entetes.append({"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()});
    const auto telecharger = [&](const QString& nom) {
        return m_client->envoyer("GET", adresseObjet(nom) + QStringLiteral("?alt=media&token=faux"), {},
                                 entetes);
    };
    const auto existant = telecharger(QStringLiteral("boutiques/s2/existe.png"));
    const auto absent = telecharger(QStringLiteral("boutiques/s2/absent.png"));
    QCOMPARE(existant.code, 403);
    // Code and body must both match between the existing and the absent object. A 404 or a
    // different message for one of them would let a caller find out which names exist in another
    // shop.
    QCOMPARE(absent.code, existant.code);
    QCOMPARE(absent.brut, existant.brut);
}

// Downloads answered side by side while the object is replaced: each gets one version whole, the
// one before the replacement or the one after, never a failure for the file removed meanwhile.
void TestStockage::telechargementsPendantLesRemplacements()
{
    const QString nom = QStringLiteral("boutiques/s1/affiche.png");
    const auto envoi = envoyerMultipart(nom, "v0", m_proprietaire.jeton);
    QCOMPARE(envoi.code, 200);
    // Built once for the fifteen rounds, which works because replacing an object keeps its token.
    const QString telechargement = adresseObjet(nom) + QStringLiteral("?alt=media&token=") +
                                   QString::fromStdString(envoi.json["downloadTokens"]);
    const QList<QPair<QByteArray, QByteArray>> auth{
        {"Authorization", "Firebase " + m_proprietaire.jeton.toUtf8()}};
    for (int i = 1; i <= 15; ++i) {
        const QByteArray version = "v" + QByteArray::number(i);
        QList<RequeteServices> requetes;
        // Half of the reads use the token in the address and half the owner's header, so both ways
        // of opening an object meet the replacement.
        for (int k = 0; k < 8; ++k)
            requetes.append({"GET",
                             k % 2 ? telechargement : adresseObjet(nom) + QStringLiteral("?alt=media"),
                             {},
                             k % 2 ? QList<QPair<QByteArray, QByteArray>>{} : auth});
        // The upload goes in the middle, between reads 2 and 3, so that reads are queued on both
        // sides of it. The batch then holds 9 requests, with the upload at index 3 and the later
        // reads moved up by one.
        requetes.insert(3, {"POST",
                            QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(nom)),
                            multipart(nom.toUtf8(), "image/png", version),
                            {{"X-Goog-Upload-Protocol", "multipart"},
                             {"Content-Type", "multipart/related; boundary=frontiere"},
                             auth[0]}});
        const QList<ReponseServices> reponses = m_client->envoyerEnsemble(requetes);
        // Answers are matched to requests by position, so index 3 is the upload; the loop skips it
        // because its body is JSON and not a version.
        QCOMPARE(reponses[3].code, 200);
        for (qsizetype k = 0; k < reponses.size(); ++k) {
            if (k == 3)
                continue;
            QCOMPARE(reponses[k].code, 200);
            // Nothing older than the previous version is accepted: a round's answers are all in
            // before the next begins. In round 1 a read may return v0 or v1, in round 2 v1 or v2.
            // A mix of two versions or an empty body fails.
            QVERIFY2(reponses[k].brut == version || reponses[k].brut == "v" + QByteArray::number(i - 1),
                     reponses[k].brut.constData());
        }
    }
}

// Runs without a graphical interface; the moc file included below holds the meta-object code for
// the class defined in this source.
QTEST_GUILESS_MAIN(TestStockage)
#include "test_stockage.moc"
