/*
 * Runs a real backend inside the test process and calls its client-account functions over HTTP,
 * then reads the stored documents back to check what was written. One backend and three signed-up
 * users serve the whole class, while init writes the same shops, client files and accounts again
 * before each test and data row. Requests go out through appeler or resoudre, and fixtures and
 * checks go straight to the store through ecrire and lire. A link has two sides that the tests
 * check together: compte_uid and compte_actif on the file, and the fiches_liees list on the
 * account. Documents that init does not write, the call counters and the moved clock last from one
 * test to the next, so the order of the tests matters.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "client_services.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

const QString boutiqueA = QStringLiteral("boutique-a");
const QString boutiqueB = QStringLiteral("boutique-b");

// Builds an ordinary client file: est_client_divers is false, so the link functions accept it. The
// walk-in client and the files that need other fields are written out by hand where they are used.
Carte fiche(const QString& nom, const QString& prenom, const QString& telephone)
{
    return {{QStringLiteral("nom"), nom},
            {QStringLiteral("prenom"), prenom},
            {QStringLiteral("telephone"), telephone},
            {QStringLiteral("est_client_divers"), false}};
}

// Has the same two keys as an entry of fiches_liees, since the tests compare whole lists with it.
// An added, missing or renamed key in the backend's entries would make those comparisons fail.
Carte entree(const QString& boutique, const QString& client)
{
    return {{QStringLiteral("boutique_id"), boutique}, {QStringLiteral("client_id"), client}};
}

} // namespace

// The staff's client-account functions over HTTP against the real backend.
class TestFonctionsClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void verification_data();
    void verification();
    void droits_data();
    void droits();
    void liaison_data();
    void liaison();
    void liaisonDeplaceLaFiche();
    void lienEcritParLeBackendSeulement();
    void remboursementCreanceFige();
    void emailPourTelephone_data();
    void emailPourTelephone();
    void emailPourTelephoneLimiteParNumero();
    void emailPourTelephoneLimiteParAdresse();
    void consoleReserveeAuxAdministrateurs_data();
    void consoleReserveeAuxAdministrateurs();
    // Must run before compteLieAuxFichesDuNumero, and Qt Test runs slots in the order they are
    // declared. That test leaves a file named Ndiaye and an account with the number 237699112233,
    // which init does not remove and which this search would find as well.
    void rechercheFichesEtComptes_data();
    void rechercheFichesEtComptes();
    void liaisonManuelle();
    void compteLieAuxFichesDuNumero();
    void lecturesEspaceClient();

private:
    // Called before sign-in: no token.
    ReponseServices resoudre(const QString& telephone);
    ReponseServices appeler(const QString& nom, const Carte& donnees, const QString& jeton);
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    Valeur fichesLiees(const QString& compte);
    // Signs in by SMS code, the code read from the backend's outbox.
    SessionTest connecterParTelephone(const QString& telephone);

    // Created once and kept for the class. Sign-ups, stored documents, the counters that limit
    // calls and the documents clock therefore carry over between tests.
    std::unique_ptr<ClientServices> m_client;
    // The sessions hold a uid and a token from initTestCase. init uses the uids to build its
    // fixtures, so the sign-ups have to come first.
    SessionTest m_proprietaire;
    SessionTest m_employe;
    SessionTest m_admin;
};

void TestFonctionsClients::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("proprietaire@clients.fr"));
    m_employe = m_client->inscrire(QStringLiteral("employe@clients.fr"));
    m_admin = m_client->inscrire(QStringLiteral("admin@clients.fr"));
    // The claim is set directly on the account service inside the server. The console tests then
    // call with this account, while the owner, who has no such claim, is refused.
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("admin_delegue"), true}});
    });
    // Signs in again so that m_admin holds a token issued after the claim was set. The token from
    // the sign-up was issued before it.
    m_admin = m_client->connecter(QStringLiteral("admin@clients.fr"));
}

// Two shops of the owner; the employee of A may create and modify clients, that of B may not. An
// account of 237699112233 holds A's file "Awa Ndiaye" and B's file "Secret Autre".
void TestFonctionsClients::init()
{
    // The employee is not put in membres_ids. What the employee may do in a shop rests on the
    // employes document written below, the only place where the two shops treat them differently.
    for (const QString& b : {boutiqueA, boutiqueB})
        ecrire(QStringLiteral("boutiques/") + b,
               {{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                {QStringLiteral("membres_ids"), Liste{m_proprietaire.uid}}});
    const auto employe = [&](const QString& b, bool droit) {
        ecrire(
            QStringLiteral("boutiques/%1/employes/%2").arg(b, m_employe.uid),
            {{QStringLiteral("permissions"),
              Carte{{QStringLiteral("clients"), Carte{{QStringLiteral("creer_modifier_client"), droit}}}}}});
    };
    employe(boutiqueA, true);
    employe(boutiqueB, false);
    ecrire(QStringLiteral("boutiques/boutique-a/clients/awa"),
           fiche(QStringLiteral("Ndiaye"), QStringLiteral("Awa"), QStringLiteral("+237 699112233")));
    // The same number as awa, written with a 0 after the country code: 2370699112233 must be read
    // as 237699112233. Tests that expect this file to be found or linked depend on that reading.
    ecrire(QStringLiteral("boutiques/boutique-a/clients/nouvelle"),
           fiche(QStringLiteral("Ndiaye"), QStringLiteral("A."), QStringLiteral("+2370699112233")));
    // Has the very number of compte-awa, so when a link leaves this file out, the reason is
    // est_client_divers and not the phone.
    ecrire(QStringLiteral("boutiques/boutique-a/clients/divers"),
           {{QStringLiteral("nom"), QStringLiteral("Divers")},
            {QStringLiteral("telephone"), QStringLiteral("+237699112233")},
            {QStringLiteral("est_client_divers"), true}});
    // A file under another number, which must stay out of whatever is found by 237699112233. Its
    // number is that of compte-paul.
    ecrire(QStringLiteral("boutiques/boutique-a/clients/autre-numero"),
           fiche(QStringLiteral("Kamga"), QStringLiteral("Paul"), QStringLiteral("+237677000000")));
    ecrire(QStringLiteral("boutiques/boutique-b/clients/secret"),
           fiche(QStringLiteral("Secret"), QStringLiteral("Autre"), QStringLiteral("+237699112233")));
    // Already lists a file of shop B, so the tests can see that linking adds to the list and
    // unlinking takes out one entry without losing the rest. The file secret itself carries no
    // compte_uid.
    ecrire(QStringLiteral("comptes_clients/compte-awa"),
           {{QStringLiteral("telephone"), QStringLiteral("237699112233")},
            {QStringLiteral("fiches_liees"), Liste{Valeur(entree(boutiqueB, QStringLiteral("secret")))}}});
    // A second account with the same number as compte-awa. The staff's link function wants the
    // phones to match, so moving awa from one account to another needs two accounts that share its
    // number.
    ecrire(QStringLiteral("comptes_clients/compte-bis"),
           {{QStringLiteral("telephone"), QStringLiteral("237699112233")},
            {QStringLiteral("fiches_liees"), Liste{Valeur(entree(boutiqueB, QStringLiteral("autre")))}}});
    ecrire(QStringLiteral("comptes_clients/compte-paul"),
           {{QStringLiteral("telephone"), QStringLiteral("237677000000")},
            {QStringLiteral("fiches_liees"), Liste{}}});
}

// Posts the arguments under "data" and sends the token as a Bearer header. The tests read a
// successful answer under "result", and a refusal through statut() and message().
ReponseServices TestFonctionsClients::appeler(const QString& nom, const Carte& donnees, const QString& jeton)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QStringLiteral("/talvo-dev/us-central1/") + nom, QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + jeton.toUtf8()}});
}

// Writes straight into the store, not through the HTTP document routes, so a fixture can set
// fields such as compte_uid that an owner's PATCH is refused. The write has no field mask and
// replaces the whole document: that is how init clears the links left by the test before.
void TestFonctionsClients::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

// Gives nullopt when no document exists at the path, which a test can use to show that a refused
// call wrote nothing. The local is filled by reference inside the lambda, so this relies on
// surServeur returning only once the lambda has run.
std::optional<Carte> TestFonctionsClients::lire(const QString& chemin)
{
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(projet, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

// The account document must exist, as the optional is dereferenced without a check. The list keeps
// its stored order, and the comparisons made with it depend on that order.
Valeur TestFonctionsClients::fichesLiees(const QString& compte)
{
    return lire(QStringLiteral("comptes_clients/") + compte)->valeur(QStringLiteral("fiches_liees"));
}

void TestFonctionsClients::verification_data()
{
    QTest::addColumn<QString>("boutique");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("nomAffiche");
    QTest::newRow("aucun compte") << boutiqueA << "+237 655 00 00 00" << false << "";
    QTest::newRow("pas de chiffre") << boutiqueA << "abc" << false << "";
    // The account's only file is in B: A sees the masked phone, never B's name.
    QTest::newRow("fiche d'une autre boutique") << boutiqueA << "+237 0699112233" << true
                                                << QStringLiteral("+237 \u2022\u2022\u2022\u2022\u2022 2233");
    // The same account seen from shop B, which owns the linked file: here the first name and name
    // of that file are shown in place of the masked phone.
    QTest::newRow("fiche de la boutique") << boutiqueB << "+237699112233" << true << "Secret Autre";
}

void TestFonctionsClients::verification()
{
    QFETCH(QString, boutique);
    QFETCH(QString, telephone);
    QFETCH(bool, existe);
    QFETCH(QString, nomAffiche);
    const ReponseServices r =
        appeler(QStringLiteral("verifierCompteClientParTelephone"),
                {{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("telephone"), telephone}},
                m_proprietaire.jeton);
    QCOMPARE(r.code, 200);
    QCOMPARE(r.json["result"]["existe"].get<bool>(), existe);
    // Two accounts hold this number, and compte-awa is the one that must be returned. When nothing
    // is found the field is still present, as an empty string.
    QCOMPARE(QString::fromStdString(r.json["result"]["compteUid"].get<std::string>()),
             existe ? QStringLiteral("compte-awa") : QString());
    QCOMPARE(QString::fromStdString(r.json["result"]["nomAffiche"].get<std::string>()), nomAffiche);
}

void TestFonctionsClients::droits_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::newRow("vérification") << "verifierCompteClientParTelephone";
    QTest::newRow("liaison") << "lierFicheClientExistant";
}

// The employee of B lacks creer_modifier_client; the employee of A holds it.
void TestFonctionsClients::droits()
{
    QFETCH(QString, fonction);
    // One set of arguments serves both functions: the check uses the phone, the link uses the two
    // ids. The link to awa succeeds because its phone is that of compte-awa.
    const auto arguments = [](const QString& b, const QString& client) {
        return Carte{{QStringLiteral("boutiqueId"), b},
                     {QStringLiteral("clientId"), client},
                     {QStringLiteral("compteUid"), QStringLiteral("compte-awa")},
                     {QStringLiteral("telephone"), QStringLiteral("+237699112233")}};
    };
    const ReponseServices refus =
        appeler(fonction, arguments(boutiqueB, QStringLiteral("secret")), m_employe.jeton);
    QCOMPARE(refus.statut(), QStringLiteral("PERMISSION_DENIED"));
    const ReponseServices accord =
        appeler(fonction, arguments(boutiqueA, QStringLiteral("awa")), m_employe.jeton);
    QCOMPARE(accord.code, 200);
}

void TestFonctionsClients::liaison_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("fiche absente") << "absente"
                                   << "compte-awa"
                                   << "NOT_FOUND"
                                   << "Fiche client introuvable.";
    QTest::newRow("client Divers") << "divers"
                                   << "compte-awa"
                                   << "FAILED_PRECONDITION"
                                   << "Le client Divers ne peut pas être lié à un compte.";
    QTest::newRow("compte absent") << "awa"
                                   << "inconnu"
                                   << "NOT_FOUND"
                                   << "Compte client introuvable.";
    QTest::newRow("autre téléphone") << "awa"
                                     << "compte-paul"
                                     << "FAILED_PRECONDITION"
                                     << "Le téléphone de la fiche ne correspond pas à celui du compte.";
    // The only row that succeeds, marked by an empty statut. The file's 2370699112233 and the
    // account's 237699112233 count as the same number.
    QTest::newRow("même numéro, autre forme") << "nouvelle"
                                              << "compte-awa"
                                              << ""
                                              << "";
}

void TestFonctionsClients::liaison()
{
    QFETCH(QString, client);
    QFETCH(QString, compte);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const Carte arguments{{QStringLiteral("boutiqueId"), boutiqueA},
                          {QStringLiteral("clientId"), client},
                          {QStringLiteral("compteUid"), compte}};
    const ReponseServices r =
        appeler(QStringLiteral("lierFicheClientExistant"), arguments, m_proprietaire.jeton);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // A refused link must leave the account's list as init wrote it, with the single entry of shop
    // B.
    if (!statut.isEmpty()) {
        QCOMPARE(fichesLiees(QStringLiteral("compte-awa")),
                 Valeur(Liste{Valeur(entree(boutiqueB, "secret"))}));
        return;
    }
    // Both sides are checked after the link: the file names its account and is marked active, and
    // the account's list has the new entry after the one it already had.
    const Carte stocke = *lire(QStringLiteral("boutiques/boutique-a/clients/nouvelle"));
    QCOMPARE(stocke.valeur(QStringLiteral("compte_uid")), Valeur(QStringLiteral("compte-awa")));
    QCOMPARE(stocke.valeur(QStringLiteral("compte_actif")), Valeur(true));
    const Valeur attendu(Liste{Valeur(entree(boutiqueB, "secret")), Valeur(entree(boutiqueA, "nouvelle"))});
    QCOMPARE(fichesLiees(QStringLiteral("compte-awa")), attendu);
    // Once only.
    QCOMPARE(appeler(QStringLiteral("lierFicheClientExistant"), arguments, m_proprietaire.jeton).code, 200);
    QCOMPARE(fichesLiees(QStringLiteral("compte-awa")), attendu);
}

// A file linked to one account and relinked to another leaves the first account's list.
void TestFonctionsClients::liaisonDeplaceLaFiche()
{
    // Links the same file awa each time, and only the account changes. Both accounts have the
    // file's number, so the phone check passes in both calls.
    const auto lier = [&](const QString& compte) {
        return appeler(QStringLiteral("lierFicheClientExistant"),
                       {{QStringLiteral("boutiqueId"), boutiqueA},
                        {QStringLiteral("clientId"), QStringLiteral("awa")},
                        {QStringLiteral("compteUid"), compte}},
                       m_proprietaire.jeton);
    };
    QCOMPARE(lier(QStringLiteral("compte-awa")).code, 200);
    QCOMPARE(lier(QStringLiteral("compte-bis")).code, 200);
    // The first account loses only the moved entry and keeps secret. The second keeps autre and
    // gets awa at the end, and the file names the second account alone.
    QCOMPARE(fichesLiees(QStringLiteral("compte-awa")), Valeur(Liste{Valeur(entree(boutiqueB, "secret"))}));
    QCOMPARE(fichesLiees(QStringLiteral("compte-bis")),
             Valeur(Liste{Valeur(entree(boutiqueB, "autre")), Valeur(entree(boutiqueA, "awa"))}));
    QCOMPARE(lire(QStringLiteral("boutiques/boutique-a/clients/awa"))->valeur(QStringLiteral("compte_uid")),
             Valeur(QStringLiteral("compte-bis")));
}

// The shop's staff may write a file, not its account link.
void TestFonctionsClients::lienEcritParLeBackendSeulement()
{
    // Goes through the document route with the owner's token, unlike ecrire, so the access rules
    // apply. The owner is used because even the highest role in the shop must not set the link.
    const auto patch = [&](const QString& client, const JsonTest& champs) {
        return m_client->document("PATCH", projet, QStringLiteral("/boutiques/boutique-a/clients/") + client,
                                  m_proprietaire.jeton, {{"fields", champs}});
    };
    QCOMPARE(patch(QStringLiteral("awa"), {{"nom", {{"stringValue", "Ndiaye Awa"}}}}).code, 200);
    // The name alone was accepted just above, so it is the compte_uid field that turns this write
    // into a 403. The next case does the same with compte_actif on a file that does not exist yet,
    // which covers creation as well as change.
    QCOMPARE(patch(QStringLiteral("awa"),
                   {{"nom", {{"stringValue", "Ndiaye"}}}, {"compte_uid", {{"stringValue", "compte-awa"}}}})
                 .code,
             403);
    QCOMPARE(patch(QStringLiteral("creee"),
                   {{"nom", {{"stringValue", "Neuve"}}}, {"compte_actif", {{"booleanValue", true}}}})
                 .code,
             403);
}

// A receivable repayment is created with its amount, then only its receipt's address changes; it is
// never deleted.
void TestFonctionsClients::remboursementCreanceFige()
{
    const QString chemin = QStringLiteral("/boutiques/boutique-a/clients/awa/remboursements_creance/");
    const auto patch = [&](const QString& suite, const JsonTest& champs) {
        return m_client->document("PATCH", projet, chemin + suite, m_proprietaire.jeton, {{"fields", champs}})
            .code;
    };
    // A repayment written alone, with no change to the receivable in the same commit, is refused.
    QCOMPARE(patch(QStringLiteral("r0"), {{"montant_enc", {{"integerValue", "0"}}}}), 403);
    // Created with the receivable it lowers, in one commit.
    const std::string racine = "projects/" + projet.toStdString() + "/databases/(default)/documents";
    // A receivable of 1500 to repay.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = QStringLiteral("boutiques/boutique-a/clients/awa");
        e.champs = Carte{{QStringLiteral("solde_creance_enc"), 1500}};
        // The mask limits the write to the balance. Without it the whole file would be replaced
        // and awa would lose its name and phone.
        e.masque =
            QList<CheminChamp>{{{QStringLiteral("solde_creance_enc")}, QStringLiteral("solde_creance_enc")}};
        s.magasin().valider(projet, {e});
    });
    // Two writes that stand or fall together. The first sets auteur_id on the client file and
    // lowers the balance by an increment of -1500, so 1500 becomes 0; the second creates r1 with
    // montant_enc 1500, the same amount, and the same author.
    const JsonTest commit = {
        {"writes",
         {{{"update",
            {{"name", racine + "/boutiques/boutique-a/clients/awa"},
             {"fields", {{"auteur_id", {{"stringValue", m_proprietaire.uid.toStdString()}}}}}}},
           {"updateMask", {{"fieldPaths", {"auteur_id"}}}},
           {"updateTransforms",
            {{{"fieldPath", "solde_creance_enc"}, {"increment", {{"integerValue", "-1500"}}}}}}},
          {{"update",
            {{"name", racine + "/boutiques/boutique-a/clients/awa/remboursements_creance/r1"},
             {"fields",
              {{"montant_enc", {{"integerValue", "1500"}}},
               {"auteur_id", {{"stringValue", m_proprietaire.uid.toStdString()}}}}}}}}}}};
    QCOMPARE(m_client->document("POST", projet, QStringLiteral(":commit"), m_proprietaire.jeton, commit).code,
             200);
    // The mask in the URL says which field the PATCH touches. With pdf_url alone it passes; the
    // same request aimed at montant_enc is refused, and so is deleting r1.
    QCOMPARE(patch(QStringLiteral("r1?updateMask.fieldPaths=pdf_url"),
                   {{"pdf_url", {{"stringValue", "http://x"}}}}),
             200);
    QCOMPARE(patch(QStringLiteral("r1?updateMask.fieldPaths=montant_enc"),
                   {{"montant_enc", {{"integerValue", "1"}}}}),
             403);
    QCOMPARE(m_client->document("DELETE", projet, chemin + QStringLiteral("r1"), m_proprietaire.jeton).code,
             403);
}

// Sends no Authorization header, since this function has to answer before the user has a session.
// The arguments are wrapped in "data" as in appeler.
ReponseServices TestFonctionsClients::resoudre(const QString& telephone)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(Carte{{QStringLiteral("telephone"), telephone}}))}};
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/resoudreEmailPourTelephone"),
                             QByteArray::fromStdString(corps.dump()), {{"Content-Type", "application/json"}});
}

void TestFonctionsClients::emailPourTelephone_data()
{
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("email");
    QTest::newRow("tel que stocké") << "+237699887766"
                                    << "client@clients.fr";
    QTest::newRow("avec le 0") << "+2370699887766"
                               << "client@clients.fr";
    QTest::newRow("numéro inconnu") << "+237655000001"
                                    << "";
    // The number of compte-paul, which has an account document but no sign-up behind it, so there
    // is no e-mail to give.
    QTest::newRow("compte sans mot de passe") << "+237677000000"
                                              << "";
}

// The e-mail of the password credential, before sign-in; an unknown number or an account without
// password is NOT_FOUND.
void TestFonctionsClients::emailPourTelephone()
{
    QFETCH(QString, telephone);
    QFETCH(QString, email);
    // Static so that the address is signed up once and shared by the four rows. The account
    // document is written again for each row under the uid of that sign-up, because init knows
    // nothing of it.
    static const SessionTest client = m_client->inscrire(QStringLiteral("client@clients.fr"));
    ecrire(QStringLiteral("comptes_clients/") + client.uid,
           {{QStringLiteral("telephone"), QStringLiteral("237699887766")},
            {QStringLiteral("fiches_liees"), Liste{}}});
    const ReponseServices r = resoudre(telephone);
    if (email.isEmpty()) {
        // Both failing rows expect the same status and the same text, so the answer does not tell
        // an unknown number from an account without a password.
        QCOMPARE(r.statut(), QStringLiteral("NOT_FOUND"));
        QCOMPARE(r.message(), QStringLiteral("Aucun compte client pour ce numéro."));
        return;
    }
    QCOMPARE(r.code, 200);
    QCOMPARE(QString::fromStdString(r.json["result"]["email"].get<std::string>()), email);
}

// The sixth call for one number within 15 minutes is refused, whether the number exists or not.
void TestFonctionsClients::emailPourTelephoneLimiteParNumero()
{
    // Moves the clock past one hour so that calls made by earlier tests no longer count towards
    // either limit.
    m_client->avancerHorlogeDocuments(3601);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(resoudre(QStringLiteral("+237 655 12 34 56")).statut(), QStringLiteral("NOT_FOUND"));
    // Written with the extra 0, yet counted with the five calls before it, as both forms give
    // 237655123456. Changing the spelling does not start a new count.
    const ReponseServices refus = resoudre(QStringLiteral("+2370655123456"));
    QCOMPARE(refus.statut(), QStringLiteral("RESOURCE_EXHAUSTED"));
    QCOMPARE(refus.message(), QStringLiteral("Trop de tentatives. Réessayez plus tard."));
    // Another number is still answered, which shows that the refusal above came from the limit per
    // number and not from the one per address.
    QCOMPARE(resoudre(QStringLiteral("+237655999999")).statut(), QStringLiteral("NOT_FOUND"));
    // 901 seconds, one more than the 15 minutes, after which the number is answered again.
    m_client->avancerHorlogeDocuments(15 * 60 + 1);
    QCOMPARE(resoudre(QStringLiteral("+237655123456")).statut(), QStringLiteral("NOT_FOUND"));
}

// More than 30 calls in an hour from one address are refused, whatever the numbers.
void TestFonctionsClients::emailPourTelephoneLimiteParAdresse()
{
    m_client->avancerHorlogeDocuments(3601);
    // The numbers run from +237651000000 to +237651000029, each used once, so the limit of five
    // per number is never reached and only the address can be the reason for the refusal. The 31st
    // call is the first one refused.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(resoudre(QStringLiteral("+23765%1").arg(1000000 + i)).statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(resoudre(QStringLiteral("+237661234567")).statut(), QStringLiteral("RESOURCE_EXHAUSTED"));
    m_client->avancerHorlogeDocuments(3601);
    QCOMPARE(resoudre(QStringLiteral("+237661234567")).statut(), QStringLiteral("NOT_FOUND"));
}

void TestFonctionsClients::consoleReserveeAuxAdministrateurs_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::newRow("recherche") << "rechercherFichesEtComptes";
    QTest::newRow("liaison") << "lierFicheManuellement";
    QTest::newRow("déliaison") << "delierFicheManuellement";
}

// A shop owner is refused the three console functions.
void TestFonctionsClients::consoleReserveeAuxAdministrateurs()
{
    QFETCH(QString, fonction);
    // Holds the arguments of all three functions at once, so that one map serves every row. The
    // refusal must come from the caller's rights, not from a missing argument.
    const Carte arguments{{QStringLiteral("terme"), QStringLiteral("Ndiaye")},
                          {QStringLiteral("boutiqueId"), boutiqueA},
                          {QStringLiteral("clientId"), QStringLiteral("awa")},
                          {QStringLiteral("compteUid"), QStringLiteral("compte-paul")}};
    QCOMPARE(appeler(fonction, arguments, m_proprietaire.jeton).statut(),
             QStringLiteral("PERMISSION_DENIED"));
    // Shows that the refused call did not link awa. The check needs init to have rewritten the
    // file without compte_uid, since earlier tests link it.
    QCOMPARE(lire(QStringLiteral("boutiques/boutique-a/clients/awa"))->contient(QStringLiteral("compte_uid")),
             false);
}

void TestFonctionsClients::rechercheFichesEtComptes_data()
{
    QTest::addColumn<QString>("terme");
    QTest::addColumn<QStringList>("fiches");
    QTest::addColumn<QStringList>("comptes");
    QTest::addColumn<QString>("refus");
    // The spaces around the term do not count: " a " is one character and falls short of the two
    // required.
    QTest::newRow("un caractère") << " a " << QStringList{} << QStringList{}
                                  << "Saisissez au moins 2 caractères.";
    QTest::newRow("nom sans accent ni casse")
        << "NDIAYE" << QStringList{"awa", "nouvelle"} << QStringList{} << "";
    QTest::newRow("prénom accentué") << "eve" << QStringList{"eve"} << QStringList{} << "";
    // Spaces are dropped, so "699 11" is searched as 69911. It occurs in 237699112233 and in
    // 2370699112233, which brings in awa, divers, nouvelle and secret. The three digits of the
    // next row are long enough to be accepted but find nothing by phone.
    QTest::newRow("chiffres du téléphone") << "699 11" << QStringList{"awa", "divers", "nouvelle", "secret"}
                                           << QStringList{"compte-awa", "compte-bis"} << "";
    QTest::newRow("trois chiffres") << "699" << QStringList{} << QStringList{} << "";
}

void TestFonctionsClients::rechercheFichesEtComptes()
{
    QFETCH(QString, terme);
    QFETCH(QStringList, fiches);
    QFETCH(QStringList, comptes);
    QFETCH(QString, refus);
    // Adds a file with an accented first name for the row that searches "eve". It has no phone, so
    // the digit rows cannot find it.
    ecrire(
        QStringLiteral("boutiques/boutique-b/clients/eve"),
        {{QStringLiteral("nom"), QStringLiteral("Zoa")}, {QStringLiteral("prenom"), QStringLiteral("Ève")}});
    const ReponseServices r = appeler(QStringLiteral("rechercherFichesEtComptes"),
                                      {{QStringLiteral("terme"), terme}}, m_admin.jeton);
    if (!refus.isEmpty()) {
        QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(r.message(), refus);
        return;
    }
    QCOMPARE(r.code, 200);
    QStringList trouvees;
    for (const auto& f : r.json["result"]["fiches"])
        trouvees << QString::fromStdString(f["client_id"].get<std::string>());
    // The files are sorted before the comparison, so their order in the answer is left free. The
    // accounts are not sorted, so their order is checked too.
    trouvees.sort();
    QCOMPARE(trouvees, fiches);
    QStringList lus;
    for (const auto& c : r.json["result"]["comptes"]) {
        lus << QString::fromStdString(c["compte_uid"].get<std::string>());
        // Each account found here has one entry in fiches_liees, as written by init.
        QCOMPARE(c["nb_fiches_liees"].get<qint64>(), qint64(1));
    }
    QCOMPARE(lus, comptes);
    if (fiches.contains(QStringLiteral("secret"))) {
        for (const auto& f : r.json["result"]["fiches"])
            if (f["client_id"] == "secret")
                QCOMPARE(QString::fromStdString(f["boutique_id"].get<std::string>()), boutiqueB);
    }
    // Replaces the file with an empty document, so the name no longer turns up in later searches.
    // init does not write this file and would not reset it.
    ecrire(QStringLiteral("boutiques/boutique-b/clients/eve"), {});
}

// A forced link ignores the phones and moves the file between accounts; unlinking clears both sides;
// an unknown file or account is NOT_FOUND.
void TestFonctionsClients::liaisonManuelle()
{
    const auto lier = [&](const QString& client, const QString& compte) {
        return appeler(QStringLiteral("lierFicheManuellement"),
                       {{QStringLiteral("boutiqueId"), boutiqueA},
                        {QStringLiteral("clientId"), client},
                        {QStringLiteral("compteUid"), compte}},
                       m_admin.jeton);
    };
    QCOMPARE(lier(QStringLiteral("absente"), QStringLiteral("compte-paul")).statut(),
             QStringLiteral("NOT_FOUND"));
    QCOMPARE(lier(QStringLiteral("awa"), QStringLiteral("inconnu")).statut(), QStringLiteral("NOT_FOUND"));
    // awa and compte-paul have different numbers. The staff's function refuses this pair, while
    // the administrator's accepts it.
    QCOMPARE(lier(QStringLiteral("awa"), QStringLiteral("compte-paul")).code, 200);
    QCOMPARE(lier(QStringLiteral("awa"), QStringLiteral("compte-awa")).code, 200);
    // The second link took the file from compte-paul, whose list is empty again but still present.
    QCOMPARE(fichesLiees(QStringLiteral("compte-paul")), Valeur(Liste{}));
    QCOMPARE(fichesLiees(QStringLiteral("compte-awa")),
             Valeur(Liste{Valeur(entree(boutiqueB, "secret")), Valeur(entree(boutiqueA, "awa"))}));

    const ReponseServices delie = appeler(
        QStringLiteral("delierFicheManuellement"),
        {{QStringLiteral("boutiqueId"), boutiqueA}, {QStringLiteral("clientId"), QStringLiteral("awa")}},
        m_admin.jeton);
    QCOMPARE(delie.code, 200);
    const Carte fiche = *lire(QStringLiteral("boutiques/boutique-a/clients/awa"));
    // Unlinking removes compte_uid entirely but keeps compte_actif with the value false, so the
    // two fields are checked in different ways.
    QVERIFY(!fiche.contient(QStringLiteral("compte_uid")));
    QCOMPARE(fiche.valeur(QStringLiteral("compte_actif")), Valeur(false));
    QCOMPARE(fichesLiees(QStringLiteral("compte-awa")), Valeur(Liste{Valeur(entree(boutiqueB, "secret"))}));
}

// Asks for a code, reads it from the outbox and signs in with it. It takes the last message sent
// and its last six characters, so no other message may be sent in between and the code has to end
// the text.
SessionTest TestFonctionsClients::connecterParTelephone(const QString& telephone)
{
    const ReponseServices envoi =
        m_client->comptes(QStringLiteral("sendVerificationCode"), {{"phoneNumber", telephone.toStdString()}});
    const std::string session = envoi.json["sessionInfo"];
    QList<MessageSortant> messages;
    m_client->surServeur([&](ServeurBackend& s) { messages = s.services().comptes().boiteEnvoi(); });
    const ReponseServices entree = m_client->comptes(
        QStringLiteral("signInWithPhoneNumber"),
        {{"sessionInfo", session}, {"code", messages.back().contenu.right(6).toStdString()}});
    return {
        QString::fromStdString(entree.json["localId"]), QString::fromStdString(entree.json["idToken"]), {}};
}

// The files of both shops under the number in its two written forms, not the walk-in client nor a file
// of another account; a second call changes nothing.
void TestFonctionsClients::compteLieAuxFichesDuNumero()
{
    // Has the right number but already belongs to compte-paul, so it must be passed over. Its
    // phone is stored without the plus sign, to match the account's form exactly and leave
    // compte_uid as the reason.
    ecrire(QStringLiteral("boutiques/boutique-a/clients/autre-compte"),
           {{QStringLiteral("nom"), QStringLiteral("Ndiaye")},
            {QStringLiteral("telephone"), QStringLiteral("237699112233")},
            {QStringLiteral("compte_uid"), QStringLiteral("compte-paul")},
            {QStringLiteral("compte_actif"), true}});
    const SessionTest client = connecterParTelephone(QStringLiteral("+237699112233"));
    QVERIFY(!client.uid.isEmpty());
    const auto lier = [&](const Carte& donnees, const QString& jeton) {
        return appeler(QStringLiteral("lierCompteClientAuxFiches"), donnees, jeton);
    };
    const Carte consenti{{QStringLiteral("email"), Valeur()}, {QStringLiteral("consentementAccepte"), true}};
    // The owner signed up by e-mail and has no verified phone, so the call fails even with the
    // consent given. The files are looked up by the number of the session, not by one sent in the
    // arguments.
    const ReponseServices sansTelephone = lier(consenti, m_proprietaire.jeton);
    QCOMPARE(sansTelephone.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(sansTelephone.message(), QStringLiteral("Ce compte n'a pas de numéro de téléphone vérifié."));
    const ReponseServices sansConsentement = lier({{QStringLiteral("email"), Valeur()}}, client.jeton);
    QCOMPARE(sansConsentement.statut(), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(sansConsentement.message(), QStringLiteral("Le consentement est requis."));
    // A call refused for lack of consent must not leave a partly created account behind.
    QVERIFY(!lire(QStringLiteral("comptes_clients/") + client.uid));

    QCOMPARE(lier(consenti, client.jeton).code, 200);
    const Carte compte = *lire(QStringLiteral("comptes_clients/") + client.uid);
    QCOMPARE(compte.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("237699112233")));
    // The e-mail was sent as null and has to be stored as null. The two checks together tell a
    // null field from a missing one.
    QVERIFY(compte.contient(QStringLiteral("email")));
    QVERIFY(compte.valeur(QStringLiteral("email")).estNul());
    QCOMPARE(compte.valeur(QStringLiteral("consentement_accepte")), Valeur(true));
    QVERIFY(compte.contient(QStringLiteral("date_consentement")));
    // The order is part of the expected value: the files of shop A first, then that of shop B. The
    // file secret is taken although two other accounts list it, because the file itself names no
    // account.
    const Valeur attendues(Liste{Valeur(entree(boutiqueA, "awa")), Valeur(entree(boutiqueA, "nouvelle")),
                                 Valeur(entree(boutiqueB, "secret"))});
    QCOMPARE(compte.valeur(QStringLiteral("fiches_liees")), attendues);
    for (const QString& chemin : {QStringLiteral("boutiques/boutique-a/clients/awa"),
                                  QStringLiteral("boutiques/boutique-b/clients/secret")}) {
        const Carte lie = *lire(chemin);
        QCOMPARE(lie.valeur(QStringLiteral("compte_uid")), Valeur(client.uid));
        QCOMPARE(lie.valeur(QStringLiteral("compte_actif")), Valeur(true));
    }
    QVERIFY(
        !lire(QStringLiteral("boutiques/boutique-a/clients/divers"))->contient(QStringLiteral("compte_uid")));
    QCOMPARE(lire(QStringLiteral("boutiques/boutique-a/clients/autre-compte"))
                 ->valeur(QStringLiteral("compte_uid")),
             Valeur(QStringLiteral("compte-paul")));

    // Moves the clock by a minute so that a date written again by the second call would differ
    // from the first and be noticed.
    m_client->avancerHorlogeDocuments(60);
    QCOMPARE(lier(consenti, client.jeton).code, 200);
    const Carte encore = *lire(QStringLiteral("comptes_clients/") + client.uid);
    QCOMPARE(encore.valeur(QStringLiteral("fiches_liees")), attendues);
    QCOMPARE(encore.valeur(QStringLiteral("date_creation")), compte.valeur(QStringLiteral("date_creation")));
    QCOMPARE(encore.valeur(QStringLiteral("date_consentement")),
             compte.valeur(QStringLiteral("date_consentement")));
}

// The client space's readings: the named shops of the linked files, and the contracts that wait for a
// level-2 signature of one of those files; a caller without a client account is refused.
void TestFonctionsClients::lecturesEspaceClient()
{
    // Only shop A gets a name. Shop B stays without nom_enc, so that the names reading can be seen
    // to leave it out.
    ecrire(QStringLiteral("boutiques/") + boutiqueA,
           {{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
            {QStringLiteral("membres_ids"), Liste{m_proprietaire.uid}},
            {QStringLiteral("nom_enc"), QStringLiteral("Salon A")}});
    // Makes the employee a client as well, with two files in shop A and one in shop B. The owner
    // has no such document and is therefore refused by both readings at the end.
    ecrire(QStringLiteral("comptes_clients/") + m_employe.uid,
           {{QStringLiteral("fiches_liees"),
             Liste{Valeur(entree(boutiqueA, "awa")), Valeur(entree(boutiqueB, "secret")),
                   Valeur(entree(boutiqueA, "nouvelle"))}}});
    const auto contrat = [&](const QString& chemin, const QString& client, qint64 niveau,
                             const QString& statut) {
        const Carte signataire{{QStringLiteral("type"), QStringLiteral("client")},
                               {QStringLiteral("personne_id"), client},
                               {QStringLiteral("niveau_signature"), niveau},
                               {QStringLiteral("statut"), statut}};
        ecrire(chemin, {{QStringLiteral("modele_nom"), QStringLiteral("Bail ") + client},
                        {QStringLiteral("signataires"), Liste{Valeur(signataire)}}});
    };
    // Each contract differs from k1 in one respect. k2 has level 1, k3 is already signed and k4 is
    // for a file that is not linked, so all three are left out; k5 belongs to the other shop and
    // is kept along with k1.
    contrat(QStringLiteral("boutiques/boutique-a/contrats/k1"), "awa", 2, "en_attente");
    contrat(QStringLiteral("boutiques/boutique-a/contrats/k2"), "awa", 1, "en_attente");
    contrat(QStringLiteral("boutiques/boutique-a/contrats/k3"), "nouvelle", 2, "signe");
    contrat(QStringLiteral("boutiques/boutique-a/contrats/k4"), "autre-numero", 2, "en_attente");
    contrat(QStringLiteral("boutiques/boutique-b/contrats/k5"), "secret", 2, "en_attente");

    const ReponseServices noms = appeler(QStringLiteral("lireNomsBoutiquesClient"), {}, m_employe.jeton);
    // Shop A appears once although two of its files are linked. The whole JSON text is compared,
    // so an extra field would fail the test.
    QCOMPARE(noms.code, 200);
    QCOMPARE(QString::fromStdString(noms.json["result"]["boutiques"].dump()),
             QStringLiteral(R"([{"boutique_id":"boutique-a","nom_boutique":"Salon A"}])"));
    const ReponseServices contrats =
        appeler(QStringLiteral("lireContratsASignerClient"), {}, m_employe.jeton);
    QCOMPARE(contrats.code, 200);
    QStringList trouves;
    for (const auto& c : contrats.json["result"]["contrats"])
        trouves << QString::fromStdString(c["boutique_id"].get<std::string>() + "/" +
                                          c["contrat_id"].get<std::string>() + " " +
                                          c["modele_nom"].get<std::string>());
    trouves.sort();
    QCOMPARE(trouves, (QStringList{"boutique-a/k1 Bail awa", "boutique-b/k5 Bail secret"}));
    for (const QString& nom :
         {QStringLiteral("lireNomsBoutiquesClient"), QStringLiteral("lireContratsASignerClient")})
        QCOMPARE(appeler(nom, {}, m_proprietaire.jeton).statut(), QStringLiteral("PERMISSION_DENIED"));
}

// Runs the tests without a graphical interface. The .moc include after it is needed because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFonctionsClients)
#include "test_fonctions_clients.moc"
