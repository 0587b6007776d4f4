/*
 * Checks a container that computes values on demand and tracks what they depend on. A provider
 * describes a computation and is shared by the tests, while the values live in the Conteneur that
 * each test creates. Reading computes once and caches; ref.watch() records a dependency, and a
 * write or an invalidation makes the dependants stale until the next read, propager() call or turn
 * of the event loop. Counters and a journal held in globals record what the shared lambdas did;
 * init() resets them, while the tests that use the stream pointers set and clear them.
 */
#include <stdexcept>

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include "platform/state/conteneur.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Providers of the tests, declared as the application declares its own.
int g_calculsDouble = 0;
// A settable state that starts at 1, so the chain below starts at 2 for the double and 4 for the
// quadruple.
inline const auto compteurProvider = providerEtat(QStringLiteral("compteurProvider"), [](Ref&) { return 1; });
inline const auto doubleProvider = provider(QStringLiteral("doubleProvider"), [](Ref& ref) {
    ++g_calculsDouble;
    // watch() both reads the value and links this computation to it, so a later write makes the
    // result stale.
    return ref.watch(compteurProvider) * 2;
});
inline const auto quadrupleProvider =
    provider(QStringLiteral("quadrupleProvider"), [](Ref& ref) { return ref.watch(doubleProvider) * 2; });
// Many counts give the same parity, which lets a test recompute this provider without changing its
// value.
inline const auto pariteProvider =
    provider(QStringLiteral("pariteProvider"), [](Ref& ref) { return ref.watch(compteurProvider) % 2 == 0; });

// The value returned is the number of computations so far, so a test sees a recomputation directly
// in what it reads.
int g_calculsHorloge = 0;
inline const auto instantProvider =
    provider(QStringLiteral("instantProvider"), [](Ref&) { return ++g_calculsHorloge; });

// Records computations and releases in the order they happen.
std::vector<QString> g_journal;
inline const auto sourceAutoProvider = provider(
    QStringLiteral("sourceAutoProvider"),
    [](Ref& ref) {
        g_journal.push_back(QStringLiteral("calcul source"));
        ref.surLiberation([]() { g_journal.push_back(QStringLiteral("libération source")); });
        return 10;
    },
    OptionsProvider{.liberationAuto = true});
inline const auto vueAutoProvider = provider(
    QStringLiteral("vueAutoProvider"),
    [](Ref& ref) {
        // Logged before the watch below, so the view appears in the journal ahead of the source it
        // then causes to be computed.
        g_journal.push_back(QStringLiteral("calcul vue"));
        ref.surLiberation([]() { g_journal.push_back(QStringLiteral("libération vue")); });
        return ref.watch(sourceAutoProvider) + 1;
    },
    OptionsProvider{.liberationAuto = true});
// Has no automatic release, so its hook runs on a recomputation or when the container goes away;
// entries added at the end of a test are cleared by init().
inline const auto gardeProvider = provider(QStringLiteral("gardeProvider"), [](Ref& ref) {
    ref.surLiberation([]() { g_journal.push_back(QStringLiteral("libération garde")); });
    return ref.watch(compteurProvider);
});

std::map<QString, int> g_calculsFamille;
// A family makes one provider per argument, and the map above counts the computations of each.
inline const auto tvaProvider = famille<QString>(
    QStringLiteral("tvaProvider"),
    [](Ref&, const QString& boutique) {
        ++g_calculsFamille[boutique];
        return boutique == QStringLiteral("b1") ? 18.0 : 19.25;
    },
    OptionsProvider{.liberationAuto = true});
// The initial state of each member is its argument written as text.
inline const auto nomFamilleProvider = familleEtat<int>(
    QStringLiteral("nomFamilleProvider"), [](Ref&, const int& n) { return QString::number(n); });

// Read when the stream providers are computed, not when they are declared, so it must point to a
// live emitter before the first read.
Emetteur<QString>* g_emetteur = nullptr;
inline const auto profilProvider =
    providerFlux(QStringLiteral("profilProvider"), [](Ref&) { return g_emetteur->flux(); });
// Points to a variable of the test that receives the observer, so the test can call it directly,
// including for passing errors.
Flux<QString>::Observateur* g_sourcePassagere = nullptr;
inline const auto passagereProvider = providerFlux(QStringLiteral("passagereProvider"), [](Ref&) {
    return Flux<QString>([](Flux<QString>::Observateur o) {
        *g_sourcePassagere = o;
        // The source is driven by hand, so there is nothing to stop.
        return Abonnement();
    });
});
// Same stream as profilProvider; only the option differs, so any difference between the two comes
// from it.
inline const auto profilGardeProvider = providerFlux(
    QStringLiteral("profilGardeProvider"),
    [](Ref&) { return g_emetteur->flux(); },
    OptionsProvider{.garderDonneesAuRechargement = true});

// Stands for a slow read: gives valeur after ms milliseconds, or throws if it is negative. The
// parameters are taken by value because the coroutine outlives the call that starts it.
QCoro::Task<int> apres(int ms, int valeur)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    // Resumes when the timer fires, so an event loop must be running.
    co_await t;
    if (valeur < 0) {
        throw std::runtime_error("lecture impossible");
    }
    co_return valeur;
}

// Both settings are read when a computation starts. Changing them affects the next computation,
// not one already waiting.
int g_valeurFutur = 5;
int g_delaiFutur = 10;
inline const auto boutiqueProvider =
    providerFutur(QStringLiteral("boutiqueProvider"), [](Ref) { return apres(g_delaiFutur, g_valeurFutur); });

} // namespace

class TestConteneur : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_calculsDouble = 0;
        g_calculsHorloge = 0;
        g_journal.clear();
        g_calculsFamille.clear();
        g_valeurFutur = 5;
        g_delaiFutur = 10;
    }

    void lireCalculeUneFois()
    {
        Conteneur c;
        QCOMPARE(c.lire(doubleProvider), 2);
        QCOMPARE(c.lire(doubleProvider), 2);
        // The second read is answered from the cache.
        QCOMPARE(g_calculsDouble, 1);
    }

    void recalculQuandUneDependanceChange()
    {
        Conteneur c;
        std::vector<int> recus;
        // The returned subscription must be kept: letting it go would end the listening.
        auto a = c.ecouter(quadrupleProvider,
                           std::function<void(const int&)>([&](const int& v) { recus.push_back(v); }));
        QCOMPARE(c.lire(quadrupleProvider), 4);
        // Gives 3 * 2 * 2 = 12. The listener never receives the initial 4, since it did not ask
        // for the current value.
        c.ecrire(compteurProvider, 3);
        // The dependants are recomputed at the next propagation (from the event loop)...
        QTRY_COMPARE(recus, std::vector<int>{12});
        // ... or at the next read.
        c.ecrire(compteurProvider, 5);
        // The read does not wait for a propagation: 5 * 2 * 2 = 20 at once.
        QCOMPARE(c.lire(quadrupleProvider), 20);
        c.propager();
        QCOMPARE(recus, (std::vector<int>{12, 20}));
        // One computation for each of the counts 1, 3 and 5: the propagation after the read reuses
        // its result.
        QCOMPARE(g_calculsDouble, 3);
    }

    void valeurEgaleNeNotifiePas()
    {
        Conteneur c;
        int notifications = 0;
        auto a = c.ecouter(pariteProvider,
                           std::function<void(const bool&)>([&](const bool&) { ++notifications; }));
        // The parity is recomputed but stays false, so the change stops there and the listener is
        // not called.
        c.ecrire(compteurProvider, 3); // still odd
        c.propager();
        QCOMPARE(notifications, 0);
        c.ecrire(compteurProvider, 4);
        c.propager();
        QCOMPARE(notifications, 1);
        c.ecrire(compteurProvider, 4); // same value: nothing
        c.propager();
        QCOMPARE(notifications, 1);
    }

    void ecouterImmediat()
    {
        Conteneur c;
        std::vector<int> recus;
        // The last argument asks for an immediate call with the current value, which is the 1
        // received first.
        auto a = c.ecouter(compteurProvider,
                           std::function<void(const int&)>([&](const int& v) { recus.push_back(v); }), true);
        c.modifier(compteurProvider, [](int v) { return v + 1; });
        QCOMPARE(recus, (std::vector<int>{1, 2})); // a write notifies its own listeners at once
        a.annuler();
        c.ecrire(compteurProvider, 9);
        QCOMPARE(recus.size(), size_t(2));
    }

    void invaliderRecalculeALaProchaineLecture()
    {
        Conteneur c;
        QCOMPARE(c.lire(instantProvider), 1);
        c.invalider(instantProvider);
        c.propager();
        QCOMPARE(g_calculsHorloge, 1); // nobody watches it: nothing is computed yet
        QCOMPARE(c.lire(instantProvider), 2);
        // Recomputed once after the invalidation, then cached again.
        QCOMPARE(c.lire(instantProvider), 2);
    }

    void invaliderNotifieLesObservateurs()
    {
        Conteneur c;
        std::vector<int> recus;
        auto a = c.ecouter(instantProvider,
                           std::function<void(const int&)>([&](const int& v) { recus.push_back(v); }));
        c.invalider(instantProvider);
        QVERIFY(recus.empty()); // not at once
        // Because a listener exists, the event loop recomputes without any read. Subscribing had
        // computed 1, which was not delivered.
        QTRY_COMPARE(recus, std::vector<int>{2});
        QCOMPARE(g_calculsHorloge, 2);
    }

    void invaliderUnEtatRevientALaValeurInitiale()
    {
        Conteneur c;
        c.ecrire(compteurProvider, 7);
        // Invalidating drops the written 7 and runs the initial function again.
        c.invalider(compteurProvider);
        QCOMPARE(c.lire(compteurProvider), 1);
    }

    void liberationQuandPlusObserve()
    {
        Conteneur c;
        {
            // The inner scope ends the subscription, and with it the last interest in the view.
            auto a = c.ecouter(vueAutoProvider, std::function<void(const int&)>([](const int&) {}));
            QCOMPARE(c.lire(vueAutoProvider), 11);
            QVERIFY(c.contient(vueAutoProvider));
            QVERIFY(c.contient(sourceAutoProvider));
        }
        QVERIFY(c.contient(vueAutoProvider)); // released at the next propagation
        c.propager();
        QVERIFY(!c.contient(vueAutoProvider));
        // Both go in a single propagation: releasing the view removes the only watcher of the
        // source, which becomes free in turn.
        QVERIFY(!c.contient(sourceAutoProvider));
        // Disposal order: the released provider first, then what it watched and nobody else does.
        QCOMPARE(g_journal, (std::vector<QString>{
                                QStringLiteral("calcul vue"), QStringLiteral("calcul source"),
                                QStringLiteral("libération vue"), QStringLiteral("libération source")}));
    }

    void lectureSeuleLibereAussi()
    {
        Conteneur c;
        QCOMPARE(c.lire(sourceAutoProvider), 10);
        // A read alone does not keep an automatically released provider: the event loop drops it
        // without a call to propager().
        QTRY_VERIFY(!c.contient(sourceAutoProvider));
    }

    void gardeEnVieSansLiberationAuto()
    {
        Conteneur c;
        {
            auto a = c.ecouter(doubleProvider, std::function<void(const int&)>([](const int&) {}));
        }
        c.propager();
        // Without the automatic release option, the value survives the loss of its last listener
        // and is not computed again.
        QVERIFY(c.contient(doubleProvider));
        QVERIFY(c.contient(compteurProvider));
        QCOMPARE(g_calculsDouble, 1);
    }

    void liberationsAuRecalculAvantLeNouveauCalcul()
    {
        Conteneur c;
        QCOMPARE(c.lire(gardeProvider), 1);
        c.ecrire(compteurProvider, 2);
        QCOMPARE(c.lire(gardeProvider), 2);
        // One entry after two computations: the hook of the first has run, that of the second is
        // still waiting.
        QCOMPARE(g_journal, std::vector<QString>{QStringLiteral("libération garde")});
    }

    void abonnementsDuCalculArretesAuRecalcul()
    {
        // Declared before the container so that it outlives it, since the provider captures it by
        // reference.
        Emetteur<int> e;
        int recus = 0;
        auto p = provider(QStringLiteral("ecouteurProvider"), [&](Ref& ref) {
            ref.surLiberation([&]() { g_journal.push_back(QString::number(e.nombreAbonnes())); });
            // conserver() ties the subscription to this computation, so it stops when the value is
            // recomputed or released.
            ref.conserver(e.flux().ecouter([&](const int&) { ++recus; }));
            return ref.watch(compteurProvider);
        });
        Conteneur c;
        c.lire(p);
        QCOMPARE(e.nombreAbonnes(), 1);
        c.ecrire(compteurProvider, 5);
        c.lire(p);
        // A leftover subscription would give 2 here, and the emission below would then be counted
        // twice.
        QCOMPARE(e.nombreAbonnes(), 1);
        // The hook of the first computation ran while its subscription was still there.
        QCOMPARE(g_journal, std::vector<QString>{QStringLiteral("1")});
        e.emettre(0);
        QCOMPARE(recus, 1);
    }

    void famillesParArgument()
    {
        Conteneur c;
        // Two calls with the same argument give equal providers, so they lead to the same entry of
        // the container.
        QVERIFY(tvaProvider(QStringLiteral("b1")) == tvaProvider(QStringLiteral("b1")));
        QVERIFY(!(tvaProvider(QStringLiteral("b1")) == tvaProvider(QStringLiteral("b2"))));
        auto a = c.ecouter(tvaProvider(QStringLiteral("b1")),
                           std::function<void(const double&)>([](const double&) {}));
        QCOMPARE(c.lire(tvaProvider(QStringLiteral("b1"))), 18.0);
        QCOMPARE(c.lire(tvaProvider(QStringLiteral("b2"))), 19.25);
        c.propager();
        QVERIFY(c.contient(tvaProvider(QStringLiteral("b1"))));
        // b2 was read but never listened to, so the propagation releases it, while the listener
        // keeps b1.
        QVERIFY(!c.contient(tvaProvider(QStringLiteral("b2"))));
        // The read of b1 reuses what the subscription computed.
        QCOMPARE(g_calculsFamille[QStringLiteral("b1")], 1);

        c.ecrire(nomFamilleProvider(3), QStringLiteral("trois"));
        QCOMPARE(c.lire(nomFamilleProvider(3)), QStringLiteral("trois"));
        // Writing to member 3 leaves member 4 at its initial value.
        QCOMPARE(c.lire(nomFamilleProvider(4)), QStringLiteral("4"));
    }

    void fluxChargementDonneeErreur()
    {
        Emetteur<QString> e;
        g_emetteur = &e;
        Conteneur c;
        std::vector<EtatAsync<QString>::Genre> genres;
        // Asks for an immediate call, which is how the loading state comes first in the list.
        auto a = c.ecouter(profilProvider,
                           std::function<void(const EtatAsync<QString>&)>(
                               [&](const EtatAsync<QString>& s) { genres.push_back(s.genre()); }),
                           true);
        QVERIFY(c.lire(profilProvider).enChargement());
        QVERIFY(!c.lire(profilProvider).aDonnee());
        e.emettre(QStringLiteral("alice"));
        QCOMPARE(*c.lire(profilProvider).valeur(), QStringLiteral("alice"));
        // Ends the stream with an error, unlike the passing error of the next test.
        e.echouer(std::make_exception_ptr(std::runtime_error("refusé")));
        const auto etat = c.lire(profilProvider);
        QVERIFY(etat.aErreur());
        QCOMPARE(*etat.valeur(), QStringLiteral("alice")); // the error keeps the previous data
        // Although the earlier data is still there, exiger() throws the stored exception; valeur()
        // gives the data without looking at the error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, etat.exiger());
        using G = EtatAsync<QString>::Genre;
        QCOMPARE(genres, (std::vector<G>{G::Chargement, G::Donnee, G::Erreur}));
        g_emetteur = nullptr;
    }

    // A passing error of the stream is the state until its next value.
    void fluxErreurPassagerePuisDonnee()
    {
        Flux<QString>::Observateur source;
        g_sourcePassagere = &source;
        Conteneur c;
        // Listening is what subscribes to the stream and fills source, so it must come before the
        // calls below.
        auto a = c.ecouter(passagereProvider,
                           std::function<void(const EtatAsync<QString>&)>([](const EtatAsync<QString>&) {}));
        source.valeur(QStringLiteral("alice"));
        source.erreurPassagere(std::make_exception_ptr(std::runtime_error("illisible")));
        QVERIFY(c.lire(passagereProvider).aErreur());
        QCOMPARE(*c.lire(passagereProvider).valeur(), QStringLiteral("alice"));
        source.valeur(QStringLiteral("bob"));
        QVERIFY(c.lire(passagereProvider).aDonnee());
        QCOMPARE(*c.lire(passagereProvider).valeur(), QStringLiteral("bob"));
        g_sourcePassagere = nullptr;
    }

    void fluxRechargementAvecOuSansDonnees()
    {
        Emetteur<QString> e;
        g_emetteur = &e;
        Conteneur c;
        // The subscriptions are held so that both providers are still observed when propager()
        // runs; it then recomputes them without a read.
        auto a =
            c.ecouter(profilProvider, std::function<void(const EtatAsync<QString>&)>([](const auto&) {}));
        auto b = c.ecouter(profilGardeProvider,
                           std::function<void(const EtatAsync<QString>&)>([](const auto&) {}));
        e.emettre(QStringLiteral("alice"));
        QCOMPARE(e.nombreAbonnes(), 2);
        c.invalider(profilProvider);
        c.invalider(profilGardeProvider);
        c.propager();
        QCOMPARE(e.nombreAbonnes(), 2); // the old subscriptions were stopped, new ones made
        QVERIFY(c.lire(profilProvider).enChargement());
        // By default a reload forgets the earlier data. With the option, the state is loading too
        // but still carries alice.
        QVERIFY(!c.lire(profilProvider).aDonnee());
        QVERIFY(c.lire(profilGardeProvider).enChargement());
        QCOMPARE(*c.lire(profilGardeProvider).valeur(), QStringLiteral("alice"));
        e.emettre(QStringLiteral("bob"));
        QCOMPARE(*c.lire(profilProvider).valeur(), QStringLiteral("bob"));
        a.annuler();
        b.annuler();
        g_emetteur = nullptr;
    }

    void attendrePremiereValeur()
    {
        Emetteur<QString> e;
        g_emetteur = &e;
        Conteneur c;
        // The emission happens inside the event loop of waitFor(), once the wait below has begun.
        QTimer::singleShot(10, this, [&e]() { e.emettre(QStringLiteral("carole")); });
        QCOMPARE(QCoro::waitFor(c.attendre(profilProvider)), QStringLiteral("carole"));
        // Nothing more is emitted, so this second wait must end with the value already present.
        QCOMPARE(QCoro::waitFor(c.attendre(profilProvider)), QStringLiteral("carole"));
        g_emetteur = nullptr;
    }

    void futurEtats()
    {
        Conteneur c;
        QVERIFY(c.lire(boutiqueProvider).enChargement());
        QCOMPARE(QCoro::waitFor(c.attendre(boutiqueProvider)), 5);
        QCOMPARE(*c.lire(boutiqueProvider).valeur(), 5);
        // A negative value makes the next computation throw. It must be set before the read that
        // follows the invalidation.
        g_valeurFutur = -1;
        c.invalider(boutiqueProvider);
        // Waiting after an invalidation follows the new computation and does not return the old 5.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 relancer(QCoro::waitFor(erreurDe(c.attendre(boutiqueProvider)))));
        QVERIFY(c.lire(boutiqueProvider).aErreur());
    }

    void futurPerimeIgnore()
    {
        Conteneur c;
        // The first read takes 50 ms and gives 1; the second, started after it, takes 5 ms and
        // gives 2, so they finish in reverse order.
        g_delaiFutur = 50;
        g_valeurFutur = 1;
        QVERIFY(c.lire(boutiqueProvider).enChargement());
        g_delaiFutur = 5;
        g_valeurFutur = 2;
        c.invalider(boutiqueProvider);
        QCOMPARE(QCoro::waitFor(c.attendre(boutiqueProvider)), 2);
        QTest::qWait(80); // the first read ends now; its result is dropped
        QCOMPARE(*c.lire(boutiqueProvider).valeur(), 2);
    }

    void surcharges()
    {
        Emetteur<QString> e;
        // Overrides are given at construction and replace the computation itself, by a fixed value
        // or by another function.
        Conteneur c({
            doubleProvider.surchargerParValeur(100),
            compteurProvider.surchargerParValeur(40),
            tvaProvider.surchargerPar(
                [](Ref&, const QString& b) { return b == QStringLiteral("b1") ? 1.0 : 2.0; }),
            profilProvider.surchargerPar([&e](Ref&) { return e.flux(); }),
            boutiqueProvider.surchargerPar([](Ref) { return apres(1, 77); }),
        });
        QCOMPARE(c.lire(doubleProvider), 100);
        // This provider is not overridden: it runs its own computation on the replaced 100, giving
        // 200.
        QCOMPARE(c.lire(quadrupleProvider), 200);
        QCOMPARE(c.lire(compteurProvider), 40);
        c.ecrire(compteurProvider, 41); // still settable
        QCOMPARE(c.lire(compteurProvider), 41);
        // The replacement of a family still receives the argument, here b2.
        QCOMPARE(c.lire(tvaProvider(QStringLiteral("b2"))), 2.0);
        auto a =
            c.ecouter(profilProvider, std::function<void(const EtatAsync<QString>&)>([](const auto&) {}));
        // The override reads from e; this test does not set g_emetteur, which the original
        // computation would need.
        e.emettre(QStringLiteral("test"));
        QCOMPARE(*c.lire(profilProvider).valeur(), QStringLiteral("test"));
        QCOMPARE(QCoro::waitFor(c.attendre(boutiqueProvider)), 77);
        Conteneur autre; // overrides belong to one container
        // The fixed value watches nothing, so writing 41 to the counter did not change it, whereas
        // the other container computes 1 * 2.
        QCOMPARE(c.lire(doubleProvider), 100);
        QCOMPARE(autre.lire(doubleProvider), 2);
    }

    void erreurDeCalculRelancee()
    {
        auto p = provider(QStringLiteral("casseProvider"), [](Ref& ref) {
            // The dependency is recorded before the throw, so a later write to the counter leads
            // to a new attempt.
            if (ref.watch(compteurProvider) == 1) {
                throw std::runtime_error("cassé");
            }
            return 3;
        });
        Conteneur c;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.lire(p));
        c.ecrire(compteurProvider, 2);
        QCOMPARE(c.lire(p), 3);
    }

    void garderEnVieEtEcouteDansUnCalcul()
    {
        std::vector<int> vus;
        // Lives outside the provider so that the test decides when the hold ends.
        Abonnement garde;
        auto p = provider(
            QStringLiteral("gardeVieProvider"),
            [&](Ref& ref) {
                garde = ref.garderEnVie();
                // This listener is not called with the current value, so vus stays empty until the
                // first write.
                ref.ecouter(compteurProvider, [&](const int& v) { vus.push_back(v); });
                return 0;
            },
            OptionsProvider{.liberationAuto = true});
        Conteneur c;
        c.lire(p);
        c.propager();
        QVERIFY(c.contient(p)); // kept alive although nothing watches it
        c.ecrire(compteurProvider, 8);
        QCOMPARE(vus, std::vector<int>{8});
        // Ends the hold; the release itself waits for the propagation.
        garde.annuler();
        c.propager();
        QVERIFY(!c.contient(p));
        c.ecrire(compteurProvider, 9); // its listening ended with it
        QCOMPARE(vus, std::vector<int>{8});
    }

    void destructionArreteTout()
    {
        Emetteur<QString> e;
        g_emetteur = &e;
        // Declared outside the inner scope so that it is still held when the container is
        // destroyed.
        Abonnement survivant;
        {
            Conteneur c;
            survivant =
                c.ecouter(profilProvider, std::function<void(const EtatAsync<QString>&)>([](const auto&) {}));
            QCOMPARE(e.nombreAbonnes(), 1);
        }
        // The container stops its stream subscriptions when it goes, even though the listener was
        // never cancelled.
        QCOMPARE(e.nombreAbonnes(), 0);
        survivant.annuler(); // outlives the container without harm
        g_emetteur = nullptr;
    }
};

// Timers, tasks and delayed propagation need an event loop, but no graphical application.
QTEST_GUILESS_MAIN(TestConteneur)
#include "tst_conteneur.moc"
