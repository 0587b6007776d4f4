/*
 * Exercises the network's money functions end to end: a test seeds documents straight into the
 * store, posts a call as a signed-in user, then reads balances and movement documents back from
 * the store. The accounts are created once and shared by the slots, while the documents live in a
 * project whose name changes before each run, so balances never carry over from one test to the
 * next. Two slots leave HTTP aside and drive the function registry, the function context and the
 * idempotency keys directly, because they need functions or transactions built for the occasion.
 * Refusals are checked twice over: by the error returned, and in the money tests by balances that
 * did not move.
 */
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/cle_idempotence.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "platform/values/nombre.h"

namespace
{

// Builds an actor document with both balances, credit and wallet, set explicitly. The status
// defaults to "actif", so a test has to ask for an inactive actor.
Carte acteur(const QString& uid,
             const QString& type,
             const QString& parent,
             qint64 credit,
             qint64 wallet,
             const QString& statut = QStringLiteral("actif"))
{
    Carte c{{QStringLiteral("uid"), uid},
            {QStringLiteral("type"), type},
            {QStringLiteral("statut"), statut},
            {QStringLiteral("solde_credits_talvo_enc"), credit},
            {QStringLiteral("wallet_enc"), wallet}};
    // An actor at the top of the network carries no parent_id field at all, rather than an empty
    // string.
    if (!parent.isEmpty())
        c.inserer(QStringLiteral("parent_id"), Valeur(parent));
    return c;
}

// Builds one rule of config/reseau. With "pourcentage" the value is a rate, so 2 on 1000 gives 20;
// with "montant_fixe" it is the amount itself, so 50 stays 50 for any withdrawal.
Carte regle(const char* type, Valeur valeur)
{
    return Carte{{QStringLiteral("type"), type}, {QStringLiteral("valeur"), std::move(valeur)}};
}

} // namespace

// The network's money functions over HTTP against the real backend: transfers to a child, conversion,
// withdrawal and its decision, actor creation, and the ledger's exact, once-only bookings.
class TestFonctionsReseau : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, before the tests, and init before each test function and
    // again before each data row. A row therefore starts from the seeded balances even when the
    // previous row moved money.
    void initTestCase();
    void init();
    void transfertCredit_data();
    void transfertCredit();
    void transfertRefuse_data();
    void transfertRefuse();
    void transfertWalletAvecFrais();
    void conversionAvecBonus();
    void conversionDuneBoutique();
    void retraits();
    void decisionReserveeAuxAdministrateurs();
    void memeIdentifiantDOperation();
    void acteurInactif_data();
    void acteurInactif();
    void creationDActeur();
    void compteAnnuleSiRienNEstValide();
    void clesExplicites();
    void codeParrainageUnique();

private:
    // Posts one function call as the given session. An empty idOperation sends no operation
    // header, which makes the call independent of earlier ones.
    ReponseServices appeler(const QString& nom,
                            const Carte& donnees,
                            const SessionTest& session,
                            const QByteArray& idOperation = {});
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    QList<DocumentStocke> collection(const QString& parent, const QString& nom);
    // Reads any field of a document, not just a balance. A missing document is read as an empty
    // Carte, so the caller's comparison fails with a message instead of dereferencing an empty
    // optional.
    Valeur solde(const QString& chemin, const char* champ)
    {
        return lire(chemin).value_or(Carte()).valeur(QString::fromLatin1(champ));
    }
    // An empty message leaves the text unchecked and compares only the status. The Qt macros
    // inside return from this helper alone, so the calling slot goes on to its own checks after a
    // failure here.
    void verifierRefus(const ReponseServices& r, const QString& statut, const QString& message);

    std::unique_ptr<ClientServices> m_client;
    QString m_projet;
    // Only ever incremented, which is what keeps two runs from sharing a project name.
    int m_projets = 0;
    SessionTest m_admin, m_superdealer, m_dealer, m_autreDealer, m_inactif, m_proprietaire,
        m_autreProprietaire;
};

void TestFonctionsReseau::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    const auto compte = [&](const char* email) { return m_client->inscrire(QString::fromLatin1(email)); };
    // The administrator needs three steps in this order: sign up to obtain a uid, attach the claim
    // to that uid, then sign in again. A token issued at sign-up cannot contain a claim added
    // afterwards, so the first session is replaced.
    m_admin = compte("admin@reseau.fr");
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("admin_delegue"), true}});
    });
    m_admin = m_client->connecter(QStringLiteral("admin@reseau.fr"));
    m_superdealer = compte("sd@reseau.fr");
    m_dealer = compte("dealer@reseau.fr");
    m_autreDealer = compte("autre@reseau.fr");
    m_inactif = compte("inactif@reseau.fr");
    m_proprietaire = compte("proprio@reseau.fr");
    m_autreProprietaire = compte("voisin@reseau.fr");
}

void TestFonctionsReseau::init()
{
    // Gives reseau-1, reseau-2 and so on. The name must change before the first write below, since
    // ecrire uses m_projet.
    m_projet = QStringLiteral("reseau-%1").arg(++m_projets);
    // The superdealer is the usual caller: 1000 in credit and 5000 in wallet are the starting
    // figures behind the expected balances in the tests.
    ecrire(QStringLiteral("reseau/") + m_superdealer.uid,
           acteur(m_superdealer.uid, QStringLiteral("superdealer"), {}, 1000, 5000));
    ecrire(QStringLiteral("reseau/") + m_dealer.uid,
           acteur(m_dealer.uid, QStringLiteral("dealer"), m_superdealer.uid, 0, 0));
    // This dealer is active but attached to "ailleurs", so a transfer to it can fail only on the
    // parent link.
    ecrire(QStringLiteral("reseau/") + m_autreDealer.uid,
           acteur(m_autreDealer.uid, QStringLiteral("dealer"), QStringLiteral("ailleurs"), 0, 0));
    // The inactive actor is given money on purpose: a refusal cannot then be put down to an
    // insufficient balance.
    ecrire(QStringLiteral("reseau/") + m_inactif.uid,
           acteur(m_inactif.uid, QStringLiteral("superdealer"), {}, 1000, 1000, QStringLiteral("inactif")));
    // The shop has a wallet but no credit field, so a conversion also covers the case of a balance
    // that does not exist yet.
    ecrire(QStringLiteral("boutiques/b1"),
           Carte{{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                 {QStringLiteral("membres_ids"), Liste{Valeur(m_proprietaire.uid)}},
                 {QStringLiteral("wallet_enc"), 2000}});
}

// The arguments travel under "data" and the answer comes back under "result", or as a status and a
// message on refusal. In project reseau-3, a call to demanderRetrait is posted to
// /reseau-3/us-central1/demanderRetrait.
ReponseServices TestFonctionsReseau::appeler(const QString& nom,
                                             const Carte& donnees,
                                             const SessionTest& session,
                                             const QByteArray& idOperation)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"},
                                                 {"Authorization", "Bearer " + session.jeton.toUtf8()}};
    if (!idOperation.isEmpty())
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    return m_client->envoyer("POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + nom,
                             QByteArray::fromStdString(corps.dump()), entetes);
}

// Writes past the functions and their checks, with neither mask nor precondition, so it serves
// both for new documents and for those init has already seeded.
void TestFonctionsReseau::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

std::optional<Carte> TestFonctionsReseau::lire(const QString& chemin)
{
    // The lambda fills a local by reference, here and in collection, which relies on surServeur
    // having run it to the end before returning.
    std::optional<DocumentStocke> document;
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(m_projet, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

// An empty parent designates a root collection, as in collection({}, "reseau"). No order is
// requested, so callers either expect a single document or recognise theirs by its content.
QList<DocumentStocke> TestFonctionsReseau::collection(const QString& parent, const QString& nom)
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        RequeteStructuree requete;
        requete.parent = parent;
        requete.collectionId = nom;
        documents = s.magasin().executer(m_projet, requete).documents;
    });
    return documents;
}

void TestFonctionsReseau::verifierRefus(const ReponseServices& r,
                                        const QString& statut,
                                        const QString& message)
{
    // The raw body is the failure message, so a call that wrongly succeeds shows what it answered.
    QVERIFY2(r.code >= 400, r.brut.constData());
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(r.message(), message);
}

void TestFonctionsReseau::transfertCredit_data()
{
    // Both balances are expected after the transfer, starting from 1000 for the parent and 0 for
    // the child. In each row they add up to 1000 again: credit transfers carry no fee here.
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<Valeur>("soldeParent");
    QTest::addColumn<Valeur>("soldeEnfant");
    QTest::newRow("entier") << Valeur(300) << Valeur(700) << Valeur(300);
    // A whole number sent as a real must leave the same balances as the integer, compared as
    // Valeur.
    QTest::newRow("réel entier") << Valeur(300.0) << Valeur(700) << Valeur(300);
    // 102.0408... is 100 / 0.98, the gross amount that leaves 100 after 2 %. It is rounded before
    // being booked: 102.04 reaches the child and 1000 - 102.04 = 897.96 stays with the parent.
    QTest::newRow("montant net à 2 %, arrondi au centième")
        << Valeur(102.04081632653062) << Valeur(897.96) << Valeur(102.04);
    // As a double, 1.005 lies slightly below its decimal value, so naive binary rounding could
    // give 1.00. The expected result follows the decimal reading: 1.01 moved and 998.99 left.
    QTest::newRow("demi-centime vers le haut") << Valeur(1.005) << Valeur(998.99) << Valeur(1.01);
}

void TestFonctionsReseau::transfertCredit()
{
    QFETCH(Valeur, montant);
    QFETCH(Valeur, soldeParent);
    QFETCH(Valeur, soldeEnfant);
    const auto r = appeler(QStringLiteral("transfererCreditTalvoReseau"),
                           {{QStringLiteral("cibleId"), m_dealer.uid}, {QStringLiteral("montant"), montant}},
                           m_superdealer);
    QVERIFY2(r.code == 200, r.brut.constData());
    // Success returns an empty object, not null; the amounts are to be read from the documents.
    QVERIFY(r.json["result"] == JsonTest::object());
    const QString parent = QStringLiteral("reseau/") + m_superdealer.uid;
    const QString enfant = QStringLiteral("reseau/") + m_dealer.uid;
    // Debit and credit are checked separately, so rounding one side differently from the other
    // would show up.
    QCOMPARE(solde(parent, "solde_credits_talvo_enc"), soldeParent);
    QCOMPARE(solde(enfant, "solde_credits_talvo_enc"), soldeEnfant);
    // The transfer leaves one movement under each actor. A count of one also rules out a double
    // booking that the balances alone might not explain.
    const auto sortants = collection(parent, QStringLiteral("mouvements_credits_talvo"));
    const auto entrants = collection(enfant, QStringLiteral("mouvements_credits_talvo"));
    QCOMPARE(sortants.size(), 1);
    QCOMPARE(entrants.size(), 1);
    const Carte& sortant = sortants.front().champs;
    const Carte& entrant = entrants.front().champs;
    QCOMPARE(sortant.valeur(QStringLiteral("type")), Valeur("transfert_sortant"));
    QCOMPARE(sortant.valeur(QStringLiteral("cible_id")), Valeur(m_dealer.uid));
    // The outgoing movement is signed: for the 102.04 row it holds -102.04, while the incoming one
    // holds 102.04. Going through Nombre allows the negation and compares values rather than
    // stored types.
    QCOMPARE(Nombre::depuisValeur(sortant.valeur(QStringLiteral("montant"))),
             -Nombre::depuisValeur(soldeEnfant));
    QCOMPARE(entrant.valeur(QStringLiteral("type")), Valeur("transfert_entrant"));
    QCOMPARE(entrant.valeur(QStringLiteral("source_id")), Valeur(m_superdealer.uid));
    QCOMPARE(entrant.valeur(QStringLiteral("montant")), soldeEnfant);
    // One commit: both movements carry its time.
    QVERIFY(sortant.valeur(QStringLiteral("date")).estHorodatage());
    QCOMPARE(sortant.valeur(QStringLiteral("date")), entrant.valeur(QStringLiteral("date")));
}

// The rows vary the function, the target and the amount, one obstacle at a time, so that the exact
// message tells which check answered.
void TestFonctionsReseau::transfertRefuse_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("cible"); // "dealer" or "autre"
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    const QString credit = QStringLiteral("transfererCreditTalvoReseau");
    const QString wallet = QStringLiteral("transfererWalletReseau");
    QTest::newRow("crédit à un acteur qui n'est pas son enfant")
        << credit << "autre" << Valeur(300) << "PERMISSION_DENIED"
        << "Cet acteur n'est pas rattaché à vous.";
    QTest::newRow("wallet à un acteur qui n'est pas son enfant")
        << wallet << "autre" << Valeur(300) << "PERMISSION_DENIED"
        << "Cet acteur n'est pas rattaché à vous.";
    // One hundredth above the 1000 available: the smallest excess once amounts are rounded to the
    // hundredth.
    QTest::newRow("crédit au-delà du solde") << credit << "dealer" << Valeur(1000.01) << "FAILED_PRECONDITION"
                                             << "Crédit Talvo insuffisant.";
    QTest::newRow("wallet au-delà du solde") << wallet << "dealer" << Valeur(5001) << "FAILED_PRECONDITION"
                                             << "Solde Ovami insuffisant.";
    QTest::newRow("montant nul") << credit << "dealer" << Valeur(0) << "INVALID_ARGUMENT"
                                 << "Montant invalide.";
    QTest::newRow("montant négatif") << wallet << "dealer" << Valeur(-5) << "INVALID_ARGUMENT"
                                     << "Montant invalide.";
    // 0.004 is positive but rounds to 0.00, so it is refused like zero. Checking the sign only
    // before rounding would let an empty transfer through.
    QTest::newRow("moins d'un centime") << credit << "dealer" << Valeur(0.004) << "INVALID_ARGUMENT"
                                        << "Montant invalide.";
    // The text "300" is not converted to a number, even though it would read as a valid amount.
    QTest::newRow("montant en texte") << credit << "dealer" << Valeur("300") << "INVALID_ARGUMENT"
                                      << "Montant invalide.";
}

void TestFonctionsReseau::transfertRefuse()
{
    QFETCH(QString, fonction);
    QFETCH(QString, cible);
    QFETCH(Valeur, montant);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // The row names its target by a word because uids are handed out at sign-up and cannot be
    // written in the table.
    const QString cibleId = cible == QLatin1String("autre") ? m_autreDealer.uid : m_dealer.uid;
    verifierRefus(appeler(fonction,
                          {{QStringLiteral("cibleId"), cibleId}, {QStringLiteral("montant"), montant}},
                          m_superdealer),
                  statut, message);
    // A refusal must leave no trace: both of the caller's balances are as seeded, the target's
    // wallet is still 0, and no movement exists in either ledger of the caller.
    const QString parent = QStringLiteral("reseau/") + m_superdealer.uid;
    QCOMPARE(solde(parent, "solde_credits_talvo_enc"), Valeur(1000));
    QCOMPARE(solde(parent, "wallet_enc"), Valeur(5000));
    QCOMPARE(solde(QStringLiteral("reseau/") + cibleId, "wallet_enc"), Valeur(0));
    QVERIFY(collection(parent, QStringLiteral("mouvements_credits_talvo")).isEmpty());
    QVERIFY(collection(parent, QStringLiteral("mouvements_wallet")).isEmpty());
}

void TestFonctionsReseau::transfertWalletAvecFrais()
{
    // The fee rule is written into this run's project only; the other tests run without it.
    ecrire(QStringLiteral("config/reseau"),
           {{QStringLiteral("frais_transfert_wallet"), regle("pourcentage", 2)}});
    const auto r = appeler(QStringLiteral("transfererWalletReseau"),
                           {{QStringLiteral("cibleId"), m_dealer.uid}, {QStringLiteral("montant"), 1000}},
                           m_superdealer);
    QVERIFY2(r.code == 200, r.brut.constData());
    // The sender pays the stated amount and the recipient bears the fee: 5000 - 1000 = 4000 on one
    // side, 1000 - 20 = 980 on the other.
    QCOMPARE(solde(QStringLiteral("reseau/") + m_superdealer.uid, "wallet_enc"), Valeur(4000));
    QCOMPARE(solde(QStringLiteral("reseau/") + m_dealer.uid, "wallet_enc"), Valeur(980));
    const auto sortants =
        collection(QStringLiteral("reseau/") + m_superdealer.uid, QStringLiteral("mouvements_wallet"));
    QCOMPARE(sortants.size(), 1);
    QCOMPARE(sortants.front().champs.valeur(QStringLiteral("type")), Valeur("transfert_sortant"));
    // The outgoing movement keeps the gross amount with the fee beside it, and the incoming one
    // the net amount: 1000 - 20 = 980 links the two.
    QCOMPARE(sortants.front().champs.valeur(QStringLiteral("montant_enc")), Valeur(-1000));
    QCOMPARE(sortants.front().champs.valeur(QStringLiteral("frais_enc")), Valeur(20));
    const auto entrants =
        collection(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("mouvements_wallet"));
    QCOMPARE(entrants.size(), 1);
    QCOMPARE(entrants.front().champs.valeur(QStringLiteral("montant_enc")), Valeur(980));
}

void TestFonctionsReseau::conversionAvecBonus()
{
    ecrire(QStringLiteral("config/reseau"),
           {{QStringLiteral("bonus_conversion_wallet_credit"), regle("pourcentage", 5)}});
    const auto r = appeler(QStringLiteral("convertirWalletEnCreditTalvo"),
                           {{QStringLiteral("montant"), 1000}}, m_superdealer);
    QVERIFY2(r.code == 200, r.brut.constData());
    // The parentheses around JsonTest are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    QVERIFY2(r.json["result"] == (JsonTest{{"montant", 1000}, {"bonus", 50}, {"totalCredite", 1050}}),
             r.brut.constData());
    const QString moi = QStringLiteral("reseau/") + m_superdealer.uid;
    // The wallet loses only the 1000 converted, while the credit gains the bonus as well: 1000 +
    // 1000 + 50 = 2050.
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(4000));
    QCOMPARE(solde(moi, "solde_credits_talvo_enc"), Valeur(2050));
    QCOMPARE(
        collection(moi, QStringLiteral("mouvements_wallet")).front().champs.valeur(QStringLiteral("type")),
        Valeur("conversion_credits"));
    const auto credits = collection(moi, QStringLiteral("mouvements_credits_talvo"));
    QCOMPARE(credits.front().champs.valeur(QStringLiteral("type")), Valeur("conversion_wallet"));
    // The bonus is part of the single credit movement, 1050, so the ledger adds up to the change
    // in balance.
    QCOMPARE(credits.front().champs.valeur(QStringLiteral("montant")), Valeur(1050));
}

void TestFonctionsReseau::conversionDuneBoutique()
{
    // The same arguments serve for both callers, so only the caller's tie to the shop can explain
    // the different outcomes. The neighbour is neither the owner nor listed in membres_ids.
    const Carte donnees{{QStringLiteral("montant"), 500},
                        {QStringLiteral("typeEntite"), "boutique"},
                        {QStringLiteral("boutiqueId"), "b1"}};
    verifierRefus(appeler(QStringLiteral("convertirWalletEnCreditTalvo"), donnees, m_autreProprietaire),
                  QStringLiteral("PERMISSION_DENIED"), {});
    QCOMPARE(solde(QStringLiteral("boutiques/b1"), "wallet_enc"), Valeur(2000));
    const auto r = appeler(QStringLiteral("convertirWalletEnCreditTalvo"), donnees, m_proprietaire);
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(solde(QStringLiteral("boutiques/b1"), "wallet_enc"), Valeur(1500));
    // No bonus rule is configured in this project, so 500 of wallet gives exactly 500 of credit,
    // starting from a field that did not exist.
    QCOMPARE(solde(QStringLiteral("boutiques/b1"), "solde_credits_talvo_enc"), Valeur(500));
    // The copy keeps typeEntite and boutiqueId and changes only the amount. 2000 was the shop's
    // wallet before the conversion; with 1500 left it is refused, which shows that the withdrawal
    // sees the debit just made.
    Carte retrait = donnees;
    retrait.inserer(QStringLiteral("montant"), Valeur(2000));
    verifierRefus(appeler(QStringLiteral("demanderRetrait"), retrait, m_proprietaire),
                  QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Solde Ovami insuffisant."));
}

void TestFonctionsReseau::retraits()
{
    // The automatic threshold is set in two documents with different values. If the 99999 from
    // config/reseau were used, every withdrawal below would be validated at once; the pending
    // answers show that the 1000 from config/reseau_prive decides.
    ecrire(QStringLiteral("config/reseau"),
           {{QStringLiteral("seuil_retrait_minimum_enc"), 500},
            {QStringLiteral("seuil_validation_automatique_enc"), 99999},
            {QStringLiteral("frais_retrait_wallet"), regle("montant_fixe", 50)}});
    ecrire(QStringLiteral("config/reseau_prive"),
           {{QStringLiteral("seuil_validation_automatique_enc"), 1000}});
    const QString moi = QStringLiteral("reseau/") + m_superdealer.uid;
    const auto retirer = [&](qint64 montant) {
        return appeler(QStringLiteral("demanderRetrait"), {{QStringLiteral("montant"), montant}},
                       m_superdealer);
    };
    // One below the minimum of 500; the message quotes the configured figure, so changing the
    // setting changes the expected text.
    verifierRefus(retirer(499), QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Le montant minimum de retrait est de 500."));
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(5000));

    // 800 is under the private threshold of 1000 and is validated at once; 2000 and 1500 exceed it
    // and wait for a decision.
    QCOMPARE(retirer(800).json["result"].value("statut", ""), std::string("valide"));
    QCOMPARE(retirer(2000).json["result"].value("statut", ""), std::string("en_attente"));
    QCOMPARE(retirer(1500).json["result"].value("statut", ""), std::string("en_attente"));
    // The wallet is debited on request, pending or not: 5000 - 800 - 2000 - 1500 = 700. A waiting
    // amount cannot be spent a second time.
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(700));

    // The identifiers are recovered from the ledger by amount, which works because the three
    // amounts differ. The order in which the movements come back does not matter.
    QString deuxMille, quinzeCents;
    for (const DocumentStocke& m : collection(moi, QStringLiteral("mouvements_wallet"))) {
        QCOMPARE(m.champs.valeur(QStringLiteral("type")), Valeur("retrait"));
        QCOMPARE(m.champs.valeur(QStringLiteral("frais_enc")), Valeur(50));
        if (m.champs.valeur(QStringLiteral("montant_enc")) == Valeur(-2000)) {
            deuxMille = m.chemin.section(QLatin1Char('/'), -1);
            // The fixed fee comes out of the amount withdrawn, not on top of it: 2000 - 50 = 1950
            // to pay out, while the wallet was debited 2000.
            QCOMPARE(m.champs.valeur(QStringLiteral("net_enc")), Valeur(1950));
        } else if (m.champs.valeur(QStringLiteral("montant_enc")) == Valeur(-1500)) {
            quinzeCents = m.chemin.section(QLatin1Char('/'), -1);
        }
    }
    // Decides as the administrator; acteurId and mouvementId together designate the movement under
    // the actor's document.
    const auto decider = [&](const QString& mouvement, bool approuver) {
        return appeler(QStringLiteral("validerRejeterRetrait"),
                       {{QStringLiteral("acteurId"), m_superdealer.uid},
                        {QStringLiteral("mouvementId"), mouvement},
                        {QStringLiteral("approuver"), approuver},
                        {QStringLiteral("typeEntite"), "reseau"}},
                       m_admin);
    };
    QCOMPARE(decider(deuxMille, false).code, 200);
    // Rejection gives back the full debit, fee included: 700 + 2000 = 2700. Refunding the net
    // amount would give 2650.
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(2700));
    QCOMPARE(lire(moi + QStringLiteral("/mouvements_wallet/") + deuxMille)->valeur(QStringLiteral("statut")),
             Valeur("rejete"));
    // A second decision meets the refusal: refunded at most once.
    verifierRefus(decider(deuxMille, false), QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Ce retrait n'est plus en attente."));
    // Approving a rejected withdrawal is refused as well: the money has been returned, and
    // validating it now would pay it out on top.
    verifierRefus(decider(deuxMille, true), QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Ce retrait n'est plus en attente."));
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(2700));

    QCOMPARE(decider(quinzeCents, true).code, 200);
    // Approval changes the status only. The 1500 left the wallet at the request, so debiting here
    // would count it twice.
    QCOMPARE(solde(moi, "wallet_enc"), Valeur(2700));
    QCOMPARE(
        lire(moi + QStringLiteral("/mouvements_wallet/") + quinzeCents)->valeur(QStringLiteral("statut")),
        Valeur("valide"));
}

void TestFonctionsReseau::decisionReserveeAuxAdministrateurs()
{
    // Without any threshold configured, even a small withdrawal waits: a missing setting does not
    // mean automatic validation.
    QCOMPARE(appeler(QStringLiteral("demanderRetrait"), {{QStringLiteral("montant"), 100}}, m_superdealer)
                 .json["result"]
                 .value("statut", ""),
             std::string("en_attente"));
    // The project is new for this slot, so the only movement is the one just requested.
    const QString mouvement =
        collection(QStringLiteral("reseau/") + m_superdealer.uid, QStringLiteral("mouvements_wallet"))
            .front()
            .chemin.section(QLatin1Char('/'), -1);
    // The caller is the very actor who made the request, with a valid movement. Only the missing
    // administrator claim stands in the way.
    verifierRefus(appeler(QStringLiteral("validerRejeterRetrait"),
                          {{QStringLiteral("acteurId"), m_superdealer.uid},
                           {QStringLiteral("mouvementId"), mouvement},
                           {QStringLiteral("approuver"), false},
                           {QStringLiteral("typeEntite"), "reseau"}},
                          m_superdealer),
                  QStringLiteral("PERMISSION_DENIED"), {});
    // 5000 - 100: a rejection that had gone through would have brought the wallet back to 5000.
    QCOMPARE(solde(QStringLiteral("reseau/") + m_superdealer.uid, "wallet_enc"), Valeur(4900));
}

void TestFonctionsReseau::memeIdentifiantDOperation()
{
    const Carte donnees{{QStringLiteral("cibleId"), m_dealer.uid}, {QStringLiteral("montant"), 300}};
    const auto premier =
        appeler(QStringLiteral("transfererCreditTalvoReseau"), donnees, m_superdealer, "op-transfert-1");
    // Same identifier, same arguments: the second call must replay the first answer, down to the
    // raw bytes, without running the transfer again. The child holds 300, not 600, with one
    // movement.
    const auto repris =
        appeler(QStringLiteral("transfererCreditTalvoReseau"), donnees, m_superdealer, "op-transfert-1");
    QCOMPARE(premier.code, 200);
    QCOMPARE(repris.brut, premier.brut);
    QCOMPARE(solde(QStringLiteral("reseau/") + m_dealer.uid, "solde_credits_talvo_enc"), Valeur(300));
    QCOMPARE(collection(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("mouvements_credits_talvo"))
                 .size(),
             1);
    // A new identifier with identical arguments is a new operation and does run, hence 600. The
    // identifier tells a retry from a deliberate repeat, not the content.
    QCOMPARE(
        appeler(QStringLiteral("transfererCreditTalvoReseau"), donnees, m_superdealer, "op-transfert-2").code,
        200);
    QCOMPARE(solde(QStringLiteral("reseau/") + m_dealer.uid, "solde_credits_talvo_enc"), Valeur(600));
}

// One row per function open to network actors, so that each is shown to make the activity check
// itself.
void TestFonctionsReseau::acteurInactif_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::newRow("transfert de crédit") << "transfererCreditTalvoReseau";
    QTest::newRow("transfert de wallet") << "transfererWalletReseau";
    QTest::newRow("conversion") << "convertirWalletEnCreditTalvo";
    QTest::newRow("retrait") << "demanderRetrait";
    QTest::newRow("création d'acteur") << "creerActeurReseauAvecCompte";
    QTest::newRow("code de parrainage") << "genererCodeParrainDealer";
}

void TestFonctionsReseau::acteurInactif()
{
    QFETCH(QString, fonction);
    // The dealer is moved under the inactive actor so that the parent link holds; otherwise the
    // transfers could be refused for that reason instead.
    ecrire(QStringLiteral("reseau/") + m_dealer.uid,
           acteur(m_dealer.uid, QStringLiteral("dealer"), m_inactif.uid, 0, 0));
    // One set of arguments covers the needs of all six functions: target and amount for the money,
    // type, name, email and password for the creation.
    const Carte donnees{{QStringLiteral("cibleId"), m_dealer.uid}, {QStringLiteral("montant"), 10},
                        {QStringLiteral("type"), "dealer"},        {QStringLiteral("nom"), "N"},
                        {QStringLiteral("email"), "n@reseau.fr"},  {QStringLiteral("motDePasse"), "secret1"}};
    verifierRefus(appeler(fonction, donnees, m_inactif), QStringLiteral("PERMISSION_DENIED"),
                  QStringLiteral("Compte réseau inactif ou introuvable."));
    // A shop owner with no network document is no actor either.
    verifierRefus(appeler(fonction, donnees, m_proprietaire), QStringLiteral("PERMISSION_DENIED"),
                  QStringLiteral("Compte réseau inactif ou introuvable."));
    // Nor is a preselected candidate, active as it is.
    Carte candidat = acteur(m_inactif.uid, QStringLiteral("superdealer"), {}, 1000, 1000);
    // statut stays "actif" here, the default of acteur. Checking that field alone would let the
    // candidate through; statut_cycle_vie has to count too.
    candidat.inserer(QStringLiteral("statut_cycle_vie"), QStringLiteral("preselectionne"));
    ecrire(QStringLiteral("reseau/") + m_inactif.uid, candidat);
    verifierRefus(appeler(fonction, donnees, m_inactif), QStringLiteral("PERMISSION_DENIED"),
                  QStringLiteral("Compte réseau inactif ou introuvable."));
    // The candidate was seeded with 1000 in each balance, enough for the 10 requested, and both
    // must be intact.
    QCOMPARE(solde(QStringLiteral("reseau/") + m_inactif.uid, "wallet_enc"), Valeur(1000));
    QCOMPARE(solde(QStringLiteral("reseau/") + m_inactif.uid, "solde_credits_talvo_enc"), Valeur(1000));
}

void TestFonctionsReseau::creationDActeur()
{
    // Sends the complete form for a creation and varies only what the checks depend on. zone and
    // telephone are sent as null, so an accepted creation also shows that these fields may be
    // null.
    const auto creer = [&](const SessionTest& session, const char* email, const char* type,
                           const Valeur& parent, const char* motDePasse = "secret1") {
        return appeler(QStringLiteral("creerActeurReseauAvecCompte"),
                       {{QStringLiteral("nom"), "Nouvel acteur"},
                        {QStringLiteral("email"), email},
                        {QStringLiteral("motDePasse"), motDePasse},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("parentId"), parent},
                        {QStringLiteral("zone"), Valeur()},
                        {QStringLiteral("pays"), "Cameroun"},
                        {QStringLiteral("pays_code"), "CM"},
                        {QStringLiteral("region"), "Littoral"},
                        {QStringLiteral("ville"), "Douala"},
                        {QStringLiteral("adresse"), "Akwa"},
                        {QStringLiteral("telephone"), Valeur()}},
                       session);
    };
    // The right to create depends on the creator's type: a dealer may not create a dealer, nor a
    // superdealer another superdealer, though it may create a dealer, as shown below. The same
    // address can be reused since these calls are all refused.
    verifierRefus(creer(m_dealer, "x@reseau.fr", "dealer", Valeur()), QStringLiteral("PERMISSION_DENIED"),
                  {});
    verifierRefus(creer(m_superdealer, "x@reseau.fr", "superdealer", Valeur()),
                  QStringLiteral("PERMISSION_DENIED"), {});
    // "court" has five characters, one short of the minimum.
    verifierRefus(creer(m_superdealer, "x@reseau.fr", "dealer", Valeur(), "court"),
                  QStringLiteral("INVALID_ARGUMENT"),
                  QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));

    // Under the creating actor, whatever parentId says.
    const auto r = creer(m_superdealer, "nouveau@reseau.fr", "dealer", Valeur(m_autreDealer.uid));
    QVERIFY2(r.code == 200, r.brut.constData());
    const QString id = QString::fromStdString(r.json["result"]["acteurId"].get<std::string>());
    const auto document = lire(QStringLiteral("reseau/") + id);
    QVERIFY(document);
    // The document identifier, its uid field and the account's uid must be one and the same. The
    // sign-in further down confirms the last of these and that the password was taken.
    QCOMPARE(document->valeur(QStringLiteral("uid")), Valeur(id));
    QCOMPARE(document->valeur(QStringLiteral("parent_id")), Valeur(m_superdealer.uid));
    QCOMPARE(document->valeur(QStringLiteral("type")), Valeur("dealer"));
    QCOMPARE(document->valeur(QStringLiteral("position")), Valeur("dealer"));
    QCOMPARE(document->valeur(QStringLiteral("statut")), Valeur("actif"));
    QCOMPARE(document->valeur(QStringLiteral("wallet_enc")), Valeur(0));
    QCOMPARE(document->valeur(QStringLiteral("boutiques_ids")), Valeur(Liste{}));
    QVERIFY(document->valeur(QStringLiteral("date_creation")).estHorodatage());
    QCOMPARE(m_client->connecter(QStringLiteral("nouveau@reseau.fr")).uid, id);

    // The address already belongs to an account from initTestCase. Comparing the count before and
    // after shows that the refusal leaves no actor document without an account of its own.
    const qsizetype acteurs = collection({}, QStringLiteral("reseau")).size();
    verifierRefus(creer(m_superdealer, "dealer@reseau.fr", "dealer", Valeur()),
                  QStringLiteral("ALREADY_EXISTS"), {});
    QCOMPARE(collection({}, QStringLiteral("reseau")).size(), acteurs);

    // An administrator: any type, under a parent that creates it.
    ecrire(QStringLiteral("reseau/distrib"),
           acteur(QStringLiteral("distrib"), QStringLiteral("distributeur"), {}, 0, 0));
    const auto sousDistributeur = creer(m_admin, "sd2@reseau.fr", "superdealer", Valeur("distrib"));
    QVERIFY2(sousDistributeur.code == 200, sousDistributeur.brut.constData());
    const QString sd2 =
        QString::fromStdString(sousDistributeur.json["result"]["acteurId"].get<std::string>());
    QCOMPARE(lire(QStringLiteral("reseau/") + sd2)->valeur(QStringLiteral("parent_id")), Valeur("distrib"));
    // The distributor could create the superdealer above but not a dealer, so even an
    // administrator cannot skip a level. A parent that does not exist gives NOT_FOUND instead,
    // which keeps the two mistakes apart.
    verifierRefus(creer(m_admin, "d3@reseau.fr", "dealer", Valeur("distrib")),
                  QStringLiteral("FAILED_PRECONDITION"), {});
    verifierRefus(creer(m_admin, "d4@reseau.fr", "dealer", Valeur("absent")), QStringLiteral("NOT_FOUND"),
                  {});
}

void TestFonctionsReseau::compteAnnuleSiRienNEstValide()
{
    // A function that creates an account, then whose commit fails (its write needs a document that is
    // absent), or that throws: the account is removed again.
    RegistreFonctions registre;
    QString uid;
    // Creates the account and registers its removal in the same step, so no failure can fall
    // between the two. The callback runs after this lambda has returned, which is why it captures
    // the uid by value.
    const auto creer = [&uid](ContexteFonction& contexte, const QString& email) {
        const Compte compte = contexte.comptes().creerCompte(email, QStringLiteral("secret1"));
        uid = compte.uid;
        ServiceComptes& comptes = contexte.comptes();
        contexte.siNonValide([&comptes, id = compte.uid] { comptes.supprimerCompte(id); });
    };
    registre.enregistrer(QStringLiteral("commitImpossible"), [&](ContexteFonction& contexte, const Valeur&) {
        creer(contexte, QStringLiteral("annule1@reseau.fr"));
        Ecriture e;
        e.chemin = QStringLiteral("reseau/absent");
        e.champs.inserer(QStringLiteral("statut"), Valeur("actif"));
        e.masque = QList<CheminChamp>{CheminChamp{{QStringLiteral("statut")}, QStringLiteral("statut")}};
        // The document must already exist, and nothing creates reseau/absent in this project. The
        // function itself returns normally, so the failure comes only at the commit.
        e.precondition.genre = Precondition::Genre::Existe;
        contexte.ecrire(std::move(e));
        return Valeur();
    });
    // The return type has to be written out: with nothing but a throw in the body, it would be
    // deduced as void.
    registre.enregistrer(QStringLiteral("refus"), [&](ContexteFonction& contexte, const Valeur&) -> Valeur {
        creer(contexte, QStringLiteral("annule2@reseau.fr"));
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Refus."));
    });
    Identite appelant;
    appelant.uid = m_superdealer.uid;
    // The two functions fail at different moments, one at the commit and one before it; the undo
    // step must run in both cases.
    for (const QString& nom : {QStringLiteral("commitImpossible"), QStringLiteral("refus")}) {
        // Both flags start at the value that fails the test, so an assertion cannot pass because
        // the lambda stopped short.
        bool refuse = false;
        bool compteRestant = true;
        m_client->surServeur([&](ServeurBackend& s) {
            try {
                registre.appeler(nom, &appelant, Valeur(Carte()), m_projet, s.magasin(),
                                 s.services().comptes());
            } catch (const ErreurBackend&) {
                refuse = true;
            }
            // Looked up by the uid recorded in creer, once the call has failed.
            compteRestant = s.services().comptes().compte(uid).has_value();
        });
        // The checks stand outside the lambda because a Qt macro inside it would return from the
        // lambda only. An empty uid would mean that no account was created, and its absence would
        // then prove nothing.
        QVERIFY2(refuse, qPrintable(nom));
        QVERIFY2(!uid.isEmpty() && !compteRestant, qPrintable(nom));
    }
}

void TestFonctionsReseau::clesExplicites()
{
    Identite appelant;
    appelant.uid = m_superdealer.uid;
    // Both carry the key "k1" and differ only in the amount, which makes the second a conflicting
    // reuse of the key rather than a retry.
    const Valeur arguments(Carte{{QStringLiteral("montant"), 100}, {QStringLiteral("cle"), "k1"}});
    const Valeur autres(Carte{{QStringLiteral("montant"), 200}, {QStringLiteral("cle"), "k1"}});
    // One run in a function's transaction: the recorded answer, or none after recording this one.
    const auto executer = [&](const Valeur& args, QString* refus) {
        std::optional<Valeur> deja;
        m_client->surServeur([&](ServeurBackend& s) {
            const QByteArray transaction = s.magasin().commencerTransaction(m_projet, false);
            ContexteFonction contexte(&appelant, m_projet, s.magasin(), s.services().comptes(), transaction);
            try {
                // The lookup and the recording share one transaction, so the answer is stored only
                // if the commit succeeds. The lookup itself throws when the key was recorded with
                // other arguments.
                deja = CleIdempotence::reponseEnregistree(contexte, QStringLiteral("crediter"),
                                                          QStringLiteral("k1"), args);
                if (!deja)
                    CleIdempotence::enregistrer(contexte, QStringLiteral("crediter"), QStringLiteral("k1"),
                                                args, Valeur("fait"));
                s.magasin().valider(m_projet, contexte.ecritures(), transaction);
            } catch (const ErreurFonction& e) {
                // A refused run gives up its transaction explicitly, as the commit above was not
                // reached.
                s.magasin().annulerTransaction(m_projet, transaction);
                *refus = nomStatut(e.statut()) + QLatin1Char(' ') + e.message();
            }
        });
        return deja;
    };
    QString refus;
    // The three runs in order: the first records "fait", the second gets it back, the third is
    // refused for its amount of 200. The order matters, as each run depends on what the first one
    // stored.
    QCOMPARE(executer(arguments, &refus), std::nullopt);
    QCOMPARE(executer(arguments, &refus), std::optional<Valeur>(Valeur("fait")));
    QVERIFY(refus.isEmpty());
    QCOMPARE(executer(autres, &refus), std::nullopt);
    QCOMPARE(refus, QStringLiteral(
                        "ALREADY_EXISTS Cet identifiant d'opération a déjà servi pour une autre opération."));
    // Only the first run left a record; neither the replay nor the refusal added one.
    QCOMPARE(collection({}, QStringLiteral("operations_idempotence")).size(), 1);

    // The form where the created document holds the arguments.
    DocumentStocke dette;
    // The document stores a fingerprint of the arguments, built in memory here without touching
    // the store. Three outcomes follow: no document means not yet created, the same arguments mean
    // a repeat, and different arguments throw.
    dette.champs.inserer(QStringLiteral("arguments_operation"),
                         Valeur(CleIdempotence::empreinteArguments(arguments)));
    QVERIFY(
        !CleIdempotence::documentDejaCree(std::nullopt, QStringLiteral("arguments_operation"), arguments));
    QVERIFY(CleIdempotence::documentDejaCree(dette, QStringLiteral("arguments_operation"), arguments));
    QVERIFY_THROWS_EXCEPTION(ErreurFonction, CleIdempotence::documentDejaCree(
                                                 dette, QStringLiteral("arguments_operation"), autres));
}

// A code of six characters of the alphabet without 0, O, 1 and I, different from the codes already held by
// actors and shops; a second call keeps it.
void TestFonctionsReseau::codeParrainageUnique()
{
    // 24 letters (A-H, J-N, P-Z) and 8 digits (2-9), so an alphabet of 32 characters. The anchors
    // also enforce the exact length.
    const QRegularExpression forme(QStringLiteral("^[A-HJ-NP-Z2-9]{6}$"));
    // The credit is brought down to 0 so that the final check shows a code can be generated with
    // no credit and without changing it.
    ecrire(QStringLiteral("reseau/") + m_superdealer.uid,
           acteur(m_superdealer.uid, QStringLiteral("superdealer"), {}, 0, 0));
    // A code held by a shop, not an actor. The set below starts with it, so each generated code is
    // compared with this one and with those drawn before it.
    ecrire(QStringLiteral("boutiques/b2"), Carte{{QStringLiteral("code_parrain"), "ABC234"}});
    const QString chemin = QStringLiteral("reseau/") + m_superdealer.uid;
    QSet<QString> codes{QStringLiteral("ABC234")};
    for (const SessionTest* s : {&m_superdealer, &m_dealer, &m_autreDealer}) {
        const auto r = appeler(QStringLiteral("genererCodeParrainDealer"), {}, *s);
        QVERIFY2(r.code == 200, r.brut.constData());
        const QString code = solde(QStringLiteral("reseau/") + s->uid, "code_parrain").versTexte();
        QVERIFY2(forme.match(code).hasMatch(), qPrintable(code));
        QVERIFY(!codes.contains(code));
        codes.insert(code);
    }
    // The value is read before the second call and compared after it: a code already handed out
    // must not be replaced by a new one.
    const Valeur premier = solde(chemin, "code_parrain");
    QVERIFY2(appeler(QStringLiteral("genererCodeParrainDealer"), {}, m_superdealer).code == 200, "");
    QCOMPARE(solde(chemin, "code_parrain"), premier);
    QCOMPARE(solde(chemin, "solde_credits_talvo_enc"), Valeur(0));
}

// Runs the slots under a QCoreApplication, without a display. The .moc include that follows is
// needed because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFonctionsReseau)
#include "test_fonctions_reseau.moc"
