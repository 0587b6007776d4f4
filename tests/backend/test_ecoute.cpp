/*
 * Drives the backend's listen channel over real WebSockets while documents are written over HTTP
 * or in the store. EcouteTest is the listening side: it keeps the messages received and sums up
 * those of one target as short texts that a test can compare. A connection first sends a token,
 * then adds targets, each a document or a query; a target gets a first result, then the changes,
 * each message of changes followed by "courant". Messages arrive only while the event loop runs,
 * so the tests wait with the QTRY macros. The last three tests repeat this under concurrent reads
 * and commits.
 */
#include <QTest>
#include <QWebSocket>

#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// The protocol names parents and documents by their full resource name, while the HTTP helpers
// take a path that starts at "/boutiques".
const std::string racine = "projects/talvo-dev/databases/(default)/documents";

// A listen client: every message received, and whether the server closed.
class EcouteTest : public QObject
{
public:
    // Starts connecting and returns before the connection is open; the caller waits for ouverte()
    // or leaves its messages with aLOuverture(). The slots are lambdas, so the class needs no
    // Q_OBJECT.
    explicit EcouteTest(const QString& adresseServeur)
    {
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString& texte) { messages.append(JsonTest::parse(texte.toStdString())); });
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { fermee = true; });
        QUrl url(adresseServeur);
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/ecoute/v1/projects/talvo-dev/databases/(default)/documents"));
        m_socket.open(url);
    }

    // Sent as soon as the connection opens.
    void aLOuverture(const QList<JsonTest>& messages)
    {
        // The list is captured by copy: the signal comes later, when the caller's list may be
        // gone.
        connect(&m_socket, &QWebSocket::connected, this, [this, messages] {
            for (const JsonTest& m : messages)
                envoyer(m);
        });
    }
    bool ouverte() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void envoyer(const JsonTest& message)
    {
        m_socket.sendTextMessage(QString::fromStdString(message.dump()));
    }
    // Used for the first token and also for a renewed one on a connection already open.
    void authentifier(const QString& jeton) { envoyer({{"type", "jeton"}, {"jeton", jeton.toStdString()}}); }

    // "changements" messages summed up as "genre:id,…", "courant" as "courant", errors as "erreur:STATUS".
    QStringList resume(int cible) const
    {
        // Messages without a target, such as the answer to a token, are skipped. A message of
        // changes that holds none gives an empty text, so a target that finds nothing reads as "",
        // "courant".
        QStringList r;
        for (const JsonTest& m : messages) {
            if (!m.contains("cible") || m["cible"] != cible)
                continue;
            if (m["type"] == "courant") {
                r.append(QStringLiteral("courant"));
            } else if (m["type"] == "erreur") {
                r.append(QStringLiteral("erreur:") + QString::fromStdString(m["status"]));
            } else {
                QStringList changements;
                for (const JsonTest& c : m["changements"]) {
                    // A change without a document gives just its name. What follows the last slash
                    // is kept: "ajoute" for ".../articles/a" becomes "ajoute:a".
                    const std::string nom = c.contains("document") ? c["document"]["name"] : c["nom"];
                    changements.append(QString::fromStdString(c["genre"]) + QLatin1Char(':') +
                                       QString::fromStdString(nom.substr(nom.rfind('/') + 1)));
                }
                r.append(changements.join(QLatin1Char(',')));
            }
        }
        return r;
    }
    QString dernierType() const
    {
        return messages.isEmpty() ? QString() : QString::fromStdString(messages.back()["type"]);
    }

    // In order of arrival and never emptied, so tests may count back from the end.
    QList<JsonTest> messages;
    bool fermee = false;

private:
    QWebSocket m_socket;
};

// Integers travel as text in this JSON, hence to_string here and stoi where a price is read back.
JsonTest champsArticle(bool actif, qint64 prix)
{
    return {{"fields",
             {{"actif", {{"booleanValue", actif}}}, {"prix", {{"integerValue", std::to_string(prix)}}}}}};
}

} // namespace

class TestEcoute : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void requeteResultatPuisChangementsDansLOrdre();
    void documentResultatPuisChangements();
    void cibleRefusee();
    void jetonRequisRenouveleEtExpire();
    void compteDesactiveFerme();
    void ordreSousLecturesConcurrentes();
    void ecoutesOuvertesPendantLesLectures();
    void premiersResultatsPendantLesCommits();

private:
    // Goes over HTTP with the owner's token, so it passes through the same access checks as a
    // client's write.
    ReponseServices ecrire(const QString& chemin, const JsonTest& corps)
    {
        return m_client->document("PATCH", QStringLiteral("talvo-dev"), chemin, m_proprietaire.jeton, corps);
    }
    // Deleted by the backend: no client deletes an article.
    void supprimer(const QString& chemin)
    {
        m_client->surServeur([&](ServeurBackend& b) {
            // The store's paths have no leading slash: mid(1) turns "/boutiques/s1/articles/a"
            // into "boutiques/s1/articles/a".
            b.magasin().valider(QStringLiteral("talvo-dev"),
                                {Ecriture{Ecriture::Genre::Suppression, chemin.mid(1), {}, {}, {}, {}}});
        });
    }
    std::unique_ptr<EcouteTest> ouvrir(const SessionTest& session);

    std::unique_ptr<ClientServices> m_client;
    SessionTest m_proprietaire;
};

// Each test has its own server, with an owner and the shop s1 already made. The names s1 and
// talvo-dev recur in the paths below.
void TestEcoute::init()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("ecoute@boutique.fr"));
    QVERIFY(m_client->creerBoutique(m_proprietaire, QStringLiteral("s1")));
}

// Gives back a connection that is open and authenticated.
std::unique_ptr<EcouteTest> TestEcoute::ouvrir(const SessionTest& session)
{
    auto e = std::make_unique<EcouteTest>(m_client->racine());
    // The QTRY macros leave with a plain return when they fail, which a function returning a
    // pointer can't compile, hence the lambdas. A failure leaves only the lambda, so callers test
    // currentTestFailed() before going on.
    [&] { QTRY_VERIFY(e->ouverte()); }();
    e->authentifier(session.jeton);
    [&] { QTRY_COMPARE(e->dernierType(), QStringLiteral("authentifie")); }();
    return e;
}

// Follows one query through its first result and the later commits, then replaces it with a target
// on a single document. The query keeps articles whose actif is true, so a document enters or
// leaves the result as that field changes.
void TestEcoute::requeteResultatPuisChangementsDansLOrdre()
{
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, 10)).code, 200);
    // Inactive from the start, so it must be absent from the first result.
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/z"), champsArticle(false, 5)).code, 200);
    auto e = ouvrir(m_proprietaire);
    QVERIFY(!QTest::currentTestFailed());
    e->envoyer({{"type", "ajouter"},
                {"cible", 1},
                {"parent", racine + "/boutiques/s1"},
                {"structuredQuery",
                 {{"from", {{{"collectionId", "articles"}}}},
                  {"where",
                   {{"fieldFilter",
                     {{"field", {{"fieldPath", "actif"}}},
                      {"op", "EQUAL"},
                      {"value", {{"booleanValue", true}}}}}}}}}});
    QTRY_COMPARE(e->resume(1), QStringList({"ajoute:a", "courant"}));

    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/b"), champsArticle(true, 20)).code, 200);
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, 11)).code, 200);
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/z"), champsArticle(false, 6)).code,
             200); // outside the query
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/clients/c"), champsArticle(true, 1)).code,
             200); // another collection
    // The article still exists, but it no longer matches the query: the listener hears of it as
    // removed.
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/b"), champsArticle(false, 20)).code, 200);
    supprimer(QStringLiteral("/boutiques/s1/articles/a"));
    // Six writes and four changes: z is outside the filter and c outside the collection, so
    // neither sends even an empty message. Each change is followed by its own "courant", which
    // makes 2 + 4 × 2 = 10 entries.
    QTRY_COMPARE(e->resume(1), QStringList({"ajoute:a", "courant", "ajoute:b", "courant", "modifie:a",
                                            "courant", "supprime:b", "courant", "supprime:a", "courant"}));
    // Counted from the end: the last six messages are the change of a, the removal of b and that
    // of a, each with its "courant".
    const JsonTest& modifie = e->messages[e->messages.size() - 6];
    QVERIFY(modifie["changements"][0]["document"]["fields"]["prix"]["integerValue"] == "11");
    QVERIFY(modifie["changements"][0]["document"].contains("updateTime"));

    // Article d, written below as active, would match the old query: if target 1 were still
    // listening, its count would go past 10.
    e->envoyer({{"type", "retirer"}, {"cible", 1}});
    e->envoyer({{"type", "ajouter"}, {"cible", 2}, {"document", racine + "/boutiques/s1/articles/d"}});
    QTRY_COMPARE(e->resume(2), QStringList({"", "courant"}));
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/d"), champsArticle(true, 1)).code, 200);
    QTRY_COMPARE(e->resume(2), QStringList({"", "courant", "ajoute:d", "courant"}));
    QCOMPARE(e->resume(1).size(), 10); // a removed target hears nothing more
}

// A target on one document that doesn't exist yet: the first result is empty, then come its
// creation, its change and its deletion. The write to y in the same collection must not be heard.
void TestEcoute::documentResultatPuisChangements()
{
    auto e = ouvrir(m_proprietaire);
    QVERIFY(!QTest::currentTestFailed());
    e->envoyer({{"type", "ajouter"}, {"cible", 7}, {"document", racine + "/boutiques/s1/articles/x"}});
    QTRY_COMPARE(e->resume(7), QStringList({"", "courant"}));
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/x"), champsArticle(true, 1)).code, 200);
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/y"), champsArticle(true, 1)).code, 200);
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/x"), champsArticle(true, 2)).code, 200);
    supprimer(QStringLiteral("/boutiques/s1/articles/x"));
    QTRY_COMPARE(e->resume(7), QStringList({"", "courant", "ajoute:x", "courant", "modifie:x", "courant",
                                            "supprime:x", "courant"}));
}

// Another account, foreign to the shop s1, asks for six targets. The shop, its articles, the
// unfiltered list of shops and a search of users by e-mail are refused; its own user document and
// the shops it owns are accepted, though both find nothing.
void TestEcoute::cibleRefusee()
{
    const SessionTest autre = m_client->inscrire(QStringLiteral("autre@boutique.fr"));
    auto e = ouvrir(autre);
    QVERIFY(!QTest::currentTestFailed());
    e->envoyer({{"type", "ajouter"}, {"cible", 1}, {"document", racine + "/boutiques/s1"}});
    e->envoyer({{"type", "ajouter"},
                {"cible", 2},
                {"parent", racine + "/boutiques/s1"},
                {"structuredQuery", {{"from", {{{"collectionId", "articles"}}}}}}});
    e->envoyer({{"type", "ajouter"},
                {"cible", 3},
                {"parent", racine},
                {"structuredQuery", {{"from", {{{"collectionId", "boutiques"}}}}}}});
    e->envoyer({{"type", "ajouter"},
                {"cible", 4},
                {"document", racine + "/utilisateurs/" + autre.uid.toStdString()}});
    // A query is decided from its filters, not from what it finds: nobody has this e-mail, still refused.
    const auto parEgalite = [](const char* collection, const char* champ, const std::string& valeur) {
        // Builds a query with one equality filter on a text field.
        return JsonTest{
            {"from", {{{"collectionId", collection}}}},
            {"where",
             {{"fieldFilter",
               {{"field", {{"fieldPath", champ}}}, {"op", "EQUAL"}, {"value", {{"stringValue", valeur}}}}}}}};
    };
    e->envoyer({{"type", "ajouter"},
                {"cible", 5},
                {"parent", racine},
                {"structuredQuery", parEgalite("utilisateurs", "email", "personne@boutique.fr")}});
    e->envoyer({{"type", "ajouter"},
                {"cible", 6},
                {"parent", racine},
                {"structuredQuery", parEgalite("boutiques", "proprietaire_uid", autre.uid.toStdString())}});
    // The last target is awaited first, and the others are then read without waiting. This relies
    // on the answers coming in the order of the requests.
    QTRY_COMPARE(e->resume(6), QStringList({"", "courant"}));
    QCOMPARE(e->resume(5), QStringList({"erreur:PERMISSION_DENIED"}));
    QCOMPARE(e->resume(4), QStringList({"", "courant"}));
    QCOMPARE(e->resume(1), QStringList({"erreur:PERMISSION_DENIED"}));
    QCOMPARE(e->resume(2), QStringList({"erreur:PERMISSION_DENIED"}));
    QCOMPARE(e->resume(3), QStringList({"erreur:PERMISSION_DENIED"}));
    // A refused target ends alone; the connection stays open for the others.
    QVERIFY(!e->fermee);
}

void TestEcoute::jetonRequisRenouveleEtExpire()
{
    auto sansJeton = std::make_unique<EcouteTest>(m_client->racine());
    QTRY_VERIFY(sansJeton->ouverte());
    // Sent with no token before it: the server answers with an error, then closes the connection.
    sansJeton->envoyer({{"type", "ajouter"}, {"cible", 1}, {"document", racine + "/boutiques/s1"}});
    QTRY_VERIFY(sansJeton->fermee);
    QCOMPARE(sansJeton->dernierType(), QStringLiteral("erreur"));

    auto e = ouvrir(m_proprietaire);
    QVERIFY(!QTest::currentTestFailed());
    // At the renewal the first token's age is 1800. The next advance takes it to 3700 and the
    // second's to 1900, so only the renewed token can keep the connection open. The last advance
    // takes the second to 3700 as well.
    m_client->avancerHorloge(1800);
    const QString renouvele = m_client->rafraichir(m_proprietaire.rafraichissement);
    e->authentifier(renouvele);
    // One "authentifie" from ouvrir() and one for the renewal, so the server has taken the new
    // token before the clock moves again.
    QTRY_COMPARE(e->messages.size(), 2);
    m_client->avancerHorloge(1900); // past the first token's expiry, within the second's
    e->envoyer({{"type", "ajouter"}, {"cible", 1}, {"document", racine + "/boutiques/s1"}});
    QTRY_COMPARE(e->resume(1), QStringList({"ajoute:s1", "courant"}));
    QVERIFY(!e->fermee);
    m_client->avancerHorloge(1800);
    // The listener sends nothing here: the server closes the connection by itself once the token
    // has expired.
    QTRY_VERIFY(e->fermee);
    QVERIFY(e->messages.back()["status"] == "UNAUTHENTICATED");
}

// Disabling the account closes a connection whose token has not expired, with the same status as
// an expired one.
void TestEcoute::compteDesactiveFerme()
{
    auto e = ouvrir(m_proprietaire);
    QVERIFY(!QTest::currentTestFailed());
    m_client->surServeur(
        [&](ServeurBackend& s) { s.services().comptes().desactiver(m_proprietaire.uid, true); });
    QTRY_VERIFY(e->fermee);
    QVERIFY(e->messages.back()["status"] == "UNAUTHENTICATED");
}

// Commits sent among many reads answered on the server's pool: the target hears each commit once,
// in commit order.
void TestEcoute::ordreSousLecturesConcurrentes()
{
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, 0)).code, 200);
    auto e = ouvrir(m_proprietaire);
    QVERIFY(!QTest::currentTestFailed());
    const JsonTest requete = {{"from", {{{"collectionId", "articles"}}}}};
    e->envoyer({{"type", "ajouter"},
                {"cible", 3},
                {"parent", racine + "/boutiques/s1"},
                {"structuredQuery", requete}});
    QTRY_COMPARE(e->resume(3), QStringList({"ajoute:a", "courant"}));
    const QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}};
    const QString documents = QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents");
    // Extended by one change and one "courant" per commit, up to 2 + 12 × 2 = 26 entries.
    QStringList attendu{"ajoute:a", "courant"};
    constexpr int commits = 12;
    for (int i = 1; i <= commits; ++i) {
        QList<RequeteServices> requetes;
        for (int k = 0; k < 8; ++k)
            requetes.append({"POST", documents + QStringLiteral("/boutiques/s1:runQuery"),
                             QByteArray::fromStdString(JsonTest{{"structuredQuery", requete}}.dump()),
                             entetes});
        // Placed in the middle, with four reads before it and four after, so that the commit is
        // handled among them.
        requetes.insert(4, {"PATCH", documents + QStringLiteral("/boutiques/s1/articles/a"),
                            QByteArray::fromStdString(champsArticle(true, i).dump()), entetes});
        // The answers of a round are all in before the next round starts, so the commits
        // themselves follow one another and their order is known: prices 1 to 12.
        for (const ReponseServices& r : m_client->envoyerEnsemble(requetes))
            QCOMPARE(r.code, 200);
        attendu << "modifie:a"
                << "courant";
    }
    QTRY_COMPARE(e->resume(3), attendu);
    // resume() doesn't show prices, so they are read here: each change must carry the price just
    // after the previous one, which a lost, repeated or swapped commit would break.
    int prix = 0;
    for (const JsonTest& m : e->messages)
        if (m["type"] == "changements" && m["cible"] == 3 && m["changements"][0]["genre"] == "modifie")
            QCOMPARE(
                std::stoi(
                    m["changements"][0]["document"]["fields"]["prix"]["integerValue"].get<std::string>()),
                ++prix);
    QCOMPARE(prix, commits);
}

// Listeners open, authenticate and add their target while other clients read at once (the upgrade
// and the first messages cross from a connection's thread to the listen channel's): none loses a
// message, each gets its first result and then the next commit.
void TestEcoute::ecoutesOuvertesPendantLesLectures()
{
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, 0)).code, 200);
    const QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_proprietaire.jeton.toUtf8()}};
    const QString article =
        QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents/boutiques/s1/articles/a");
    for (int tour = 0; tour < 3; ++tour) {
        // Emptied at the end of each round, so the next one starts with new connections.
        std::vector<std::unique_ptr<EcouteTest>> es;
        for (int k = 0; k < 8; ++k) {
            es.push_back(std::make_unique<EcouteTest>(m_client->racine()));
            // The target is sent right behind the token, without waiting for the answer; the
            // server must take the two in that order, since a target sent with no token closes the
            // connection.
            es.back()->aLOuverture(
                {{{"type", "jeton"}, {"jeton", m_proprietaire.jeton.toStdString()}},
                 {{"type", "ajouter"}, {"cible", 1}, {"document", racine + "/boutiques/s1/articles/a"}}});
        }
        // Sent while the eight connections are still being set up, as nothing has waited for them
        // to open.
        QList<RequeteServices> lectures;
        for (int k = 0; k < 24; ++k)
            lectures.append({"GET", article, {}, entetes});
        for (const ReponseServices& r : m_client->envoyerEnsemble(lectures))
            QCOMPARE(r.code, 200);
        for (const auto& e : es)
            QTRY_COMPARE(e->resume(1), QStringList({"ajoute:a", "courant"}));
        // The price differs from the one already stored, and the write comes after every listener
        // of this round has its first result. It must therefore reach them as a change and not
        // inside that result.
        QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, tour + 1)).code, 200);
        for (const auto& e : es) {
            QTRY_COMPARE(e->resume(1), QStringList({"ajoute:a", "courant", "modifie:a", "courant"}));
            // The answer to the token comes before anything about the target.
            QVERIFY(e->messages.front()["type"] == "authentifie");
        }
    }
}

// Listeners add their target while commits go on: each gets its first result, then every later commit
// once, in commit order, each read time after the one before.
void TestEcoute::premiersResultatsPendantLesCommits()
{
    // Puts 300 articles in the store in a single commit, before anyone listens. With article a,
    // written next, a first result holds 301 documents.
    m_client->surServeur([](ServeurBackend& b) {
        QList<Ecriture> ecritures;
        for (int i = 0; i < 300; ++i) {
            Ecriture e;
            e.genre = Ecriture::Genre::MiseAJour;
            e.chemin = QStringLiteral("boutiques/s1/articles/r%1").arg(i);
            e.champs = Carte{{QStringLiteral("actif"), true}, {QStringLiteral("prix"), qint64(i)}};
            ecritures.append(e);
        }
        b.magasin().valider(QStringLiteral("talvo-dev"), ecritures);
    });
    QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, 0)).code, 200);
    constexpr int ecouteurs = 16;
    constexpr int commits = 24;
    std::vector<std::unique_ptr<EcouteTest>> es;
    // The connections are all authenticated beforehand, so that only the adding of targets
    // overlaps the commits.
    for (int k = 0; k < ecouteurs; ++k) {
        es.push_back(ouvrir(m_proprietaire));
        QVERIFY(!QTest::currentTestFailed());
    }
    const JsonTest ajout = {{"type", "ajouter"},
                            {"cible", 1},
                            {"parent", racine + "/boutiques/s1"},
                            {"structuredQuery", {{"from", {{{"collectionId", "articles"}}}}}}};
    for (int i = 1; i <= commits; ++i) {
        // One listener joins before each of the first 16 commits, and the last 8 commits find them
        // all asked for. The first result isn't awaited, so it may hold article a at a price that
        // depends on timing.
        if (i <= ecouteurs)
            es[i - 1]->envoyer(ajout);
        QCOMPARE(ecrire(QStringLiteral("/boutiques/s1/articles/a"), champsArticle(true, i)).code, 200);
    }
    const auto prixDe = [](const JsonTest& document) {
        return std::stoi(document["fields"]["prix"]["integerValue"].get<std::string>());
    };
    // Times are compared as microseconds and not as text, whose number of decimals can vary.
    const auto date = [](const JsonTest& texte) {
        return Horodatage::depuisRfc3339(QString::fromStdString(texte.get<std::string>())).microsecondes();
    };
    // The last commit heard: the last changes hold a at its last price.
    const auto aJour = [&](const EcouteTest& e) {
        if (e.messages.size() < 2 || e.messages.back()["type"] != "courant")
            return false;
        // The message before the last "courant" is either a change of a or a first result read
        // late enough to hold it already; searching by name covers both.
        for (const JsonTest& c : e.messages[e.messages.size() - 2]["changements"])
            if (c["document"]["name"] == racine + "/boutiques/s1/articles/a")
                return prixDe(c["document"]) == commits;
        return false;
    };
    for (const auto& e : es) {
        QTRY_VERIFY(aJour(*e));
        // -1 means that the first result has not been seen. It then sets the starting price, and
        // each later message must add exactly one: a first result at 5 has to be followed by 6, 7
        // and so on up to 24.
        int prix = -1;
        qint64 lecture = 0;
        for (const JsonTest& m : e->messages) {
            if (m["type"] == "erreur")
                QFAIL(m.dump().c_str());
            if (m["type"] != "changements")
                continue;
            // Read times must strictly grow from one message of changes to the next; equal ones
            // fail too.
            QVERIFY(date(m["readTime"]) > lecture);
            lecture = date(m["readTime"]);
            if (prix < 0) {
                QCOMPARE(m["changements"].size(), std::size_t(301));
                for (const JsonTest& c : m["changements"]) {
                    QVERIFY(c["genre"] == "ajoute");
                    // A result can't hold a document written after the moment it claims to have
                    // been read at.
                    QVERIFY(date(c["document"]["updateTime"]) <= lecture);
                    if (c["document"]["name"] == racine + "/boutiques/s1/articles/a")
                        prix = prixDe(c["document"]);
                }
                continue;
            }
            // Each commit of the loop writes just article a, so commits grouped into one message
            // would be seen here or in the price.
            QCOMPARE(m["changements"].size(), std::size_t(1));
            QVERIFY(m["changements"][0]["genre"] == "modifie");
            QCOMPARE(prixDe(m["changements"][0]["document"]), ++prix);
        }
        // Ending on the last price, with steps of one since the first result, means that no commit
        // was missed or heard twice.
        QCOMPARE(prix, commits);
    }
}

// Runs the tests with an event loop but no graphical interface; the sockets need that loop. The
// .moc is included because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestEcoute)
#include "test_ecoute.moc"
