/*
 * Checks how sales, cancellations and credit notes are booked on a cash session: movements stored
 * under the session, and the counters total_ventes_enc and nb_ventes kept on it. The tests write
 * documents to the store as a client's commit would, then read the session and its movements at
 * once, so the triggered work has to be done when valider() returns. verifierSession() recomputes
 * the figures from the stored sales and movements, apart from the code under test. The last test
 * queues a refund with the store alone, then starts the backend on the same file.
 */
#include <QTemporaryDir>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/mouvements_caisse.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Both counters start at 0, so what a test reads in them later comes from the triggers alone.
Carte session(const QString& employe, const char* statut = "ouverte")
{
    return Carte{{"employe_id", employe}, {"statut", statut}, {"total_ventes_enc", 0}, {"nb_ventes", 0}};
}

// The payment is dated 7200 seconds after the date vente() gives the sale, so a movement's date
// tells which of the two it was taken from.
Carte paiement(const char* mode, Valeur montant)
{
    return Carte{{"mode", mode}, {"montant", montant}, {"date", Horodatage(1709287200, 0)}};
}

// An empty sessionId makes a sale that belongs to no session; the author is u1 unless the test
// replaces it.
Carte vente(const QString& sessionId, Liste paiements, const char* statut = "validee")
{
    return Carte{{"statut", statut},
                 {"session_caisse_id", sessionId},
                 {"paiements", Valeur(std::move(paiements))},
                 {"date", Horodatage(1709280000, 0)},
                 {"auteur_id", "u1"}};
}

} // namespace

class TestDeclencheursCaisse final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void encaissementsDUneVente();
    void avoirSeulCompteLaVente();
    void venteDejaPosteeNePosteRienDePlus();
    void venteSansSessionNePosteRien();
    void remboursementDirect();
    void annulationsEtRevalidation();
    void venteArriveeApresCloture_data();
    void venteArriveeApresCloture();
    void surplusGardeEnAvoir();
    void travailReprisApresArret();

private:
    void demarrer();
    QList<DocumentStocke> mouvements(const QString& sessionId);
    // The commit's refusal message, empty when it was accepted.
    QString refus(const QString& chemin, const Carte& champs);
    // The session's counters against its validated sales, its expected cash against its movements.
    void verifierSession(const QString& sessionId, const Valeur& fond = Valeur(0));
    // Meant for documents known to exist: value() throws on an empty optional.
    Carte lire(const QString& chemin) { return m_serveur->magasin().lire(projet, chemin).value().champs; }
    void ecrire(const QString& chemin, const Carte& champs)
    {
        m_serveur->magasin().valider(projet, {definir(chemin, champs)});
    }

    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<ServeurBackend> m_serveur;
};

void TestDeclencheursCaisse::init()
{
    m_dossier = std::make_unique<QTemporaryDir>();
    demarrer();
}

void TestDeclencheursCaisse::cleanup()
{
    m_serveur.reset();
    m_dossier.reset();
}

// Serves as the restart too: the folder stays the same, so the new backend opens what the previous
// one stored.
void TestDeclencheursCaisse::demarrer()
{
    ServeurBackend::Options o;
    o.dossierDonnees = m_dossier->path();
    m_serveur = std::make_unique<ServeurBackend>(o);
    m_serveur->demarrer();
}

// Movements are looked up below the session itself, so one booked to another session is not
// counted here.
QList<DocumentStocke> TestDeclencheursCaisse::mouvements(const QString& sessionId)
{
    QList<DocumentStocke> liste;
    for (const DocumentStocke& d :
         m_serveur->magasin().descendants(projet, boutique + "/sessions_caisse/" + sessionId))
        if (d.chemin.contains("/mouvements_financiers/"))
            liste.append(d);
    return liste;
}

// Turns just the failed precondition into text. Another error code is thrown again and fails the
// test, so it can't pass for a refusal or for an accepted write.
QString TestDeclencheursCaisse::refus(const QString& chemin, const Carte& champs)
{
    try {
        ecrire(chemin, champs);
    } catch (const ErreurBackend& e) {
        if (e.statut() == CodeStatut::PreconditionEchouee)
            return e.message();
        throw;
    }
    return {};
}

// Works out what the session should say from the documents. With a validated sale of 1000 in cash
// and a cancelled one of 700, the counters must be 1000 and 1. The sums are whole numbers, so the
// test that pays 250.5 compares its own total.
void TestDeclencheursCaisse::verifierSession(const QString& sessionId, const Valeur& fond)
{
    qint64 total = 0;
    qint64 nb = 0;
    for (const DocumentStocke& d : m_serveur->magasin().descendants(projet, boutique)) {
        // The last section but one of the path is the collection's name: "ventes" for a path
        // ending in "ventes/v1". Sales in another state or of another session are left out.
        if (d.chemin.section(QLatin1Char('/'), -2, -2) != "ventes" ||
            d.champs.valeur("statut") != Valeur("validee") ||
            d.champs.valeur("session_caisse_id") != Valeur(sessionId))
            continue;
        ++nb;
        // A payment by credit note brings no new money, so it stays out of the total, although its
        // sale is counted in nb.
        for (const Valeur& p : d.champs.valeur("paiements").liste())
            if (p.carte().valeur("mode") != Valeur("avoir"))
                total += p.carte().valeur("montant").versEntier();
    }
    const Carte s = lire(boutique + "/sessions_caisse/" + sessionId);
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(total));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(nb));
    // session() sets no expected amount; without a number there, only the counters can be checked.
    if (!s.valeur("montant_attendu_enc").estNombre())
        return;
    qint64 attendu = fond.versEntier();
    for (const DocumentStocke& m : mouvements(sessionId)) {
        const qint64 montant = m.champs.valeur("montant_enc").versEntier();
        const Valeur type = m.champs.valeur("type");
        // Takings and treasury entries add to the drawer, and the other types take out of it.
        // Takings of 1000 followed by a direct refund of 1000 bring the expected cash back to the
        // opening fund.
        attendu +=
            type == Valeur("encaissement_vente") || type == Valeur("entree_tresorerie") ? montant : -montant;
    }
    QCOMPARE(s.valeur("montant_attendu_enc"), Valeur(attendu));
}

// One sale paid in three ways gives three movements, one per payment, but counts as one sale. The
// total is 5000 + 3000 + 250.5 = 8250.5, so fractions must survive the sum.
void TestDeclencheursCaisse::encaissementsDUneVente()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente("s1", {paiement("especes", 5000), paiement("cb", 3000),
                                                 Carte{{"mode", "mobile_money"}, {"montant", 250.5}}}));
    const QList<DocumentStocke> postes = mouvements("s1");
    QCOMPARE(postes.size(), 3);
    QStringList modes;
    for (const DocumentStocke& m : postes) {
        QCOMPARE(m.champs.valeur("type"), Valeur("encaissement_vente"));
        QCOMPARE(m.champs.valeur("reference_document_id"), Valeur("v1"));
        modes.append(m.champs.valeur("mode").versTexte());
        // The sale says "cb" and the movement says "carte": the mode is translated on the way.
        if (m.champs.valeur("mode") == Valeur("carte"))
            QCOMPARE(m.champs.valeur("montant_enc"), Valeur(3000));
        if (m.champs.valeur("mode") == Valeur("mobile_money")) // no date of its own: the sale's
            QCOMPARE(m.champs.valeur("date"), Valeur(Horodatage(1709280000, 0)));
        else
            QCOMPARE(m.champs.valeur("date"), Valeur(Horodatage(1709287200, 0)));
    }
    // Sorted because the order in which the store gives the movements is not part of what is
    // tested.
    modes.sort();
    QCOMPARE(modes, (QStringList{"carte", "especes", "mobile_money"}));
    const Carte s = lire(boutique + "/sessions_caisse/s1");
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(8250.5));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(1));
}

// A sale settled wholly by credit note moves no cash and adds nothing to the total, yet nb_ventes
// goes up by one.
void TestDeclencheursCaisse::avoirSeulCompteLaVente()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente("s1", {paiement("avoir", 4000)}));
    QVERIFY(mouvements("s1").isEmpty());
    const Carte s = lire(boutique + "/sessions_caisse/s1");
    QCOMPARE(s.valeur("total_ventes_enc"), Valeur(0));
    QCOMPARE(s.valeur("nb_ventes"), Valeur(1));
}

void TestDeclencheursCaisse::venteDejaPosteeNePosteRienDePlus()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    Carte v = vente("s1", {paiement("especes", 1000)});
    ecrire(boutique + "/ventes/v1", v);
    // The sale stays validated and just gains a field, so this second write must not post the 1000
    // again.
    v.inserer("imprime", true);
    ecrire(boutique + "/ventes/v1", v);
    QCOMPARE(mouvements("s1").size(), 1);
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(1));

    // A sale kept in stock conflict posts when it is revalidated, once.
    ecrire(boutique + "/ventes/v2", vente("s1", {paiement("especes", 700)}, "conflit_stock"));
    QCOMPARE(mouvements("s1").size(), 1);
    ecrire(boutique + "/ventes/v2", vente("s1", {paiement("especes", 700)}));
    QCOMPARE(mouvements("s1").size(), 2);
    // 1000 from v1 and 700 from v2; the write in conflict added nothing.
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("total_ventes_enc"), Valeur(1700));
    verifierSession("s1");
}

// Three ways of having no session: an empty id, a null one, and the id of a session that doesn't
// exist. The writes are accepted in all three cases, and s1 stays untouched.
void TestDeclencheursCaisse::venteSansSessionNePosteRien()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    ecrire(boutique + "/ventes/v1", vente(QString(), {paiement("especes", 1000)}));
    // vente() takes the id as text, so the null is put in afterwards, in place of "s1".
    Carte nulle = vente("s1", {paiement("especes", 1000)});
    nulle.inserer("session_caisse_id", Valeur());
    ecrire(boutique + "/ventes/v2", nulle);
    ecrire(boutique + "/ventes/v3", vente("inconnue", {paiement("especes", 1000)}));
    QVERIFY(mouvements("s1").isEmpty());
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(0));
    // Work that finds no session is consumed and doesn't stay in the queue.
    QVERIFY(!m_serveur->magasin().premierDeclencheur());
}

// The sale names no session, so the refund has to find one through the user who cancelled: u2's
// open session s2. The closed session of the same user must be passed over.
void TestDeclencheursCaisse::remboursementDirect()
{
    ecrire(boutique + "/sessions_caisse/vieille", session("u2", "cloturee"));
    ecrire(boutique + "/sessions_caisse/s2", session("u2"));
    // Stored as validated first, so that the next write is a real passage from validated to
    // cancelled.
    ecrire(boutique + "/ventes/v1", vente(QString(), {paiement("especes", 3000)}));
    Carte annulee = vente(QString(), {paiement("especes", 3000)}, "annulee");
    annulee.inserer("auteur_id", "u2");
    annulee.inserer("remboursement", Carte{{"type", "direct"}, {"montant_enc", 3000}, {"avoir_id", nullptr}});
    ecrire(boutique + "/ventes/v1", annulee);
    const QList<DocumentStocke> postes = mouvements("s2");
    QCOMPARE(postes.size(), 1);
    QCOMPARE(postes.first().champs.valeur("type"), Valeur("remboursement_direct"));
    QCOMPARE(postes.first().champs.valeur("mode"), Valeur("especes"));
    QCOMPARE(postes.first().champs.valeur("montant_enc"), Valeur(3000));
    // The remboursement map carries no date, so here it is enough that the movement has one.
    QVERIFY(postes.first().champs.valeur("date").estHorodatage());
    QVERIFY(mouvements("vieille").isEmpty());

    // Cancelled by a user without an open session, or refunded by credit note: nothing.
    ecrire(boutique + "/ventes/v2", vente(QString(), {paiement("especes", 100)}));
    // The refund is still a direct one of 3000; only the missing session of u3 can explain that
    // nothing is posted.
    annulee.inserer("auteur_id", "u3");
    ecrire(boutique + "/ventes/v2", annulee);
    ecrire(boutique + "/ventes/v3", vente(QString(), {paiement("especes", 100)}));
    // The reverse case: u2 does have an open session, so what stops the posting is the refund's
    // type.
    annulee.inserer("auteur_id", "u2");
    annulee.inserer("remboursement", Carte{{"type", "avoir"}, {"montant_enc", 100}, {"avoir_id", "a1"}});
    ecrire(boutique + "/ventes/v3", annulee);
    QCOMPARE(mouvements("s2").size(), 1);
}

// Takings booked once per sale: cancelled, a sale leaves the session's counters; a direct refund takes
// the cash out, a credit note leaves it in the drawer; a cancelled sale is never validated again.
void TestDeclencheursCaisse::annulationsEtRevalidation()
{
    ecrire(boutique + "/sessions_caisse/s1", session("u1"));
    const Carte v1 = vente("s1", {paiement("especes", 1000)});
    ecrire(boutique + "/ventes/v1", v1);
    verifierSession("s1");
    // A copy of v1, so that only the status and the refund differ from what was posted.
    Carte annulee = v1;
    annulee["statut"] = "annulee";
    annulee.inserer("remboursement", Carte{{"type", "direct"}, {"montant_enc", 1000}});
    ecrire(boutique + "/ventes/v1", annulee);
    verifierSession("s1");
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("nb_ventes"), Valeur(0));
    QStringList types;
    for (const DocumentStocke& m : mouvements("s1"))
        types.append(m.champs.valeur("type").versTexte());
    types.sort();
    // The takings' movement is kept and the refund is added beside it. A cancellation never erases
    // a movement, though it takes the sale out of the counters.
    QCOMPARE(types, (QStringList{"encaissement_vente", "remboursement_direct"}));

    const Carte v2 = vente("s1", {paiement("especes", 700)});
    ecrire(boutique + "/ventes/v2", v2);
    Carte enAvoir = v2;
    enAvoir["statut"] = "annulee";
    enAvoir.inserer("remboursement", Carte{{"type", "avoir"}, {"montant_enc", 700}, {"avoir_id", "a1"}});
    ecrire(boutique + "/ventes/v2", enAvoir);
    verifierSession("s1");
    // Two movements from v1 and the takings of v2. The refund by credit note adds none, so v2's
    // 700 stay in the expected cash.
    QCOMPARE(mouvements("s1").size(), 3);

    // Tried three times, since a refused write must leave nothing behind that would let the next
    // one through.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(refus(boutique + "/ventes/v2", v2),
                 QStringLiteral("Une vente annulée ne peut pas être validée à nouveau."));
    verifierSession("s1");
    QCOMPARE(mouvements("s1").size(), 3);
    QCOMPARE(lire(boutique + "/ventes/v2").valeur("statut"), Valeur("annulee"));
}

namespace
{

// Counted at 10:00 with 5600 in the drawer for 5000 expected.
Carte sessionCloturee()
{
    Carte s = session("u1", "cloturee");
    s.inserer("total_ventes_enc", 5000);
    s.inserer("nb_ventes", 3);
    s.inserer("date_cloture", Horodatage(1709287200, 0));
    s.inserer("montant_attendu_enc", 5000);
    s.inserer("fond_cloture_compte_enc", 5600);
    // 5600 counted less 5000 expected. The late sale is also for 600, so booking it to this
    // session would change figures that the count has settled.
    s.inserer("ecart_caisse_enc", 600);
    return s;
}

} // namespace

// A sale naming a session counted at 10:00, paid before (offline, replayed after the count) or after:
// stored, booked to no session, the count left as it was.
void TestDeclencheursCaisse::venteArriveeApresCloture_data()
{
    // The session is closed at 1709287200: the first row pays 3600 seconds before that, the second
    // 3600 seconds after.
    QTest::addColumn<qint64>("paiement");
    QTest::newRow("payée à 9 h hors ligne") << qint64(1709283600);
    QTest::newRow("payée à 11 h") << qint64(1709290800);
}

// Only the payment's date changes between the rows; the sale itself is dated after the closing in
// both. The result must be the same, so the payment's time gives no right to enter a counted
// session.
void TestDeclencheursCaisse::venteArriveeApresCloture()
{
    QFETCH(qint64, paiement);
    ecrire(boutique + "/sessions_caisse/s1", sessionCloturee());
    Carte arrivee =
        vente("s1", {Carte{{"mode", "especes"}, {"montant", 600}, {"date", Horodatage(paiement, 0)}}});
    arrivee["date"] = Horodatage(1709290800, 0); // the replay's time
    arrivee.inserer("created_offline", true);
    QCOMPARE(refus(boutique + "/ventes/v1", arrivee), QString());
    QVERIFY(m_serveur->magasin().lire(projet, boutique + "/ventes/v1"));
    // The whole document is compared, so a counter changed or a field added would show.
    QCOMPARE(lire(boutique + "/sessions_caisse/s1"), sessionCloturee());
    QVERIFY(mouvements("s1").isEmpty());
}

// Paid 100 in cash on 75, 25 kept as the client's credit note: the drawer is expected to hold the 100.
void TestDeclencheursCaisse::surplusGardeEnAvoir()
{
    Carte s = session("u1");
    s.inserer("montant_attendu_enc", 0);
    ecrire(boutique + "/sessions_caisse/s1", s);
    Ecriture surplus = definir(boutique + "/avoirs/av1", Carte{{"vente_id_origine", "v1"},
                                                               {"client_id", "c1"},
                                                               {"montant_enc", 25},
                                                               {"statut", "disponible"},
                                                               {"motif", "surplus_paiement"},
                                                               {"date_creation", Horodatage(1709280000, 0)}});
    // The sale and its credit note go in one commit, and the credit note points to the sale
    // through vente_id_origine.
    m_serveur->magasin().valider(
        projet, {definir(boutique + "/ventes/v1", vente("s1", {paiement("especes", 75)})), surplus});
    // Written again, the credit note books nothing more.
    surplus.champs["statut"] = "utilise";
    m_serveur->magasin().valider(projet, {surplus});
    // Adds up the movements: 75 for the sale and 25 for the surplus make 100. The credit note has
    // no mode of its own, yet its 25 must be posted in cash like the sale's payment.
    Valeur recu(0);
    for (const DocumentStocke& m : mouvements("s1")) {
        QCOMPARE(m.champs.valeur("mode"), Valeur("especes"));
        recu = Valeur(recu.versEntier() + m.champs.valeur("montant_enc").versEntier());
    }
    QCOMPARE(recu, Valeur(100));
    QCOMPARE(mouvements("s1").size(), 2);
    // The surplus is money in the drawer but not a sale, so the session's sales stay at 75.
    QCOMPARE(lire(boutique + "/sessions_caisse/s1").valeur("total_ventes_enc"), Valeur(75));
}

void TestDeclencheursCaisse::travailReprisApresArret()
{
    ecrire(boutique + "/sessions_caisse/s2", session("u2"));
    // Closed first, so that the bare store below is alone on the documents file.
    m_serveur.reset();
    {
        // The store alone, as the backend leaves it when stopped after a cancellation's commit and
        // before its refund: the work is in the outbox, nothing is posted.
        MagasinDocuments::Options o;
        o.fichier = ServeurBackend::fichierDocuments(m_dossier->path());
        MagasinDocuments magasin(o);
        // With only the refunds' selector set, the queue can hold no other trigger's work.
        magasin.definirSelecteurDeclencheurs(declencheurRemboursementsDirects().concerne);
        Carte v = vente(QString(), {paiement("especes", 900)});
        magasin.valider(projet, {definir(boutique + "/ventes/v1", v)});
        // The same sale is written twice, validated and then cancelled, so the queued work comes
        // from a change of state and not from a creation.
        v["statut"] = "annulee";
        v["auteur_id"] = "u2";
        v.inserer("remboursement", Carte{{"type", "direct"}, {"montant_enc", 900}});
        magasin.valider(projet, {definir(boutique + "/ventes/v1", v)});
        // Proves that the work really was pending; without it the test could pass with nothing to
        // resume.
        QVERIFY(magasin.premierDeclencheur());
    }
    // Starting runs the pending work before it returns, as the next line reads the result at once.
    demarrer();
    QCOMPARE(mouvements("s2").size(), 1);
    QVERIFY(!m_serveur->magasin().premierDeclencheur());

    m_serveur.reset();
    demarrer();
    // Still one after another start: the finished work is not replayed.
    QCOMPARE(mouvements("s2").size(), 1);
}

QTEST_GUILESS_MAIN(TestDeclencheursCaisse)
#include "test_declencheurs_caisse.moc"
