/*
 * Checks that a listening channel fails only with a clear error when a change message can't be
 * read or its handler throws. A small WebSocket server in the same thread plays the backend: it
 * accepts the token, answers the added target with the row's message, and counts withdrawals. The
 * test then expects the target's echec callback with the code "internal", followed by a "retirer"
 * sent back to the peer.
 */
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include <QHostAddress>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include "platform/cloud/canal_ecoute_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/joignabilite.h"
#include "platform/system/horloge.h"

using Json = nlohmann::ordered_json;

// The backend never sends a malformed message; this peer speaks the channel's protocol and answers the
// first "ajouter" of a target with the message under test.
class PairEcoute final : public QObject
{
    Q_OBJECT

public:
    explicit PairEcoute(QString reponse)
        : m_reponse(std::move(reponse))
        , m_serveur(QStringLiteral("essai"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free one; url() reads back the port obtained.
        m_serveur.listen(QHostAddress::LocalHost, 0);
        connect(&m_serveur, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_serveur.nextPendingConnection();
            socket->setParent(this);
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& texte) {
                const Json m = Json::parse(texte.toStdString());
                if (m["type"] == "jeton") {
                    socket->sendTextMessage(
                        QStringLiteral(R"({"type":"authentifie","expiration":4102444800})"));
                } else if (m["type"] == "ajouter") {
                    // The row's %1 becomes the number the channel gave the target, so with target
                    // 1 the answer holds "cible":1. With another number the message wouldn't be
                    // about this target.
                    socket->sendTextMessage(m_reponse.arg(m["cible"].get<int>()));
                } else if (m["type"] == "retirer") {
                    ++retraits;
                }
            });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ecoute").arg(m_serveur.serverPort())); }

    // Number of "retirer" messages received, read directly by the test.
    int retraits = 0;

private:
    QString m_reponse;
    QWebSocketServer m_serveur;
};

class TestCanalEcouteIllisible : public QObject
{
    Q_OBJECT

private slots:
    void messageIllisibleEchoueLaCible_data();
    void messageIllisibleEchoueLaCible();
};

void TestCanalEcouteIllisible::messageIllisibleEchoueLaCible_data()
{
    QTest::addColumn<QString>("reponse");
    // False when the message itself is at fault, true when it is readable and the target's own
    // callback throws.
    QTest::addColumn<bool>("gestionnaireEchoue");
    QTest::newRow("nom d'un document supprimé qui n'est pas un texte")
        << R"({"type":"changements","cible":%1,"changements":[{"genre":"supprime","nom":12}]})" << false;
    QTest::newRow("document sans nom")
        << R"({"type":"changements","cible":%1,"changements":[{"genre":"modifie","document":{"fields":{}}}]})"
        << false;
    // The name is valid here; the fault lies deeper, in an integerValue that isn't a number.
    QTest::newRow("champs illisibles")
        << R"({"type":"changements","cible":%1,"changements":[{"genre":"modifie","document":{"name":"r/a","fields":{"x":{"integerValue":"douze"}}}}]})"
        << false;
    QTest::newRow("le gestionnaire de la cible échoue (écriture de la copie locale)")
        << R"({"type":"changements","cible":%1,"changements":[{"genre":"supprime","nom":"r/a"}]})" << true;
}

void TestCanalEcouteIllisible::messageIllisibleEchoueLaCible()
{
    QFETCH(QString, reponse);
    QFETCH(bool, gestionnaireEchoue);
    PairEcoute pair(reponse);
    // Declared before the channel, which is given a reference to it, so that it is destroyed after
    // it.
    Joignabilite joignabilite;
    CanalEcouteCloud canal(
        pair.url(), QStringLiteral("r"),
        [](bool) -> QCoro::Task<QString> { co_return QStringLiteral("jeton"); }, Horloge::systeme(),
        joignabilite);

    std::optional<QString> code;
    int changements = 0;
    CanalEcouteCloud::Cible cible;
    cible.changement = [&](const QString&, const std::optional<Carte>&, const std::optional<Horodatage>&) {
        ++changements;
        if (gestionnaireEchoue) {
            // Any exception type foreign to the channel would do; it must come out as an
            // ErreurCloud in echec and not escape into the event loop.
            throw std::runtime_error("disk I/O error");
        }
    };
    cible.courant = [](const Horodatage&) {};
    cible.coupure = [](const ErreurCloud&) {};
    cible.echec = [&](const ErreurCloud& e) {
        code = e.code();
        // Inside a lambda, QVERIFY returns from the lambda alone but still marks the test as
        // failed. The code is stored first so that the wait below ends either way.
        QVERIFY(e.message().startsWith(QStringLiteral("Message d'écoute illisible (")));
    };
    canal.ajouter(Json{{"requete", "a"}}, cible);

    // Peer and channel both live in this thread, so the wait has to run the event loop for any
    // message to travel.
    QTRY_VERIFY(code.has_value());
    QCOMPARE(*code, QStringLiteral("internal"));
    // An unreadable message must fail before the callback is reached; only the throwing callback's
    // row counts one call.
    QCOMPARE(changements, gestionnaireEchoue ? 1 : 0);
    // Failed, the target is gone: the backend is told and nothing more is delivered to it.
    QTRY_COMPARE(pair.retraits, 1);
}

QTEST_GUILESS_MAIN(TestCanalEcouteIllisible)
#include "test_canal_ecoute_illisible.moc"
