/*
 * Runs plan purchases, add-ons, renewals, expiry and admin assignment through a backend started
 * for the tests, then checks what ended up in the store. Setup writes documents straight into the
 * store on the server side, the call under test goes over HTTP with a user's token, and the shop
 * and its credit movements are then read back from the store. One client and four signed-in
 * sessions are shared by the whole run, while the project name changes before each test function
 * or data row, so documents don't carry over. Expected balances and dates derive from the prices
 * and durations written in init(), so a change there has to be followed through the tests.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/echeance_forfaits.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// Seconds in a day. Where an end date is built or compared in microseconds, it is multiplied by
// 1000000 as well.
const qint64 jour = 86400;

// Builds the fields of a plan document. The defaults describe a plan that can be bought: 30 days,
// no targeting, active and not freemium, so a caller passes just what should differ.
Carte forfait(qint64 prix,
              qint64 jours = 30,
              Carte ciblage = {},
              const QString& statut = QStringLiteral("actif"),
              bool freemium = false)
{
    return Carte{{QStringLiteral("nom"), QStringLiteral("Forfait")},
                 {QStringLiteral("tarif_mensuel_enc"), prix},
                 {QStringLiteral("duree_jours"), jours},
                 {QStringLiteral("statut"), statut},
                 {QStringLiteral("est_freemium"), freemium},
                 {QStringLiteral("ciblage"), Valeur(std::move(ciblage))}};
}

} // namespace

// The shop's plan functions over HTTP against the real backend: choice, pending plan, add-on,
// renewal, the expiry task, the caller check and once-only debits.
class TestFonctionsForfaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void choixSansForfait();
    void choixRefuses_data();
    void choixRefuses();
    void forfaitEnAttente();
    void memeForfaitProlonge();
    void forfaitGratuitSansMouvement();
    void appelantRefuse_data();
    void appelantRefuse();
    void memeIdentifiantDOperation();
    void complement();
    void renouvellementManuel();
    void echeance();
    void mouvementsEcritsParLeBackendSeul();
    void assignationParUnAdministrateur();
    void assignationRefusee_data();
    void assignationRefusee();

private:
    // Calls as the shop's owner. An empty idOperation means that the operation header is not sent
    // at all.
    ReponseServices appeler(const QString& nom, const Carte& donnees, const QByteArray& idOperation = {});
    ReponseServices appelerEn(const SessionTest& session,
                              const QString& nom,
                              const Carte& donnees,
                              const QByteArray& idOperation = {});
    void ecrire(const QString& chemin, const Carte& champs);
    Carte boutique();
    QList<DocumentStocke> mouvements();
    Horodatage maintenant();
    // Rewrites shop b1 from its default fields plus the given ones, so a test can call it again
    // midway to start from a known balance.
    void definirBoutique(std::initializer_list<std::pair<QString, Valeur>> champs);
    void verifierRefus(const ReponseServices& r, const QString& statut, const QString& message);
    Valeur credit() { return boutique().valeur(QStringLiteral("solde_credits_talvo_enc")); }

    // Created once in initTestCase() and used by all the helpers, so nothing here works before
    // that slot has run.
    std::unique_ptr<ClientServices> m_client;
    // Project that the helpers read from and write to. It has to be set before any of them is
    // called, which init() does first.
    QString m_projet;
    int m_projets = 0;
    // The unknown user has an account but no tie to the shop; the admin's right comes from a claim
    // on the account, not from a shop document.
    SessionTest m_proprietaire, m_employe, m_inconnu, m_admin;
};

// Runs once, before the first init(). The accounts are created here and outlive the project
// changes made for the tests.
void TestFonctionsForfaits::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@forfaits.fr"));
    m_employe = m_client->inscrire(QStringLiteral("employe@forfaits.fr"));
    m_inconnu = m_client->inscrire(QStringLiteral("inconnu@forfaits.fr"));
    m_admin = m_client->inscrire(QStringLiteral("admin@forfaits.fr"));
    // The claim is set on the account after sign-up, directly on the server, since the session
    // returned by inscrire() was opened without it.
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("admin_delegue"), true}});
    });
    // Signs in again so that the admin session used by the tests is one opened with the claim
    // already in place. Keeping the sign-up session would leave the admin tests with a token
    // issued before the claim.
    m_admin = m_client->connecter(QStringLiteral("admin@forfaits.fr"));
}

// Qt Test runs this before each test function and, for data-driven ones, before each row. A row
// that debits the shop therefore can't change the balance seen by the next one.
void TestFonctionsForfaits::init()
{
    m_projet = QStringLiteral("forfaits-%1").arg(++m_projets);
    definirBoutique({});
    // The employee is recorded in the shop but with empty permissions, which makes the refusals in
    // appelantRefuse() differ from those of a complete stranger.
    ecrire(QStringLiteral("boutiques/b1/employes/") + m_employe.uid,
           Carte{{QStringLiteral("permissions"), Valeur(Carte())}});
    // Price 500 for 30 days. The next plan differs in both values, 300 for 60 days, so a balance
    // or an end date tells which of the two was applied.
    ecrire(QStringLiteral("forfaits/pro"), forfait(500));
    ecrire(QStringLiteral("forfaits/plus"), forfait(300, 60));
    ecrire(QStringLiteral("forfaits/gratuit"), forfait(0));
    // Excludes b1 by its id, while the price of 100 is well within the default credit, so
    // targeting is what stands in the way of this purchase.
    ecrire(QStringLiteral("forfaits/cible"),
           forfait(100, 30, Carte{{QStringLiteral("boutiques_exclues"), Liste{Valeur("b1")}}}));
    ecrire(QStringLiteral("forfaits/inactif"), forfait(100, 30, {}, QStringLiteral("inactif")));
    ecrire(QStringLiteral("forfaits/freemium"), forfait(0, 30, {}, QStringLiteral("actif"), true));
    // Costs 50 for 10 days; complement() expects a balance of 950 from it.
    ecrire(QStringLiteral("addons_forfait/stock"), Carte{{QStringLiteral("nom"), QStringLiteral("Stock")},
                                                         {QStringLiteral("tarif_mensuel_enc"), 50},
                                                         {QStringLiteral("duree_jours"), 10}});
    // Free but flagged as a welcome add-on, so that a refusal to sell it can't come from lack of
    // credit.
    ecrire(QStringLiteral("addons_forfait/bienvenue"),
           Carte{{QStringLiteral("nom"), QStringLiteral("Bienvenue")},
                 {QStringLiteral("tarif_mensuel_enc"), 0},
                 {QStringLiteral("est_bienvenue"), true}});
}

// Starts from an owned shop with a credit of 1000, then inserts the given fields over it. Passing
// solde_credits_talvo_enc relies on inserer() replacing the value already there: with 499 passed,
// the shop must hold 499, not 1000.
void TestFonctionsForfaits::definirBoutique(std::initializer_list<std::pair<QString, Valeur>> champs)
{
    Carte c{{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
            {QStringLiteral("membres_ids"), Liste{Valeur(m_proprietaire.uid)}},
            {QStringLiteral("solde_credits_talvo_enc"), 1000}};
    for (const auto& [cle, v] : champs)
        c.inserer(cle, v);
    ecrire(QStringLiteral("boutiques/b1"), c);
}

ReponseServices
TestFonctionsForfaits::appeler(const QString& nom, const Carte& donnees, const QByteArray& idOperation)
{
    return appelerEn(m_proprietaire, nom, donnees, idOperation);
}

// Posts to /<project>/us-central1/<function> with the arguments wrapped in a "data" object and the
// session's token as bearer. For example, the first project gives
// /forfaits-1/us-central1/choisirForfaitBoutique.
ReponseServices TestFonctionsForfaits::appelerEn(const SessionTest& session,
                                                 const QString& nom,
                                                 const Carte& donnees,
                                                 const QByteArray& idOperation)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"},
                                                 {"Authorization", "Bearer " + session.jeton.toUtf8()}};
    // Without an identifier the header is left out rather than sent empty, so ordinary calls don't
    // take part in the once-only check.
    if (!idOperation.isEmpty())
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    return m_client->envoyer("POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/") + nom,
                             QByteArray::fromStdString(corps.dump()), entetes);
}

// Commits one write directly in the store, without HTTP, a token or a caller check. That is how
// tests create states that a client could not produce itself.
void TestFonctionsForfaits::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

// Reads the stored document itself, not a reply from the function under test. The lambda fills a
// local variable by reference, so this counts on surServeur() returning after the lambda has run.
// A missing shop gives an empty map.
Carte TestFonctionsForfaits::boutique()
{
    std::optional<DocumentStocke> d;
    m_client->surServeur(
        [&](ServeurBackend& s) { d = s.magasin().lire(m_projet, QStringLiteral("boutiques/b1")); });
    return d ? d->champs : Carte();
}

// The request sets no order, so the tests look at front() at points where a single movement is
// expected.
QList<DocumentStocke> TestFonctionsForfaits::mouvements()
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        RequeteStructuree requete;
        requete.parent = QStringLiteral("boutiques/b1");
        requete.collectionId = QStringLiteral("mouvements_credits_talvo");
        documents = s.magasin().executer(m_projet, requete).documents;
    });
    return documents;
}

// Takes the time from the store rather than from the test process, so expected dates are compared
// against the backend's own clock.
Horodatage TestFonctionsForfaits::maintenant()
{
    Horodatage h;
    m_client->surServeur([&](ServeurBackend& s) { h = s.magasin().maintenant(); });
    return h;
}

// Checks that the call failed with the given status and, unless it is empty, the exact message.
// The Qt Test macros return from this helper alone: after a mismatch the test is marked as failed,
// but the calling function carries on with its next statement.
void TestFonctionsForfaits::verifierRefus(const ReponseServices& r,
                                          const QString& statut,
                                          const QString& message)
{
    QVERIFY2(r.code >= 400, r.brut.constData());
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(r.message(), message);
}

void TestFonctionsForfaits::choixSansForfait()
{
    // Read before the call so that the start of the plan, which the server picks, can be bounded
    // from both sides.
    const Horodatage avant = maintenant();
    const auto r = appeler(QStringLiteral("choisirForfaitBoutique"),
                           {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "pro"}});
    QVERIFY2(r.code == 200, r.brut.constData());
    const Carte b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(500));
    QCOMPARE(b.valeur(QStringLiteral("forfait_id")), Valeur("pro"));
    const qint64 fin = b.valeur(QStringLiteral("forfait_expire_le")).versHorodatage().secondes();
    // The end must lie 30 days, or 2592000 seconds, after some moment between the two clock
    // readings. An exact comparison would fail whenever a second ticks over during the call.
    QVERIFY(fin >= avant.secondes() + 30 * jour && fin <= maintenant().secondes() + 30 * jour);
    const auto m = mouvements();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m.front().champs.valeur(QStringLiteral("type")), Valeur("achat_forfait"));
    // A debit is recorded with a negative amount: the balance goes from 1000 to 500 and the
    // movement says -500.
    QCOMPARE(m.front().champs.valeur(QStringLiteral("montant")), Valeur(-500));
    QCOMPARE(m.front().champs.valeur(QStringLiteral("forfait_id")), Valeur("pro"));
}

// Each row sets up one reason for refusal. The credit column is high enough in every row but the
// first, so the expected message can't be masked by a lack of credit.
void TestFonctionsForfaits::choixRefuses_data()
{
    QTest::addColumn<QString>("forfaitId");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("sansFin");
    QTest::addColumn<QString>("message");
    // One unit below the price of 500, which pins the boundary of the credit check.
    QTest::newRow("crédit insuffisant")
        << "pro" << qint64(499) << false << "Crédit Talvo insuffisant : ce forfait coûte 500 Talvo.";
    QTest::newRow("ciblage") << "cible" << qint64(1000) << false
                             << "Ce forfait n'est pas proposé à votre boutique.";
    QTest::newRow("inactif") << "inactif" << qint64(1000) << false << "Ce forfait n'est pas disponible.";
    // This plan is active and costs nothing, so the freemium flag is the one thing that can make
    // it unavailable.
    QTest::newRow("freemium") << "freemium" << qint64(1000) << false << "Ce forfait n'est pas disponible.";
    // No document has this id. The expected answer is the same as for an inactive plan, so the
    // caller can't tell the two apart.
    QTest::newRow("inconnu") << "absent" << qint64(1000) << false << "Ce forfait n'est pas disponible.";
    // The shop holds a plan without forfait_expire_le. A different plan can't be queued behind it,
    // as there is no end at which it would start.
    QTest::newRow("forfait actuel sans fin")
        << "plus" << qint64(1000) << true << "Votre forfait actuel n'a pas de date de fin.";
}

void TestFonctionsForfaits::choixRefuses()
{
    QFETCH(QString, forfaitId);
    QFETCH(qint64, credit);
    QFETCH(bool, sansFin);
    QFETCH(QString, message);
    if (sansFin)
        definirBoutique({{QStringLiteral("solde_credits_talvo_enc"), Valeur(credit)},
                         {QStringLiteral("forfait_id"), Valeur("pro")}});
    else
        definirBoutique({{QStringLiteral("solde_credits_talvo_enc"), Valeur(credit)}});
    // Taken after the setup so that comparing the whole document later shows that the refusal
    // changed no field, not just that the balance is intact.
    const Carte avant = boutique();
    verifierRefus(appeler(QStringLiteral("choisirForfaitBoutique"),
                          {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), forfaitId}}),
                  QStringLiteral("FAILED_PRECONDITION"), message);
    QCOMPARE(boutique(), avant);
    QVERIFY(mouvements().isEmpty());
}

// Choosing another plan while the current one still runs debits at once but leaves the current
// plan and its end alone; the purchase waits in forfait_suivant.
void TestFonctionsForfaits::forfaitEnAttente()
{
    const Valeur fin(Horodatage::depuisMicrosecondes(maintenant().microsecondes() + 5 * jour * 1000000));
    definirBoutique(
        {{QStringLiteral("forfait_id"), Valeur("pro")}, {QStringLiteral("forfait_expire_le"), fin}});
    const Carte choix{{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "plus"}};
    QVERIFY(appeler(QStringLiteral("choisirForfaitBoutique"), choix).code == 200);
    Carte b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("forfait_id")), Valeur("pro"));
    QCOMPARE(b.valeur(QStringLiteral("forfait_expire_le")), fin);
    QCOMPARE(b.valeur(QStringLiteral("forfait_suivant"))[QStringLiteral("forfait_id")], Valeur("plus"));
    QVERIFY(b.valeur(QStringLiteral("forfait_suivant"))[QStringLiteral("paye_le")].estHorodatage());
    // The price of the new plan, 300, is taken right away: 1000 - 300 = 700.
    QCOMPARE(b.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(700));

    // A paid pending plan is never overwritten, not even by the current plan again.
    const Carte memeForfait{{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "pro"}};
    // The remaining 700 would cover the 500 asked here, so the refusal comes from the pending plan
    // and not from the balance.
    verifierRefus(appeler(QStringLiteral("choisirForfaitBoutique"), memeForfait),
                  QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Un forfait est déjà en attente pour cette boutique."));
    QCOMPARE(boutique(), b);
    QCOMPARE(mouvements().size(), 1);
}

// Buying the plan that is already running adds its duration to the current end instead of to the
// present time. With 5 days left, the end moves to 35 days from now, so the paid days are not
// lost.
void TestFonctionsForfaits::memeForfaitProlonge()
{
    const Horodatage fin = Horodatage::depuisMicrosecondes(maintenant().microsecondes() + 5 * jour * 1000000);
    definirBoutique(
        {{QStringLiteral("forfait_id"), Valeur("pro")}, {QStringLiteral("forfait_expire_le"), Valeur(fin)}});
    QVERIFY(appeler(QStringLiteral("choisirForfaitBoutique"),
                    {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "pro"}})
                .code == 200);
    const Carte b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("forfait_expire_le")).versHorodatage().secondes(),
             fin.secondes() + 30 * jour);
    // An extension goes straight into the end date, so no pending plan may appear.
    QVERIFY(!b.contient(QStringLiteral("forfait_suivant")));
}

// A price of zero still activates the plan, but leaves the balance at 1000 and writes no movement,
// not even one with a zero amount.
void TestFonctionsForfaits::forfaitGratuitSansMouvement()
{
    QVERIFY(appeler(QStringLiteral("choisirForfaitBoutique"),
                    {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "gratuit"}})
                .code == 200);
    QCOMPARE(boutique().valeur(QStringLiteral("forfait_id")), Valeur("gratuit"));
    QCOMPARE(credit(), Valeur(1000));
    QVERIFY(mouvements().isEmpty());
}

// Crosses two callers with five functions, giving ten rows. Plan functions and wallet functions
// answer with different messages, hence the two texts.
void TestFonctionsForfaits::appelantRefuse_data()
{
    QTest::addColumn<QString>("qui");
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("message");
    const QString forfait = QStringLiteral("Seul le propriétaire de la boutique peut gérer son forfait.");
    const QString portefeuille = QStringLiteral("Vous n'avez pas accès à cette boutique.");
    for (const char* qui : {"employe", "inconnu"}) {
        QTest::addRow("%s choisit un forfait", qui) << qui << "choisirForfaitBoutique" << forfait;
        QTest::addRow("%s choisit un complément", qui) << qui << "choisirAddonBoutique" << forfait;
        QTest::addRow("%s renouvelle", qui) << qui << "renouvelerForfaitManuel" << forfait;
        QTest::addRow("%s convertit", qui) << qui << "convertirWalletEnCreditTalvo" << portefeuille;
        QTest::addRow("%s retire", qui) << qui << "demanderRetrait" << portefeuille;
    }
}

void TestFonctionsForfaits::appelantRefuse()
{
    QFETCH(QString, qui);
    QFETCH(QString, fonction);
    QFETCH(QString, message);
    // The wallet holds 1000 and the request asks for 100, so the wallet functions have no shortage
    // to report in place of the missing right.
    definirBoutique({{QStringLiteral("wallet_enc"), Valeur(1000)}});
    const Carte avant = boutique();
    // One set of arguments serves all five functions: the plan, the add-on and the amount are
    // present whichever one the row calls.
    const Carte donnees{{QStringLiteral("boutiqueId"), "b1"},
                        {QStringLiteral("forfaitId"), "pro"},
                        {QStringLiteral("addonId"), "stock"},
                        {QStringLiteral("typeEntite"), "boutique"},
                        {QStringLiteral("montant"), 100}};
    verifierRefus(appelerEn(qui == QLatin1String("employe") ? m_employe : m_inconnu, fonction, donnees),
                  QStringLiteral("PERMISSION_DENIED"), message);
    QCOMPARE(boutique(), avant);
    QVERIFY(mouvements().isEmpty());
}

// Sends the same purchase twice under one operation identifier. The repeat must also answer 200,
// as a client retrying after a lost reply expects, yet the credit drops once, from 1000 to 500,
// with a single movement.
void TestFonctionsForfaits::memeIdentifiantDOperation()
{
    const Carte choix{{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("forfaitId"), "pro"}};
    const auto premier = appeler(QStringLiteral("choisirForfaitBoutique"), choix, "choix-1");
    const auto second = appeler(QStringLiteral("choisirForfaitBoutique"), choix, "choix-1");
    QVERIFY2(premier.code == 200, premier.brut.constData());
    QCOMPARE(second.code, 200);
    QCOMPARE(credit(), Valeur(500));
    QCOMPARE(mouvements().size(), 1);
}

void TestFonctionsForfaits::complement()
{
    const Horodatage avant = maintenant();
    QVERIFY(appeler(QStringLiteral("choisirAddonBoutique"),
                    {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("addonId"), "stock"}})
                .code == 200);
    const Carte b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(950));
    const Liste& addons = b.valeur(QStringLiteral("addons_actifs")).liste();
    QCOMPARE(addons.size(), size_t(1));
    const Carte& element = addons.front().carte();
    // The stored entry holds exactly these three keys; an added field would fail here.
    QCOMPARE(element.cles(), (QStringList{"addon_id", "date_debut", "date_fin"}));
    const Horodatage debut = element.valeur(QStringLiteral("date_debut")).versHorodatage();
    // The stored start has microsecond precision, so the earlier reading is truncated in the same
    // way. Otherwise a start within the same microsecond could look earlier than the reading taken
    // before it.
    QVERIFY(!(debut < avant.tronqueMicrosecondes()));
    QCOMPARE(debut, debut.tronqueMicrosecondes());
    // The end is computed from the stored start, so this can be exact: 10 days, or 864000000000
    // microseconds, later.
    QCOMPARE(element.valeur(QStringLiteral("date_fin")).versHorodatage().microsecondes(),
             debut.microsecondes() + 10 * jour * 1000000);
    QCOMPARE(mouvements().front().champs.valeur(QStringLiteral("type")), Valeur("achat_addon"));

    verifierRefus(appeler(QStringLiteral("choisirAddonBoutique"),
                          {{QStringLiteral("boutiqueId"), "b1"}, {QStringLiteral("addonId"), "bienvenue"}}),
                  QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Ce complément n'est pas disponible."));
    // A slash in the shop id would change the document path, so the argument itself is rejected.
    // The empty message means that the status alone is compared.
    verifierRefus(appeler(QStringLiteral("choisirAddonBoutique"),
                          {{QStringLiteral("boutiqueId"), "b1/x"}, {QStringLiteral("addonId"), "stock"}}),
                  QStringLiteral("INVALID_ARGUMENT"), QString());
}

// Takes the same call through four states of the shop: no plan, not yet expired, expired with
// enough credit, and expired with too little.
void TestFonctionsForfaits::renouvellementManuel()
{
    const Carte args{{QStringLiteral("boutiqueId"), "b1"}};
    verifierRefus(appeler(QStringLiteral("renouvelerForfaitManuel"), args),
                  QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Aucun forfait à renouveler."));

    // Read once, so that both end dates are placed around the same instant, one minute after it
    // and one minute before.
    const qint64 us = maintenant().microsecondes();
    const Valeur dansUneMinute(Horodatage::depuisMicrosecondes(us + 60000000));
    definirBoutique({{QStringLiteral("forfait_id"), Valeur("pro")},
                     {QStringLiteral("forfait_expire_le"), dansUneMinute}});
    // Renewing before the end succeeds but does nothing: the date and the credit of 1000 stay as
    // they were. A repeated click is therefore not charged.
    QVERIFY(appeler(QStringLiteral("renouvelerForfaitManuel"), args).code == 200);
    QCOMPARE(boutique().valeur(QStringLiteral("forfait_expire_le")), dansUneMinute);
    QCOMPARE(credit(), Valeur(1000));

    const Valeur ilYaUneMinute(Horodatage::depuisMicrosecondes(us - 60000000));
    definirBoutique({{QStringLiteral("forfait_id"), Valeur("pro")},
                     {QStringLiteral("forfait_expire_le"), ilYaUneMinute}});
    QVERIFY(appeler(QStringLiteral("renouvelerForfaitManuel"), args).code == 200);
    QCOMPARE(credit(), Valeur(500));
    // The new period has to count from the renewal, not from the old end. Counting from the old
    // end would give a date 60 seconds short of this bound.
    QVERIFY(boutique().valeur(QStringLiteral("forfait_expire_le")).versHorodatage().secondes() >=
            us / 1000000 + 30 * jour);
    QCOMPARE(mouvements().front().champs.valeur(QStringLiteral("type")), Valeur("renouvellement_forfait"));

    // An expired plan with 100 in credit against a price of 500. The call must fail and leave the
    // 100 untouched.
    definirBoutique({{QStringLiteral("forfait_id"), Valeur("pro")},
                     {QStringLiteral("forfait_expire_le"), ilYaUneMinute},
                     {QStringLiteral("solde_credits_talvo_enc"), Valeur(100)}});
    verifierRefus(appeler(QStringLiteral("renouvelerForfaitManuel"), args),
                  QStringLiteral("FAILED_PRECONDITION"),
                  QStringLiteral("Crédit Talvo insuffisant pour renouveler le forfait."));
    QCOMPARE(credit(), Valeur(100));
}

// Prepares four shops whose plan ends in one day and runs the expiry task before and after that
// moment. They differ in balance, automatic renewal and pending plan, so each takes a different
// path through the task.
void TestFonctionsForfaits::echeance()
{
    const Valeur dansUnJour(Horodatage::depuisMicrosecondes(maintenant().microsecondes() + jour * 1000000));
    const Carte suivant{{QStringLiteral("forfait_id"), "plus"}, {QStringLiteral("paye_le"), dansUnJour}};
    const auto boutiqueAvec = [&](const char* id, qint64 solde, bool auto_, bool enAttente) {
        Carte c{{QStringLiteral("proprietaire_uid"), m_proprietaire.uid},
                {QStringLiteral("solde_credits_talvo_enc"), solde},
                {QStringLiteral("forfait_id"), "pro"},
                {QStringLiteral("forfait_expire_le"), dansUnJour},
                {QStringLiteral("renouvellement_auto"), auto_}};
        if (enAttente)
            c.inserer(QStringLiteral("forfait_suivant"), Valeur(suivant));
        ecrire(QStringLiteral("boutiques/") + QString::fromLatin1(id), c);
    };
    // The pending plan is already paid for, so it has to start even with a balance of zero.
    boutiqueAvec("attente", 0, false, true);
    // 1200 covers two renewals at 500. If the task charged twice, the balance would end at 200
    // instead of the 700 checked below.
    boutiqueAvec("auto", 1200, true, false);
    // Automatic renewal is on, but 100 can't pay the 500 due.
    boutiqueAvec("pauvre", 100, true, false);
    // Has enough credit to renew, but automatic renewal is off, so the task must leave it expired.
    boutiqueAvec("manuel", 1000, false, false);
    const auto lireB = [&](const char* id) {
        std::optional<DocumentStocke> d;
        m_client->surServeur([&](ServeurBackend& s) {
            d = s.magasin().lire(m_projet, QStringLiteral("boutiques/") + QString::fromLatin1(id));
        });
        return d->champs;
    };
    // Runs the task directly on the server, so the test doesn't depend on when a timer would start
    // it.
    const auto passe = [&] { m_client->surServeur([](ServeurBackend& s) { s.echeances().appliquer(); }); };

    // A pass before the end date must not charge anyone early.
    passe();
    QCOMPARE(lireB("auto").valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(1200));

    // Moves the clock 86460 seconds ahead, a minute past the end date of the four shops, without
    // waiting.
    m_client->avancerHorlogeDocuments(jour + 60);
    passe();
    // The second pass is deliberate: once a plan is renewed or activated, running the task again
    // must change nothing.
    passe();
    const Carte attente = lireB("attente");
    QCOMPARE(attente.valeur(QStringLiteral("forfait_id")), Valeur("plus"));
    QVERIFY(!attente.contient(QStringLiteral("forfait_suivant")));
    // The activated plan lasts 60 days, so more than 59 must remain. The margin absorbs the minute
    // by which the clock overshot the end, and the 30 days of the old plan could not satisfy it.
    QVERIFY(maintenant().secondes() + 59 * jour <
            attente.valeur(QStringLiteral("forfait_expire_le")).versHorodatage().secondes());
    QCOMPARE(attente.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(0));
    const Carte renouvelee = lireB("auto");
    QCOMPARE(renouvelee.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(700));
    QVERIFY(maintenant() < renouvelee.valeur(QStringLiteral("forfait_expire_le")).versHorodatage());
    const Carte pauvre = lireB("pauvre");
    // A renewal that can't be paid leaves both the balance and the old end date in place, with no
    // partial debit.
    QCOMPARE(pauvre.valeur(QStringLiteral("solde_credits_talvo_enc")), Valeur(100));
    QCOMPARE(pauvre.valeur(QStringLiteral("forfait_expire_le")), dansUnJour);
    QCOMPARE(lireB("manuel").valeur(QStringLiteral("forfait_expire_le")), dansUnJour);
}

void TestFonctionsForfaits::mouvementsEcritsParLeBackendSeul()
{
    // In this document format an integer travels as a string, hence the quotes around 5000.
    const JsonTest corps = {{"fields", {{"montant_enc", {{"integerValue", "5000"}}}}}};
    for (const char* collection : {"mouvements_wallet", "mouvements_credits_talvo"}) {
        const QString chemin =
            QStringLiteral("/boutiques/b1/") + QString::fromLatin1(collection) + QStringLiteral("/faux");
        // The shop's own owner is refused as well as the employee: a client able to write
        // movements could forge its credit history.
        for (const SessionTest* qui : {&m_proprietaire, &m_employe})
            QCOMPARE(m_client->document("PATCH", m_projet, chemin, qui->jeton, corps).code, 403);
        // A 404 shows two things: the refused writes created no document, and the owner got past
        // the access check for reading, which would have answered 403.
        QCOMPARE(m_client->document("GET", m_projet, chemin, m_proprietaire.jeton).code, 404);
    }
}

// The plan and its period are set without debit; no end deletes the end; a paid pending plan stays.
void TestFonctionsForfaits::assignationParUnAdministrateur()
{
    const Carte suivant{{QStringLiteral("forfait_id"), "plus"},
                        {QStringLiteral("paye_le"), Valeur(maintenant())}};
    definirBoutique({{QStringLiteral("forfait_suivant"), Valeur(suivant)}});
    // The end carries 123 microseconds on purpose, to show that the fraction survives parsing and
    // storage.
    const auto r = appelerEn(m_admin, QStringLiteral("assignerForfaitAdmin"),
                             Carte{{QStringLiteral("boutiqueId"), "b1"},
                                   {QStringLiteral("forfaitId"), "pro"},
                                   {QStringLiteral("dateDebut"), "2026-03-04T23:00:00.000Z"},
                                   {QStringLiteral("dateFin"), "2026-04-04T23:00:00.000123Z"},
                                   {QStringLiteral("appareilId"), "poste-1"}});
    QVERIFY2(r.code == 200, r.brut.constData());
    Carte b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("forfait_id")), Valeur("pro"));
    // The date was sent with .000 and is compared without a fraction: both spellings name the same
    // instant.
    QCOMPARE(b.valeur(QStringLiteral("forfait_debut_le")),
             Valeur(Horodatage::depuisRfc3339(u"2026-03-04T23:00:00Z")));
    QCOMPARE(b.valeur(QStringLiteral("forfait_expire_le")).versHorodatage().microsecondes() % 1000000, 123);
    QCOMPARE(b.valeur(QStringLiteral("forfait_suivant")), Valeur(suivant));
    // The author is taken from the admin's session, as the request carries no author, whereas the
    // device id comes from the request.
    QCOMPARE(b.valeur(QStringLiteral("auteur_id")), Valeur(m_admin.uid));
    QCOMPARE(b.valeur(QStringLiteral("appareil_id")), Valeur("poste-1"));
    QCOMPARE(credit(), Valeur(1000));
    QVERIFY(mouvements().isEmpty());

    // Assigns again without dateFin. The end stored by the first call must be removed rather than
    // kept, since the new plan would otherwise inherit the old one's end.
    QCOMPARE(appelerEn(m_admin, QStringLiteral("assignerForfaitAdmin"),
                       Carte{{QStringLiteral("boutiqueId"), "b1"},
                             {QStringLiteral("forfaitId"), "plus"},
                             {QStringLiteral("dateDebut"), "2026-03-04T23:00:00.000Z"}})
                 .code,
             200);
    b = boutique();
    QCOMPARE(b.valeur(QStringLiteral("forfait_id")), Valeur("plus"));
    QVERIFY(!b.contient(QStringLiteral("forfait_expire_le")));
}

// Each row breaks one condition and keeps the others valid, so the expected status has a single
// cause. Unlike a purchase, an assignment tells the admin whether a plan is missing, freemium or
// inactive.
void TestFonctionsForfaits::assignationRefusee_data()
{
    QTest::addColumn<bool>("administrateur");
    QTest::addColumn<QString>("forfait");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // Later than the start of 4 March 2026 that assignationRefusee() sends, so rows using it have
    // a valid period.
    const QString fin = QStringLiteral("2026-04-01T00:00:00.000Z");
    // The shop's owner sends a request that would be valid from an admin; owning the shop does not
    // give the right to assign a plan.
    QTest::newRow("propriétaire") << false << "pro" << fin << "PERMISSION_DENIED"
                                  << "Réservé aux administrateurs.";
    QTest::newRow("forfait absent") << true << "absent" << fin << "NOT_FOUND"
                                    << "Forfait introuvable.";
    QTest::newRow("freemium") << true << "freemium" << fin << "FAILED_PRECONDITION"
                              << "Le forfait freemium ne s'assigne pas manuellement.";
    QTest::newRow("inactif") << true << "inactif" << fin << "FAILED_PRECONDITION"
                             << "Ce forfait est inactif.";
    QTest::newRow("date illisible") << true << "pro"
                                    << "demain"
                                    << "INVALID_ARGUMENT"
                                    << "Dates invalides.";
    // Readable, but 1 March comes before the start on 4 March, so this reaches the order check
    // rather than the parsing one.
    QTest::newRow("fin avant le début") << true << "pro"
                                        << "2026-03-01T00:00:00.000Z"
                                        << "INVALID_ARGUMENT"
                                        << "La date de fin doit être postérieure à la date de début.";
}

void TestFonctionsForfaits::assignationRefusee()
{
    QFETCH(bool, administrateur);
    QFETCH(QString, forfait);
    QFETCH(QString, fin);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const Carte avant = boutique();
    verifierRefus(appelerEn(administrateur ? m_admin : m_proprietaire, QStringLiteral("assignerForfaitAdmin"),
                            Carte{{QStringLiteral("boutiqueId"), "b1"},
                                  {QStringLiteral("forfaitId"), forfait},
                                  {QStringLiteral("dateDebut"), "2026-03-04T23:00:00.000Z"},
                                  {QStringLiteral("dateFin"), fin}}),
                  statut, message);
    // Whatever the reason for refusal, the shop document must be the same as before the call,
    // field for field.
    QCOMPARE(boutique(), avant);
}

// Generates a main() with a core application and no GUI, so the tests run without a display. The
// .moc file is included below because the Q_OBJECT class is declared in a source file, and its
// slots must be defined in this same unit.
QTEST_GUILESS_MAIN(TestFonctionsForfaits)
#include "test_fonctions_forfaits.moc"
