/*
 * Posts credits to crediterCompteTalvo over HTTP, then reads the resulting balances and movements
 * straight from the backend's store. The server and three accounts are set up once, while init
 * gives each test and each data row a fresh project with the same dealer, its two ancestors, one
 * shop and the commission rates. A test sends its call through appeler, checks the answer itself
 * or through verifierRefus, and uses champ and compter to confirm what was booked. As the project
 * is new each time, expected balances can be written as absolute numbers.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// The third group starts with 4, the version digit, and the fourth with 8, a valid variant, so
// this key passes the format check that turns down cle-1 in cleUnique.
const QString cle = QStringLiteral("3f2b8c1e-9a4d-4e7b-8c2a-1d5e6f7a8b9c");

} // namespace

// crediterCompteTalvo over HTTP against the real backend: who may credit what, the recharge commissions
// along the shop's sponsorship, and the once-only key.
class TestRechargeCredit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commissionsDuReseau();
    void commissionDuParrainBoutique();
    void cleUnique();
    void rechargeParUnActeur();
    void appelantsRefuses();
    void plageDuGrandLivre_data();
    void plageDuGrandLivre();

private:
    ReponseServices appeler(const SessionTest& qui, const Carte& donnees);
    void ecrire(const QString& chemin, const Carte& champs);
    Valeur champ(const QString& chemin, const QString& nom);
    qsizetype compter(const QString& parent, const QString& collection);
    void verifierRefus(const ReponseServices& r, const QString& statut);

    std::unique_ptr<ClientServices> m_client;
    QString m_projet;
    // init increments this before using it, so the project names run recharge-1, recharge-2 and so
    // on without repeating.
    int m_projets = 0;
    SessionTest m_admin, m_dealer, m_proprietaire;
};

void TestRechargeCredit::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_admin = m_client->inscrire(QStringLiteral("admin@recharge.fr"));
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("supra_admin"), true}});
    });
    // Signing in again replaces the session from before the claim, so the token kept in m_admin is
    // one issued after supra_admin was set.
    m_admin = m_client->connecter(QStringLiteral("admin@recharge.fr"));
    m_dealer = m_client->inscrire(QStringLiteral("dealer@recharge.fr"));
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@recharge.fr"));
}

void TestRechargeCredit::init()
{
    m_projet = QStringLiteral("recharge-%1").arg(++m_projets);
    // The dealer starts with 1000 of its own credit and no wallet_enc, so a later wallet value is
    // made up of commissions alone. parent_id chains the dealer to super and super to distrib, the
    // path that the network commissions climb.
    ecrire(QStringLiteral("reseau/") + m_dealer.uid, Carte{{"type", "dealer"},
                                                           {"statut", "actif"},
                                                           {"parent_id", "super"},
                                                           {"solde_credits_talvo_enc", 1000}});
    ecrire(QStringLiteral("reseau/super"), Carte{{"type", "superdealer"}, {"parent_id", "distrib"}});
    ecrire(QStringLiteral("reseau/distrib"), Carte{{"type", "distributeur"}});
    ecrire(QStringLiteral("boutiques/b1"),
           Carte{{"proprietaire_uid", m_proprietaire.uid}, {"dealer_parrain_id", m_dealer.uid}});
    // The rates are percentages of the amount: a credit of 10000 yields 500, 200 and 100 up the
    // network, and one of 1000 yields 30 for a sponsoring shop.
    ecrire(QStringLiteral("config/reseau"),
           Carte{{"commission_recharge_credit", Carte{{"pourcentage_dealer", 5},
                                                      {"pourcentage_superdealer", 2},
                                                      {"pourcentage_distributeur", 1},
                                                      {"pourcentage_parrain_boutique", 3}}}});
}

ReponseServices TestRechargeCredit::appeler(const SessionTest& qui, const Carte& donnees)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/crediterCompteTalvo"),
        QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + qui.jeton.toUtf8()}});
}

void TestRechargeCredit::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

Valeur TestRechargeCredit::champ(const QString& chemin, const QString& nom)
{
    // The result is assigned inside the lambda and read after it, which relies on surServeur
    // having run the lambda by the time it returns.
    std::optional<DocumentStocke> d;
    m_client->surServeur([&](ServeurBackend& s) { d = s.magasin().lire(m_projet, chemin); });
    // A missing document gives an empty Valeur, and the tests expect the same for a field never
    // written, so comparing with Valeur() means that nothing was booked there.
    return d ? d->champs.valeur(nom) : Valeur();
}

qsizetype TestRechargeCredit::compter(const QString& parent, const QString& collection)
{
    qsizetype n = 0;
    m_client->surServeur([&](ServeurBackend& s) {
        RequeteStructuree requete;
        requete.parent = parent;
        requete.collectionId = collection;
        n = s.magasin().executer(m_projet, requete).documents.size();
    });
    return n;
}

void TestRechargeCredit::verifierRefus(const ReponseServices& r, const QString& statut)
{
    // A failing check in here leaves only this helper: Qt Test marks the test as failed, but the
    // caller goes on to its next line.
    QVERIFY2(r.code >= 400, r.brut.constData());
    QCOMPARE(r.statut(), statut);
}

// 10 000 to a shop sponsored by a dealer: 5 %, 2 % and 1 % to the dealer, its parent and that one's parent.
void TestRechargeCredit::commissionsDuReseau()
{
    const ReponseServices r = appeler(
        m_admin,
        Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 10000}, {"notes", "Espèces"}});
    QVERIFY2(r.code == 200, r.brut.constData());
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur(10000));
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("wallet_enc")), Valeur(500));
    QCOMPARE(champ(QStringLiteral("reseau/super"), QStringLiteral("wallet_enc")), Valeur(200));
    QCOMPARE(champ(QStringLiteral("reseau/distrib"), QStringLiteral("wallet_enc")), Valeur(100));
    // The administrator's credit is not drawn from the sponsor: the dealer still holds its initial
    // 1000, unlike in rechargeParUnActeur.
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("solde_credits_talvo_enc")),
             Valeur(1000));
    QCOMPARE(compter(QStringLiteral("boutiques/b1"), QStringLiteral("mouvements_credits_talvo")), 1);
    QCOMPARE(compter(QStringLiteral("reseau/super"), QStringLiteral("mouvements_wallet")), 1);
}

// Without a dealer sponsor, the sponsoring shop gets its percentage; an inactive dealer gets nothing.
void TestRechargeCredit::commissionDuParrainBoutique()
{
    ecrire(QStringLiteral("boutiques/parrain"), Carte{{"nom_enc", "Parrain"}});
    ecrire(QStringLiteral("boutiques/b2"), Carte{{"parrain_boutique_id", "parrain"}});
    QCOMPARE(appeler(m_admin, Carte{{"cibleId", "b2"}, {"typeCible", "boutique"}, {"montant", 1000}}).code,
             200);
    QCOMPARE(champ(QStringLiteral("boutiques/parrain"), QStringLiteral("wallet_enc")), Valeur(30));

    // super is now inactive but keeps its parent, so the climb from the dealer has to pass through
    // it: its own 2 %, which would be 20, is not paid to it, while distrib still gets 1 % of 1000,
    // which is 10.
    ecrire(QStringLiteral("reseau/super"), Carte{{"parent_id", "distrib"}, {"statut", "inactif"}});
    QCOMPARE(appeler(m_admin, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 1000}}).code,
             200);
    QCOMPARE(champ(QStringLiteral("reseau/super"), QStringLiteral("wallet_enc")), Valeur());
    QCOMPARE(champ(QStringLiteral("reseau/distrib"), QStringLiteral("wallet_enc")), Valeur(10));
}

// The same key books once; with another amount it is refused; a key that is not a version 4 UUID too.
void TestRechargeCredit::cleUnique()
{
    const Carte donnees{
        {"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 700}, {"cleIdempotence", cle}};
    QCOMPARE(appeler(m_admin, donnees).code, 200);
    // The repeat answers 200 like the first call, so a client that retries sees a success, yet the
    // balance stays at 700 instead of 1400 and a single movement exists.
    QCOMPARE(appeler(m_admin, donnees).code, 200);
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur(700));
    QCOMPARE(compter(QStringLiteral("boutiques/b1"), QStringLiteral("mouvements_credits_talvo")), 1);

    Carte autre = donnees;
    autre.inserer(QStringLiteral("montant"), 800);
    verifierRefus(appeler(m_admin, autre), QStringLiteral("ALREADY_EXISTS"));
    // The amount is still 800, but the key itself is now malformed, and the expected status is the
    // one for a bad argument rather than for a conflict.
    autre.inserer(QStringLiteral("cleIdempotence"), QStringLiteral("cle-1"));
    verifierRefus(appeler(m_admin, autre), QStringLiteral("INVALID_ARGUMENT"));
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur(700));
}

// An active actor credits a shop from its own credit, never beyond it.
void TestRechargeCredit::rechargeParUnActeur()
{
    // The dealer pays the 400 out of its 1000, leaving 600, and as the sponsor of b1 it also earns
    // 5 % of the amount, 20, in its wallet.
    QCOMPARE(appeler(m_dealer, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 400}}).code,
             200);
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("solde_credits_talvo_enc")),
             Valeur(600));
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur(400));
    QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("wallet_enc")), Valeur(20));

    // 2000 is more than the 600 left, so the call is refused whole: the shop keeps its 400 and
    // gains no second movement.
    verifierRefus(appeler(m_dealer, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 2000}}),
                  QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur(400));
    QCOMPARE(compter(QStringLiteral("boutiques/b1"), QStringLiteral("mouvements_credits_talvo")), 1);
}

void TestRechargeCredit::appelantsRefuses()
{
    verifierRefus(
        appeler(m_dealer, Carte{{"cibleId", "super"}, {"typeCible", "acteur_reseau"}, {"montant", 10}}),
        QStringLiteral("PERMISSION_DENIED"));
    verifierRefus(
        appeler(m_proprietaire, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", 10}}),
        QStringLiteral("PERMISSION_DENIED"));
    verifierRefus(appeler(m_admin, Carte{{"cibleId", "absente"}, {"typeCible", "boutique"}, {"montant", 10}}),
                  QStringLiteral("NOT_FOUND"));
    verifierRefus(appeler(m_admin, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", -5}}),
                  QStringLiteral("INVALID_ARGUMENT"));
    // Two of the refused calls were aimed at b1, and it still has no balance field at all, not
    // even a zero.
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), Valeur());
}

// A balance stays below 10^13 units: the recharge that would pass it is refused whole, in French, and
// the one that reaches the last hundredth below is booked.
void TestRechargeCredit::plageDuGrandLivre_data()
{
    QTest::addColumn<Valeur>("second");
    QTest::addColumn<Valeur>("solde");
    // Both rows follow a first credit of 9000000000000. Adding 999999999999.99 gives
    // 9999999999999.99, one hundredth under 10^13.
    QTest::newRow("jusqu'au dernier centime") << Valeur(999999999999.99) << Valeur(9999999999999.99);
    // A second 9000000000000 would make 18000000000000, past the limit, so the balance expected is
    // the one from before the call.
    QTest::newRow("au-delà de la plage") << Valeur(9000000000000) << Valeur(9000000000000);
}

void TestRechargeCredit::plageDuGrandLivre()
{
    QFETCH(Valeur, second);
    QFETCH(Valeur, solde);
    const auto recharger = [&](const Valeur& montant) {
        return appeler(m_admin, Carte{{"cibleId", "b1"}, {"typeCible", "boutique"}, {"montant", montant}});
    };
    QCOMPARE(recharger(Valeur(9000000000000)).code, 200);
    // Taken between the two credits, so a refused call can be shown to leave the sponsor's
    // commission untouched as well as the shop's balance.
    const Valeur commission = champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("wallet_enc"));
    const ReponseServices r = recharger(second);
    // The row does not say outright that it is refused: an expected balance equal to the first
    // credit means that the second added nothing.
    const bool refuse = solde == Valeur(9000000000000);
    if (refuse) {
        verifierRefus(r, QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(r.message(), QStringLiteral("Montant invalide."));
        QCOMPARE(champ(QStringLiteral("reseau/") + m_dealer.uid, QStringLiteral("wallet_enc")), commission);
    } else {
        QVERIFY2(r.code == 200, r.brut.constData());
    }
    QCOMPARE(champ(QStringLiteral("boutiques/b1"), QStringLiteral("solde_credits_talvo_enc")), solde);
    QCOMPARE(compter(QStringLiteral("boutiques/b1"), QStringLiteral("mouvements_credits_talvo")),
             refuse ? 1 : 2);
}

QTEST_GUILESS_MAIN(TestRechargeCredit)
#include "test_recharge_credit.moc"
