/*
 * Exercises sign-up, sign-in, phone codes, tokens and data folder permissions of a backend by
 * sending it the REST requests a client would, then comparing status codes, error messages and
 * JSON. Requests mostly go through m_client, while surServeur() hands a lambda the ServeurBackend
 * itself, for what the answers do not show, such as outbox messages, claims and the account list.
 * init() replaces m_client before each test function and data row, so accounts, failure counts and
 * a clock moved by avancerHorloge() do not carry over. Order matters inside a test: a code is
 * requested, then read from the outbox, before the clock passes its expiry.
 */
#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include "backend/auth/jetons_id.h"
#include "backend/auth/parametres_comptes.h"
#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "client_services.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// Qt Test runs the private slots as tests, in the order declared here. A slot ending in _data is
// not a test: it fills the rows for the slot of the same name, which then runs once per row. A
// helper placed among the slots would be run as a test, hence the separate private section.
class TestComptes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void inscriptionConnexionEtLectureRest();
    void refusDeConnexion_data();
    void refusDeConnexion();
    void refusDInscription_data();
    void refusDInscription();
    void reinitialisationDansLaBoiteDEnvoi();
    void codeTelephonePuisLiaisonEmail();
    void codeTelephoneRefuse();
    void connexionBloqueeApresEchecs_data();
    void connexionBloqueeApresEchecs();
    void connexionBloqueeParAdresse();
    void codeTelephoneMeurtApresEssais();
    void essaisSimultanesComptes_data();
    void essaisSimultanesComptes();
    void demandesDeCodeLimitees();
    void connexionsSimultanees();
    void connexionFermeeAvantLaReponse();
    void revendicationsDansLeJetonSuivant();
    void revendicationsInterdites();
    void jetonsRefuses_data();
    void jetonsRefuses();
    void compteDesactive();
    void changementDeMotDePasse();
    void rechercheEtSuppression();
    void dossierDeDonneesPrive();

private:
    // Assigning a new client in init() builds it before the old one is destroyed, so the two exist
    // together for a moment.
    std::unique_ptr<ClientServices> m_client;
    int m_numero = 0;
    QString email() { return QStringLiteral("compte%1@boutique.fr").arg(++m_numero); }
    // Returns the error message rather than the whole response. An accepted sign-in gives an empty
    // string, which connexionBloqueeApresEchecs() relies on to compare success and refusal in one
    // line.
    QString essayerConnexion(const QString& adresse, const QString& motDePasse)
    {
        return m_client
            ->comptes(QStringLiteral("signInWithPassword"),
                      {{"email", adresse.toStdString()}, {"password", motDePasse.toStdString()}})
            .message();
    }
    // Hands back the whole response, since callers need either the sessionInfo of an accepted
    // request or the message of a refused one.
    ReponseServices demanderCode(const QString& telephone)
    {
        return m_client->comptes(QStringLiteral("sendVerificationCode"),
                                 {{"phoneNumber", telephone.toStdString()}});
    }
    // Reads the user's own document with the user's own token, so the status shows whether the
    // token is accepted. Only uid and jeton are used; the refresh token may be left empty.
    ReponseServices lireUtilisateur(const SessionTest& s)
    {
        return m_client->document("GET", QStringLiteral("talvo-dev"),
                                  QStringLiteral("/utilisateurs/") + s.uid, s.jeton);
    }
};

void TestComptes::init()
{
    m_client = std::make_unique<ClientServices>();
}

// Follows one account through sign-up, sign-in, a write, a read and a token renewal, each step
// using what the previous one returned.
void TestComptes::inscriptionConnexionEtLectureRest()
{
    const QString adresse = email();
    const SessionTest inscrit = m_client->inscrire(adresse);
    QVERIFY(!inscrit.uid.isEmpty());
    // The address is registered in lower case and used here in upper case. Getting the same uid
    // back shows that letter case does not separate accounts.
    const SessionTest connecte = m_client->connecter(adresse.toUpper());
    QCOMPARE(connecte.uid, inscrit.uid);

    // The write has to precede the read, which expects a stored document. Values travel in the
    // typed form of the Firestore REST API, so the name sits under stringValue on the way in and
    // on the way out.
    auto ecrit = m_client->document("PATCH", QStringLiteral("talvo-dev"),
                                    QStringLiteral("/utilisateurs/") + connecte.uid, connecte.jeton,
                                    {{"fields", {{"nom", {{"stringValue", "Awa"}}}}}});
    QCOMPARE(ecrit.code, 200);
    const auto lu = lireUtilisateur(connecte);
    QCOMPARE(lu.code, 200);
    QVERIFY(lu.json["fields"]["nom"]["stringValue"] == "Awa");

    const QString renouvele = m_client->rafraichir(connecte.rafraichissement);
    QVERIFY(!renouvele.isEmpty());
    // The renewed token is tried on a real read, as a non-empty string alone would not prove that
    // the server accepts it.
    QCOMPARE(lireUtilisateur({connecte.uid, renouvele, {}}).code, 200);
    QVERIFY(m_client->rafraichir(QStringLiteral("inconnu")).isEmpty());
}

// The three rows expect one and the same answer. A distinct message for the unknown e-mail would
// tell a caller which addresses have an account.
void TestComptes::refusDeConnexion_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::newRow("mauvais mot de passe") << "connu@boutique.fr"
                                          << "mauvais";
    QTest::newRow("e-mail inconnu") << "inconnu@boutique.fr"
                                    << "secret1";
    QTest::newRow("mot de passe vide") << "connu@boutique.fr"
                                       << "";
}

void TestComptes::refusDeConnexion()
{
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    // Registering the same address for each row works because init() has just supplied a new
    // client. The account must exist, or the wrong password row would merely repeat the unknown
    // e-mail row.
    QVERIFY(!m_client->inscrire(QStringLiteral("connu@boutique.fr")).uid.isEmpty());
    const auto r =
        m_client->comptes(QStringLiteral("signInWithPassword"), {{"email", email.toStdString()},
                                                                 {"password", motDePasse.toStdString()},
                                                                 {"returnSecureToken", true}});
    QCOMPARE(r.code, 400);
    QCOMPARE(r.message(), QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    // The error body carries the code a second time, and the message again inside an errors array,
    // so clients reading either place get the same answer.
    QVERIFY(r.json["error"]["code"] == 400);
    QVERIFY(r.json["error"]["errors"][0]["message"] == "INVALID_LOGIN_CREDENTIALS");
}

void TestComptes::refusDInscription_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("message");
    QTest::newRow("mot de passe faible") << "neuf@boutique.fr"
                                         << "12345"
                                         << "WEAK_PASSWORD : Password should be at least 6 characters";
    QTest::newRow("e-mail pris") << "Pris@Boutique.fr"
                                 << "secret1"
                                 << "EMAIL_EXISTS";
    QTest::newRow("e-mail invalide") << "sans-arobase"
                                     << "secret1"
                                     << "INVALID_EMAIL";
    QTest::newRow("e-mail manquant") << ""
                                     << "secret1"
                                     << "MISSING_EMAIL";
    QTest::newRow("mot de passe manquant") << "neuf@boutique.fr"
                                           << ""
                                           << "MISSING_PASSWORD";
}

void TestComptes::refusDInscription()
{
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, message);
    QVERIFY(!m_client->inscrire(QStringLiteral("pris@boutique.fr")).uid.isEmpty());
    const auto r = m_client->comptes(QStringLiteral("signUp"), {{"email", email.toStdString()},
                                                                {"password", motDePasse.toStdString()},
                                                                {"returnSecureToken", true}});
    QCOMPARE(r.code, 400);
    QCOMPARE(r.message(), message);
    // Counts the accounts on the server itself: the one registered above must be alone, so a
    // refusal that still left a half-made account would show as 2. The lambda writes to a local by
    // reference, which is read as soon as surServeur() returns.
    int comptes = 0;
    m_client->surServeur(
        [&](ServeurBackend& s) { comptes = static_cast<int>(s.services().comptes().comptes().size()); });
    QCOMPARE(comptes, 1);
}

void TestComptes::reinitialisationDansLaBoiteDEnvoi()
{
    const QString adresse = email();
    m_client->inscrire(adresse);
    auto r = m_client->comptes(QStringLiteral("sendOobCode"),
                               {{"requestType", "PASSWORD_RESET"}, {"email", adresse.toStdString()}});
    QCOMPARE(r.code, 200);
    QCOMPARE(QString::fromStdString(r.json["email"]), adresse);
    // An unknown address gets the same 200 as a known one, so the status does not reveal whether
    // the account exists. The difference shows in the outbox, where the two requests leave a
    // single message.
    r = m_client->comptes(QStringLiteral("sendOobCode"),
                          {{"requestType", "PASSWORD_RESET"}, {"email", "inconnu@boutique.fr"}});
    QCOMPARE(r.code, 200);

    QList<MessageSortant> messages;
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].genre, QStringLiteral("reinitialisation_mot_de_passe"));
    QCOMPARE(messages[0].destinataire, adresse);
}

// Takes a new phone user through the first sign-in, attaches an e-mail and password, then checks
// that both ways in lead to the same uid.
void TestComptes::codeTelephonePuisLiaisonEmail()
{
    auto envoi =
        m_client->comptes(QStringLiteral("sendVerificationCode"), {{"phoneNumber", "+237690000001"}});
    QCOMPARE(envoi.code, 200);
    const std::string session = envoi.json["sessionInfo"];

    QList<MessageSortant> messages;
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].genre, QStringLiteral("code_sms"));
    QCOMPARE(messages[0].destinataire, QStringLiteral("+237690000001"));
    // The code is the last six characters of the message text. Changing the wording after the code
    // would break this line and the other tests that read it the same way.
    const QString code = messages[0].contenu.right(6);

    auto entree = m_client->comptes(QStringLiteral("signInWithPhoneNumber"),
                                    {{"sessionInfo", session}, {"code", code.toStdString()}});
    QCOMPARE(entree.code, 200);
    QVERIFY(entree.json["isNewUser"] == true);
    QVERIFY(entree.json["phoneNumber"] == "+237690000001");
    const QString uid = QString::fromStdString(entree.json["localId"]);
    const QString jeton = QString::fromStdString(entree.json["idToken"]);

    // The code serves once.
    auto encore = m_client->comptes(QStringLiteral("signInWithPhoneNumber"),
                                    {{"sessionInfo", session}, {"code", code.toStdString()}});
    QCOMPARE(encore.message(), QStringLiteral("INVALID_SESSION_INFO"));

    // A signUp carrying an idToken adds the e-mail and password to that token's account instead of
    // creating one, which is why localId must still be the uid from the phone sign-in.
    auto lien = m_client->comptes(QStringLiteral("signUp"), {{"idToken", jeton.toStdString()},
                                                             {"email", "client@talvo.fr"},
                                                             {"password", "secret1"},
                                                             {"returnSecureToken", true}});
    QCOMPARE(lien.code, 200);
    QCOMPARE(QString::fromStdString(lien.json["localId"]), uid);
    QCOMPARE(m_client->connecter(QStringLiteral("client@talvo.fr")).uid, uid);

    // A second sign-in with the phone finds the same account; the used code has left the outbox.
    m_client->comptes(QStringLiteral("sendVerificationCode"), {{"phoneNumber", "+237690000001"}});
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    // One message, not two: the first code was consumed by its sign-in, so the outbox holds the
    // new one alone.
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages[0].contenu.endsWith(code));
    // A failing QVERIFY inside a lambda returns from the lambda, not from the test, though the
    // failure is still recorded. Steps added after this call would therefore still run.
    m_client->surServeur([&](ServeurBackend& s) {
        const auto c = s.services().comptes().compte(uid);
        QVERIFY(c && c->email == QStringLiteral("client@talvo.fr") &&
                c->telephone == QStringLiteral("+237690000001"));
    });
}

void TestComptes::codeTelephoneRefuse()
{
    // The number lacks the leading plus and country code and contains spaces, so it is refused at
    // the request and no session is opened.
    auto r = m_client->comptes(QStringLiteral("sendVerificationCode"), {{"phoneNumber", "690 00 00 01"}});
    QCOMPARE(r.message(), QStringLiteral("INVALID_PHONE_NUMBER : Invalid format."));
    const std::string session =
        m_client->comptes(QStringLiteral("sendVerificationCode"), {{"phoneNumber", "+33612345678"}})
            .json["sessionInfo"];
    // A malformed code is refused without ending the session: the next request reuses the same
    // sessionInfo and gets as far as MISSING_CODE.
    r = m_client->comptes(QStringLiteral("signInWithPhoneNumber"),
                          {{"sessionInfo", session}, {"code", "abcdef"}});
    QCOMPARE(r.message(), QStringLiteral("INVALID_CODE"));
    r = m_client->comptes(QStringLiteral("signInWithPhoneNumber"), {{"sessionInfo", session}});
    QCOMPARE(r.message(), QStringLiteral("MISSING_CODE"));
    QList<MessageSortant> messages;
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    // The code must be read before the clock moves, since the outbox drops it on expiry.
    const QString code = messages.back().contenu.right(6);
    // Expired, the code leaves the outbox.
    m_client->avancerHorloge(601);
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    QVERIFY(messages.isEmpty());
    // The code sent is the right one, so expiry alone explains the refusal. The session is still
    // recognised as expired, unlike a used one, which answers INVALID_SESSION_INFO.
    r = m_client->comptes(QStringLiteral("signInWithPhoneNumber"),
                          {{"sessionInfo", session}, {"code", code.toStdString()}});
    QCOMPARE(r.message(), QStringLiteral("SESSION_EXPIRED"));
}

void TestComptes::connexionBloqueeApresEchecs_data()
{
    QTest::addColumn<bool>("compteConnu");
    QTest::newRow("compte connu") << true;
    QTest::newRow("e-mail inconnu") << false;
}

// Traces the lock with b for blocageSecondes. After echecsParCompte failures the lock lasts b; at
// b one more wrong try is checked and fails, which sets a lock of 2b. At 2b the right password is
// still refused, and at 3b it is checked again. An unknown e-mail locks on the same schedule, so
// the lock does not reveal which accounts exist.
void TestComptes::connexionBloqueeApresEchecs()
{
    QFETCH(bool, compteConnu);
    // The limits come from a default LimitesTentatives rather than copied numbers, so the loops
    // and clock steps follow a change of the defaults.
    const LimitesTentatives limites;
    const QString adresse = email();
    if (compteConnu)
        QVERIFY(!m_client->inscrire(adresse).uid.isEmpty());
    for (int i = 0; i < limites.echecsParCompte; ++i)
        QCOMPARE(essayerConnexion(adresse, QStringLiteral("mauvais")),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    // Locked, even for the right password; every further failure doubles the lock.
    QCOMPARE(essayerConnexion(adresse, QStringLiteral("secret1")),
             QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    m_client->avancerHorloge(limites.blocageSecondes);
    QCOMPARE(essayerConnexion(adresse, QStringLiteral("mauvais")),
             QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    m_client->avancerHorloge(limites.blocageSecondes);
    QCOMPARE(essayerConnexion(adresse, QStringLiteral("secret1")),
             QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    m_client->avancerHorloge(limites.blocageSecondes);
    // With the lock over, the password is really checked: an empty message means a successful
    // sign-in, while the unknown e-mail falls back to the ordinary refusal.
    QCOMPARE(essayerConnexion(adresse, QStringLiteral("secret1")),
             compteConnu ? QString() : QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    // Another account is not concerned.
    const QString autre = email();
    QVERIFY(!m_client->inscrire(autre).uid.isEmpty());
    QVERIFY(!m_client->connecter(autre).uid.isEmpty());
}

// Checks the count kept per network address, which catches guesses spread over many e-mails that
// the count per account would let through.
void TestComptes::connexionBloqueeParAdresse()
{
    const LimitesTentatives limites;
    const QString victime = email();
    QVERIFY(!m_client->inscrire(victime).uid.isEmpty());
    // One failure per e-mail, none locked by itself; together they lock the address.
    for (int i = 0; i < limites.echecsParAdresse; ++i)
        QCOMPARE(essayerConnexion(email(), QStringLiteral("mauvais")),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    // This account has no failure of its own and the password is right, so the refusal can come
    // only from the count for the address.
    QCOMPARE(essayerConnexion(victime, QStringLiteral("secret1")),
             QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    m_client->avancerHorloge(limites.blocageSecondes);
    QVERIFY(!m_client->connecter(victime).uid.isEmpty());
}

void TestComptes::codeTelephoneMeurtApresEssais()
{
    const LimitesTentatives limites;
    const std::string session = demanderCode(QStringLiteral("+237690000002")).json["sessionInfo"];
    QList<MessageSortant> messages;
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    const QString code = messages.back().contenu.right(6);
    QString faux = code;
    // Changing the first digit makes the code surely wrong while keeping six digits: 012345
    // becomes 112345, and 712345 becomes 012345.
    faux[0] = code[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const auto essayer = [&](const QString& c) {
        return m_client
            ->comptes(QStringLiteral("signInWithPhoneNumber"),
                      {{"sessionInfo", session}, {"code", c.toStdString()}})
            .message();
    };
    // Starting at 1 leaves the last permitted try for the next check. With a limit of 5, four
    // tries answer INVALID_CODE and the fifth answers TOO_MANY_ATTEMPTS_TRY_LATER.
    for (int i = 1; i < limites.essaisCodeTelephone; ++i)
        QCOMPARE(essayer(faux), QStringLiteral("INVALID_CODE"));
    QCOMPARE(essayer(faux), QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    // The session died with the last try, so even the right code now finds nothing, and its
    // message has left the outbox.
    QCOMPARE(essayer(code), QStringLiteral("INVALID_SESSION_INFO"));
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    QVERIFY(messages.isEmpty());
}

// Tries sent at once are each counted before their check: as many as the limit are answered, the
// others are refused like a locked account, and the right secret sent next is refused the same way.
void TestComptes::essaisSimultanesComptes_data()
{
    // genre selects the kind of secret. limite is how many tries get refusVerifie, the answer
    // given after a real check; the tries beyond the limit get refusLimite.
    QTest::addColumn<QString>("genre");
    QTest::addColumn<int>("limite");
    QTest::addColumn<QString>("refusVerifie");
    QTest::addColumn<QString>("refusLimite");
    const LimitesTentatives limites;
    QTest::newRow("mot de passe") << "mot de passe" << limites.echecsParCompte << "INVALID_LOGIN_CREDENTIALS"
                                  << "TOO_MANY_ATTEMPTS_TRY_LATER";
    // The last counted try kills the code; the later ones find no session.
    QTest::newRow("code SMS") << "code" << limites.essaisCodeTelephone - 1 << "INVALID_CODE"
                              << "INVALID_SESSION_INFO";
}

void TestComptes::essaisSimultanesComptes()
{
    QFETCH(QString, genre);
    QFETCH(int, limite);
    QFETCH(QString, refusVerifie);
    QFETCH(QString, refusLimite);
    const bool code = genre == QLatin1String("code");
    const QString adresse = email();
    QString session, bonCode;
    if (code) {
        session = QString::fromStdString(demanderCode(QStringLiteral("+237690000009")).json["sessionInfo"]);
        QList<MessageSortant> messages;
        m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
        bonCode = messages.back().contenu.right(6);
    } else {
        QVERIFY(!m_client->inscrire(adresse).uid.isEmpty());
    }
    // Builds a request without sending it, so that envoyerEnsemble() can launch the whole list
    // together. Sent one by one, the tries would not show whether counting holds up when they
    // overlap.
    const auto requete = [&](const QString& secret) {
        const JsonTest corps =
            code ? JsonTest{{"sessionInfo", session.toStdString()}, {"code", secret.toStdString()}}
                 : JsonTest{{"email", adresse.toStdString()}, {"password", secret.toStdString()}};
        return RequeteServices{
            "POST",
            QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:%1?key=cle")
                .arg(code ? QStringLiteral("signInWithPhoneNumber") : QStringLiteral("signInWithPassword")),
            QByteArray::fromStdString(corps.dump()),
            {{"Content-Type", "application/json"}}};
    };
    QList<RequeteServices> requetes;
    // The list must be longer than the limit, or no try would be refused by it. Wrong codes are
    // the good one plus 1 to 30, wrapped at one million and padded to six digits, so none equals
    // it: 999999 is followed by 000000.
    for (int i = 0; i < (code ? 30 : 59); ++i)
        requetes.append(requete(
            code ? QStringLiteral("%1").arg((bonCode.toInt() + 1 + i) % 1000000, 6, 10, QLatin1Char('0'))
                 : QStringLiteral("mauvais%1").arg(i)));
    // Answers are tallied by message, so it does not matter which of the simultaneous tries was
    // counted first.
    QMap<QString, int> refus;
    for (const ReponseServices& r : m_client->envoyerEnsemble(requetes))
        ++refus[r.message()];
    QCOMPARE(refus.value(refusVerifie), limite);
    // The try that reaches the limit has its own message, so codes split in three. With a limit of
    // 5, limite is 4 and the 30 tries give 4 INVALID_CODE, 1 TOO_MANY_ATTEMPTS_TRY_LATER and 25
    // INVALID_SESSION_INFO. Passwords split in two: limite checked, the rest refused as locked.
    if (code)
        QCOMPARE(refus.value(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")), 1);
    QCOMPARE(refus.value(refusLimite), requetes.size() - (code ? limite + 1 : limite));
    const ReponseServices juste =
        m_client->envoyerEnsemble({requete(code ? bonCode : QStringLiteral("secret1"))}).front();
    QCOMPARE(juste.message(), refusLimite);
}

// Two limits apply to code requests, one per phone number and one per network address; each is
// reached in turn, then the window is let go by.
void TestComptes::demandesDeCodeLimitees()
{
    const LimitesTentatives limites;
    const QString numero = QStringLiteral("+237690000003");
    for (int i = 0; i < limites.codesParNumero; ++i)
        QCOMPARE(demanderCode(numero).code, 200);
    QCOMPARE(demanderCode(numero).message(), QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    // Other numbers, from the same address, up to the address's limit.
    for (int i = limites.codesParNumero; i < limites.codesParAdresse; ++i)
        QCOMPARE(demanderCode(QStringLiteral("+23769100%1").arg(i, 4, 10, QLatin1Char('0'))).code, 200);
    // A number not used before, so its own limit cannot be the cause of the refusal.
    QCOMPARE(demanderCode(QStringLiteral("+237692000000")).message(),
             QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
    m_client->avancerHorloge(limites.fenetreCodesSecondes);
    QCOMPARE(demanderCode(numero).code, 200);
}

void TestComptes::connexionsSimultanees()
{
    constexpr int clients = 8;
    QStringList adresses, uids;
    for (int i = 0; i < clients; ++i) {
        adresses.append(email());
        uids.append(m_client->inscrire(adresses.back()).uid);
    }
    // Sign-ins and document reads all in flight at once, each answered as if alone.
    QNetworkAccessManager reseau;
    // Replies are kept at the index of their account, which lets the checks below match each
    // answer to its request. They belong to reseau, which deletes them when the test ends.
    QList<QNetworkReply*> connexions, lectures;
    for (int i = 0; i < clients; ++i) {
        QNetworkRequest requete(
            QUrl(m_client->racine() +
                 QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=cle")));
        requete.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const JsonTest corps = {{"email", adresses[i].toStdString()}, {"password", "secret1"}};
        connexions.append(reseau.post(requete, QByteArray::fromStdString(corps.dump())));
        lectures.append(reseau.get(QNetworkRequest(QUrl(
            m_client->racine() +
            QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents/articles/a%1").arg(i)))));
    }
    const auto toutesFinies = [](const QList<QNetworkReply*>& reponses) {
        return std::all_of(reponses.begin(), reponses.end(),
                           [](QNetworkReply* r) { return r->isFinished(); });
    };
    // The replies advance only while the event loop runs. QTRY_VERIFY runs it between checks and
    // gives up after its timeout, so a stuck request fails the test instead of hanging it.
    QTRY_VERIFY(toutesFinies(connexions) && toutesFinies(lectures));
    for (int i = 0; i < clients; ++i) {
        QCOMPARE(connexions[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const JsonTest r = JsonTest::parse(connexions[i]->readAll().toStdString());
        // Comparing uids pair by pair catches answers that were swapped between connections, which
        // a check of the status alone would miss.
        QCOMPARE(QString::fromStdString(r["localId"]), uids[i]);
        // The articles were not created and no token is sent, so the exact status is not the
        // point. Without an HTTP answer the attribute is empty and converts to 0.
        QVERIFY(lectures[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0);
    }
}

// Uses a bare socket because the connection must be cut right after the request leaves, while the
// sign-in may still be under way.
void TestComptes::connexionFermeeAvantLaReponse()
{
    const QString adresse = email();
    QVERIFY(!m_client->inscrire(adresse).uid.isEmpty());
    const QByteArray corps = QByteArray::fromStdString(
        JsonTest({{"email", adresse.toStdString()}, {"password", "secret1"}}).dump());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(QUrl(m_client->racine()).port()));
    QVERIFY(socket.waitForConnected(5000));
    // With no HTTP library here, Content-Length must match the body exactly: a larger value would
    // leave the server waiting for the rest and the sign-in would not start.
    socket.write(
        "POST /identitytoolkit.googleapis.com/v1/accounts:signInWithPassword HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        QByteArray::number(corps.size()) + "\r\n\r\n" + corps);
    // abort() throws away whatever is still in the socket's buffer, so the request has to be
    // written out first.
    QVERIFY(socket.waitForBytesWritten(5000));
    socket.abort();
    // The answer finds no connection; the server goes on.
    QVERIFY(!m_client->connecter(adresse).uid.isEmpty());
}

// Claims are fixed when a token is signed. Setting them on the account leaves the token already
// issued as it was, and the one obtained by refreshing carries them.
void TestComptes::revendicationsDansLeJetonSuivant()
{
    const SessionTest s = m_client->inscrire(email());
    m_client->surServeur([&](ServeurBackend& b) {
        b.services().comptes().definirRevendications(s.uid, Carte{{QStringLiteral("supra_admin"), true}});
    });
    Carte avant, apres;
    const QString renouvele = m_client->rafraichir(s.rafraichissement);
    m_client->surServeur([&](ServeurBackend& b) {
        // The service clock counts milliseconds while the token times are in seconds, hence the
        // division.
        const qint64 maintenant = b.services().comptes().maintenantMs() / 1000;
        avant = b.services().comptes().jetons().verifier(s.jeton, maintenant);
        apres = b.services().comptes().jetons().verifier(renouvele, maintenant);
    });
    QVERIFY(!avant.contient(QStringLiteral("supra_admin")));
    QCOMPARE(apres.valeur(QStringLiteral("supra_admin")), Valeur(true));
    QCOMPARE(apres.valeur(QStringLiteral("sub")), Valeur(s.uid));
    QCOMPARE(apres.valeur(QStringLiteral("aud")), Valeur("talvo-dev"));
    QCOMPARE(apres.valeur(QStringLiteral("iss")), Valeur("https://securetoken.google.com/talvo-dev"));
    // The difference between the two times is checked rather than their values, so the one-hour
    // lifetime holds whatever the clock says.
    QCOMPARE(apres.valeur(QStringLiteral("exp")).versEntier() -
                 apres.valeur(QStringLiteral("iat")).versEntier(),
             3600);
}

// Extra claims may not replace those the server sets itself, such as sub and email, and may not
// exceed a size limit, which a value of 1001 characters already passes.
void TestComptes::revendicationsInterdites()
{
    const SessionTest s = m_client->inscrire(email());
    QStringList refus;
    m_client->surServeur([&](ServeurBackend& b) {
        for (const Carte& c :
             {Carte{{QStringLiteral("sub"), "autre"}}, Carte{{QStringLiteral("email"), "x@y.fr"}},
              Carte{{QStringLiteral("long"), QString(1001, QLatin1Char('x'))}}}) {
            // The catch is inside the loop so that one refusal does not stop the next card from
            // being tried. A card wrongly accepted adds nothing to refus, and the final comparison
            // fails.
            try {
                b.services().comptes().definirRevendications(s.uid, c);
            } catch (const Erreur& e) {
                refus.append(e.message());
            }
        }
    });
    QCOMPARE(refus, QStringList({"FORBIDDEN_CLAIM : sub", "FORBIDDEN_CLAIM : email", "CLAIMS_TOO_LARGE"}));
}

void TestComptes::jetonsRefuses_data()
{
    QTest::addColumn<QString>("cas");
    QTest::newRow("expiré") << "expire";
    QTest::newRow("contenu modifié") << "modifie";
    QTest::newRow("signé par une autre clé") << "autreCle";
    QTest::newRow("sans signature") << "nonSigne";
    QTest::newRow("jeton administrateur des émulateurs") << "owner";
    QTest::newRow("émis dans le futur") << "futur";
}

// Each branch spoils one thing about a token and leaves the rest valid where it can, so the 401
// comes from the check in question. A cas that matches no branch falls through to the last one.
void TestComptes::jetonsRefuses()
{
    QFETCH(QString, cas);
    const SessionTest s = m_client->inscrire(email());
    QString jeton = s.jeton;
    const QStringList parties = s.jeton.split(QLatin1Char('.'));
    if (cas == QLatin1String("expire")) {
        // Tokens live 3600 seconds; one second more is enough, with the token itself unchanged.
        m_client->avancerHorloge(3601);
    } else if (cas == QLatin1String("modifie")) {
        // A token has three parts separated by dots, the claims being the second. They are
        // decoded, an x is put before the uid, and they are encoded again without padding, while
        // the old signature is kept and no longer matches.
        QByteArray charges = QByteArray::fromBase64(parties[1].toLatin1(), QByteArray::Base64UrlEncoding);
        charges.replace("\"sub\":\"", "\"sub\":\"x");
        jeton = parties[0] + QLatin1Char('.') +
                QString::fromLatin1(
                    charges.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
                QLatin1Char('.') + parties[2];
    } else if (cas == QLatin1String("autreCle")) {
        // Same project and same uid, with an expiry far ahead: the signing key is the only thing
        // wrong.
        jeton = JetonsId(QByteArray(32, 'k'), QStringLiteral("talvo-dev"))
                    .signer(Carte{{QStringLiteral("sub"), s.uid},
                                  {QStringLiteral("iat"), 0},
                                  {QStringLiteral("exp"), Valeur(qint64(4102444800))}});
    } else if (cas == QLatin1String("futur")) {
        m_client->surServeur([&](ServeurBackend& b) {
            // Goes five seconds past the tolerated clock shift. With a shift of 60, iat would be
            // 65 seconds ahead. The server's own key signs it, so the issue time alone can cause
            // the refusal.
            const qint64 emission =
                b.services().comptes().maintenantMs() / 1000 + JetonsId::decalageHorlogeSecondes + 5;
            jeton = b.services().comptes().jetons().signer(Carte{{QStringLiteral("sub"), s.uid},
                                                                 {QStringLiteral("iat"), emission},
                                                                 {QStringLiteral("exp"), emission + 3600}});
        });
    } else if (cas == QLatin1String("nonSigne")) {
        // The claims are the real ones, but nothing follows the last dot, so the signature part is
        // empty.
        jeton = QStringLiteral("eyJhbGciOiJub25lIn0.") + parties[1] + QLatin1Char('.');
    } else {
        jeton = QStringLiteral("owner");
    }
    // The document asked for is the user's own, so the refusal concerns the token and not access
    // to someone else's data.
    const auto r = m_client->document("GET", QStringLiteral("talvo-dev"),
                                      QStringLiteral("/utilisateurs/") + s.uid, jeton);
    QCOMPARE(r.code, 401);
    QCOMPARE(r.statut(), QStringLiteral("UNAUTHENTICATED"));
}

// Disabling acts at once on all three ways in: the token already issued, a new sign-in with the
// right password, and the refresh token. Unlike a claim, it does not wait for the next token.
void TestComptes::compteDesactive()
{
    const QString adresse = email();
    const SessionTest s = m_client->inscrire(adresse);
    m_client->surServeur([&](ServeurBackend& b) { b.services().comptes().desactiver(s.uid, true); });
    QCOMPARE(lireUtilisateur(s).statut(), QStringLiteral("UNAUTHENTICATED"));
    auto r = m_client->comptes(QStringLiteral("signInWithPassword"),
                               {{"email", adresse.toStdString()}, {"password", "secret1"}});
    QCOMPARE(r.message(), QStringLiteral("USER_DISABLED"));
    QVERIFY(m_client->rafraichir(s.rafraichissement).isEmpty());
}

void TestComptes::changementDeMotDePasse()
{
    const QString adresse = email();
    const SessionTest s = m_client->inscrire(adresse);
    // The token is still valid at 301 seconds, but a password change demands a recent sign-in. The
    // sign-in below supplies one for the same account.
    m_client->avancerHorloge(301);
    auto r = m_client->comptes(QStringLiteral("update"),
                               {{"idToken", s.jeton.toStdString()}, {"password", "nouveau1"}});
    QCOMPARE(r.message(), QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"));

    const SessionTest recent = m_client->connecter(adresse);
    r = m_client->comptes(
        QStringLiteral("update"),
        {{"idToken", recent.jeton.toStdString()}, {"password", "nouveau1"}, {"returnSecureToken", true}});
    QCOMPARE(r.code, 200);
    QVERIFY(!std::string(r.json["idToken"]).empty());
    // connecter() without a password uses its default, the old password, which must now fail. The
    // new one leads to the same uid, so the account was changed and not replaced.
    QVERIFY(m_client->connecter(adresse).uid.isEmpty());
    QCOMPARE(m_client->connecter(adresse, QStringLiteral("nouveau1")).uid, s.uid);
    // Refresh tokens issued before the change are revoked.
    QVERIFY(m_client->rafraichir(recent.rafraichissement).isEmpty());
    // The change returns a refresh token of its own, which survives the revocation, so the client
    // that made the change stays signed in.
    QVERIFY(!m_client->rafraichir(QString::fromStdString(r.json["refreshToken"])).isEmpty());
}

void TestComptes::rechercheEtSuppression()
{
    const QString adresse = email();
    const SessionTest s = m_client->inscrire(adresse);
    auto r = m_client->comptes(QStringLiteral("update"),
                               {{"idToken", s.jeton.toStdString()}, {"displayName", "Awa Diop"}});
    QCOMPARE(r.code, 200);
    r = m_client->comptes(QStringLiteral("lookup"), {{"idToken", s.jeton.toStdString()}});
    QCOMPARE(r.code, 200);
    QVERIFY(r.json["users"][0]["localId"] == s.uid.toStdString());
    QVERIFY(r.json["users"][0]["email"] == adresse.toStdString());
    QVERIFY(r.json["users"][0]["displayName"] == "Awa Diop");
    // The lookup answer goes to the client, so the password hash must not be part of it.
    QVERIFY(!r.json["users"][0].contains("passwordHash"));

    r = m_client->comptes(QStringLiteral("delete"), {{"idToken", s.jeton.toStdString()}});
    QCOMPARE(r.code, 200);
    // The token has not expired and its signature is still good, but the account is looked up as
    // well, so a deleted one is reported as not found.
    QCOMPARE(m_client->comptes(QStringLiteral("lookup"), {{"idToken", s.jeton.toStdString()}}).message(),
             QStringLiteral("USER_NOT_FOUND"));
    QVERIFY(m_client->connecter(adresse).uid.isEmpty());
    // Deletion frees the address: a new sign-up with it does not meet EMAIL_EXISTS.
    QVERIFY(!m_client->inscrire(adresse).uid.isEmpty());
}

void TestComptes::dossierDeDonneesPrive()
{
    const SessionTest s = m_client->inscrire(email());
    // The account, the shop and the upload come first so that the folder has content for the walk
    // below. In the upload name, %2F is an encoded slash, which gives the path
    // boutiques/b1/logo.png.
    QVERIFY(m_client->creerBoutique(s, QStringLiteral("b1")));
    const auto envoi = m_client->envoyer(
        "POST", QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=boutiques%2Fb1%2Flogo.png"), "png",
        {{"Content-Type", "image/png"}, {"Authorization", "Bearer " + s.jeton.toUtf8()}});
    QCOMPARE(envoi.code, 200);
    // On PostgreSQL the folder keeps only the stored files; the key and the databases are in PostgreSQL.
    const bool postgres = !qEnvironmentVariable("TALVO_POSTGRES").isEmpty();
    if (!postgres)
        QCOMPARE(QFile(m_client->dossierDonnees() + QStringLiteral("/cle_jetons")).size(), 32);

    constexpr auto proprietaire = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // On Unix, Qt reports the current user's rights as well as the owner's. Removing the User bits
    // leaves owner, group and others: a 0600 file gives exactly proprietaire, and any group or
    // other right makes the comparison fail.
    const auto modeDe = [](const QFileInfo& f) {
        return f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    // A folder needs the execute right to be entered, so its expected mode is 0700 where a file
    // has 0600.
    QCOMPARE(modeDe(QFileInfo(m_client->dossierDonnees())), proprietaire | QFileDevice::ExeOwner);
    QStringList fichiers;
    // Hidden and system entries are included so that no file escapes the check, and subfolders are
    // walked too. The dot entries are left out because .. would bring in the parent folder, which
    // has its own mode.
    QDirIterator parcours(m_client->dossierDonnees(),
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
    while (parcours.hasNext()) {
        const QFileInfo f(parcours.next());
        fichiers.append(f.fileName());
        QCOMPARE(modeDe(f), f.isDir() ? proprietaire | QFileDevice::ExeOwner : proprietaire);
    }
    // The -wal and -shm files are what SQLite keeps beside an open database in WAL mode. They can
    // hold the same data as the database, so their presence in the walk shows that their modes
    // were checked too.
    const QStringList attendus =
        postgres ? QStringList{QStringLiteral("stockage")}
                 : QStringList{QStringLiteral("comptes.sqlite-wal"), QStringLiteral("documents.sqlite-shm"),
                               QStringLiteral("stockage.sqlite"), QStringLiteral("stockage"),
                               QStringLiteral("cle_jetons")};
    for (const QString& attendu : attendus)
        QVERIFY2(fichiers.contains(attendu), qPrintable(fichiers.join(QLatin1Char(' '))));
    if (postgres)
        for (const QString& f : fichiers)
            QVERIFY2(!f.contains(QLatin1String(".sqlite")) && f != QLatin1String("cle_jetons"),
                     qPrintable(f));
}

// The guiless main creates a QCoreApplication, which gives the event loop that sockets and network
// replies need without requiring a display. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestComptes)
#include "test_comptes.moc"
