/*
 * Runs the cloud kit's storage and function calls against a backend embedded in the test, over
 * real network requests. The setup registers two functions on the server, signs up one account and
 * creates a shop document owned by it; the slots then share that kit and uid. Successful calls go
 * through attendre, while expected failures go through erreurCloudDe, whose result is checked for
 * presence before its code is read.
 */
#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "attente_cloud.h"
#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/serveur_embarque.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/stockage_securise.h"

// The slots share one account and one server, so a file left by one slot remains visible to the
// others; they use different paths under the shop.
class TestStockageFonctionsCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void televerserTelechargerSupprimer();
    void stockageRefuse();
    void exportsEcritsUneFois();
    void fonctionRendSonResultat();
    void fonctionRefuseAvecDetails();
    void fonctionInconnue();

private:
    // Members are destroyed in reverse order, so the kit goes before the storage and the backend
    // it was created from. Keep m_kit declared after both.
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    // Filled by initTestCase; the shop id "b-" plus this uid is rebuilt from it in the storage
    // paths.
    QString m_uid;
};

void TestStockageFonctionsCloud::initTestCase()
{
    m_backend = std::make_unique<BackendTestCloud>();
    // The functions are registered through executer, which hands the lambda the server, before any
    // kit exists to call them.
    m_backend->serveur().executer([](ServeurBackend& s) {
        RegistreFonctions& r = s.services().fonctions();
        // Sends back its input beside the caller's uid, so one call shows both that the data
        // survives the trip and that the server knows who is calling. It reads the uid from the
        // caller, so it needs a signed-in account.
        r.enregistrer(QStringLiteral("echo"), [](ContexteFonction& c, const Valeur& donnees) -> Valeur {
            return Valeur(
                Carte{{QStringLiteral("recu"), donnees}, {QStringLiteral("uid"), c.appelant()->uid}});
        });
        // Fails with a status, a message and a details map, three parts that
        // fonctionRefuseAvecDetails expects to find again on the client.
        r.enregistrer(QStringLiteral("refuser"), [](ContexteFonction&, const Valeur&) -> Valeur {
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Solde insuffisant"),
                                 Carte{{QStringLiteral("manque"), 120}});
        });
    });
    m_kit = m_backend->nouveauKit(m_stockage);
    m_uid = attendre(m_kit->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1"))).uid;
    BaseDocuments& d = m_kit->documents();
    // Names the new account as owner and as member of the shop under which the storage slots write
    // their files.
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/b-") + m_uid),
        {{QStringLiteral("proprietaire_uid"), m_uid}, {QStringLiteral("membres_ids"), Liste{m_uid}}}));
}

void TestStockageFonctionsCloud::televerserTelechargerSupprimer()
{
    StockageCloud& s = m_kit->stockage();
    // The space and the accented letters make the path depend on correct URL encoding in the
    // upload, the address and the deletion.
    const QString chemin = QStringLiteral("boutiques/b-%1/logos/logo été.png").arg(m_uid);
    // The explicit length of 10 is needed because the ninth byte is zero: without it, QByteArray
    // would stop there and keep 8 bytes.
    const QByteArray octets("\x89PNG\r\n\x1a\n\x00\x01", 10);
    attendre(s.televerser(chemin, octets, QStringLiteral("image/png")));

    const QUrl adresse = attendre(s.adresseTelechargement(chemin));
    QVERIFY(adresse.query().contains(QStringLiteral("token=")));
    // The address works without the user's token.
    QNetworkAccessManager reseau;
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reponse(reseau.get(QNetworkRequest(adresse)));
    QTRY_VERIFY(reponse->isFinished());
    QCOMPARE(reponse->readAll(), octets);
    QCOMPARE(reponse->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/png"));

    attendre(s.supprimer(chemin));
    // The address is requested again after the deletion, and the failure must be "not-found" and
    // not a refusal, since the account may read this path.
    const auto absent = erreurCloudDe(s.adresseTelechargement(chemin));
    QVERIFY(absent);
    QCOMPARE(absent->code(), QStringLiteral("not-found"));
}

void TestStockageFonctionsCloud::stockageRefuse()
{
    // The account signed up here did not create the shop "autre", so the upload must be denied.
    const auto erreur = erreurCloudDe(m_kit->stockage().televerser(QStringLiteral("boutiques/autre/x.txt"),
                                                                   "x", QStringLiteral("text/plain")));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("permission-denied"));
}

void TestStockageFonctionsCloud::exportsEcritsUneFois()
{
    StockageCloud& s = m_kit->stockage();
    const QString tableur =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    const QString chemin = QStringLiteral("boutiques/b-%1/exports/1_ventes.xlsx").arg(m_uid);
    // This first upload must succeed: the next three calls then target a file that exists, and
    // their refusal cannot come from its absence.
    attendre(s.televerser(chemin, "PK", tableur));
    // Never read back, overwritten or deleted; spreadsheets only.
    const std::optional<ErreurCloud> lecture = erreurCloudDe(s.adresseTelechargement(chemin));
    const std::optional<ErreurCloud> ecrasement = erreurCloudDe(s.televerser(chemin, "PK2", tableur));
    const std::optional<ErreurCloud> suppression = erreurCloudDe(s.supprimer(chemin));
    // Uses a new file name, so this refusal is not the one for overwriting.
    const std::optional<ErreurCloud> autreType = erreurCloudDe(s.televerser(
        QStringLiteral("boutiques/b-%1/exports/2_ventes.txt").arg(m_uid), "x", QStringLiteral("text/plain")));
    // The four results are gathered before any check, and each must be present and carry the same
    // code.
    for (const std::optional<ErreurCloud>& e : {lecture, ecrasement, suppression, autreType}) {
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("permission-denied"));
    }
}

void TestStockageFonctionsCloud::fonctionRendSonResultat()
{
    // Mixes an integer, a real, accented text and a list holding a boolean and a null, so the
    // comparison below covers several kinds of value in one round trip.
    const Carte arguments{{QStringLiteral("n"), 12},
                          {QStringLiteral("x"), 2.5},
                          {QStringLiteral("t"), QStringLiteral("é")},
                          {QStringLiteral("l"), Liste{true, nullptr}}};
    const Valeur r = attendre(m_kit->fonctions().appeler(QStringLiteral("echo"), arguments));
    QCOMPARE(r[QStringLiteral("recu")], Valeur(arguments));
    QCOMPARE(r[QStringLiteral("uid")], Valeur(m_uid));
}

void TestStockageFonctionsCloud::fonctionRefuseAvecDetails()
{
    const auto erreur = erreurCloudDe(m_kit->fonctions().appeler(QStringLiteral("refuser")));
    QVERIFY(erreur);
    // The server's CodeStatut::PreconditionEchouee reaches the client as this text code.
    QCOMPARE(erreur->code(), QStringLiteral("failed-precondition"));
    QCOMPARE(erreur->message(), QStringLiteral("Solde insuffisant"));
    QCOMPARE(erreur->details()[QStringLiteral("manque")], Valeur(120));
    // An error the function itself raised must not be taken for a failure of the connection.
    QVERIFY(!erreur->estEchecReseau());
}

void TestStockageFonctionsCloud::fonctionInconnue()
{
    // No function was registered under this name, and the call must report that as "not-found".
    const auto erreur = erreurCloudDe(m_kit->fonctions().appeler(QStringLiteral("inexistante")));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("not-found"));
}

QTEST_GUILESS_MAIN(TestStockageFonctionsCloud)
#include "test_stockage_fonctions_cloud.moc"
