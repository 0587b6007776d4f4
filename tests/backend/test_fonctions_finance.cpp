/*
 * Runs the treasury and charge-payment calls as HTTP POSTs against a backend started by the test
 * client, then reads the stored documents to check what was written. One client and one set of
 * signed-in roles are created in initTestCase() and shared by the whole run, while init() puts the
 * shop back to a known state before each test or data row. A test seeds extra documents with
 * ecrire(), sends a request through appeler(), and inspects the outcome with lire() or sous().
 * Because the server outlives each test, anything init() does not reset stays visible to the later
 * ones.
 */
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Builds a complete request for an outgoing movement of 5000 unless told otherwise. Tests that
// need an entry swap the two accounts and must also overwrite "type", because it is fixed to
// "sortie" here. The null receptionLieeId stands for no linked reception: sortieBancaire() checks
// that it leaves no field in the stored document.
Carte mouvement(const char* source, const char* destination, Valeur montant = 5000)
{
    return {{"boutiqueId", "b1"},  {"type", "sortie"},
            {"source", source},    {"destination", destination},
            {"montant", montant},  {"notes", "Remboursement dette fournisseur"},
            {"appareilId", "app"}, {"receptionLieeId", nullptr}};
}

} // namespace

// enregistrerMouvementTresorerie over HTTP against the real backend.
class TestFonctionsFinance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order, initTestCase() once and init() before each
    // test function and each data row. A slot named like a test plus "_data" is not a test: it
    // supplies the rows that the test reads with QFETCH.
    void initTestCase();
    void init();
    void sortieBancaire();
    void sortieDeCaisse_data();
    void sortieDeCaisse();
    void refus_data();
    void refus();
    void soldeBancaireExact_data();
    void soldeBancaireExact();
    void uneFoisParOperation();
    void lienSortieReception_data();
    void lienSortieReception();
    void lienUneFoisParOperation();
    void tvaReversee();
    void paiementCharge_data();
    void paiementCharge();

private:
    // Sends one callable request as the given role. Leaving idOperation empty sends no operation
    // id, so two such calls count as two separate operations; tvaReversee() relies on that.
    ReponseServices appeler(const Carte& donnees,
                            const QString& role,
                            const QByteArray& idOperation = {},
                            const QString& fonction = QStringLiteral("enregistrerMouvementTresorerie"));
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    // Lists the shop's stored documents that lie under a collection of this name, at whatever
    // depth.
    QList<DocumentStocke> sous(const QString& collection);

    // Created in initTestCase() and kept to the end of the run, so stored documents carry over
    // from one test to the next unless something deletes them.
    std::unique_ptr<ClientServices> m_client;
    // Sign-in result by role name, giving the uid used in documents and the token used in
    // requests.
    QHash<QString, SessionTest> m_sessions;
};

void TestFonctionsFinance::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Mid-day: the daily aggregates' day is the clock's, whatever the hour of the run.
    m_client->horlogeDocuments().placer(
        Horodatage::depuisQDateTime(QDateTime(QDate(2030, 6, 12), QTime(10, 0))));
    // Sign-up comes first because the employee documents below are stored under the uid it
    // returns.
    for (const char* role : {"proprietaire", "caissier", "tresorier", "sansDroit", "receptionniste"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@finance.fr")));
    // Each employee gets exactly one permission entry, so that a test can tie acceptance or
    // refusal to it. The owner is left out on purpose of the data: that role gets its rights from
    // proprietaire_uid in the shop document, written by init().
    const QList<QPair<QString, Carte>> employes = {
        {QStringLiteral("caissier"),
         Carte{{"achats_fournisseurs", Carte{{"enregistrer_paiement_fournisseur", true}}}}},
        {QStringLiteral("tresorier"), Carte{{"finance", Carte{{"gerer_tresorerie", true}}}}},
        {QStringLiteral("sansDroit"), Carte{{"finance", Carte{{"gerer_tresorerie", false}}}}},
        {QStringLiteral("receptionniste"),
         Carte{{"achats_fournisseurs", Carte{{"enregistrer_reception", true}}}}}};
    for (const auto& [role, permissions] : employes)
        ecrire(boutique + "/employes/" + m_sessions[role].uid,
               {{"uid", m_sessions[role].uid}, {"permissions", permissions}});
}

// A shop with a bank balance of 20000, a session till, the cashier's session open.
void TestFonctionsFinance::init()
{
    m_client->surServeur([](ServeurBackend& s) {
        // The filter looks for the collection name anywhere in the path, so documents nested below
        // a session or a charge go too. Rows that expect 0 session movements after a row that made
        // one depend on this. Employees and daily aggregates are kept, which is why tvaReversee()
        // clears the aggregates itself.
        for (const DocumentStocke& d : s.magasin().descendants(projet, boutique))
            if (d.chemin.contains("/mouvements_tresorerie/") || d.chemin.contains("/sessions_caisse/") ||
                d.chemin.contains("/receptions/") || d.chemin.contains("/charges/"))
                s.magasin().valider(projet, {[&] {
                                        Ecriture e;
                                        e.genre = Ecriture::Genre::Suppression;
                                        e.chemin = d.chemin;
                                        return e;
                                    }()});
    });
    // Rewriting the shop before each row brings the balance back to 20000 and drops settings left
    // by earlier rows. The XAF rows of soldeBancaireExact_data() come after EUR rows and would
    // otherwise still find devise_code set.
    ecrire(boutique, {{"proprietaire_uid", m_sessions["proprietaire"].uid},
                      {"membres_ids", Liste{m_sessions["proprietaire"].uid}},
                      {"solde_bancaire_enc", 20000},
                      {"config_caisse", Carte{{"mode", "session"}}}});
    // The open session belongs to the cashier alone. The other roles have none, which
    // sortieDeCaisse() uses to get its refusal.
    ecrire(boutique + "/sessions_caisse/s1",
           {{"employe_id", m_sessions["caissier"].uid}, {"statut", "ouverte"}});
}

ReponseServices TestFonctionsFinance::appeler(const Carte& donnees,
                                              const QString& role,
                                              const QByteArray& idOperation,
                                              const QString& fonction)
{
    // The arguments travel under "data", the envelope of the callable protocol, and the answer
    // comes back under "result" or "error", which is where the tests read it.
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    // The role must be one registered in initTestCase(): QHash's operator[] would silently insert
    // an empty session for another name, and the request would go out with no usable token.
    QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}};
    // The header is left out altogether when there is no id, rather than sent empty.
    if (!idOperation.isEmpty())
        entetes.append({"X-Talvo-Id-Operation", idOperation});
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/") + fonction,
                             QByteArray::fromStdString(corps.dump()), entetes);
}

void TestFonctionsFinance::ecrire(const QString& chemin, const Carte& champs)
{
    // Writes straight into the store, without going through HTTP or a role, so a test can set up
    // states that the functions themselves would refuse to create.
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        // No mask is set on this write. Callers that want to change one field of the shop
        // therefore read the document, modify the copy and write all of it back, so that the
        // balance and the owner are kept.
        s.magasin().valider(projet, {e});
    });
}

std::optional<Carte> TestFonctionsFinance::lire(const QString& chemin)
{
    // The lambda fills this local through a reference and the value is returned right after, so
    // the helper relies on surServeur() having finished the lambda when it returns. An absent
    // document gives nullopt.
    std::optional<Carte> champs;
    m_client->surServeur([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

QList<DocumentStocke> TestFonctionsFinance::sous(const QString& collection)
{
    QList<DocumentStocke> documents;
    m_client->surServeur([&](ServeurBackend& s) {
        // The slashes on both sides keep a name from matching part of a longer one. Tests check
        // the size before using front(), since the helper promises no order of its own.
        for (const DocumentStocke& d : s.magasin().descendants(projet, boutique))
            if (d.chemin.contains(QLatin1Char('/') + collection + QLatin1Char('/')))
                documents.append(d);
    });
    return documents;
}

void TestFonctionsFinance::sortieBancaire()
{
    // The treasurer's gerer_tresorerie permission is enough here. The bank goes from 20000 to
    // 20000 - 5000 = 15000.
    const auto r = appeler(mouvement("bancaire", "administration"), QStringLiteral("tresorier"));
    QCOMPARE(r.code, 200);
    QCOMPARE(lire(boutique)->valeur("solde_bancaire_enc"), Valeur(15000));
    const QList<DocumentStocke> m = sous(QStringLiteral("mouvements_tresorerie"));
    QCOMPARE(m.size(), 1);
    // The id in the answer must be the last segment of the stored path, so a caller can find the
    // document again from the reply.
    QCOMPARE(QString::fromStdString(r.json["result"]["mouvementId"].get<std::string>()),
             m.front().chemin.section('/', -1));
    const Carte& c = m.front().champs;
    QCOMPARE(c.valeur("type"), Valeur("sortie"));
    QCOMPARE(c.valeur("montant_enc"), Valeur(5000));
    QCOMPARE(c.valeur("notes"), Valeur("Remboursement dette fournisseur"));
    QCOMPARE(c.valeur("auteur_id"), Valeur(m_sessions["tresorier"].uid));
    // Options that were null or not given must be absent from the document, not stored as null.
    QVERIFY(!c.contient("reception_liee_id"));
    QVERIFY(!c.contient("motif"));
    QVERIFY(c.valeur("modif_timestamp").estHorodatage());
    // The cashier's session is open at this point, yet a movement between bank and administration
    // must not appear in it.
    QVERIFY(sous(QStringLiteral("mouvements_financiers")).isEmpty());
}

void TestFonctionsFinance::sortieDeCaisse_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("modeCaisse");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mouvementsSession");
    // The rows vary who asks and how the till is run. The cashier owns the open session, so one
    // session movement is expected. The treasurer is refused in "session" mode even though the
    // cashier's session is open: another person's session does not count. In "libre" mode the same
    // treasurer passes, and no session movement is written.
    QTest::newRow("session ouverte") << "caissier"
                                     << "session" << 200 << 1;
    QTest::newRow("sans session") << "tresorier"
                                  << "session" << 400 << 0;
    QTest::newRow("caisse libre") << "tresorier"
                                  << "libre" << 200 << 0;
}

void TestFonctionsFinance::sortieDeCaisse()
{
    QFETCH(QString, role);
    QFETCH(QString, modeCaisse);
    QFETCH(int, code);
    QFETCH(int, mouvementsSession);
    // Starts from the shop as init() left it and changes only the till mode, so the balance
    // checked at the end is still there.
    Carte b = *lire(boutique);
    b["config_caisse"] = Carte{{"mode", modeCaisse}};
    ecrire(boutique, b);
    const auto r = appeler(mouvement("caisse", "administration", 2500), role);
    QCOMPARE(r.code, code);
    if (code != 200) {
        QCOMPARE(r.statut(), QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(r.message(),
                 QStringLiteral(
                     "Aucune session de caisse ouverte : ouvrez une session avant un mouvement de caisse."));
    }
    // A refusal must leave nothing behind, and an accepted call exactly one treasury movement,
    // whether or not a session movement goes with it.
    QCOMPARE(sous(QStringLiteral("mouvements_tresorerie")).size(), code == 200 ? 1 : 0);
    const QList<DocumentStocke> session = sous(QStringLiteral("mouvements_financiers"));
    QCOMPARE(session.size(), mouvementsSession);
    if (mouvementsSession) {
        QCOMPARE(session.front().champs.valeur("type"), Valeur("sortie_tresorerie"));
        QCOMPARE(session.front().champs.valeur("montant_enc"), Valeur(2500));
        QCOMPARE(session.front().champs.valeur("mode"), Valeur("especes"));
    }
    // Money leaving the till for the administration must not touch the bank balance, in the
    // accepted rows as in the refused one.
    QCOMPARE(lire(boutique)->valeur("solde_bancaire_enc"), Valeur(20000));
}

void TestFonctionsFinance::refus_data()
{
    QTest::addColumn<Valeur>("donnees");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("statut");
    // Apart from this permission row, the requests are sent as the owner, so their refusal comes
    // from the arguments and not from a missing right.
    QTest::newRow("employé sans droit") << Valeur(mouvement("bancaire", "administration")) << "sansDroit"
                                        << "PERMISSION_DENIED";
    QTest::newRow("même compte") << Valeur(mouvement("bancaire", "bancaire")) << "proprietaire"
                                 << "INVALID_ARGUMENT";
    QTest::newRow("montant nul") << Valeur(mouvement("bancaire", "administration", 0)) << "proprietaire"
                                 << "INVALID_ARGUMENT";
    Carte motif = mouvement("bancaire", "administration");
    motif.inserer("motif", "tva_reversee"); // the shop is not concerned by VAT
    QTest::newRow("motif TVA sans TVA") << Valeur(motif) << "proprietaire"
                                        << "INVALID_ARGUMENT";
    Carte reception = mouvement("bancaire", "administration");
    // Replaces the null reception of mouvement() with an id that no document has. For this
    // function an unknown reception is an invalid argument, whereas lierSortieTresorerieAReception
    // answers NOT_FOUND.
    reception["receptionLieeId"] = "inconnue";
    QTest::newRow("réception inconnue") << Valeur(reception) << "proprietaire"
                                        << "INVALID_ARGUMENT";
}

void TestFonctionsFinance::refus()
{
    QFETCH(Valeur, donnees);
    QFETCH(QString, role);
    QFETCH(QString, statut);
    const auto r = appeler(donnees.carte(), role);
    QCOMPARE(r.statut(), statut);
    // The status alone is not enough: the check must come before any write, so there is no
    // movement and the balance is still 20000.
    QVERIFY(sous(QStringLiteral("mouvements_tresorerie")).isEmpty());
    QCOMPARE(lire(boutique)->valeur("solde_bancaire_enc"), Valeur(20000));
}

// Bank movements in a currency with decimals (EUR) or without (XAF): the balance is the exact decimal sum,
// an amount that is 0 in the currency's minor units is refused, an amount is kept as given.
void TestFonctionsFinance::soldeBancaireExact_data()
{
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QList<double>>("variations"); // above 0: into the bank, below: out of it
    QTest::addColumn<Valeur>("solde");
    QTest::addColumn<int>("refusees");
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004, so a plain running sum may
    // drift; the expected balance is 20000.3.
    QTest::newRow("EUR 0.1 + 0.2") << 2 << QList<double>{0.1, 0.2} << Valeur(20000.3) << 0;
    // The expected value is the real 20000.0, not the integer 20000: once real amounts have been
    // added the balance stays real, even when they cancel out.
    QTest::newRow("EUR 0.1 + 0.2 - 0.3") << 2 << QList<double>{0.1, 0.2, -0.3} << Valeur(20000.0) << 0;
    // 0.004 is 0.00 at two decimals, so it is refused and the balance remains the integer written
    // by init().
    QTest::newRow("EUR sous le centime") << 2 << QList<double>{0.004} << Valeur(20000) << 1;
    QTest::newRow("EUR 1234.56 - 0.06") << 2 << QList<double>{1234.56, -0.06} << Valeur(21234.5) << 0;
    QTest::newRow("XAF sous l'unité") << 0 << QList<double>{0.4} << Valeur(20000) << 1;
    // With no decimals 0.4 counts as 0 and is refused, but 12.5 does not, and it is then taken
    // unrounded: 20000 - 12.5 = 19987.5.
    QTest::newRow("XAF réel gardé") << 0 << QList<double>{-12.5} << Valeur(19987.5) << 0;
}

void TestFonctionsFinance::soldeBancaireExact()
{
    QFETCH(int, decimales);
    QFETCH(QList<double>, variations);
    QFETCH(Valeur, solde);
    QFETCH(int, refusees);
    // The currency document is written for every row, but the shop points to it only when the row
    // asks for 2 decimals. The XAF rows leave the shop without a devise_code.
    ecrire(QStringLiteral("devises/EUR"), {{"code", "EUR"}, {"decimales", 2}});
    if (decimales == 2)
        m_client->surServeur([](ServeurBackend& s) {
            Ecriture e;
            e.chemin = boutique;
            e.champs = Carte{{"devise_code", "EUR"}};
            // The mask limits the write to devise_code, so the balance, the owner and the till
            // settings of the shop survive.
            e.masque = QList<CheminChamp>{
                CheminChamp{{QStringLiteral("devise_code")}, QStringLiteral("devise_code")}};
            s.magasin().valider(projet, {e});
        });
    int refus = 0;
    for (const double v : variations) {
        // The sign of the variation picks the direction; the amount sent is positive either way.
        // For -0.3 the request is an outgoing movement of 0.3 from the bank.
        Carte donnees =
            v > 0 ? mouvement("administration", "bancaire", v) : mouvement("bancaire", "administration", -v);
        if (v > 0)
            donnees["type"] = "entree";
        const auto r = appeler(donnees, QStringLiteral("tresorier"));
        if (r.code != 200) {
            // The only refusal allowed in this loop is the one about the amount. Another failure
            // stops the row here instead of being counted as an expected refusal.
            QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(QString::fromStdString(r.json["error"]["message"].get<std::string>()),
                     QStringLiteral("Le montant doit être un nombre positif."));
            ++refus;
        }
    }
    QCOMPARE(refus, refusees);
    const Valeur lu = lire(boutique)->valeur("solde_bancaire_enc");
    QCOMPARE(lu, solde);
    // Compares the kind of number as well as its value, to tell an integer balance from a real one
    // such as 20000.0.
    QCOMPARE(lu.estEntier(), solde.estEntier());
    // Each accepted variation leaves one movement. For 0.1, 0.2 and -0.3 that is 3 - 0 = 3, and
    // for the single refused 0.004 it is 1 - 1 = 0.
    QCOMPARE(sous(QStringLiteral("mouvements_tresorerie")).size(), variations.size() - refusees);
}

void TestFonctionsFinance::uneFoisParOperation()
{
    // Both calls answer 200, but the second one must replay the first: the balance ends at 15000,
    // where a second debit would give 10000. It also shows that the cashier's supplier-payment
    // permission allows a movement out of the bank.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(appeler(mouvement("bancaire", "administration"), QStringLiteral("caissier"), "op-1").code,
                 200);
    QCOMPARE(sous(QStringLiteral("mouvements_tresorerie")).size(), 1);
    QCOMPARE(lire(boutique)->valeur("solde_bancaire_enc"), Valeur(15000));
}

namespace
{
// Arguments for lierSortieTresorerieAReception; the reception defaults to r1, which both link
// tests create.
Carte lien(const char* mouvement, const char* reception = "r1")
{
    return {{"boutiqueId", "b1"}, {"mouvementId", mouvement}, {"receptionId", reception}};
}
} // namespace

void TestFonctionsFinance::lienSortieReception_data()
{
    QTest::addColumn<QString>("mouvement");
    QTest::addColumn<QString>("reception");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // An empty statut marks a row that must succeed, and an empty message means that the text is
    // not compared. The movement names refer to the documents that lienSortieReception() writes.
    QTest::newRow("réceptionnaire") << "sortie"
                                    << "r1"
                                    << "receptionniste"
                                    << ""
                                    << "";
    QTest::newRow("trésorier") << "sortie"
                               << "r1"
                               << "tresorier"
                               << ""
                               << "";
    QTest::newRow("sans type : une sortie") << "sansType"
                                            << "r1"
                                            << "proprietaire"
                                            << ""
                                            << "";
    QTest::newRow("employé sans droit") << "sortie"
                                        << "r1"
                                        << "sansDroit"
                                        << "PERMISSION_DENIED"
                                        << "";
    QTest::newRow("entrée") << "entree"
                            << "r1"
                            << "proprietaire"
                            << "FAILED_PRECONDITION"
                            << "Seule une sortie peut être liée à une réception.";
    QTest::newRow("déjà liée") << "liee"
                               << "r1"
                               << "proprietaire"
                               << "FAILED_PRECONDITION"
                               << "Cette sortie est déjà liée à une réception.";
    QTest::newRow("liée à un texte vide") << "lieeVide"
                                          << "r1"
                                          << "proprietaire"
                                          << "FAILED_PRECONDITION"
                                          << "Cette sortie est déjà liée à une réception.";
    QTest::newRow("réception inconnue") << "sortie"
                                        << "r9"
                                        << "proprietaire"
                                        << "NOT_FOUND"
                                        << "";
    QTest::newRow("mouvement inconnu") << "inconnu"
                                       << "r1"
                                       << "proprietaire"
                                       << "NOT_FOUND"
                                       << "";
}

void TestFonctionsFinance::lienSortieReception()
{
    QFETCH(QString, mouvement);
    QFETCH(QString, reception);
    QFETCH(QString, role);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    const QString chemins = boutique + "/mouvements_tresorerie/";
    // All the candidate movements are written for every row, since init() has just deleted them;
    // the row then picks one by name. Only r1 exists as a reception, so r9 is the unknown one.
    ecrire(boutique + "/receptions/r1", {{"bc_id", "bc1"}});
    ecrire(chemins + "sortie", {{"type", "sortie"}, {"montant_enc", 5000}});
    ecrire(chemins + "sansType", {{"montant_enc", 5000}});
    ecrire(chemins + "entree", {{"type", "entree"}, {"montant_enc", 5000}});
    ecrire(chemins + "liee", {{"type", "sortie"}, {"reception_liee_id", "r0"}});
    ecrire(chemins + "lieeVide", {{"type", "sortie"}, {"reception_liee_id", ""}});
    // Snapshot taken before the call. It is empty for the row whose movement does not exist.
    const Carte avant = lire(chemins + mouvement).value_or(Carte{});
    // The byte arrays from toUtf8() are temporaries that last until the end of this whole call, so
    // the pointers given to lien() remain valid while the request is built.
    const auto r = appeler(lien(mouvement.toUtf8().constData(), reception.toUtf8().constData()), role, {},
                           QStringLiteral("lierSortieTresorerieAReception"));
    if (statut.isEmpty()) {
        QCOMPARE(r.code, 200);
        // Compares the whole document, so the link may add reception_liee_id and nothing else;
        // another field touched along the way would fail the row.
        Carte attendu = avant;
        attendu.inserer("reception_liee_id", reception);
        QCOMPARE(lire(chemins + mouvement), std::optional<Carte>(attendu));
        return;
    }
    QCOMPARE(r.statut(), statut);
    if (!message.isEmpty())
        QCOMPARE(QString::fromStdString(r.json["error"]["message"].get<std::string>()), message);
    // After a refusal the movement must be as it was, and an unknown movement must still not
    // exist.
    QCOMPARE(lire(chemins + mouvement), avant.estVide() ? std::nullopt : std::optional<Carte>(avant));
}

void TestFonctionsFinance::lienUneFoisParOperation()
{
    ecrire(boutique + "/receptions/r1", {{"bc_id", "bc1"}});
    // The second reception has to exist, so that the refusal at the end comes from the existing
    // link and not from a missing reception.
    ecrire(boutique + "/receptions/r2", {{"bc_id", "bc1"}});
    ecrire(boutique + "/mouvements_tresorerie/sortie", {{"type", "sortie"}, {"montant_enc", 5000}});
    // A second link processed afresh would be refused because the movement is already linked.
    // Getting 200 twice therefore shows that the repeated id replays the first answer.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(appeler(lien("sortie"), QStringLiteral("receptionniste"), "lien-1",
                         QStringLiteral("lierSortieTresorerieAReception"))
                     .code,
                 200);
    QCOMPARE(lire(boutique + "/mouvements_tresorerie/sortie")->valeur("reception_liee_id"), Valeur("r1"));
    // A new operation id is really processed, so it meets the existing link and is refused, and
    // the movement keeps r1.
    const auto autre = appeler(lien("sortie", "r2"), QStringLiteral("receptionniste"), "lien-2",
                               QStringLiteral("lierSortieTresorerieAReception"));
    QCOMPARE(autre.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(lire(boutique + "/mouvements_tresorerie/sortie")->valeur("reception_liee_id"), Valeur("r1"));
}

void TestFonctionsFinance::tvaReversee()
{
    // The VAT setting has to be in place before the calls: without it the motive is refused, as in
    // refus_data().
    Carte boutiqueTva = *lire(boutique);
    boutiqueTva.inserer("config_tva", Carte{{"tva_active", true}});
    ecrire(boutique, boutiqueTva);
    m_client->surServeur([](ServeurBackend& s) {
        // init() does not delete the daily aggregates, so they are removed here; the total checked
        // below must come from this test's calls alone.
        for (const DocumentStocke& d : s.magasin().descendants(projet, boutique))
            if (d.chemin.contains("/agregats_journaliers/"))
                s.magasin().valider(projet, {[&] {
                                        Ecriture e;
                                        e.genre = Ecriture::Genre::Suppression;
                                        e.chemin = d.chemin;
                                        return e;
                                    }()});
    });
    Carte tva = mouvement("bancaire", "administration");
    tva.inserer("motif", "tva_reversee");
    QCOMPARE(appeler(tva, QStringLiteral("tresorier")).code, 200);
    // Three outgoing movements follow one another: 5000 and 2500.5 with the motive, then 5000
    // without it. Only the first two count as VAT paid, 7500.5, while all three leave the bank,
    // 12500.5.
    tva["montant"] = 2500.5;
    QCOMPARE(appeler(tva, QStringLiteral("tresorier")).code, 200);
    QCOMPARE(appeler(mouvement("bancaire", "administration"), QStringLiteral("tresorier")).code, 200);
    // The aggregate is stored under the day, taken from the backend's own clock and not from the
    // machine's date.
    const QString jour = m_client->horlogeDocuments().aujourdhui().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(lire(boutique + "/agregats_journaliers/" + jour)->valeur("tva_reversee_enc"), Valeur(7500.5));
    QCOMPARE(lire(boutique)->valeur("solde_bancaire_enc"), Valeur(20000 - 12500.5));
    const QList<DocumentStocke> m = sous(QStringLiteral("mouvements_tresorerie"));
    QCOMPARE(m.size(), 3);
    // An entry may not carry the motive.
    Carte entree = mouvement("administration", "bancaire");
    entree["type"] = "entree";
    entree.inserer("motif", "tva_reversee");
    QCOMPARE(appeler(entree, QStringLiteral("tresorier")).statut(), QStringLiteral("INVALID_ARGUMENT"));
}

void TestFonctionsFinance::paiementCharge_data()
{
    // The amount column is a Valeur and not a double, so that 1500 stays an integer and 12.5 a
    // real all the way to the comparison with the stored payment.
    QTest::addColumn<QString>("charge");
    QTest::addColumn<Valeur>("montant");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    // The shop is in "session" mode and the owner has no open session, yet a payment in
    // "liquide_caisse" is expected to pass, unlike a treasury movement out of the till.
    QTest::newRow("propriétaire, entier") << "c1" << Valeur(1500) << "liquide_caisse"
                                          << "proprietaire"
                                          << ""
                                          << "";
    QTest::newRow("réel gardé") << "c1" << Valeur(12.5) << "administration"
                                << "proprietaire"
                                << ""
                                << "";
    QTest::newRow("charge inconnue") << "c9" << Valeur(1500) << "administration"
                                     << "proprietaire"
                                     << "NOT_FOUND"
                                     << "Charge introuvable.";
    QTest::newRow("montant nul") << "c1" << Valeur(0) << "administration"
                                 << "proprietaire"
                                 << "INVALID_ARGUMENT"
                                 << "Le montant du paiement doit être supérieur à 0.";
    QTest::newRow("mode inconnu") << "c1" << Valeur(10) << "cheque"
                                  << "proprietaire"
                                  << "INVALID_ARGUMENT"
                                  << "Mode de paiement inconnu.";
    // The treasurer may manage the treasury, but that permission does not extend to paying
    // charges.
    QTest::newRow("employé sans saisir_charges_globales") << "c1" << Valeur(10) << "administration"
                                                          << "tresorier"
                                                          << "PERMISSION_DENIED"
                                                          << "";
}

void TestFonctionsFinance::paiementCharge()
{
    QFETCH(QString, charge);
    QFETCH(Valeur, montant);
    QFETCH(QString, mode);
    QFETCH(QString, role);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // Only c1 is created, so c9 is the unknown charge.
    ecrire(boutique + "/charges/c1", {{"libelle", "Loyer"}, {"montant_enc", 50000}});
    const Carte arguments{{"boutiqueId", "b1"},   {"chargeId", charge}, {"montant", montant},
                          {"modePaiement", mode}, {"notes", nullptr},   {"appareilId", "app"}};
    // The id is derived from the row's name, so that a row does not replay the answer of another
    // on the shared server. Hex keeps accents and spaces out of the header. 40 digits cover the
    // first 20 bytes of the name: "montant nul" has 11 bytes and gives 22 digits. Two rows whose
    // names share their first 20 bytes would get the same id.
    const QByteArray operation = "paiement-" + QByteArray(QTest::currentDataTag()).toHex().left(40);
    const auto r = appeler(arguments, role, operation, QStringLiteral("enregistrerPaiementCharge"));
    // Read before the repeated call, so the fields checked at the end are those written by the
    // first one.
    const QList<DocumentStocke> paiements = sous(QStringLiteral("paiements"));
    if (!statut.isEmpty()) {
        QCOMPARE(r.statut(), statut);
        if (!message.isEmpty())
            QCOMPARE(QString::fromStdString(r.json["error"]["message"].get<std::string>()), message);
        QVERIFY(paiements.isEmpty());
        return;
    }
    QCOMPARE(r.code, 200);
    // The same operation again answers the first result and writes nothing more.
    const auto encore = appeler(arguments, role, operation, QStringLiteral("enregistrerPaiementCharge"));
    // The same payment id and a single stored payment together show a replay: a second payment
    // would have its own document.
    QCOMPARE(encore.json["result"]["paiementId"].dump(), r.json["result"]["paiementId"].dump());
    QCOMPARE(sous(QStringLiteral("paiements")).size(), 1);
    const Carte& p = paiements.front().champs;
    QCOMPARE(paiements.front().chemin.section('/', -1),
             QString::fromStdString(r.json["result"]["paiementId"].get<std::string>()));
    // The amount must be stored as given, with no rounding of 12.5.
    QCOMPARE(p.valeur("montant_enc"), montant);
    QCOMPARE(p.valeur("mode_paiement"), Valeur(mode));
    QCOMPARE(p.valeur("notes"), Valeur());
    QCOMPARE(p.valeur("appareil_id"), Valeur("app"));
    QCOMPARE(p.valeur("auteur_id"), Valeur(m_sessions[role].uid));
    QVERIFY(p.valeur("date").estHorodatage());
}

// Provides a main() with a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFonctionsFinance)
#include "test_fonctions_finance.moc"
