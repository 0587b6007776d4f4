/*
 * Drives the functions a shop's client can call: setting a PIN, signing a contract, listing and
 * cancelling appointments, reading booking data and booking online. The server's document clock is
 * set to a known day, so delays, opening hours and booking limits can be worked out from
 * constants. Before each test or row, init wipes and seeds again the shops, the links between
 * accounts and client files, and the contracts; the accounts and the clock last for the whole run,
 * so a test that moves the clock puts it back. Results are checked in the answers and in the
 * stored documents.
 */
#include <QDateTime>
#include <QMap>
#include <QTest>
#include <QUrl>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Eight bytes of PNG signature and the nine letters of "signature" make 17. The length is given
// outright, so it must follow a change of the text. No picture stands behind the header, yet the
// signature test expects these bytes to be accepted, stored and returned unchanged.
const QByteArray png("\x89PNG\r\n\x1a\nsignature", 17);

// One link from an account to a client file of a shop; fiches_liees is a list of these.
Carte entree(const QString& boutique, const QString& client)
{
    return {{QStringLiteral("boutique_id"), boutique}, {QStringLiteral("client_id"), client}};
}

// The server's day, a Wednesday: its clock starts there at 08:00.
const QDate aujourdhui(2030, 6, 12);

// Local time on a day from the server's.
qint64 aLHeure(int jours, int heure, int minute = 0)
{
    // The day is moved by date and not by adding blocks of 24 hours, so 10:00 stays 10:00 across a
    // change to or from summer time. Negative days lie in the past: aLHeure(-1, 10) is the day
    // before the server's, at 10:00.
    return QDateTime(aujourdhui.addDays(jours), QTime(heure, minute)).toMSecsSinceEpoch();
}

// JSON is compared by its text here: a string keeps its quotes, a null reads null, and the order
// of an object's members counts.
QString texte(const JsonTest& j)
{
    return QString::fromStdString(j.dump());
}

} // namespace

// The client space's PIN, signing and appointment functions over HTTP against the real backend.
class TestFonctionsEspaceClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void definitionPin_data();
    void definitionPin();
    void signature();
    void signatureRefusee_data();
    void signatureRefusee();
    void essaisPinLimites();
    void essaisPinSimultanes();
    void mesRendezVous();
    void annulation();
    void donneesReservation();
    void reservation_data();
    void reservation();

private:
    ReponseServices appeler(const QString& nom, const Carte& donnees, const QString& jeton = {});
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    void rdv(const QString& id,
             const QString& client,
             qint64 debutMs,
             const Valeur& employe,
             const QString& statut = QStringLiteral("planifie"));
    void definirPin(const QString& pin);
    Carte signataire(const QString& contrat);

    std::unique_ptr<ClientServices> m_client;
    // Both sessions are made once; init uses their uids to rebuild the account documents.
    SessionTest m_awa;
    SessionTest m_autre;
};

void TestFonctionsEspaceClient::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Set before anything else is done on the server, because the appointments are placed relative
    // to this day and not to the machine's date.
    m_client->horlogeDocuments().placer(Horodatage::depuisQDateTime(QDateTime(aujourdhui, QTime(8, 0))));
    m_awa = m_client->inscrire(QStringLiteral("awa@clients.fr"));
    m_autre = m_client->inscrire(QStringLiteral("autre@clients.fr"));
}

// Awa's account holds file "awa" of shop A and "awa-b" of shop B; another account holds "paul" of A.
// A books 09:00-12:00 on weekdays with collaborators e1 and e2, a 24-hour delay; B is unnamed.
void TestFonctionsEspaceClient::init()
{
    // What the test before has left goes first. An old appointment would otherwise turn up in the
    // lists, and a contract already signed could not be signed anew.
    m_client->surServeur([&](ServeurBackend& s) {
        for (const QString& racine : {QStringLiteral("boutiques"), QStringLiteral("comptes_clients")})
            for (const DocumentStocke& d : s.magasin().descendants(projet, racine))
                s.magasin().valider(projet,
                                    {Ecriture{Ecriture::Genre::Suppression, d.chemin, {}, {}, {}, {}}});
        // The PIN's hash is kept outside comptes_clients, so the loop above does not reach it.
        // Each account's secret is removed by name, which lets the next test set a first PIN
        // again.
        for (const QString& uid : {m_awa.uid, m_autre.uid})
            s.magasin().valider(projet, {Ecriture{Ecriture::Genre::Suppression,
                                                  QStringLiteral("secrets_comptes_clients/") + uid,
                                                  {},
                                                  {},
                                                  {},
                                                  {}}});
    });
    // Saturday and Sunday have entries of their own below. The other days have none and fall back
    // on horaire_defaut, as meme_horaire_tous_jours is false.
    const Carte semaine{{QStringLiteral("heure_debut"), QStringLiteral("09:00")},
                        {QStringLiteral("heure_fin"), QStringLiteral("12:00")}};
    const Carte ferme{{QStringLiteral("ferme"), true}};
    ecrire(QStringLiteral("boutiques/a"),
           {{QStringLiteral("nom_enc"), QStringLiteral("Salon A")},
            {QStringLiteral("config_rdv_en_ligne"),
             Carte{{QStringLiteral("horaires"), Carte{{QStringLiteral("meme_horaire_tous_jours"), false},
                                                      {QStringLiteral("horaire_defaut"), semaine},
                                                      {QStringLiteral("horaires_par_jour"),
                                                       Carte{{QStringLiteral("samedi"), ferme},
                                                             {QStringLiteral("dimanche"), ferme}}}}}}}});
    // Has neither a name nor booking settings, so mesRendezVous can check on it the default values
    // and the absent name.
    ecrire(QStringLiteral("boutiques/b"), {{QStringLiteral("proprietaire_uid"), QStringLiteral("x")}});
    ecrire(QStringLiteral("boutiques/a/employes/e1"), {{QStringLiteral("nom"), QStringLiteral("Eric")}});
    ecrire(QStringLiteral("boutiques/a/employes/e2"), {{QStringLiteral("nom"), QStringLiteral("Ines")}});
    // Present in the collection but inactive: left out of the booking data, and refused when a
    // booking asks for this id.
    ecrire(QStringLiteral("boutiques/a/employes/parti"),
           {{QStringLiteral("nom"), QStringLiteral("Parti")},
            {QStringLiteral("statut"), QStringLiteral("inactif")}});
    // type lies at the top of the article while name and status are inside infos_generales, so a
    // reader of articles has to look in both places.
    const auto service = [&](const QString& id, const QString& type, const QString& statut) {
        ecrire(
            QStringLiteral("boutiques/a/articles/") + id,
            {{QStringLiteral("type"), type},
             {QStringLiteral("infos_generales"), Carte{{QStringLiteral("nom"), QStringLiteral("Nom ") + id},
                                                       {QStringLiteral("statut"), statut}}}});
    };
    // Of the three, coupe alone is both a service and active; ancien fails by its status and
    // shampoing by its type.
    service(QStringLiteral("coupe"), QStringLiteral("service"), QStringLiteral("actif"));
    service(QStringLiteral("ancien"), QStringLiteral("service"), QStringLiteral("archive"));
    service(QStringLiteral("shampoing"), QStringLiteral("physique"), QStringLiteral("actif"));
    // lireMesRdvClient is expected to answer in the order of these links: shop a first, then shop
    // b.
    ecrire(QStringLiteral("comptes_clients/") + m_awa.uid,
           {{QStringLiteral("fiches_liees"),
             Liste{Valeur(entree(QStringLiteral("a"), QStringLiteral("awa"))),
                   Valeur(entree(QStringLiteral("b"), QStringLiteral("awa-b")))}}});
    ecrire(QStringLiteral("comptes_clients/") + m_autre.uid,
           {{QStringLiteral("fiches_liees"),
             Liste{Valeur(entree(QStringLiteral("a"), QStringLiteral("paul")))}}});
    // A draft with a single signatory. As nobody else has to sign, that one signature is enough to
    // turn the contract to "signe".
    const auto contrat = [&](const QString& id, const QString& client) {
        const auto signataire = [](const QString& personne, qint64 niveau, const QString& statut) {
            return Valeur(Carte{{QStringLiteral("type"), QStringLiteral("client")},
                                {QStringLiteral("personne_id"), personne},
                                {QStringLiteral("niveau_signature"), niveau},
                                {QStringLiteral("statut"), statut},
                                {QStringLiteral("signature_url"), Valeur()},
                                {QStringLiteral("signature_pin_validee"), false}});
        };
        ecrire(QStringLiteral("boutiques/a/contrats/") + id,
               {{QStringLiteral("modele_nom"), QStringLiteral("Bail")},
                {QStringLiteral("statut"), QStringLiteral("brouillon")},
                {QStringLiteral("signataires"), Liste{signataire(client, 2, QStringLiteral("en_attente"))}}});
    };
    // k-paul is a real contract of the same shop, held by the other account's client file; a
    // refusal row asks for it with the first account.
    contrat(QStringLiteral("k1"), QStringLiteral("awa"));
    contrat(QStringLiteral("k-paul"), QStringLiteral("paul"));
}

// An empty token makes the call as the first account, m_awa.
ReponseServices
TestFonctionsEspaceClient::appeler(const QString& nom, const Carte& donnees, const QString& jeton)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QStringLiteral("/talvo-dev/us-central1/") + nom, QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"},
         {"Authorization", "Bearer " + (jeton.isEmpty() ? m_awa.jeton : jeton).toUtf8()}});
}

void TestFonctionsEspaceClient::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

// Tells a missing document, given as nullopt, from one without fields. definitionPin relies on
// this to see that no secret was written.
std::optional<Carte> TestFonctionsEspaceClient::lire(const QString& chemin)
{
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(projet, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

// Appointments go to shop a and last 30 minutes. The start is stored as a whole number of
// milliseconds, not as a timestamp, and a null employe means that no collaborator is set.
void TestFonctionsEspaceClient::rdv(
    const QString& id, const QString& client, qint64 debutMs, const Valeur& employe, const QString& statut)
{
    ecrire(QStringLiteral("boutiques/a/rdv/") + id, {{QStringLiteral("client_id"), client},
                                                     {QStringLiteral("nom_service"), QStringLiteral("Coupe")},
                                                     {QStringLiteral("employe_id"), employe},
                                                     {QStringLiteral("date_heure"), debutMs},
                                                     {QStringLiteral("duree_min"), qint64(30)},
                                                     {QStringLiteral("statut"), statut}});
}

// Goes through the real function, so the hash is the server's own. It can succeed once per test
// for m_awa, since a second PIN is refused until init has removed the first.
void TestFonctionsEspaceClient::definirPin(const QString& pin)
{
    QCOMPARE(appeler(QStringLiteral("definirPinClient"), {{QStringLiteral("pin"), pin}}).code, 200);
}

// First signatory of a contract of shop a. The contract must exist and have at least one
// signatory.
Carte TestFonctionsEspaceClient::signataire(const QString& contrat)
{
    return lire(QStringLiteral("boutiques/a/contrats/") + contrat)
        ->valeur(QStringLiteral("signataires"))
        .liste()
        .front()
        .carte();
}

void TestFonctionsEspaceClient::definitionPin_data()
{
    // An empty statut means that the PIN is accepted. The rows sit on both sides of the limits: 3
    // and 7 digits fail where 4 and 6 pass.
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("statut");
    QTest::newRow("4 chiffres") << "1234"
                                << "";
    QTest::newRow("6 chiffres") << "123456"
                                << "";
    QTest::newRow("3 chiffres") << "123"
                                << "INVALID_ARGUMENT";
    QTest::newRow("7 chiffres") << "1234567"
                                << "INVALID_ARGUMENT";
    QTest::newRow("une lettre") << "12a4"
                                << "INVALID_ARGUMENT";
    // The spaces are not trimmed away, so four good digits between them are still refused.
    QTest::newRow("espaces") << " 1234 "
                             << "INVALID_ARGUMENT";
}

void TestFonctionsEspaceClient::definitionPin()
{
    QFETCH(QString, pin);
    QFETCH(QString, statut);
    const ReponseServices r = appeler(QStringLiteral("definirPinClient"), {{QStringLiteral("pin"), pin}});
    // The account's mark and the secret are both read before the branch, since a refusal must
    // leave both absent and a success must fill both.
    const Valeur marque =
        lire(QStringLiteral("comptes_clients/") + m_awa.uid)->valeur(QStringLiteral("pin_hash"));
    const auto secret = lire(QStringLiteral("secrets_comptes_clients/") + m_awa.uid);
    if (!statut.isEmpty()) {
        QCOMPARE(r.statut(), statut);
        QCOMPARE(r.message(), QStringLiteral("Le code doit contenir 4 à 6 chiffres."));
        QVERIFY(marque.estNul());
        QVERIFY(!secret);
        return;
    }
    QCOMPARE(r.code, 200);
    // The account only tells that a PIN is set; the hash is kept apart.
    QCOMPARE(marque, Valeur(QStringLiteral("defini")));
    // The stored text is an argon2id encoding in which the PIN itself may not be readable.
    const Valeur empreinte = secret->valeur(QStringLiteral("pin_hash"));
    QVERIFY(empreinte.versTexte().startsWith(QLatin1String("$argon2id$")));
    QVERIFY(!empreinte.versTexte().contains(pin));
    // Even the same PIN is refused the second time: the function sets a first PIN and does not
    // replace one.
    const ReponseServices encore =
        appeler(QStringLiteral("definirPinClient"), {{QStringLiteral("pin"), pin}});
    QCOMPARE(encore.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(encore.message(), QStringLiteral("Un code PIN existe déjà."));
    // An Argon2 encoding includes its salt, so a rewrite under a new salt would change this text
    // even for the same PIN.
    QCOMPARE(lire(QStringLiteral("secrets_comptes_clients/") + m_awa.uid)->valeur(QStringLiteral("pin_hash")),
             empreinte);
}

// A right PIN stores the PNG, signs the signatory and the contract; a repeat answers deja_signe.
void TestFonctionsEspaceClient::signature()
{
    definirPin(QStringLiteral("4321"));
    const Carte arguments{{QStringLiteral("boutiqueId"), QStringLiteral("a")},
                          {QStringLiteral("contratId"), QStringLiteral("k1")},
                          {QStringLiteral("pin"), QStringLiteral("4321")},
                          {QStringLiteral("signatureBase64"), QString::fromLatin1(png.toBase64())}};
    // deja_signe is false when the call itself did the signing; the repeat further down sends the
    // same arguments and gets true.
    const ReponseServices r = appeler(QStringLiteral("signerContratClient"), arguments);
    QCOMPARE(r.code, 200);
    QCOMPARE(texte(r.json["result"]), QStringLiteral(R"({"deja_signe":false})"));
    // Kept whole for the last comparison of the test: a second signing could change the date or
    // the image's address, and the repeat must do neither.
    const Carte s = signataire(QStringLiteral("k1"));
    QCOMPARE(s.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("signe")));
    QCOMPARE(s.valeur(QStringLiteral("signature_pin_validee")), Valeur(true));
    QVERIFY(s.valeur(QStringLiteral("date_signature")).estHorodatage());
    QCOMPARE(lire(QStringLiteral("boutiques/a/contrats/k1"))->valeur(QStringLiteral("statut")),
             Valeur(QStringLiteral("signe")));
    // With path and query taken off, what remains is the scheme, host and port, which have to be
    // those of the running server.
    const QUrl url(s.valeur(QStringLiteral("signature_url")).versTexte());
    QCOMPARE(url.toString(QUrl::RemovePath | QUrl::RemoveQuery), m_client->racine());
    // path() decodes percent escapes, so the file's name can be compared with plain slashes even
    // when the address holds them escaped.
    QVERIFY(url.path().endsWith(QLatin1String("boutiques/a/contrats/k1/signature_client.png")));
    // Keeps the path and query, still encoded, because envoyer takes a target relative to the
    // server. No Authorization header is passed: the address stored in the contract is enough to
    // fetch the image.
    const ReponseServices fichier = m_client->envoyer(
        "GET", QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)));
    QCOMPARE(fichier.code, 200);
    QCOMPARE(fichier.brut, png);

    const ReponseServices encore = appeler(QStringLiteral("signerContratClient"), arguments);
    QCOMPARE(texte(encore.json["result"]), QStringLiteral(R"({"deja_signe":true})"));
    QCOMPARE(signataire(QStringLiteral("k1")), s);
}

void TestFonctionsEspaceClient::signatureRefusee_data()
{
    QTest::addColumn<QString>("contrat");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // The PIN set in signatureRefusee is 4321, and each row gets one thing wrong: the PIN, the
    // image or the contract.
    QTest::newRow("PIN faux") << "k1"
                              << "9999" << png << "PERMISSION_DENIED"
                              << "Code PIN incorrect.";
    // The PIN is right, so the bytes, which start like a GIF, are what fails.
    QTest::newRow("pas un PNG") << "k1"
                                << "4321" << QByteArray("GIF89a") << "INVALID_ARGUMENT"
                                << "La signature doit être une image PNG.";
    // The contract exists, but the answer is the one for a missing contract and does not give its
    // existence away.
    QTest::newRow("contrat d'une autre fiche") << "k-paul"
                                               << "4321" << png << "NOT_FOUND"
                                               << "Contrat introuvable.";
}

void TestFonctionsEspaceClient::signatureRefusee()
{
    QFETCH(QString, contrat);
    QFETCH(QString, pin);
    QFETCH(QByteArray, image);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    definirPin(QStringLiteral("4321"));
    const ReponseServices r =
        appeler(QStringLiteral("signerContratClient"),
                {{QStringLiteral("boutiqueId"), QStringLiteral("a")},
                 {QStringLiteral("contratId"), contrat},
                 {QStringLiteral("pin"), pin},
                 {QStringLiteral("signatureBase64"), QString::fromLatin1(image.toBase64())}});
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // A wrong PIN also comes with a short code in details, so a caller can recognise it without
    // relying on the French message.
    if (statut == QLatin1String("PERMISSION_DENIED"))
        QCOMPARE(texte(r.json["error"]["details"]), QStringLiteral(R"({"raison":"pin_incorrect"})"));
    // Read from the contract named by the row, so for k-paul it is the other client's signatory
    // that must still be waiting.
    QCOMPARE(signataire(contrat).valeur(QStringLiteral("statut")), Valeur(QStringLiteral("en_attente")));
    QVERIFY(signataire(contrat).valeur(QStringLiteral("signature_url")).estNul());
}

// Five wrong PINs in a row lock the signing for 15 minutes, the right PIN included; a right PIN resets.
void TestFonctionsEspaceClient::essaisPinLimites()
{
    definirPin(QStringLiteral("4321"));
    // The image is invalid on purpose. A right PIN then ends in INVALID_ARGUMENT and signs
    // nothing, so the same contract can be tried again, and that status tells that the PIN was
    // accepted.
    const auto signer = [&](const QString& pin) {
        return appeler(QStringLiteral("signerContratClient"),
                       {{QStringLiteral("boutiqueId"), QStringLiteral("a")},
                        {QStringLiteral("contratId"), QStringLiteral("k1")},
                        {QStringLiteral("pin"), pin},
                        {QStringLiteral("signatureBase64"), QStringLiteral("pas du base64")}});
    };
    QCOMPARE(signer(QStringLiteral("4321")).statut(), QStringLiteral("INVALID_ARGUMENT"));
    // Four wrong tries in a row stay one short of the lock.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(signer(QStringLiteral("0000")).message(), QStringLiteral("Code PIN incorrect."));
    QCOMPARE(signer(QStringLiteral("4321")).statut(), QStringLiteral("INVALID_ARGUMENT")); // right: reset
    // Without the reset, the first of these would be the fifth wrong try, 4 + 1, and the second
    // would already get the lock's message instead of this one.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(signer(QStringLiteral("0000")).message(), QStringLiteral("Code PIN incorrect."));
    // The sixth call has the right PIN, but the five tries before it have set the lock.
    const ReponseServices bloque = signer(QStringLiteral("4321"));
    QCOMPARE(bloque.statut(), QStringLiteral("RESOURCE_EXHAUSTED"));
    QCOMPARE(bloque.message(), QStringLiteral("Trop d'essais de code PIN. Réessayez dans 15 minutes."));
    // 840 of the 900 seconds have gone by, so the lock still holds.
    m_client->avancerHorlogeDocuments(14 * 60);
    QCOMPARE(signer(QStringLiteral("4321")).statut(), QStringLiteral("RESOURCE_EXHAUSTED"));
    // 840 + 61 = 901 seconds, one past the 15 minutes. The calls refused during the lock have not
    // made it longer.
    m_client->avancerHorlogeDocuments(61);
    QCOMPARE(signer(QStringLiteral("4321")).statut(), QStringLiteral("INVALID_ARGUMENT"));
    // Takes back the 901 seconds, since the clock is shared with the tests that follow.
    m_client->avancerHorlogeDocuments(-15 * 60 - 1);
}

// Wrong PINs sent at once are each counted before their hash is checked: five are answered, the others
// and the right PIN sent next get the lock's answer.
void TestFonctionsEspaceClient::essaisPinSimultanes()
{
    definirPin(QStringLiteral("0137"));
    // The requests name k1 in shop b, whereas init puts k1 in shop a. A wrong PIN must still be
    // answered as wrong, so the PIN is judged ahead of the contract.
    const auto requete = [&](const QString& pin) {
        const Carte donnees{{QStringLiteral("boutiqueId"), QStringLiteral("b")},
                            {QStringLiteral("contratId"), QStringLiteral("k1")},
                            {QStringLiteral("pin"), pin},
                            {QStringLiteral("signatureBase64"), QString::fromLatin1(png.toBase64())}};
        // The request is built but not sent, so that envoyerEnsemble can send the whole list at
        // once.
        return RequeteServices{
            "POST",
            QStringLiteral("/talvo-dev/us-central1/signerContratClient"),
            QByteArray::fromStdString(JsonTest({{"data", versJsonAppel(Valeur(donnees))}}).dump()),
            {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_awa.jeton.toUtf8()}}};
    };
    QList<RequeteServices> requetes;
    // The PINs run from 0200 to 0258, filled with zeros to four digits, so none of them is the
    // right one, 0137.
    for (int i = 0; i < 59; ++i)
        requetes.append(requete(QStringLiteral("%1").arg(i + 200, 4, 10, QLatin1Char('0'))));
    // Answers are counted by message, because which five of the requests come first is not known
    // beforehand.
    QMap<QString, int> reponses;
    for (const ReponseServices& r : m_client->envoyerEnsemble(requetes))
        ++reponses[r.message()];
    const QString bloque = QStringLiteral("Trop d'essais de code PIN. Réessayez dans 15 minutes.");
    // 5 + 54 = 59, so each request got one of these two answers. More than five wrong-PIN answers
    // would mean that some tries were checked before they were counted.
    QCOMPARE(reponses.value(QStringLiteral("Code PIN incorrect.")), 5);
    QCOMPARE(reponses.value(bloque), 54);
    // Sent after the others have been answered: the lock they set must hold for the right PIN too.
    const ReponseServices juste = m_client->envoyerEnsemble({requete(QStringLiteral("0137"))}).front();
    QCOMPARE(juste.statut(), QStringLiteral("RESOURCE_EXHAUSTED"));
    QCOMPARE(juste.message(), bloque);
}

// Per linked shop, its file's appointments from 30 days back, with names and the shop's settings.
void TestFonctionsEspaceClient::mesRendezVous()
{
    // r2 and ancien lie on each side of the 30-day limit: 29 days back is returned, 31 is not. The
    // appointment "paul" is in range but belongs to a file of the other account.
    rdv(QStringLiteral("r1"), QStringLiteral("awa"), aLHeure(3, 10), QStringLiteral("e1"));
    rdv(QStringLiteral("r2"), QStringLiteral("awa"), aLHeure(-29, 10), Valeur(), QStringLiteral("realise"));
    rdv(QStringLiteral("ancien"), QStringLiteral("awa"), aLHeure(-31, 10), Valeur());
    rdv(QStringLiteral("paul"), QStringLiteral("paul"), aLHeure(3, 11), Valeur());
    const ReponseServices r = appeler(QStringLiteral("lireMesRdvClient"), {});
    QCOMPARE(r.code, 200);
    // A reference into r.json, usable as long as r lives.
    const JsonTest& fiches = r.json["result"]["fiches"];
    QCOMPARE(fiches.size(), size_t(2));
    QCOMPARE(texte(fiches[0]["boutique_id"]), QStringLiteral(R"("a")"));
    QCOMPARE(texte(fiches[0]["nom_boutique"]), QStringLiteral(R"("Salon A")"));
    // init gives shop a no cancellation delay, so these 24 hours are the function's default.
    QCOMPARE(texte(fiches[0]["delai_annulation_client_heures"]), QStringLiteral("24"));
    // Each appointment becomes one line of text. dump() keeps the quotes around a name and gives
    // null where no collaborator is set. The lines are sorted before the comparison, so the test
    // does not depend on the order of the answer.
    QStringList vus;
    for (const JsonTest& e : fiches[0]["rdv"])
        vus << QString::fromStdString(e["rdv_id"].get<std::string>() + " " + e["statut"].get<std::string>() +
                                      " " + e["nom_employe"].dump());
    vus.sort();
    QCOMPARE(vus, (QStringList{R"(r1 planifie "Eric")", "r2 realise null"}));
    // Shop b is listed although it has no appointments. Its settings are the defaults, and
    // nom_boutique is absent because the shop has no name. The comparison fixes the order of the
    // members as well.
    QCOMPARE(texte(fiches[1]), QStringLiteral(R"({"boutique_id":"b","visibilite_creneaux":true,)"
                                              R"("delai_annulation_client_heures":24,"rdv":[]})"));
}

void TestFonctionsEspaceClient::annulation()
{
    // Taken from the server's clock, which the cancellation delay is measured against; the
    // machine's own time has no link with it.
    const qint64 maintenant = m_client->horlogeDocuments().maintenant().millisecondes();
    // 25 and 23 hours ahead lie on each side of the 24-hour delay.
    rdv(QStringLiteral("loin"), QStringLiteral("awa"), maintenant + 25 * 3600 * 1000, Valeur());
    rdv(QStringLiteral("proche"), QStringLiteral("awa"), maintenant + 23 * 3600 * 1000, Valeur());
    // Five days ahead, so the delay is met and the status "en_cours" is what prevents the
    // cancellation.
    rdv(QStringLiteral("commence"), QStringLiteral("awa"), aLHeure(5, 10), Valeur(),
        QStringLiteral("en_cours"));
    rdv(QStringLiteral("paul"), QStringLiteral("paul"), aLHeure(5, 10), Valeur());
    const auto annuler = [&](const QString& id) {
        return appeler(QStringLiteral("annulerRdvParClient"),
                       {{QStringLiteral("boutiqueId"), QStringLiteral("a")}, {QStringLiteral("rdvId"), id}});
    };
    QCOMPARE(annuler(QStringLiteral("loin")).code, 200);
    const Carte annule = *lire(QStringLiteral("boutiques/a/rdv/loin"));
    QCOMPARE(annule.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("annule")));
    QCOMPARE(annule.valeur(QStringLiteral("annule_par")), Valeur(QStringLiteral("client")));
    QVERIFY(annule.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    // Too near, already under way, and already cancelled by the call above: the three cases share
    // one refusal and one message.
    for (const QString& id : {QStringLiteral("proche"), QStringLiteral("commence"), QStringLiteral("loin")}) {
        const ReponseServices r = annuler(id);
        QCOMPARE(r.statut(), QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(r.message(), QStringLiteral("Le délai d'annulation est dépassé : contactez la boutique."));
    }
    // The appointment is in the same shop but under another client's file: it is answered as not
    // found and must stay planned.
    QCOMPARE(annuler(QStringLiteral("paul")).statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(lire(QStringLiteral("boutiques/a/rdv/paul"))->valeur(QStringLiteral("statut")),
             Valeur(QStringLiteral("planifie")));
}

// Active services and collaborators; the occupied intervals of everyone, without client data.
void TestFonctionsEspaceClient::donneesReservation()
{
    // One of these four appointments may come back as an occupied interval: annule is cancelled,
    // sans has no collaborator to occupy, and lointain, 62 days ahead, is past the 60 days open to
    // booking.
    rdv(QStringLiteral("paul"), QStringLiteral("paul"), aLHeure(2, 10), QStringLiteral("e1"));
    rdv(QStringLiteral("annule"), QStringLiteral("paul"), aLHeure(2, 11), QStringLiteral("e1"),
        QStringLiteral("annule"));
    rdv(QStringLiteral("sans"), QStringLiteral("paul"), aLHeure(2, 11), Valeur());
    rdv(QStringLiteral("lointain"), QStringLiteral("paul"), aLHeure(62, 10), QStringLiteral("e2"));
    const ReponseServices r = appeler(QStringLiteral("lireDonneesReservationClient"),
                                      {{QStringLiteral("boutiqueId"), QStringLiteral("a")}});
    QCOMPARE(r.code, 200);
    QCOMPARE(texte(r.json["result"]["services"]), QStringLiteral(R"([{"id":"coupe","nom":"Nom coupe"}])"));
    QCOMPARE(texte(r.json["result"]["employes"]),
             QStringLiteral(R"([{"id":"e1","nom":"Eric"},{"id":"e2","nom":"Ines"}])"));
    QVERIFY(r.json["result"]["config_rdv_en_ligne"].contains("horaires"));
    // The whole text is compared, so an extra member such as a client id would make it fail. The
    // end is the start plus duree_min: 10:00 + 30 minutes = 10:30.
    QCOMPARE(texte(r.json["result"]["creneaux_occupes"]),
             QStringLiteral(R"([{"employe_id":"e1","debut_ms":%1,"fin_ms":%2}])")
                 .arg(aLHeure(2, 10))
                 .arg(aLHeure(2, 10, 30)));
    // Shop c is neither linked to the account nor seeded, and the answer is about access, not
    // about a missing shop.
    QCOMPARE(appeler(QStringLiteral("lireDonneesReservationClient"),
                     {{QStringLiteral("boutiqueId"), QStringLiteral("c")}})
                 .statut(),
             QStringLiteral("PERMISSION_DENIED"));
}

void TestFonctionsEspaceClient::reservation_data()
{
    // The next Monday at least two days ahead, and that week's Saturday.
    int lundi = 2;
    // From the server's Wednesday, day 2 is a Friday, and the loop goes on to day 5, the Monday.
    // lundi + 5 is then day 10, the Saturday of that week.
    while (aujourdhui.addDays(lundi).dayOfWeek() != 1)
        ++lundi;
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("debut");
    QTest::addColumn<QVariant>("employe");
    QTest::addColumn<bool>("validation");
    // Either the surbooking flag and the collaborator as JSON, for example true "e1", or the full
    // message of the refusal. reservation picks the reading by the response code.
    QTest::addColumn<QString>("attendu");
    // An invalid QVariant is sent as null, meaning that no collaborator is asked for.
    const QVariant aucun;
    const QVariant e1(QStringLiteral("e1"));
    QTest::newRow("libre sans collaborateur") << "awa" << aLHeure(lundi, 10) << aucun << true << "false null";
    // The occupied slot written by reservation is e1's, so e2 is free at the same hour.
    QTest::newRow("libre avec e2") << "awa" << aLHeure(lundi, 10) << QVariant(QStringLiteral("e2")) << true
                                   << R"(false "e2")";
    // e1 is taken from 09:45 to 10:15, which overlaps 10:00 to 10:30. With validation on, the
    // booking is accepted and marked as overbooked; with it off, as in the next row, the same
    // booking is refused.
    QTest::newRow("e1 occupé, validation") << "awa" << aLHeure(lundi, 10) << e1 << true << R"(true "e1")";
    QTest::newRow("e1 occupé sans validation")
        << "awa" << aLHeure(lundi, 10) << e1 << false << "Ce créneau n'est plus disponible.";
    // e1 is free again from 10:15, so a start at 10:30 is no overlap and passes even with
    // validation off.
    QTest::newRow("juste après e1") << "awa" << aLHeure(lundi, 10, 30) << e1 << false << R"(false "e1")";
    // The day before is a Tuesday, and 10:00 is within opening hours, so the past is what the
    // refusal is about.
    QTest::newRow("passé") << "awa" << aLHeure(-1, 10) << aucun << true << "Ce créneau est déjà passé.";
    // Day 61 is 5 + 8 weeks, a Monday again, so the shop is open then and the distance is what
    // gets refused.
    QTest::newRow("au-delà de 60 jours")
        << "awa" << aLHeure(61, 10) << aucun << true
        << "Ce créneau est trop éloigné : choisissez une date dans les 60 jours.";
    QTest::newRow("samedi fermé") << "awa" << aLHeure(lundi + 5, 10) << aucun << true
                                  << "La boutique est fermée à ce moment-là.";
    // 12:00 is heure_fin, and a start at that very minute is already outside the opening hours.
    QTest::newRow("à la fermeture") << "awa" << aLHeure(lundi, 12) << aucun << true
                                    << "La boutique est fermée à ce moment-là.";
    QTest::newRow("collaborateur inactif") << "awa" << aLHeure(lundi, 10) << QVariant(QStringLiteral("parti"))
                                           << true << "Collaborateur introuvable.";
    // "paul" is a client of the same shop, but the call is made by the first account, which has no
    // link to that file.
    QTest::newRow("fiche d'un autre") << "paul" << aLHeure(lundi, 10) << aucun << true
                                      << "Cette fiche client n'est pas liée à votre compte.";
}

// Online booking: the written appointment, or the refusal's message.
void TestFonctionsEspaceClient::reservation()
{
    QFETCH(QString, client);
    QFETCH(qint64, debut);
    QFETCH(QVariant, employe);
    QFETCH(bool, validation);
    QFETCH(QString, attendu);
    // The row's setting goes into a copy of the shop as init wrote it, so the opening hours and
    // the name are written back with it.
    Carte boutique = *lire(QStringLiteral("boutiques/a"));
    Carte config = boutique.valeur(QStringLiteral("config_rdv_en_ligne")).carte();
    config.inserer(QStringLiteral("validation_creneau_obligatoire"), validation);
    boutique.inserer(QStringLiteral("config_rdv_en_ligne"), config);
    ecrire(QStringLiteral("boutiques/a"), boutique);
    // The occupied slot is placed at 09:45 on the day of the booking, whichever collaborator the
    // row asks for. The rows for e2 or for nobody have to succeed beside it.
    const QDateTime debutLocal = QDateTime::fromMSecsSinceEpoch(debut);
    rdv(QStringLiteral("occupe"), QStringLiteral("paul"),
        QDateTime(debutLocal.date(), QTime(9, 45)).toMSecsSinceEpoch(), QStringLiteral("e1"));
    const ReponseServices r =
        appeler(QStringLiteral("reserverRdvEnLigne"),
                {{QStringLiteral("boutiqueId"), QStringLiteral("a")},
                 {QStringLiteral("clientId"), client},
                 {QStringLiteral("serviceId"), QStringLiteral("coupe")},
                 {QStringLiteral("employeId"), employe.isValid() ? Valeur(employe.toString()) : Valeur()},
                 {QStringLiteral("dateHeureMs"), debut},
                 {QStringLiteral("dureeMin"), qint64(30)}});
    // Finds what the booking created without knowing its id: documents under the shop with /rdv/
    // in their path, apart from the occupied one written above.
    QList<DocumentStocke> crees;
    m_client->surServeur([&](ServeurBackend& s) {
        for (const DocumentStocke& d : s.magasin().descendants(projet, QStringLiteral("boutiques/a")))
            if (d.chemin.contains(QLatin1String("/rdv/")) && !d.chemin.endsWith(QLatin1String("/occupe")))
                crees.append(d);
    });
    // A refusal has to give its message and also leave no appointment behind.
    if (r.code != 200) {
        QCOMPARE(r.message(), attendu);
        QVERIFY(crees.isEmpty());
        return;
    }
    QCOMPARE(crees.size(), 1);
    const Carte& c = crees.front().champs;
    // Puts together the text to compare, for example false null, with the flag from the answer and
    // the collaborator from the stored document.
    QCOMPARE(QStringLiteral("%1 %2").arg(
                 texte(r.json["result"]["surbooking"]),
                 QString::fromStdString(versJsonAppel(c.valeur(QStringLiteral("employe_id"))).dump())),
             attendu);
    // The flag is stored as well as answered, and the two must agree.
    QCOMPARE(c.valeur(QStringLiteral("surbooking")), Valeur(r.json["result"]["surbooking"].get<bool>()));
    QCOMPARE(c.valeur(QStringLiteral("date_heure")), Valeur(debut));
    QCOMPARE(c.valeur(QStringLiteral("duree_min")), Valeur(qint64(30)));
    QCOMPARE(c.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("planifie")));
    QCOMPARE(c.valeur(QStringLiteral("origine")), Valeur(QStringLiteral("en_ligne")));
    // The call sent the service's id without a name, so this text comes from the article "coupe".
    QCOMPARE(c.valeur(QStringLiteral("nom_service")), Valeur(QStringLiteral("Nom coupe")));
    // The rows that end in a booking use the file "awa", so the id can be fixed here.
    QCOMPARE(c.valeur(QStringLiteral("client_id")), Valeur(QStringLiteral("awa")));
}

QTEST_GUILESS_MAIN(TestFonctionsEspaceClient)
#include "test_fonctions_espace_client.moc"
