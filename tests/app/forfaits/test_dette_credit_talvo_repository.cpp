/*
 * Reads and writes debts through both repositories and compares what comes back with documents
 * seeded straight into the test backend. The session and the repositories are built once and
 * shared, so what one case stores is still there for the next, and some expectations depend on the
 * order of the cases. The administrator is signed in again before each case, because a case may
 * leave another account connected. Streams are read by taking their first value, and coroutines
 * are awaited in place.
 */
#include <QTest>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"
#include "app/data/repositories/forfaits/mes_dettes_repository.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// A null cycle leaves statut_cycle_vie out of the document altogether, which is not the same as
// storing another value. The balance of 10 is the starting point for the sum checked in
// envoiUneSeuleFois.
Carte dealer(const QString& nom, const char* cycle = "dealer", const char* statut = "actif")
{
    Carte c{{"nom", nom}, {"type", "dealer"}, {"statut", statut}, {"solde_credits_talvo_enc", 10}};
    if (cycle)
        c.inserer(QStringLiteral("statut_cycle_vie"), Valeur(QString::fromLatin1(cycle)));
    return c;
}

// Without seconds the date_creation key is absent, not null. The status is always "ouverte", so
// only the actor and the date vary between seeded debts.
Carte dette(const QString& acteurId, std::optional<qint64> secondes)
{
    Carte c{{"acteur_id", acteurId}, {"acteur_nom", "Awa"}, {"reste_fcfa_enc", 10}, {"statut", "ouverte"}};
    if (secondes)
        c.inserer(QStringLiteral("date_creation"), Valeur(Horodatage(*secondes, 0)));
    return c;
}

} // namespace

// The debt records and both debt repositories against the real backend and its debt functions.
class TestDetteCreditTalvoRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void recordsParDefaut();
    void acteursActifs();
    void envoiUneSeuleFois();
    void refusDeLaFonction_data();
    void refusDeLaFonction();
    void listesOrdonnees();
    void ovamiSansChamp();

private:
    // Declared before the repositories, which are built from its kit. Members are destroyed in
    // reverse order, so the session outlives them even if cleanupTestCase stops early.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<DetteCreditTalvoRepository> m_depot;
    std::unique_ptr<MesDettesRepository> m_mesDettes;
    // What connecterNouveauCompte returned for the administrator, kept so that later cases can
    // sign back in to the same account.
    QString m_admin;
};

void TestDetteCreditTalvoRepository::initTestCase()
{
    m_session = std::make_unique<SessionBackend>();
    m_admin = m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_depot = std::make_unique<DetteCreditTalvoRepository>(m_session->kit().documents(),
                                                           m_session->kit().fonctions());
    m_mesDettes = std::make_unique<MesDettesRepository>(m_session->kit().documents());
}

void TestDetteCreditTalvoRepository::cleanupTestCase()
{
    // Detached tasks must end while the repositories and the session still exist. On a timeout the
    // macro returns from this method, and the resets below do not run.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_depot.reset();
    m_mesDettes.reset();
    m_session.reset();
}

void TestDetteCreditTalvoRepository::init()
{
    m_session->connecter(m_admin);
}

// Absent fields take their defaults; a date that is not a timestamp is none; a debtor without a name
// is named by its id.
void TestDetteCreditTalvoRepository::recordsParDefaut()
{
    const AppDetteCreditTalvo vide = AppDetteCreditTalvo::depuisFirestore(QStringLiteral("d1"), Carte{});
    QCOMPARE(vide.acteurId, QString());
    QCOMPARE(vide.creditsTalvoEnc, 0.0);
    QCOMPARE(vide.resteFcfaEnc, 0.0);
    QVERIFY(!vide.notes);
    QVERIFY(!vide.dateCreation);
    QVERIFY(!vide.estOuverte());
    QCOMPARE(vide.nomAffiche(), QString());
    // The debt is built without a date first, then given a text one. The status is still
    // "ouverte", so a rejected date does not keep the debt from counting as open.
    Carte dateTexte = dette(QStringLiteral("a7"), std::nullopt);
    dateTexte.inserer(QStringLiteral("date_creation"), Valeur(QStringLiteral("2024-01-01")));
    const AppDetteCreditTalvo texte = AppDetteCreditTalvo::depuisFirestore(QStringLiteral("d2"), dateTexte);
    QVERIFY(!texte.dateCreation);
    QVERIFY(texte.estOuverte());
    QCOMPARE(
        AppDetteCreditTalvo::depuisFirestore(QStringLiteral("d3"), Carte{{"acteur_id", "a7"}}).nomAffiche(),
        QStringLiteral("a7"));

    // A missing moyen reads as an empty string, whereas a missing reference or date is an empty
    // optional.
    const credit::AppRemboursementDette r = credit::AppRemboursementDette::depuisFirestore(
        QStringLiteral("r1"), Carte{{"type", "paiement"}, {"montant_fcfa_enc", 12.5}});
    QCOMPARE(r.montantFcfaEnc, 12.5);
    QCOMPARE(r.moyen, QString());
    QVERIFY(!r.reference && !r.date);
    QCOMPARE(AppActeurDebiteur::depuisFirestore(QStringLiteral("x9"), Carte{}),
             (AppActeurDebiteur{QStringLiteral("x9"), QStringLiteral("x9"), QString()}));
}

// Active dealers only, by name with case ignored.
void TestDetteCreditTalvoRepository::acteursActifs()
{
    // Seeded in reverse order and with mixed case: a plain comparison would put "Beta" first,
    // since capital letters sort before small ones.
    m_session->semer(QStringLiteral("reseau/g"), dealer(QStringLiteral("gamma")));
    m_session->semer(QStringLiteral("reseau/b"), dealer(QStringLiteral("Beta")));
    m_session->semer(QStringLiteral("reseau/a"), dealer(QStringLiteral("alpha")));
    // Each of the next three fails on one point only: a cycle other than "dealer", no cycle at
    // all, and an inactive status.
    m_session->semer(QStringLiteral("reseau/c"), dealer(QStringLiteral("Candidat"), "candidat"));
    m_session->semer(QStringLiteral("reseau/s"), dealer(QStringLiteral("Sans cycle"), nullptr));
    m_session->semer(QStringLiteral("reseau/i"), dealer(QStringLiteral("Inactif"), "dealer", "inactif"));
    const QList<AppActeurDebiteur> acteurs = QCoro::waitFor(m_depot->chargerActeursActifs());
    QStringList noms;
    for (const AppActeurDebiteur& a : acteurs)
        noms << a.nom;
    // The comparison is exact, so no other active dealer may be stored yet. The cases that seed
    // awa and pauvre are declared later, and Qt Test runs the slots in declaration order.
    QCOMPARE(noms, (QStringList{"alpha", "Beta", "gamma"}));
    QCOMPARE(acteurs.front().type, QStringLiteral("dealer"));
}

// The same debt id sent twice books one debt and one credit; the debt reaches the lists.
void TestDetteCreditTalvoRepository::envoiUneSeuleFois()
{
    m_session->semer(QStringLiteral("reseau/awa"), dealer(QStringLiteral("Awa Traoré")));
    // Drawn once, outside the loop, so that both calls carry the same id; an id drawn per turn
    // would make two separate debts.
    const QString detteId = uuidV4();
    for (int fois = 0; fois < 2; ++fois)
        QCoro::waitFor(m_depot->envoyerEnDette(QStringLiteral("awa"), 100, detteId, 60,
                                               QStringLiteral("offre_lancement"), std::nullopt));
    // 10 at the start plus 100 sent gives 110; booking the second call as well would give 210.
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/awa"))
                 ->valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(110));
    const std::optional<AppDetteCreditTalvo> d = premiereValeur(m_depot->ecouterDette(detteId));
    QVERIFY(d);
    QCOMPARE(d->acteurNom, QStringLiteral("Awa Traoré"));
    QCOMPARE(d->montantFcfaEnc, 60.0);
    QVERIFY(!d->notes);
    QVERIFY(d->dateCreation);
    // Read from the stored document because appareil_id is not among the arguments passed to
    // envoyerEnDette above.
    const Carte stocke = *m_session->lireStocke(QStringLiteral("dettes_credit_talvo/") + detteId);
    QVERIFY(stocke.valeur(QStringLiteral("appareil_id")).estTexte());
    // An id that was never stored still makes the stream deliver a first value, an empty optional.
    QVERIFY(!premiereValeur(m_depot->ecouterDette(uuidV4())));
}

// With an empty message the text is built from the status code, here "internal"; otherwise the
// server's message is shown unchanged.
void TestDetteCreditTalvoRepository::refusDeLaFonction_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("sans message") << ""
                                  << "Erreur serveur (internal).";
    QTest::newRow("message du serveur") << "Cette dette est soldée."
                                        << "Cette dette est soldée.";
}

// A refusal reaches the caller as a plain error with the server's message.
void TestDetteCreditTalvoRepository::refusDeLaFonction()
{
    QFETCH(QString, message);
    QFETCH(QString, attendu);
    // The handler is registered on the shared backend and not removed afterwards, so a case added
    // later that records a repayment in this session would meet this refusal. The message is
    // captured by copy, down into the inner lambda.
    m_session->backend().serveur().executer([message](ServeurBackend& b) {
        b.services().fonctions().enregistrer(QStringLiteral("enregistrerRemboursementDette"),
                                             [message](ContexteFonction&, const Valeur&) -> Valeur {
                                                 throw ErreurFonction(CodeStatut::Interne, message);
                                             });
    });
    // The ids are random and match no stored debt: the handler throws before it looks at its
    // input. The exception comes back as a value, so its text can be compared.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(m_depot->enregistrerRemboursement(
        uuidV4(), 10, QStringLiteral("especes"), std::nullopt, std::nullopt, uuidV4())));
    QVERIFY(e.exception);
    QCOMPARE(texteErreur(e.exception), attendu);
}

// The administrator's list leaves out a debt without a timestamp date; the actor's own list puts it
// last, after the dated ones newest first, and holds only the actor's debts.
void TestDetteCreditTalvoRepository::listesOrdonnees()
{
    // This signs in as the new actor, whose id then marks the seeded debts, so the first list is
    // read under the actor's own account.
    const QString acteur = m_session->connecterNouveauCompte();
    m_session->semer(QStringLiteral("dettes_credit_talvo/ancienne"), dette(acteur, 1000));
    m_session->semer(QStringLiteral("dettes_credit_talvo/sans-date"), dette(acteur, std::nullopt));
    m_session->semer(QStringLiteral("dettes_credit_talvo/recente"), dette(acteur, 5000));
    // Its date of 3000 falls between the two dated debts of the actor, so it must show up in the
    // middle of the administrator's list.
    m_session->semer(QStringLiteral("dettes_credit_talvo/autre"), dette(QStringLiteral("quelquun"), 3000));
    QStringList ids;
    for (const AppDetteCreditTalvo& d : premiereValeur(m_mesDettes->ecouterMesDettes(acteur)))
        ids << d.id;
    QCOMPARE(ids, (QStringList{"recente", "ancienne", "sans-date"}));

    m_session->connecter(m_admin);
    ids.clear();
    // envoiUneSeuleFois left a debt whose id is a 36-character UUID. The ids seeded here are
    // shorter, so the length test keeps just these.
    for (const AppDetteCreditTalvo& d : premiereValeur(m_depot->ecouterDettes()))
        if (d.id.size() < 36)
            ids << d.id;
    QCOMPARE(ids, (QStringList{"recente", "autre", "ancienne"}));
}

// A dealer without wallet_enc and a document that does not exist both read as 0, so a listener
// gets a number in either case.
void TestDetteCreditTalvoRepository::ovamiSansChamp()
{
    m_session->semer(QStringLiteral("reseau/pauvre"), dealer(QStringLiteral("Pauvre")));
    QCOMPARE(premiereValeur(m_depot->ecouterOvamiActeur(QStringLiteral("pauvre"))), 0.0);
    QCOMPARE(premiereValeur(m_depot->ecouterOvamiActeur(QStringLiteral("absent"))), 0.0);
    m_session->semer(QStringLiteral("reseau/riche"), Carte{{"wallet_enc", 300.5}});
    QCOMPARE(premiereValeur(m_depot->ecouterOvamiActeur(QStringLiteral("riche"))), 300.5);
}

QTEST_GUILESS_MAIN(TestDetteCreditTalvoRepository)
#include "test_dette_credit_talvo_repository.moc"
