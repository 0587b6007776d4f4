/*
 * Checks the administration functions end to end: a test seeds documents directly in the store,
 * calls a function over HTTP under a chosen account, then reads the store back to compare balances
 * and movements. One server and four accounts serve the whole run, while init() moves to a new
 * project and seeds it again before each test or data row. Helpers work on the project held in
 * m_projet, so documents never carry over between tests, but accounts and their rights do.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// Builds a network actor with the given wallet and a credit balance of zero. The status defaults
// to "actif", so only a test about inactive actors has to name it.
Carte acteur(const QString& type, qint64 wallet, const QString& statut = QStringLiteral("actif"))
{
    return Carte{{QStringLiteral("type"), type},
                 {QStringLiteral("statut"), statut},
                 {QStringLiteral("nom"), QStringLiteral("Acteur ") + type},
                 {QStringLiteral("wallet_enc"), wallet},
                 {QStringLiteral("solde_credits_talvo_enc"), qint64(0)}};
}

} // namespace

// The operators' functions over HTTP against the real backend: pending withdrawals, bonus, sponsorship
// and corrective withdrawal with the ledger's movements, and the access rules of the platform accounts.
class TestFonctionsAdministration : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, whereas init() runs before each test function and again before each row of a
    // data-driven one.
    void initTestCase();
    void init();
    void retraitsEnAttente();
    void bonus();
    void bonusRefuse_data();
    void bonusRefuse();
    void parrainage_data();
    void parrainage();
    void changementDeParrain();
    void retraitCorrectif();
    void retraitCorrectifRefuse_data();
    void retraitCorrectifRefuse();
    void accesReserves_data();
    void accesReserves();
    void reglesDesComptesPlateforme();
    void creationDeMonnaie();
    void creationDeMonnaieRefusee_data();
    void creationDeMonnaieRefusee();
    void adminsDelegues();

private:
    // idOperation names the operation for calls that may be repeated; left empty, no such header
    // is sent.
    ReponseServices appeler(const QString& nom,
                            const Carte& donnees,
                            const SessionTest& session,
                            const QByteArray& idOperation = {});
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    QList<DocumentStocke> collection(const QString& parent, const QString& nom);
    // A missing document and a missing field give the same result, because an absent document is
    // replaced by an empty Carte. A test that expects a null value therefore does not prove that
    // the document exists.
    Valeur champ(const QString& chemin, const char* nom)
    {
        return lire(chemin).value_or(Carte()).valeur(QString::fromLatin1(nom));
    }
    SessionTest session(const QString& nom) const;

    std::unique_ptr<ClientServices> m_client;
    // Project used by appeler(), ecrire(), lire() and collection(). It is empty until init() has
    // run, so initTestCase() cannot seed documents through these helpers.
    QString m_projet;
    // Only ever goes up, which keeps project names distinct within a run.
    int m_projets = 0;
    // Each holds the uid and token of one account. The accounts are created once and outlive the
    // per-test projects, so a test that changes an account's rights has to restore them.
    SessionTest m_supra, m_delegue, m_dealer, m_proprietaire;
};

void TestFonctionsAdministration::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_supra = m_client->inscrire(QStringLiteral("supra@talvo.fr"));
    m_delegue = m_client->inscrire(QStringLiteral("delegue@talvo.fr"));
    m_dealer = m_client->inscrire(QStringLiteral("dealer@talvo.fr"));
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@talvo.fr"));
    // Rights are attached to the uid, which is known only once the account has been created, hence
    // the order: sign up, set the claims, sign in again.
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_supra.uid,
                                                     Carte{{QStringLiteral("supra_admin"), true}});
        s.services().comptes().definirRevendications(m_delegue.uid,
                                                     Carte{{QStringLiteral("admin_delegue"), true}});
    });
    // The sessions obtained at sign-up predate the claims. Signing in again replaces them with
    // sessions whose tokens carry the new rights; without this step the administrators would be
    // treated as ordinary accounts.
    m_supra = m_client->connecter(QStringLiteral("supra@talvo.fr"));
    m_delegue = m_client->connecter(QStringLiteral("delegue@talvo.fr"));
}

void TestFonctionsAdministration::init()
{
    // Gives admin-1, admin-2 and so on. Starting from an empty project lets tests expect exact
    // movement counts, such as one after a bonus or zero after a refusal.
    m_projet = QStringLiteral("admin-%1").arg(++m_projets);
    // The dealer's document is keyed by the uid of a real account, so the same actor can also sign
    // in and call. The two actors below have fixed ids and no account; they serve only as targets.
    ecrire(QStringLiteral("reseau/") + m_dealer.uid, acteur(QStringLiteral("dealer"), 300));
    ecrire(QStringLiteral("reseau/sd1"), acteur(QStringLiteral("superdealer"), 0));
    ecrire(QStringLiteral("reseau/inactif"), acteur(QStringLiteral("dealer"), 0, QStringLiteral("inactif")));
    // The wallet (1000) and the credit (50) differ, so a debit taken from the wrong balance shows
    // up in the checks.
    ecrire(QStringLiteral("boutiques/b1"), Carte{{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                                                 {QStringLiteral("nom_enc"), QStringLiteral("Épicerie")},
                                                 {QStringLiteral("wallet_enc"), qint64(1000)},
                                                 {QStringLiteral("solde_credits_talvo_enc"), qint64(50)}});
    // Source of the bonuses and destination of the corrections. Expected values in the tests start
    // from this 10000 in the wallet and 0 in credit.
    ecrire(QStringLiteral("plateforme/compte_supra_admin"),
           Carte{{QStringLiteral("wallet_enc"), qint64(10000)},
                 {QStringLiteral("solde_credits_talvo_enc"), qint64(0)}});
}

ReponseServices TestFonctionsAdministration::appeler(const QString& nom,
                                                     const Carte& donnees,
                                                     const SessionTest& session,
                                                     const QByteArray& idOperation)
{
    // The arguments go through versJsonAppel(), the backend's own encoder for calls, and are
    // wrapped in the "data" member that a callable function expects.
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"},
                                                 {"Authorization", "Bearer " + session.jeton.toUtf8()}};
    if (!idOperation.isEmpty())
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    // The project is the first segment of the path, which is what directs the call to the
    // documents seeded for the current test.
    return m_client->envoyer("POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + nom,
                             QByteArray::fromStdString(corps.dump()), entetes);
}

void TestFonctionsAdministration::ecrire(const QString& chemin, const Carte& champs)
{
    // Writes straight to the store, past the HTTP layer and its access rules. That is how a test
    // can set balances that no client may write.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

std::optional<Carte> TestFonctionsAdministration::lire(const QString& chemin)
{
    std::optional<DocumentStocke> document;
    // The result is filled by reference inside the lambda and used right after, so this relies on
    // surServeur() returning only once the lambda has run. collection() and the timestamps in
    // parrainage() rely on the same thing.
    m_client->surServeur([&](ServeurBackend& s) { document = s.magasin().lire(m_projet, chemin); });
    return document ? std::optional<Carte>(document->champs) : std::nullopt;
}

QList<DocumentStocke> TestFonctionsAdministration::collection(const QString& parent, const QString& nom)
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        // Neither filter nor order is set, so callers check the size first and use front() only
        // where a single document is expected.
        RequeteStructuree requete;
        requete.parent = parent;
        requete.collectionId = nom;
        documents = s.magasin().executer(m_projet, requete).documents;
    });
    return documents;
}

// Turns the caller's name from a data row into a session. Any name not tested here yields the shop
// owner: "proprio" works that way, and so would a misspelt name.
SessionTest TestFonctionsAdministration::session(const QString& nom) const
{
    if (nom == QLatin1String("supra"))
        return m_supra;
    if (nom == QLatin1String("delegue"))
        return m_delegue;
    if (nom == QLatin1String("dealer"))
        return m_dealer;
    return m_proprietaire;
}

// Pending wallet withdrawals of shops and actors, oldest first, with their account; decided ones and
// other movements are left out.
void TestFonctionsAdministration::retraitsEnAttente()
{
    // Amounts are negative because a withdrawal leaves the wallet; secondes sets the date that
    // decides the position in the list.
    const auto retrait = [](const char* statut, qint64 montant, qint64 secondes) {
        return Carte{{QStringLiteral("type"), "retrait"},
                     {QStringLiteral("statut"), statut},
                     {QStringLiteral("montant_enc"), montant},
                     {QStringLiteral("date"), Horodatage(secondes, 0)}};
    };
    const QString dealer = QStringLiteral("reseau/") + m_dealer.uid;
    // r2 (date 2000) is written before r1 (date 1000), so getting r1 first proves a sort by date
    // rather than by order of writing. The two wallets also belong to different collections,
    // boutiques and reseau, which must be merged into one list.
    ecrire(dealer + QStringLiteral("/mouvements_wallet/r2"), retrait("en_attente", -200, 2000));
    ecrire(QStringLiteral("boutiques/b1/mouvements_wallet/r1"), retrait("en_attente", -500, 1000));
    // Dated 500, older than both pending withdrawals: if decided ones were not left out, it would
    // come first.
    ecrire(dealer + QStringLiteral("/mouvements_wallet/r3"), retrait("valide", -10, 500));
    // Pending and the oldest of all (100), but not a withdrawal: it tests the filter on the type
    // separately from the one on the status.
    ecrire(dealer + QStringLiteral("/mouvements_wallet/t1"),
           Carte{{QStringLiteral("type"), "transfert_sortant"},
                 {QStringLiteral("statut"), "en_attente"},
                 {QStringLiteral("date"), Horodatage(100, 0)}});

    const auto r = appeler(QStringLiteral("listerRetraitsEnAttente"), {}, m_delegue);
    // Prints the raw reply on failure, since the code alone would not tell why the call was
    // refused.
    QVERIFY2(r.code == 200, r.brut.constData());
    const JsonTest& retraits = r.json["result"]["retraits"];
    QCOMPARE(retraits.size(), size_t(2));
    QVERIFY(retraits[0]["acteurId"] == "b1");
    QVERIFY(retraits[0]["mouvementId"] == "r1");
    QVERIFY(retraits[0]["montantEnc"] == -500);
    QVERIFY(retraits[0]["typeEntite"] == "boutique");
    QVERIFY(retraits[1]["acteurId"] == m_dealer.uid.toStdString());
    QVERIFY(retraits[1]["typeEntite"] == "reseau");

    // The dealer has a pending withdrawal of its own in this project and is still refused: the
    // right depends on the account, not on the content of the list.
    const auto refus = appeler(QStringLiteral("listerRetraitsEnAttente"), {}, m_dealer);
    QCOMPARE(refus.statut(), QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(refus.message(), QStringLiteral("Action réservée aux administrateurs."));
}

// A bonus moves the super-administrator's wallet into the actor's, one movement each side, once per
// operation id; a decimal amount is booked as it is.
void TestFonctionsAdministration::bonus()
{
    const Carte donnees{{QStringLiteral("acteurId"), m_dealer.uid},
                        {QStringLiteral("montant"), 2.5},
                        {QStringLiteral("notes"), QStringLiteral("Prime")}};
    const auto premier =
        appeler(QStringLiteral("enregistrerBonusSupraAdmin"), donnees, m_delegue, "op-bonus");
    QVERIFY2(premier.code == 200, premier.brut.constData());
    // Same operation id, same arguments: the reply must match the first one byte for byte, and the
    // transfer must not be made again.
    const auto repris = appeler(QStringLiteral("enregistrerBonusSupraAdmin"), donnees, m_delegue, "op-bonus");
    QCOMPARE(repris.brut, premier.brut);

    const QString dealer = QStringLiteral("reseau/") + m_dealer.uid;
    // 300 + 2.5 = 302.5 here and 10000 - 2.5 = 9997.5 below. Had the repeated call been booked
    // too, the balances would be 305 and 9995, with two movements on each side.
    QCOMPARE(champ(dealer, "wallet_enc"), Valeur(302.5));
    QCOMPARE(champ(QStringLiteral("plateforme/compte_supra_admin"), "wallet_enc"), Valeur(9997.5));
    const auto sortants =
        collection(QStringLiteral("plateforme/compte_supra_admin"), QStringLiteral("mouvements"));
    const auto entrants = collection(dealer, QStringLiteral("mouvements_wallet"));
    QCOMPARE(sortants.size(), 1);
    QCOMPARE(entrants.size(), 1);
    const Carte& sortant = sortants.front().champs;
    QCOMPARE(sortant.valeur(QStringLiteral("type")), Valeur("distribution_bonus_wallet"));
    QCOMPARE(sortant.valeur(QStringLiteral("solde_concerne")), Valeur("wallet"));
    // The signs are opposite: negative on the account that pays, positive on the one that receives
    // (2.5 below), so the two movements add up to zero.
    QCOMPARE(sortant.valeur(QStringLiteral("montant_enc")), Valeur(-2.5));
    QCOMPARE(sortant.valeur(QStringLiteral("cible_id")), Valeur(m_dealer.uid));
    QCOMPARE(sortant.valeur(QStringLiteral("notes")), Valeur("Prime"));
    const Carte& entrant = entrants.front().champs;
    QCOMPARE(entrant.valeur(QStringLiteral("type")), Valeur("bonus_supra_admin"));
    QCOMPARE(entrant.valeur(QStringLiteral("montant_enc")), Valeur(2.5));
}

void TestFonctionsAdministration::bonusRefuse_data()
{
    QTest::addColumn<QString>("acteurId");
    // Held as a Valeur rather than a number so that a row can also send text.
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<bool>("sansCompteSupra");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("acteur inconnu") << "personne" << Valeur(10) << false << "NOT_FOUND"
                                    << "Acteur introuvable.";
    QTest::newRow("zéro") << "sd1" << Valeur(0) << false << "INVALID_ARGUMENT"
                          << "Montant invalide.";
    QTest::newRow("négatif") << "sd1" << Valeur(-5) << false << "INVALID_ARGUMENT"
                             << "Montant invalide.";
    QTest::newRow("texte") << "sd1" << Valeur("abc") << false << "INVALID_ARGUMENT"
                           << "Montant invalide.";
    // One more than the 10000 seeded by init(), the smallest whole amount that must be refused.
    QTest::newRow("au-delà du wallet") << "sd1" << Valeur(10001) << false << "FAILED_PRECONDITION"
                                       << "Solde supra-admin insuffisant.";
    // Even an amount of 1 fails once the account is deleted: a missing account is answered like an
    // empty one, with the same status and message.
    QTest::newRow("sans compte supra-admin") << "sd1" << Valeur(1) << true << "FAILED_PRECONDITION"
                                             << "Solde supra-admin insuffisant.";
}

// A refused bonus changes no balance.
void TestFonctionsAdministration::bonusRefuse()
{
    QFETCH(QString, acteurId);
    QFETCH(Valeur, montant);
    QFETCH(bool, sansCompteSupra);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // init() has already seeded the account for this row, so it has to be removed before the call.
    if (sansCompteSupra) {
        m_client->surServeur([&](ServeurBackend& s) {
            Ecriture e;
            e.genre = Ecriture::Genre::Suppression;
            e.chemin = QStringLiteral("plateforme/compte_supra_admin");
            s.magasin().valider(m_projet, {e});
        });
    }
    // Called by the super-administrator, so a refusal can come only from the arguments or the
    // balance, not from missing rights.
    const auto r =
        appeler(QStringLiteral("enregistrerBonusSupraAdmin"),
                {{QStringLiteral("acteurId"), acteurId}, {QStringLiteral("montant"), montant}}, m_supra);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // sd1 is checked even when the row names another actor; it starts at 0 and must stay there.
    // The movements are counted as well, since a booking without a balance change would also be
    // wrong.
    QCOMPARE(champ(QStringLiteral("reseau/sd1"), "wallet_enc"), Valeur(0));
    QCOMPARE(collection(QStringLiteral("plateforme/compte_supra_admin"), QStringLiteral("mouvements")).size(),
             0);
}

void TestFonctionsAdministration::parrainage_data()
{
    QTest::addColumn<QString>("boutique");
    QTest::addColumn<QString>("dealer");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // An inactive dealer, a super-dealer and an unknown actor share this message and status, so
    // the reply does not tell which condition failed. An unknown shop, by contrast, gets
    // NOT_FOUND.
    const QString refus = QStringLiteral("Ce dealer ne peut pas parrainer de boutique.");
    QTest::newRow("dealer actif") << "b1"
                                  << "moi"
                                  << ""
                                  << "";
    QTest::newRow("dealer inactif") << "b1"
                                    << "inactif"
                                    << "FAILED_PRECONDITION" << refus;
    QTest::newRow("super-dealer") << "b1"
                                  << "sd1"
                                  << "FAILED_PRECONDITION" << refus;
    QTest::newRow("acteur inconnu") << "b1"
                                    << "personne"
                                    << "FAILED_PRECONDITION" << refus;
    QTest::newRow("boutique inconnue") << "b9"
                                       << "moi"
                                       << "NOT_FOUND"
                                       << "Boutique introuvable.";
}

// Only an active dealer sponsors a shop; the same sponsor again writes nothing.
void TestFonctionsAdministration::parrainage()
{
    QFETCH(QString, boutique);
    QFETCH(QString, dealer);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // "moi" stands for the signed-in dealer, whose uid is generated at sign-up and cannot be
    // written in the table as a constant.
    const QString dealerId = dealer == QLatin1String("moi") ? m_dealer.uid : dealer;
    const Carte donnees{{QStringLiteral("boutiqueId"), boutique}, {QStringLiteral("dealerId"), dealerId}};
    const auto r = appeler(QStringLiteral("modifierParrainBoutique"), donnees, m_delegue);
    if (!statut.isEmpty()) {
        QCOMPARE(r.statut(), statut);
        QCOMPARE(r.message(), message);
        // Read on b1 whatever shop the row names: init() seeds it without a sponsor, so null means
        // that the refused call assigned none.
        QVERIFY(champ(QStringLiteral("boutiques/b1"), "dealer_parrain_id").estNul());
        return;
    }
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), "dealer_parrain_id"), Valeur(m_dealer.uid));
    // Modification times of the shop after the first call and after the second. Comparing the
    // field would not be enough: rewriting the same sponsor leaves the value equal but moves the
    // time.
    Horodatage avant, apres;
    m_client->surServeur([&](ServeurBackend& s) {
        avant = s.magasin().lire(m_projet, QStringLiteral("boutiques/b1"))->modification;
    });
    QCOMPARE(appeler(QStringLiteral("modifierParrainBoutique"), donnees, m_delegue).code, 200);
    m_client->surServeur([&](ServeurBackend& s) {
        apres = s.magasin().lire(m_projet, QStringLiteral("boutiques/b1"))->modification;
    });
    QCOMPARE(apres, avant);
}

// A new sponsor takes the shop into its list (and so its reads); the former one loses it.
void TestFonctionsAdministration::changementDeParrain()
{
    // The former sponsor starts with b1 and b2, so the test can see that only b1 is taken out of
    // its list.
    Carte ancien = acteur(QStringLiteral("dealer"), 0);
    ancien.inserer(QStringLiteral("boutiques_ids"), Liste{Valeur("b1"), Valeur("b2")});
    ancien.inserer(QStringLiteral("nb_boutiques_total"), qint64(2));
    ecrire(QStringLiteral("reseau/ancien"), ancien);
    const QString dealer = QStringLiteral("reseau/") + m_dealer.uid;
    // Replaces the dealer seeded by init() with one that has a uid field but neither list nor
    // total, so the function has to start both from nothing.
    Carte nouveau = acteur(QStringLiteral("dealer"), 0);
    nouveau.inserer(QStringLiteral("uid"), m_dealer.uid);
    ecrire(dealer, nouveau);
    // Starts from the stored fields so that the owner and the balances are written back together
    // with the sponsor. The dereference is valid because init() has just created b1.
    Carte boutique = *lire(QStringLiteral("boutiques/b1"));
    boutique.inserer(QStringLiteral("dealer_parrain_id"), QStringLiteral("ancien"));
    ecrire(QStringLiteral("boutiques/b1"), boutique);

    const Carte donnees{{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("dealerId"), m_dealer.uid}};
    const auto r = appeler(QStringLiteral("modifierParrainBoutique"), donnees, m_delegue);
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(champ(QStringLiteral("reseau/ancien"), "boutiques_ids"), Valeur(Liste{Valeur("b2")}));
    // Stays at 2 although the list is down to one shop: the total is not lowered when a shop
    // leaves. Do not expect it to equal the length of the list.
    QCOMPARE(champ(QStringLiteral("reseau/ancien"), "nb_boutiques_total"), Valeur(2));
    QCOMPARE(champ(dealer, "boutiques_ids"), Valeur(Liste{Valeur("b1")}));
    QCOMPARE(champ(dealer, "nb_boutiques_total"), Valeur(1));
    // Goes through the document API with the dealer's own token, so the access rules apply, which
    // they do not in lire().
    QCOMPARE(m_client->document("GET", m_projet, QStringLiteral("/boutiques/b1"), m_dealer.jeton).code, 200);
}

// A correction takes the amount from the shop's credit into the super-administrator's, a retrait_correctif
// on both sides with the notes and the operator, once per operation id.
void TestFonctionsAdministration::retraitCorrectif()
{
    const Carte donnees{{QStringLiteral("cibleId"), "b1"},
                        {QStringLiteral("typeCible"), "boutique"},
                        {QStringLiteral("montant"), 20},
                        {QStringLiteral("typeSolde"), "credits_talvo"},
                        {QStringLiteral("notes"), "Envoi en double"}};
    const auto premier = appeler(QStringLiteral("retirerCorrectifAdmin"), donnees, m_supra, "op-correctif");
    QVERIFY2(premier.code == 200, premier.brut.constData());
    // A replay under the same id must return the first reply unchanged. A second withdrawal would
    // leave 10 in the shop instead of 50 - 20 = 30, and 40 on the platform instead of 20.
    QCOMPARE(appeler(QStringLiteral("retirerCorrectifAdmin"), donnees, m_supra, "op-correctif").brut,
             premier.brut);
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), "solde_credits_talvo_enc"), Valeur(30));
    QCOMPARE(champ(QStringLiteral("plateforme/compte_supra_admin"), "solde_credits_talvo_enc"), Valeur(20));
    // The shop's movements are stored per balance: credit ones here, wallet ones in
    // mouvements_wallet. The platform keeps a single collection and tells them apart by
    // solde_concerne.
    const auto cote = collection(QStringLiteral("boutiques/b1"), QStringLiteral("mouvements_credits_talvo"));
    const auto plateforme =
        collection(QStringLiteral("plateforme/compte_supra_admin"), QStringLiteral("mouvements"));
    QCOMPARE(cote.size(), 1);
    QCOMPARE(plateforme.size(), 1);
    QCOMPARE(cote.front().champs.valeur(QStringLiteral("type")), Valeur("retrait_correctif"));
    // The shop's credit movement holds its amount in "montant", while the platform's movement
    // below uses "montant_enc". Reading the wrong name would give a null value, not an error.
    QCOMPARE(cote.front().champs.valeur(QStringLiteral("montant")), Valeur(-20));
    QCOMPARE(cote.front().champs.valeur(QStringLiteral("operateur_uid")), Valeur(m_supra.uid));
    const Carte& credit = plateforme.front().champs;
    QCOMPARE(credit.valeur(QStringLiteral("solde_concerne")), Valeur("credits_talvo"));
    QCOMPARE(credit.valeur(QStringLiteral("montant_enc")), Valeur(20));
    QCOMPARE(credit.valeur(QStringLiteral("cible_id")), Valeur("b1"));
    QCOMPARE(credit.valeur(QStringLiteral("notes")), Valeur("Envoi en double"));
}

void TestFonctionsAdministration::retraitCorrectifRefuse_data()
{
    QTest::addColumn<QString>("appelant");
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("cible");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    const QString reserve = QStringLiteral("Opération réservée au super-administrateur.");
    QTest::newRow("admin délégué") << "delegue" << Valeur(10) << "n"
                                   << "b1"
                                   << "PERMISSION_DENIED" << reserve;
    // "proprio" owns b1, the very shop targeted, and is refused all the same: owning the shop
    // gives no right to correct its balance.
    QTest::newRow("propriétaire") << "proprio" << Valeur(10) << "n"
                                  << "b1"
                                  << "PERMISSION_DENIED" << reserve;
    QTest::newRow("montant nul") << "supra" << Valeur(0) << "n"
                                 << "b1"
                                 << "INVALID_ARGUMENT"
                                 << "Montant invalide.";
    // Two spaces: a note made of blanks counts as missing.
    QTest::newRow("note blanche") << "supra" << Valeur(10) << "  "
                                  << "b1"
                                  << "INVALID_ARGUMENT"
                                  << "Une note explicative est obligatoire.";
    QTest::newRow("cible inconnue") << "supra" << Valeur(10) << "n"
                                    << "b9"
                                    << "NOT_FOUND"
                                    << "Cible introuvable.";
    // The shop's wallet holds 1000, so 1001 is just past what can be withdrawn.
    QTest::newRow("au-delà du solde") << "supra" << Valeur(1001) << "n"
                                      << "b1"
                                      << "FAILED_PRECONDITION"
                                      << "Solde insuffisant pour ce retrait.";
}

void TestFonctionsAdministration::retraitCorrectifRefuse()
{
    QFETCH(QString, appelant);
    QFETCH(Valeur, montant);
    QFETCH(QString, notes);
    QFETCH(QString, cible);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // These rows aim at the wallet, whereas retraitCorrectif() covers the credit balance; that is
    // why the limit here is 1000 and not 50.
    const Carte donnees{{QStringLiteral("cibleId"), cible},
                        {QStringLiteral("typeCible"), "boutique"},
                        {QStringLiteral("montant"), montant},
                        {QStringLiteral("typeSolde"), "wallet"},
                        {QStringLiteral("notes"), notes}};
    const auto r = appeler(QStringLiteral("retirerCorrectifAdmin"), donnees, session(appelant));
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // Also read for the row that targets b9, to show that an unknown target does not fall back on
    // another shop.
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), "wallet_enc"), Valeur(1000));
}

void TestFonctionsAdministration::accesReserves_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::newRow("retraits") << "listerRetraitsEnAttente";
    QTest::newRow("bonus") << "enregistrerBonusSupraAdmin";
    QTest::newRow("parrainage") << "modifierParrainBoutique";
}

// The operators' functions refuse any other account before reading their arguments.
void TestFonctionsAdministration::accesReserves()
{
    QFETCH(QString, fonction);
    for (const SessionTest& s : {m_dealer, m_proprietaire}) {
        // The empty arguments would be invalid for the functions that need an actor or a shop.
        // Getting PERMISSION_DENIED shows that the right is checked first.
        const auto r = appeler(fonction, {}, s);
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(r.message(), QStringLiteral("Action réservée aux administrateurs."));
    }
}

// The platform accounts are read by operators only and written by no client; an actor's status is
// written by an operator, to "actif" or "inactif" only.
void TestFonctionsAdministration::reglesDesComptesPlateforme()
{
    // Paths for the document API begin with a slash, unlike those given to ecrire() and lire().
    const QString compte = QStringLiteral("/plateforme/compte_supra_admin");
    QCOMPARE(m_client->document("GET", m_projet, compte, m_delegue.jeton).code, 200);
    QCOMPARE(m_client->document("GET", m_projet, compte, m_dealer.jeton).code, 403);
    // init() creates no such document, yet the expected code is 403 and not 404: the refusal does
    // not depend on whether the document exists.
    QCOMPARE(
        m_client
            ->document("GET", m_projet, QStringLiteral("/compte_administration/solde"), m_proprietaire.jeton)
            .code,
        403);
    // In Firestore's REST format an integer is sent as text inside integerValue. Even the
    // super-administrator's token may not write this balance; it changes only through the
    // functions.
    const JsonTest solde = {{"fields", {{"wallet_enc", {{"integerValue", "99999"}}}}}};
    QCOMPARE(m_client->document("PATCH", m_projet, compte, m_supra.jeton, solde).code, 403);

    // Tries to set the dealer's status under the given session and returns the HTTP code. The
    // update mask names statut alone, so the other fields of the document are left as they are.
    const auto statut = [&](const SessionTest& s, const char* valeur) {
        const JsonTest corps = {{"fields", {{"statut", {{"stringValue", valeur}}}}}};
        return m_client
            ->document("PATCH", m_projet,
                       QStringLiteral("/reseau/") + m_dealer.uid +
                           QStringLiteral("?updateMask.fieldPaths=statut"),
                       s.jeton, corps)
            .code;
    };
    // "actif" is an accepted value and already the current one, so this 403 is due to the caller.
    // In the next line the caller has the right and the value is what gets refused.
    QCOMPARE(statut(m_dealer, "actif"), 403);
    QCOMPARE(statut(m_delegue, "suspendu"), 403);
    QCOMPARE(statut(m_delegue, "inactif"), 200);
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, "statut"), Valeur("inactif"));
    // Must come after the change to "inactif": it shows that a deactivated dealer cannot
    // reactivate itself.
    QCOMPARE(statut(m_dealer, "actif"), 403);
    // Still the 300 seeded by init(), so the accepted status change did not overwrite the rest of
    // the document.
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, "wallet_enc"), Valeur(300));
}

// Money creation builds the missing account, raises the chosen balance and books one creation_monnaie
// movement, once per operation id.
void TestFonctionsAdministration::creationDeMonnaie()
{
    const QString compte = QStringLiteral("plateforme/compte_supra_admin");
    // Removes the account seeded by init(), which forces the function to create it and makes the
    // expected balance start from nothing.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.genre = Ecriture::Genre::Suppression;
        e.chemin = compte;
        s.magasin().valider(m_projet, {e});
    });
    // The note has a space at each end and is expected back without them, so the function must
    // trim it before storing.
    const Carte donnees{{QStringLiteral("montant"), 100000},
                        {QStringLiteral("soldeConcerne"), "credits_talvo"},
                        {QStringLiteral("notes"), " Virement reçu "}};
    const auto premier = appeler(QStringLiteral("creerMonnaiePlateforme"), donnees, m_supra, "op-monnaie");
    QVERIFY2(premier.code == 200, premier.brut.constData());
    QCOMPARE(appeler(QStringLiteral("creerMonnaiePlateforme"), donnees, m_supra, "op-monnaie").brut,
             premier.brut);
    // 100000 and not 200000, since the replay above must not create money twice.
    QCOMPARE(champ(compte, "solde_credits_talvo_enc"), Valeur(100000));
    // Null, neither 0 nor the 10000 seeded earlier: the new account receives only the balance that
    // was asked for. Code that reads it must accept a missing wallet.
    QVERIFY(champ(compte, "wallet_enc").estNul());
    const auto mouvements = collection(compte, QStringLiteral("mouvements"));
    QCOMPARE(mouvements.size(), 1);
    const Carte& m = mouvements.front().champs;
    QCOMPARE(m.valeur(QStringLiteral("type")), Valeur("creation_monnaie"));
    QCOMPARE(m.valeur(QStringLiteral("solde_concerne")), Valeur("credits_talvo"));
    QCOMPARE(m.valeur(QStringLiteral("montant_enc")), Valeur(100000));
    QCOMPARE(m.valeur(QStringLiteral("notes")), Valeur("Virement reçu"));
    QCOMPARE(m.valeur(QStringLiteral("operateur_uid")), Valeur(m_supra.uid));
    // The time is chosen during the call and cannot be predicted, so only its type is checked.
    QVERIFY(m.valeur(QStringLiteral("date")).estHorodatage());
}

void TestFonctionsAdministration::creationDeMonnaieRefusee_data()
{
    QTest::addColumn<QString>("appelant");
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("solde");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // The refusal is the same for a delegated administrator as for a dealer: the delegated right
    // does not extend to creating money.
    const QString reserve = QStringLiteral("Opération réservée au super-administrateur.");
    QTest::newRow("admin délégué") << "delegue" << Valeur(10) << "n"
                                   << "wallet"
                                   << "PERMISSION_DENIED" << reserve;
    QTest::newRow("dealer") << "dealer" << Valeur(10) << "n"
                            << "wallet"
                            << "PERMISSION_DENIED" << reserve;
    QTest::newRow("zéro") << "supra" << Valeur(0) << "n"
                          << "wallet"
                          << "INVALID_ARGUMENT"
                          << "Montant invalide.";
    QTest::newRow("négatif") << "supra" << Valeur(-5) << "n"
                             << "wallet"
                             << "INVALID_ARGUMENT"
                             << "Montant invalide.";
    QTest::newRow("texte") << "supra" << Valeur("abc") << "n"
                           << "wallet"
                           << "INVALID_ARGUMENT"
                           << "Montant invalide.";
    QTest::newRow("note blanche") << "supra" << Valeur(10) << " "
                                  << "wallet"
                                  << "INVALID_ARGUMENT"
                                  << "Une note est obligatoire.";
    // "bonus" is not a known balance. The empty message leaves the wording unchecked, so only the
    // status counts for this row.
    QTest::newRow("solde inconnu") << "supra" << Valeur(10) << "n"
                                   << "bonus"
                                   << "INVALID_ARGUMENT"
                                   << "";
}

void TestFonctionsAdministration::creationDeMonnaieRefusee()
{
    QFETCH(QString, appelant);
    QFETCH(Valeur, montant);
    QFETCH(QString, notes);
    QFETCH(QString, solde);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const auto r = appeler(QStringLiteral("creerMonnaiePlateforme"),
                           {{QStringLiteral("montant"), montant},
                            {QStringLiteral("soldeConcerne"), solde},
                            {QStringLiteral("notes"), notes}},
                           session(appelant));
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(r.message(), message);
    // Unlike creationDeMonnaie(), this test keeps the seeded account, so an unchanged 10000 and no
    // movement together show that the refusal left no trace.
    QCOMPARE(champ(QStringLiteral("plateforme/compte_supra_admin"), "wallet_enc"), Valeur(10000));
    QCOMPARE(collection(QStringLiteral("plateforme/compte_supra_admin"), QStringLiteral("mouvements")).size(),
             0);
}

// The delegated-administrator right: listed by e-mail, looked up trimmed and without case, granted and
// withdrawn (read at the next sign-in), never on the super-administrator's account; the
// super-administrator's alone.
void TestFonctionsAdministration::adminsDelegues()
{
    // Asks the server again at each use, so the same lambda serves before and after a change. The
    // order of the reply is kept, which makes the comparisons below check the sorting too.
    const auto liste = [&] {
        const ReponseServices r = appeler(QStringLiteral("listerAdminsDelegues"), {}, m_supra);
        QStringList emails;
        for (const auto& a : r.json["result"]["admins"])
            emails.append(QString::fromStdString(a["email"].get<std::string>()));
        return emails;
    };
    // The project is new, but the right granted in initTestCase() is still there: rights belong to
    // the account, not to the project.
    QCOMPARE(liste(), QStringList{QStringLiteral("delegue@talvo.fr")});
    const auto trouve = appeler(QStringLiteral("rechercherUtilisateurParEmail"),
                                {{QStringLiteral("email"), " DEALER@talvo.fr "}}, m_supra);
    QVERIFY2(trouve.code == 200, trouve.brut.constData());
    QVERIFY(trouve.json["result"]["uid"] == m_dealer.uid.toStdString());
    QVERIFY(trouve.json["result"]["adminDelegueActuel"] == false);
    const auto inconnu = appeler(QStringLiteral("rechercherUtilisateurParEmail"),
                                 {{QStringLiteral("email"), "personne@talvo.fr"}}, m_supra);
    QCOMPARE(inconnu.statut(), QStringLiteral("NOT_FOUND"));
    QCOMPARE(inconnu.message(), QStringLiteral("Utilisateur introuvable."));

    // par is the account that makes the call, uid the one whose right is changed.
    const auto definir = [&](const QString& uid, bool valeur, const SessionTest& par) {
        return appeler(QStringLiteral("definirAdminDelegue"),
                       {{QStringLiteral("uid"), uid}, {QStringLiteral("valeur"), valeur}}, par);
    };
    QCOMPARE(definir(m_dealer.uid, true, m_supra).code, 200);
    // Granting the right twice must succeed both times and leave a single entry in the list
    // compared below.
    QCOMPARE(definir(m_dealer.uid, true, m_supra).code, 200);
    QCOMPARE(liste(), (QStringList{QStringLiteral("dealer@talvo.fr"), QStringLiteral("delegue@talvo.fr")}));
    // Kept in a local variable so that m_dealer, which other tests use as an ordinary account,
    // keeps its session without the right.
    SessionTest reconnecte = m_client->connecter(QStringLiteral("dealer@talvo.fr"));
    QCOMPARE(appeler(QStringLiteral("listerRetraitsEnAttente"), {}, reconnecte).code, 200);
    // Also puts the shared dealer account back as it was; left in place, the right would outlive
    // this test's project.
    QCOMPARE(definir(m_dealer.uid, false, m_supra).code, 200);
    // A new sign-in is needed again: the session in reconnecte was opened while the right was
    // still granted.
    reconnecte = m_client->connecter(QStringLiteral("dealer@talvo.fr"));
    QCOMPARE(appeler(QStringLiteral("listerRetraitsEnAttente"), {}, reconnecte).statut(),
             QStringLiteral("PERMISSION_DENIED"));

    const auto soiMeme = definir(m_supra.uid, true, m_supra);
    QCOMPARE(soiMeme.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(soiMeme.message(), QStringLiteral("Ce compte ne peut pas être modifié."));
    QCOMPARE(definir(QStringLiteral("absent"), true, m_supra).statut(), QStringLiteral("NOT_FOUND"));
    for (const QString& fonction :
         {QStringLiteral("listerAdminsDelegues"), QStringLiteral("rechercherUtilisateurParEmail"),
          QStringLiteral("definirAdminDelegue")}) {
        // One body holds the members used by the three functions, so the refusal cannot be put
        // down to a missing argument. The caller is a delegated administrator, who may not pass
        // the right on or even look it up.
        const auto refus = appeler(fonction,
                                   {{QStringLiteral("uid"), m_dealer.uid},
                                    {QStringLiteral("valeur"), true},
                                    {QStringLiteral("email"), "dealer@talvo.fr"}},
                                   m_delegue);
        QCOMPARE(refus.statut(), QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(refus.message(), QStringLiteral("Opération réservée au super-administrateur."));
    }
}

// Runs under QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestFonctionsAdministration)
#include "test_fonctions_administration.moc"
