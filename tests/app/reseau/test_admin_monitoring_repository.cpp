/*
 * Calls the repository directly, without a screen, and waits for each asynchronous result with
 * QCoro::waitFor. One session and one repository serve the whole run, so seeded documents and
 * replaced functions stay in place for the tests that follow. Tests therefore erase the documents
 * that would disturb a later load of the indicators, and the order of the slots matters. Answers
 * the real backend would not give are produced through repondre(), which swaps a function on the
 * server.
 */
#include <QTest>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

// The operators' repository against the real backend: the global indicators over seeded collections and
// the answer checks of the delegated-administrator calls.
class TestAdminMonitoringRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs first, as Qt Test follows the order of declaration. Its exact counts need collections
    // without the actors that rechercheDesCibles() adds.
    void indicateurs();
    void indicateursIllisibles_data();
    void indicateursIllisibles();
    void reponsesDesAdminsDelegues_data();
    void reponsesDesAdminsDelegues();
    void libellesDesBoutiques_data();
    void libellesDesBoutiques();
    void rechercheDesCibles();

private:
    // Makes the backend answer the function with this value.
    void repondre(const QString& fonction, const Valeur& reponse);

    std::unique_ptr<SessionBackend> m_session;
    // Built on the documents and functions of the session's kit, so it must be destroyed before
    // m_session.
    std::unique_ptr<AdminMonitoringRepository> m_repo;
};

void TestAdminMonitoringRepository::initTestCase()
{
    m_session = std::make_unique<SessionBackend>();
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_repo = std::make_unique<AdminMonitoringRepository>(m_session->kit().documents(),
                                                         m_session->kit().fonctions());
}

// Detached tasks are left to finish first, then the repository goes before the session it was
// built on.
void TestAdminMonitoringRepository::cleanupTestCase()
{
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_repo.reset();
    m_session.reset();
}

// The lambdas hold copies of the name and the answer, so the function keeps working after this
// call returns. It ignores its arguments and stays registered until the same name is replaced
// again.
void TestAdminMonitoringRepository::repondre(const QString& fonction, const Valeur& reponse)
{
    m_session->backend().serveur().executer([fonction, reponse](ServeurBackend& b) {
        b.services().fonctions().enregistrer(fonction,
                                             [reponse](ContexteFonction&, const Valeur&) { return reponse; });
    });
}

// Shops active without a status or with "actif", inactive otherwise; actors counted per type in first-met
// order, "inconnu" without one; missing platform documents give 0s.
void TestAdminMonitoringRepository::indicateurs()
{
    SessionBackend& s = *m_session;
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"statut", "actif"}});
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"statut", "suspendu"}});
    s.semer(QStringLiteral("boutiques/b3"), Carte{{"nom_enc", "Sans statut"}});
    s.semer(QStringLiteral("reseau/a1"), Carte{{"type", "dealer"}});
    s.semer(QStringLiteral("reseau/a2"), Carte{{"nom", "Sans type"}});
    // Still a candidate, yet counted: the total by type does not look at "statut_cycle_vie", which
    // is why "dealer" reaches 2.
    s.semer(QStringLiteral("reseau/a3"), Carte{{"type", "dealer"}, {"statut_cycle_vie", "candidat"}});
    s.semer(QStringLiteral("reseau/a4"), Carte{{"type", "grossiste"}});

    AppIndicateursGlobaux i = QCoro::waitFor(m_repo->chargerIndicateursGlobaux());
    QCOMPARE(i.boutiquesActives, 2);
    QCOMPARE(i.boutiquesInactives, 1);
    // a1 opens "dealer", a2 "inconnu" and a4 "grossiste"; a3 only adds to the first. The list is
    // compared in order, so sorting the types would fail here.
    const QList<std::pair<QString, qint64>> types{{"dealer", 2}, {"inconnu", 1}, {"grossiste", 1}};
    QCOMPARE(i.acteursParType, types);
    QCOMPARE(i.fraisCollectes, Nombre(0));
    QCOMPARE(i.walletSupraAdmin, Nombre(0));
    QCOMPARE(i.creditsSupraAdmin, Nombre(0));

    s.semer(QStringLiteral("compte_administration/solde"), Carte{{"solde_frais_collectes_enc", 12.5}});
    s.semer(QStringLiteral("plateforme/compte_supra_admin"), Carte{{"wallet_enc", 300}});
    i = QCoro::waitFor(m_repo->chargerIndicateursGlobaux());
    QCOMPARE(i.fraisCollectes, Nombre(12.5));
    QCOMPARE(i.walletSupraAdmin, Nombre(300));
    // The document now exists but has no credit field, which must also give 0.
    QCOMPARE(i.creditsSupraAdmin, Nombre(0));
    // Removed so that later loads start again without platform documents.
    s.effacer(QStringLiteral("compte_administration/solde"));
    s.effacer(QStringLiteral("plateforme/compte_supra_admin"));
}

// Each row puts one value of the wrong type in one field; the rest of the data stays readable.
void TestAdminMonitoringRepository::indicateursIllisibles_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("champ");
    QTest::addColumn<Valeur>("valeur");
    QTest::newRow("type numérique") << "reseau/x"
                                    << "type" << Valeur(3);
    QTest::newRow("frais en texte") << "compte_administration/solde"
                                    << "solde_frais_collectes_enc" << Valeur("12");
    QTest::newRow("wallet en texte") << "plateforme/compte_supra_admin"
                                     << "wallet_enc" << Valeur("100");
}

// A type that is not a text or a balance that is not a number fails the whole load.
void TestAdminMonitoringRepository::indicateursIllisibles()
{
    QFETCH(QString, chemin);
    QFETCH(QString, champ);
    QFETCH(Valeur, valeur);
    Carte document;
    document.inserer(champ, valeur);
    m_session->semer(chemin, document);
    // The error is captured rather than thrown, so the bad document is erased before any check can
    // leave the function. Left in place, it would make the load of the next row fail for the wrong
    // reason.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(m_repo->chargerIndicateursGlobaux()));
    m_session->effacer(chemin);
    QVERIFY(e.exception);
    // Thrown again only to check its type: a failure of another kind, such as a refused call, must
    // not pass.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, relancer(e));
}

// A missing list counts as an empty one and a null e-mail is accepted, but an item without "uid"
// or an answer without its boolean is refused.
void TestAdminMonitoringRepository::reponsesDesAdminsDelegues_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<Valeur>("reponse");
    QTest::addColumn<bool>("valide");
    QTest::newRow("liste absente") << "listerAdminsDelegues" << Valeur(Carte()) << true;
    QTest::newRow("élément sans uid")
        << "listerAdminsDelegues" << Valeur(Carte{{"admins", Liste{Valeur(Carte{{"email", "a@b.c"}})}}})
        << false;
    QTest::newRow("recherche sans booléen")
        << "rechercherUtilisateurParEmail" << Valeur(Carte{{"uid", "u1"}, {"email", "a@b.c"}}) << false;
    QTest::newRow("recherche complète")
        << "rechercherUtilisateurParEmail"
        << Valeur(Carte{{"uid", "u1"}, {"email", Valeur()}, {"adminDelegueActuel", true}}) << true;
}

void TestAdminMonitoringRepository::reponsesDesAdminsDelegues()
{
    QFETCH(QString, fonction);
    QFETCH(Valeur, reponse);
    QFETCH(bool, valide);
    repondre(fonction, reponse);
    ErreurCapturee e;
    if (fonction == QLatin1String("listerAdminsDelegues")) {
        // The first call only tells whether the answer is accepted. For a valid row a second call
        // reads the value, which is possible because the replaced function gives the same answer
        // each time.
        e = QCoro::waitFor(erreurDe(m_repo->listerAdminsDelegues()));
        if (valide)
            QVERIFY(QCoro::waitFor(m_repo->listerAdminsDelegues()).isEmpty());
    } else {
        // The address passed here doesn't affect the answer. In the valid row the null e-mail must
        // come back as nullopt, not as an empty text.
        e = QCoro::waitFor(erreurDe(m_repo->rechercherUtilisateurParEmail(QStringLiteral("a@b.c"))));
        if (valide)
            QCOMPARE(QCoro::waitFor(m_repo->rechercherUtilisateurParEmail(QStringLiteral("a@b.c"))),
                     (AppUtilisateurTrouve{QStringLiteral("u1"), std::nullopt, true}));
    }
    QCOMPARE(!e.exception, valide);
}

// The label is the name, the sector and address in brackets, then the id. The id replaces a
// missing name, and an empty part leaves neither brackets nor a dash behind: "b1 (Akwa) — b1".
void TestAdminMonitoringRepository::libellesDesBoutiques_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QString>("libelle");
    QTest::newRow("rien") << Carte() << "b1 — b1";
    QTest::newRow("nom seul") << Carte{{"nom_enc", "Épicerie"}} << "Épicerie — b1";
    QTest::newRow("secteur et adresse")
        << Carte{{"nom_enc", "Épicerie"}, {"secteur", "Commerce"}, {"adresse", "Akwa"}}
        << "Épicerie (Commerce — Akwa) — b1";
    QTest::newRow("adresse seule, secteur vide")
        << Carte{{"secteur", ""}, {"adresse", "Akwa"}} << "b1 (Akwa) — b1";
}

void TestAdminMonitoringRepository::libellesDesBoutiques()
{
    QFETCH(Carte, donnees);
    QFETCH(QString, libelle);
    QCOMPARE(libelleBoutiqueParrainage(QStringLiteral("b1"), donnees), libelle);
}

// The search keeps the first 10 matches in read order, by name lower-cased, else by id.
void TestAdminMonitoringRepository::rechercheDesCibles()
{
    // Ids are padded to two digits, r00 to r11, so that their text order is also their number
    // order; without padding r10 would come before r2.
    for (int n = 0; n < 12; ++n)
        m_session->semer(QStringLiteral("reseau/r%1").arg(n, 2, 10, QLatin1Char('0')),
                         Carte{{"nom", QStringLiteral("Dealer %1").arg(n)}});
    // No name, so it can only be found by its id. The actors left by indicateurs() with the type
    // "dealer" don't match, since the type is not searched.
    m_session->semer(QStringLiteral("reseau/zz-dealer"), Carte{{"type", "dealer"}});
    const QList<AppCibleCorrectif> cibles = QCoro::waitFor(
        m_repo->rechercherCiblesCorrectif(QStringLiteral("acteur_reseau"), QStringLiteral("DEALER")));
    // At least the twelve named actors match "DEALER", so the result is cut at 10 and starts with
    // r00.
    QCOMPARE(cibles.size(), 10);
    QCOMPARE(cibles.front(), (AppCibleCorrectif{QStringLiteral("r00"), QStringLiteral("Dealer 0")}));
    const QList<AppCibleCorrectif> parId = QCoro::waitFor(
        m_repo->rechercherCiblesCorrectif(QStringLiteral("acteur_reseau"), QStringLiteral("zz-")));
    // For an actor without a name the id serves as the name too.
    QCOMPARE(parId, (QList<AppCibleCorrectif>{{QStringLiteral("zz-dealer"), QStringLiteral("zz-dealer")}}));
}

// No widget is used here, so the variant without a GUI application is enough.
QTEST_GUILESS_MAIN(TestAdminMonitoringRepository)
#include "test_admin_monitoring_repository.moc"
