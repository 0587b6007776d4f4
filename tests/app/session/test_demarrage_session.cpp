/*
 * Tests how a session starts: the stored device identifier, the online flag, and the cold-start
 * warm-up of a shop with its stored marker. The cases share one SessionBackend, whose storage and
 * documents stay filled from case to case, so boutiqueLisible gives each caller a new shop id and
 * therefore an unused marker key. Cases on the flag or the warm-up build their own Conteneur,
 * trigger the code through its providers or controller, and compare the values or phases read
 * back. Replaceable clocks and storages let some of them hold the warm-up at a chosen point.
 */
#include <QRegularExpression>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

Liste textes(const QStringList& valeurs)
{
    Liste l;
    for (const QString& v : valeurs)
        l.emplace_back(v);
    return l;
}

// Splits on '+', so "aucune+wifi" gives {Aucune, Wifi}. Any name not tested for, even a misspelt
// or empty one, becomes Mobile, so a typing error in a row would not be noticed here.
QList<TypeConnexion> rapportDe(const QString& texte)
{
    QList<TypeConnexion> types;
    for (const QString& nom : texte.split(QLatin1Char('+'))) {
        if (nom == QLatin1String("aucune"))
            types.append(TypeConnexion::Aucune);
        else if (nom == QLatin1String("wifi"))
            types.append(TypeConnexion::Wifi);
        else if (nom == QLatin1String("ethernet"))
            types.append(TypeConnexion::Ethernet);
        else
            types.append(TypeConnexion::Mobile);
    }
    return types;
}

using Phases = QList<ColdStartPhase>;

// A secure storage whose reads end when the clock is moved.
class StockageLent final : public StockageSecurise
{
public:
    // Keeps a reference, so the clock must outlive the storage.
    explicit StockageLent(const Horloge& horloge)
        : m_horloge(horloge)
    {
    }
    // Ignores the key, waits until the clock has gone forward by 1 ms, then reports the value as
    // absent. With a clock that only the test moves, the read stays pending as long as the test
    // wants.
    QCoro::Task<std::optional<QString>> lire(QString) override
    {
        co_await m_horloge.attendre(std::chrono::milliseconds(1));
        co_return std::nullopt;
    }
    // Accepts the write and keeps nothing.
    QCoro::Task<> ecrire(QString, QString) override { co_return; }
    QCoro::Task<> supprimer(QString) override { co_return; }

private:
    const Horloge& m_horloge;
};

// One entry for each state notified, not for each change of phase, which is why phase3 stands
// there five times. The initial verification state is missing because the listener receives only
// the states that come after it subscribed.
const Phases premierChargementComplet = {
    ColdStartPhase::phase1, ColdStartPhase::phase2, ColdStartPhase::phase3, ColdStartPhase::phase3,
    ColdStartPhase::phase3, ColdStartPhase::phase3, ColdStartPhase::phase3, ColdStartPhase::termine};

} // namespace

class TestDemarrageSession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void identifiantAppareil();
    void connectivite_data();
    void connectivite();
    void premierChargementDeLaBoutiqueActive();
    void marqueur_data();
    void marqueur();
    void memeBoutiqueApresReinitialisation();
    void lecturesRefuseesJournalisees();
    void conteneurDetruitPendantLeChargement_data();
    void conteneurDetruitPendantLeChargement();
    void fenetreDesMouvements();

private:
    // A signed-in owner of a readable shop; gives the shop id.
    QString boutiqueLisible();

    // Created once and shared by the cases, with its account, storage and connectivity source.
    std::unique_ptr<SessionBackend> m_s;
};

void TestDemarrageSession::initTestCase()
{
    m_s = std::make_unique<SessionBackend>();
}

// Qt Test runs this before each test function and each data row. Without it a case that leaves
// failures switched on, as memeBoutiqueApresReinitialisation does with writes, would break the
// ones that follow.
void TestDemarrageSession::init()
{
    m_s->stockage().echouerLectures(false);
    m_s->stockage().echouerEcritures(false);
}

// Signs in only if nobody is signed in yet, so later calls reuse the same owner. Both documents
// are seeded: the shop names the user as owner, and the user's own document lists the shop.
QString TestDemarrageSession::boutiqueLisible()
{
    const QString uid = m_s->kit().auth().utilisateurActuel() ? m_s->kit().auth().utilisateurActuel()->uid
                                                              : m_s->connecterNouveauCompte();
    // Static, so the number keeps growing between cases: the first shop is "b1-" plus the uid, the
    // next "b2-" plus the uid.
    static int numero = 0;
    const QString boutique = QStringLiteral("b%1-%2").arg(++numero).arg(uid);
    m_s->semer(QStringLiteral("boutiques/") + boutique, Carte{{QStringLiteral("proprietaire_uid"), uid}});
    m_s->semer(QStringLiteral("utilisateurs/") + uid,
               Carte{{QStringLiteral("boutiques_ids"), textes({boutique})}});
    return boutique;
}

// The identifier is held statically by the service, so setting it to nullopt stands for a new
// start of the application.
void TestDemarrageSession::identifiantAppareil()
{
    StockageSecuriseMemoire stockage;
    AppareilIdService::definirPourTests(std::nullopt);
    QCOMPARE(AppareilIdService::identifiantOuInconnu(), QStringLiteral("appareil-inconnu"));

    // First start: made and stored; the next start reads the same one back.
    attendre(AppareilIdService::initialiser(stockage));
    const QString cree = AppareilIdService::identifiant().value();
    // The form is a random (version 4) UUID in lower case without braces: the third group opens
    // with 4 and the fourth with 8, 9, a or b.
    QVERIFY(QRegularExpression(
                QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(cree)
                .hasMatch());
    QCOMPARE(stockage.contenu().value(QStringLiteral("appareil_id")), cree);
    // Clearing the held value makes the next comparison depend on the storage; otherwise the
    // identifier still in memory would satisfy it.
    AppareilIdService::definirPourTests(std::nullopt);
    attendre(AppareilIdService::initialiser(stockage));
    QCOMPARE(AppareilIdService::identifiantOuInconnu(), cree);

    // A stored value is used whatever its form.
    StockageSecuriseMemoire autre;
    attendre(autre.ecrire(QStringLiteral("appareil_id"), QStringLiteral("pas-un-uuid")));
    // Nothing is cleared first, so the identifier of the previous step is still held: initialiser
    // must replace it with what this storage contains.
    attendre(AppareilIdService::initialiser(autre));
    QCOMPARE(AppareilIdService::identifiant(), std::optional<QString>(QStringLiteral("pas-un-uuid")));

    // Held only once stored.
    StockageSecuriseMemoire enPanne;
    enPanne.echouerEcritures(true);
    // Cleared so that the nullopt expected after the failure cannot be confused with the
    // identifier left by the previous step.
    AppareilIdService::definirPourTests(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(ErreurStockageSecurise, attendre(AppareilIdService::initialiser(enPanne)));
    QCOMPARE(AppareilIdService::identifiant(), std::nullopt);
}

// Each string of flags is one character longer than its list of reports. For "ethernet", "aucune",
// "mobile" the flag is 1 before any report, then 1, 0 and 1, giving "1101".
void TestDemarrageSession::connectivite_data()
{
    QTest::addColumn<QStringList>("rapports");
    QTest::addColumn<QString>("drapeaux"); // before any report, then after each one
    QTest::newRow("aucun rapport") << QStringList() << QStringLiteral("1");
    QTest::newRow("hors ligne puis wifi") << QStringList{"aucune", "wifi"} << QStringLiteral("101");
    // One "aucune" in a report is enough to count as offline, even next to wifi: 1, then 0.
    QTest::newRow("aucune avec une autre") << QStringList{"aucune+wifi"} << QStringLiteral("10");
    QTest::newRow("ethernet, mobile")
        << QStringList{"ethernet", "aucune", "mobile"} << QStringLiteral("1101");
}

// Each row has a new container, which must start online even when the row before it ended offline.
void TestDemarrageSession::connectivite()
{
    QFETCH(QStringList, rapports);
    QFETCH(QString, drapeaux);
    Conteneur c;
    Abonnement garde = c.ecouter(estEnLigneProvider, [](const bool&) {});
    QString vus = c.lire(estEnLigneProvider) ? QStringLiteral("1") : QStringLiteral("0");
    for (const QString& rapport : rapports) {
        m_s->connectivite().signaler(rapportDe(rapport));
        // The report is propagated through the container before the flag is read again.
        c.propager();
        vus += c.lire(estEnLigneProvider) ? QStringLiteral("1") : QStringLiteral("0");
    }
    QCOMPARE(vus, drapeaux);
}

// Goes through the providers as the application would: while demarrerColdStartProvider is listened
// to, writing the active shop id is what starts the warm-up.
void TestDemarrageSession::premierChargementDeLaBoutiqueActive()
{
    const QString boutique = boutiqueLisible();
    HorlogeAvancable horloge;
    // With this clock the pause ends when the test says so, not after two real seconds.
    Conteneur c({horlogeProvider.surchargerParValeur(&horloge)});
    Phases vues;
    Abonnement suivi =
        c.ecouter(coldStartStateProvider, [&vues](const ColdStartState& e) { vues.append(e.phase); });
    Abonnement demarrage = c.ecouter(demarrerColdStartProvider, [](const std::monostate&) {});
    // With no active shop, listening to the start provider leaves the state at verification.
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::verification);

    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    // The pause before the history is two seconds of the clock.
    QTRY_COMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::phase2);
    // Moved only once phase2 is seen. Advancing earlier could use up the two seconds before the
    // pause had begun, and the warm-up would then wait for a move that never comes.
    horloge.avancer(std::chrono::seconds(2));
    // A longer limit than the five seconds of QTRY_COMPARE, because the remaining phase reads from
    // the backend.
    QTRY_COMPARE_WITH_TIMEOUT(c.lire(coldStartStateProvider).phase, ColdStartPhase::termine, 15000);
    QCOMPARE(vues, premierChargementComplet);
    QCOMPARE(m_s->stockage().contenu().value(ColdStartController::prefixeMarqueur + boutique),
             QStringLiteral("true"));

    // Another container (a later start) opening the same shop: a normal start.
    Conteneur suivant;
    Abonnement demarrageSuivant = suivant.ecouter(demarrerColdStartProvider, [](const std::monostate&) {});
    suivant.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QTRY_COMPARE(suivant.lire(coldStartStateProvider).phase, ColdStartPhase::demarrageNormal);
}

// Only the text "true" means already loaded; "false" leads to the same full warm-up as no marker.
// A marker that cannot be read is treated as a normal start, so a failing storage does not bring
// on the full load.
void TestDemarrageSession::marqueur_data()
{
    QTest::addColumn<QString>("stocke"); // null: absent
    QTest::addColumn<bool>("lectureEnEchec");
    QTest::addColumn<Phases>("attendues");
    QTest::newRow("true") << QStringLiteral("true") << false << Phases{ColdStartPhase::demarrageNormal};
    QTest::newRow("false") << QStringLiteral("false") << false << premierChargementComplet;
    QTest::newRow("absent") << QString() << false << premierChargementComplet;
    QTest::newRow("lecture en échec") << QString() << true << Phases{ColdStartPhase::demarrageNormal};
}

void TestDemarrageSession::marqueur()
{
    QFETCH(QString, stocke);
    QFETCH(bool, lectureEnEchec);
    QFETCH(Phases, attendues);
    const QString boutique = boutiqueLisible();
    // A null string leaves the marker unwritten, which is a different case from storing some other
    // text.
    if (!stocke.isNull())
        attendre(m_s->stockage().ecrire(ColdStartController::prefixeMarqueur + boutique, stocke));
    // Switched on after the marker has been prepared; init() switches it off for the next row.
    m_s->stockage().echouerLectures(lectureEnEchec);
    Conteneur c;
    Phases vues;
    Abonnement suivi =
        c.ecouter(coldStartStateProvider, [&vues](const ColdStartState& e) { vues.append(e.phase); });
    // Returns once the whole start has ended, so the list of phases is complete when compared.
    attendre(c.lire(coldStartControllerProvider)->demarrer(boutique));
    QCOMPARE(vues, attendues);
}

// The controller remembers the shop it started and skips a second start of it until reinitialiser
// is called.
void TestDemarrageSession::memeBoutiqueApresReinitialisation()
{
    const QString boutique = boutiqueLisible();
    const QString cle = ColdStartController::prefixeMarqueur + boutique;
    attendre(m_s->stockage().ecrire(cle, QStringLiteral("true")));
    Conteneur c;
    ColdStartController& controleur = *c.lire(coldStartControllerProvider);
    attendre(controleur.demarrer(boutique));
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::demarrageNormal);

    // The same shop again does nothing, even though its marker is gone.
    attendre(m_s->stockage().supprimer(cle));
    // Had the marker been read again, its absence would have led to a full warm-up ending in
    // termine.
    attendre(controleur.demarrer(boutique));
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::demarrageNormal);

    // Forgets the shop and returns to verification. The marker was deleted above, so the next
    // start is a full one, and it stores the marker again; hence the second deletion further down.
    controleur.reinitialiser();
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::verification);
    QCOMPARE(controleur.boutiqueDemarree(), std::nullopt);
    attendre(controleur.demarrer(boutique));
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::termine);

    // A marker that cannot be written stops the warm-up in phase3 and leaves it absent.
    attendre(m_s->stockage().supprimer(cle));
    m_s->stockage().echouerEcritures(true);
    controleur.reinitialiser();
    // The storage error does not leave demarrer: the wait ends normally and only the phase shows
    // that the warm-up did not finish.
    attendre(controleur.demarrer(boutique));
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::phase3);
    QVERIFY(!m_s->stockage().contenu().contains(cle));
}

void TestDemarrageSession::lecturesRefuseesJournalisees()
{
    // Called for its sign-in; the shop it creates is not used.
    boutiqueLisible();
    const QString boutique = QStringLiteral("etrangere");
    // The owner is another uid, so the signed-in user's reads of this shop's collections are
    // refused.
    m_s->semer(QStringLiteral("boutiques/") + boutique,
               Carte{{QStringLiteral("proprietaire_uid"), QStringLiteral("autre")}});
    for (const char* collection : {"mouvements_stock", "receptions", "bons_commande", "inventaires"}) {
        const QString ligne =
            QStringLiteral("Démarrage à froid, phase 3 : lecture de %1 impossible (ErreurCloud).")
                .arg(QLatin1String(collection));
        // Registered before the start because Qt Test matches messages as they arrive, and fails
        // the test if an expected one never comes. The text has to match exactly, down to the
        // error type in brackets.
        QTest::ignoreMessage(QtDebugMsg, ligne.toUtf8().constData());
    }
    Conteneur c;
    attendre(c.lire(coldStartControllerProvider)->demarrer(boutique));
    // Refused reads are logged and passed over: the warm-up still reaches its end and stores the
    // marker, so the next start of this shop would be a normal one.
    QCOMPARE(c.lire(coldStartStateProvider).phase, ColdStartPhase::termine);
    QCOMPARE(m_s->stockage().contenu().value(ColdStartController::prefixeMarqueur + boutique),
             QStringLiteral("true"));
}

void TestDemarrageSession::conteneurDetruitPendantLeChargement_data()
{
    QTest::addColumn<bool>("pendantLaLecture"); // of the marker; otherwise during the pause
    QTest::newRow("lecture du marqueur") << true;
    QTest::newRow("pause") << false;
}

// Destroys the container while the coroutine is suspended, at one of two points. The clock and the
// slow storage are declared before the container and so outlive it.
void TestDemarrageSession::conteneurDetruitPendantLeChargement()
{
    QFETCH(bool, pendantLaLecture);
    const QString boutique = boutiqueLisible();
    HorlogeFixe horloge(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
    // The marker is read when the clock moves.
    StockageLent stockage(horloge);
    auto c = std::make_unique<Conteneur>(std::vector<Surcharge>{
        horlogeProvider.surchargerParValeur(&horloge),
        coldStartControllerProvider.surchargerPar([&stockage, pendantLaLecture, this](Ref& ref) {
            StockageSecurise& lu =
                pendantLaLecture ? static_cast<StockageSecurise&>(stockage) : m_s->stockage();
            return std::make_shared<ColdStartController>(ref, lu);
        })});
    // This shared pointer keeps the controller alive after the container is gone, since its
    // coroutine still has to resume.
    const std::shared_ptr<ColdStartController> controleur = c->lire(coldStartControllerProvider);
    // A QCoro task runs at once up to its first suspension, so in the first row it is already
    // waiting for the marker on return.
    QCoro::Task<> demarrage = controleur->demarrer(boutique);
    if (!pendantLaLecture)
        QTRY_COMPARE(c->lire(coldStartStateProvider).phase, ColdStartPhase::phase2);

    // The warm-up ends without its container, and without storing the marker.
    c.reset();
    // Enough for either wait: 1 ms for the marker read, two seconds for the pause.
    horloge.avancerMillisecondes(2000);
    QTRY_VERIFY(demarrage.isReady());
    QVERIFY(!m_s->stockage().contenu().contains(ColdStartController::prefixeMarqueur + boutique));
}

// The window goes back 35 days and keeps the time of day: from 15 March 2025, 28 days lead to 15
// February and seven more to the 8th.
void TestDemarrageSession::fenetreDesMouvements()
{
    const QDateTime debut(QDate(2025, 3, 15), QTime(10, 0));
    QCOMPARE(debutFenetreMouvementsPhase3(Horodatage::depuisQDateTime(debut)).versQDateTimeLocale(),
             QDateTime(QDate(2025, 2, 8), QTime(10, 0)));
}

QTEST_GUILESS_MAIN(TestDemarrageSession)
#include "test_demarrage_session.moc"
