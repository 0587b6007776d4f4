/*
 * Checks that a change of user clears the session state, that each reset step runs even if another
 * one fails, and that failures end up in one message for the user. The helpers wrap the real steps
 * from etapesReinitialisationSession so that they write their labels to a shared journal, and
 * override providers to count how often they are computed. The tests then run the reset directly,
 * through the session guard that watches sign-ins, and through the full sign-out. They share one
 * SessionBackend, and the user is signed out after each test so that the next one starts with
 * nobody connected.
 */
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/core/session/deconnexion.h"
#include "app/core/session/reinitialisation_session.h"
#include "platform/cloud/kit_cloud.h"
#include "session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// The expected order of the steps, compared whole with the journal. A step that is added, renamed
// or moved has to be reflected here, and also in the test that picks a step by its index.
const QStringList libellesDansLOrdre = {"boutique active",      "synchronisation", "démarrage à froid",
                                        "listes REST",          "profil",          "permissions",
                                        "boutiques accessibles"};

// The real steps, each noting its label first; the labels in `echouent` throw after their effect.
std::vector<EtapeReinitialisation> etapesObservees(std::shared_ptr<QStringList> journal, QStringList echouent)
{
    std::vector<EtapeReinitialisation> etapes = etapesReinitialisationSession();
    for (EtapeReinitialisation& etape : etapes) {
        // The captured copy of the effect is taken before the assignment replaces it. Reading
        // etape.effet inside the lambda instead would find the wrapper itself, or a loop variable
        // that no longer exists.
        etape.effet = [journal, echouent, libelle = etape.libelle, effet = etape.effet](const Ref& ref) {
            journal->append(libelle);
            effet(ref);
            // Throwing after the real effect lets a test check two things at once: the error is
            // reported, and the state was still cleared by the step that failed.
            if (echouent.contains(libelle))
                throw std::runtime_error("échec voulu");
        };
    }
    return etapes;
}

Surcharge reinitialisationObservee(std::shared_ptr<QStringList> journal, QStringList echouent = {})
{
    return reinitialisationSessionProvider.surchargerPar([journal, echouent](Ref& ref) {
        return std::make_shared<ReinitialisationSession>(ref, etapesObservees(journal, echouent));
    });
}

// Counts the computations of the three providers that the reset invalidates.
struct Calculs {
    int profil = 0;
    int permissions = 0;
    int boutiques = 0;
};

// The counters and the journal are shared pointers because the override lambdas are kept by the
// container and run long after this function has returned. The test holds the same objects and
// reads them while the providers run.
std::vector<Surcharge> surchargesComptees(std::shared_ptr<Calculs> calculs,
                                          std::shared_ptr<QStringList> journal,
                                          QStringList echouent)
{
    return {
        reinitialisationObservee(journal, std::move(echouent)),
        currentUserProfileProvider.surchargerPar([calculs](Ref&) {
            ++calculs->profil;
            return Flux<std::optional<AppUserProfile>>::valeur(std::nullopt);
        }),
        currentPermissionsProvider.surchargerPar([calculs](Ref&) {
            ++calculs->permissions;
            return Flux<Carte>::valeur(Carte());
        }),
        accessibleBoutiquesDetailProvider.surchargerPar([calculs](Ref) -> QCoro::Task<BoutiquesAccessibles> {
            // The count goes up when the coroutine body starts, and the body never suspends, so
            // the captured pointer is not used after a suspension.
            ++calculs->boutiques;
            co_return BoutiquesAccessibles();
        })};
}

} // namespace

class TestReinitialisationSession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void doitReinitialiser_data();
    void doitReinitialiser();
    void etapes_data();
    void etapes();
    void reussiteEffaceLErreur();
    void gardien();
    void deconnexionPropre();

private:
    std::unique_ptr<SessionBackend> m_s;
};

void TestReinitialisationSession::initTestCase()
{
    m_s = std::make_unique<SessionBackend>();
}

void TestReinitialisationSession::cleanup()
{
    // Tests may finish signed in or signed out; deconnexionPropre, for instance, signs out itself.
    // The check means a sign-out is requested only when there is a user.
    if (m_s->kit().auth().utilisateurActuel())
        m_s->deconnecter();
}

void TestReinitialisationSession::doitReinitialiser_data()
{
    QTest::addColumn<QString>("precedent"); // null: none
    QTest::addColumn<QString>("actuel");
    QTest::addColumn<bool>("attendu");
    QTest::newRow("premier état") << QString() << QStringLiteral("a") << false;
    QTest::newRow("personne au départ ni ensuite") << QString() << QString() << false;
    QTest::newRow("même utilisateur") << QStringLiteral("a") << QStringLiteral("a") << false;
    // A reset needs a previous user and a different current one, signing out included. From nobody
    // to "a" there is nothing to clear, hence false in the first row.
    QTest::newRow("déconnexion") << QStringLiteral("a") << QString() << true;
    QTest::newRow("autre utilisateur") << QStringLiteral("a") << QStringLiteral("b") << true;
}

void TestReinitialisationSession::doitReinitialiser()
{
    QFETCH(QString, precedent);
    QFETCH(QString, actuel);
    QFETCH(bool, attendu);
    // Separates null from empty: a null cell stands for nobody, and any other text becomes a uid.
    // The table therefore has to use QString() and not an empty literal for a signed-out state.
    const auto optionnel = [](const QString& t) {
        return t.isNull() ? std::nullopt : std::optional<QString>(t);
    };
    // The leading :: selects the free function under test. Without it the name would resolve to
    // this slot, which takes no arguments.
    QCOMPARE(::doitReinitialiser(optionnel(precedent), optionnel(actuel)), attendu);
}

void TestReinitialisationSession::etapes_data()
{
    QTest::addColumn<QStringList>("echouent");
    QTest::addColumn<QString>("erreur"); // null: none
    QTest::newRow("toutes réussies") << QStringList() << QString();
    QTest::newRow("listes REST seule")
        << QStringList{"listes REST"}
        << QStringLiteral("La remise à zéro de la session est incomplète (listes "
                          "REST). Fermez puis relancez l'application avant de "
                          "continuer.");
    QTest::newRow("synchronisation et permissions")
        << QStringList{"synchronisation", "permissions"}
        << QStringLiteral(
               "La remise à zéro de la session est incomplète (synchronisation, permissions). Fermez "
               "puis relancez l'application avant de continuer.");
    // Failing the first and the last step shows that an early failure does not stop the rest and
    // that labels are listed in step order, joined by a comma.
    QTest::newRow("première et dernière")
        << QStringList{"boutique active", "boutiques accessibles"}
        << QStringLiteral("La remise à zéro de la session est incomplète (boutique active, boutiques "
                          "accessibles). Fermez puis relancez l'application avant de continuer.");
}

void TestReinitialisationSession::etapes()
{
    QFETCH(QStringList, echouent);
    QFETCH(QString, erreur);
    auto journal = std::make_shared<QStringList>();
    auto calculs = std::make_shared<Calculs>();
    Conteneur c(surchargesComptees(calculs, journal, echouent));
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(QStringLiteral("b1")));
    // The cold start is run before the reset so that its phase and its started shop hold something
    // to clear. Reads are made to fail only for this call and are restored right after it.
    m_s->stockage().echouerLectures(true); // the warm-up ends at once, as a normal start
    attendre(c.lire(coldStartControllerProvider)->demarrer(QStringLiteral("b1")));
    m_s->stockage().echouerLectures(false);
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::demarrageNormal);
    Abonnement profil = c.ecouter(currentUserProfileProvider, [](const auto&) {});
    Abonnement permissions = c.ecouter(currentPermissionsProvider, [](const auto&) {});
    Abonnement boutiques = c.ecouter(accessibleBoutiquesDetailProvider, [](const auto&) {});
    // The shop list is computed by a coroutine, so its count is awaited; the other two are then
    // checked directly. All three must stand at 1 before the reset for the later value of 2 to
    // prove exactly one new computation.
    QTRY_COMPARE(calculs->boutiques, 1);
    QCOMPARE(calculs->profil, 1);
    QCOMPARE(calculs->permissions, 1);

    for (const QString& libelle : echouent) {
        // Qt Test fails a test if an announced message does not arrive, so this also checks that
        // each failing step logs one line with its label and the exception type.
        const QString ligne =
            QStringLiteral("Remise à zéro de la session : échec de « %1 » (std::runtime_error)").arg(libelle);
        QTest::ignoreMessage(QtDebugMsg, ligne.toUtf8().constData());
    }
    c.lire(reinitialisationSessionProvider)->executer();

    // The whole list is expected even in the rows with failures, since an exception in one step
    // must not keep the following ones from running.
    QCOMPARE(*journal, libellesDansLOrdre);
    QCOMPARE(c.lire(erreurReinitialisationSessionProvider),
             erreur.isNull() ? std::nullopt : std::optional<QString>(erreur));
    // Every step took effect, the failing ones included.
    QCOMPARE(c.lire(activeBoutiqueIdProvider), std::nullopt);
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::verification);
    QCOMPARE(c.lire(coldStartControllerProvider)->boutiqueDemarree(), std::nullopt);
    QTRY_COMPARE(calculs->boutiques, 2);
    QCOMPARE(calculs->profil, 2);
    QCOMPARE(calculs->permissions, 2);
}

void TestReinitialisationSession::reussiteEffaceLErreur()
{
    auto journal = std::make_shared<QStringList>();
    auto echouent = std::make_shared<QStringList>(QStringList{"profil"});
    Conteneur c({reinitialisationSessionProvider.surchargerPar([journal, echouent](Ref& ref) {
        std::vector<EtapeReinitialisation> etapes = etapesReinitialisationSession();
        // Index 4 is the step labelled "profil", matching the label in the expected message. Its
        // effect is replaced outright, and it fails for as long as the shared list is not empty,
        // so clearing the list between two runs turns the failure into a success.
        etapes[4].effet = [echouent](const Ref&) {
            if (!echouent->isEmpty())
                throw std::runtime_error("échec voulu");
        };
        return std::make_shared<ReinitialisationSession>(ref, etapes);
    })});
    QTest::ignoreMessage(QtDebugMsg,
                         "Remise à zéro de la session : échec de « profil » (std::runtime_error)");
    c.lire(reinitialisationSessionProvider)->executer();
    QVERIFY(c.lire(erreurReinitialisationSessionProvider));
    echouent->clear();
    // The same object runs a second time and now succeeds, which has to remove the message left by
    // the first run instead of keeping an outdated warning.
    c.lire(reinitialisationSessionProvider)->executer();
    QCOMPARE(c.lire(erreurReinitialisationSessionProvider), std::nullopt);
}

void TestReinitialisationSession::gardien()
{
    const QString a = m_s->connecterNouveauCompte();
    m_s->deconnecter();
    const QString b = m_s->connecterNouveauCompte();
    m_s->connecter(a);

    auto journal = std::make_shared<QStringList>();
    Conteneur c({reinitialisationObservee(journal)});
    Abonnement garde = c.ecouter(gardienSessionProvider, [](const std::monostate&) {});
    // A full reset writes each label once, so counting one label counts the resets.
    const auto resets = [&journal] { return journal->count(QStringLiteral("profil")); };

    // Started with a user signed in: no reset; the same uid again: none.
    QTest::qWait(100);
    // No event marks the absence of a reset, so the test waits a fixed time and then checks the
    // count. Where a reset is expected, QTRY_COMPARE polls instead and goes on as soon as it
    // happens.
    QCOMPARE(resets(), 0);
    // A signs out: one reset; B signs in afterwards: none more.
    m_s->deconnecter();
    QTRY_COMPARE(resets(), 1);
    m_s->connecter(b);
    QTest::qWait(100);
    QCOMPARE(resets(), 1);
    // B replaced by A without a sign-out: one reset.
    m_s->connecter(a);
    QTRY_COMPARE(resets(), 2);
}

void TestReinitialisationSession::deconnexionPropre()
{
    const QString uid = m_s->connecterNouveauCompte();
    m_s->semer(QStringLiteral("utilisateurs/") + uid, Carte{{QStringLiteral("boutiques_ids"), Liste{}}});
    auto journal = std::make_shared<QStringList>();
    // Starts as true so that the test also fails if the first step never runs: only a reset that
    // finds nobody signed in can set it to false.
    bool connecteAuReset = true;
    Conteneur c({reinitialisationSessionProvider.surchargerPar([&](Ref& ref) {
        std::vector<EtapeReinitialisation> etapes = etapesObservees(journal, {});
        // The first step is wrapped once more to note the sign-in state at the moment the reset
        // begins. Signing out must come first, otherwise providers rebuilt by the reset could
        // resolve the departing user again.
        etapes.front().effet = [&, effet = etapes.front().effet](const Ref& r) {
            connecteAuReset = m_s->kit().auth().utilisateurActuel().has_value();
            effet(r);
        };
        return std::make_shared<ReinitialisationSession>(ref, etapes);
    })});
    // The profile is resolved before signing out, so the null profile at the end comes from a
    // rebuild and not from a provider that had never held a user.
    QCOMPARE(attendre(c.attendre(currentUserProfileProvider))->uid, uid);
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(QStringLiteral("b1")));

    attendre(deconnecterProprement(c));
    QVERIFY(!m_s->kit().auth().utilisateurActuel());
    QVERIFY(!connecteAuReset);
    QCOMPARE(*journal, libellesDansLOrdre);
    QCOMPARE(c.lire(activeBoutiqueIdProvider), std::nullopt);
    // The profile was rebuilt and follows nobody.
    QCOMPARE(attendre(c.attendre(currentUserProfileProvider)), std::nullopt);
}

QTEST_GUILESS_MAIN(TestReinitialisationSession)
#include "test_reinitialisation_session.moc"
