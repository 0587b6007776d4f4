#include <stdexcept>

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include "platform/state/flux.h"
#include "platform/state/tache_partagee.h"
#include "tests/platform/attente_erreur.h"

namespace
{

QCoro::Task<int> apres(int ms, int valeur)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
    co_return valeur;
}

QCoro::Task<int> echecApres(int ms)
{
    co_await apres(ms, 0);
    throw std::runtime_error("lecture impossible");
}

} // namespace

class TestFlux : public QObject
{
    Q_OBJECT

private slots:
    void ecouterDonneValeursPuisFin()
    {
        std::vector<int> recu;
        bool fini = false;
        auto a = Flux<int>::valeurs({1, 2, 3}).ecouter([&](const int& v) { recu.push_back(v); }, {},
                                                       [&]() { fini = true; });
        QCOMPARE(recu, (std::vector<int>{1, 2, 3}));
        QVERIFY(fini);
    }

    void abonnementArreteLaSource()
    {
        Emetteur<int> e;
        std::vector<int> recu;
        {
            auto a = e.flux().ecouter([&](const int& v) { recu.push_back(v); });
            QCOMPARE(e.nombreAbonnes(), 1);
            e.emettre(1);
        }
        QCOMPARE(e.nombreAbonnes(), 0);
        e.emettre(2);
        QCOMPARE(recu, (std::vector<int>{1}));
    }

    void rienApresErreur()
    {
        // A source that misbehaves (value after its error) is cut by ecouter.
        Flux<int> mauvais([](Flux<int>::Observateur o) {
            o.valeur(1);
            o.erreur(std::make_exception_ptr(std::runtime_error("x")));
            o.valeur(2);
            o.fin();
            return Abonnement();
        });
        int valeurs = 0, erreurs = 0, fins = 0;
        auto a = mauvais.ecouter([&](const int&) { ++valeurs; }, [&](std::exception_ptr) { ++erreurs; },
                                 [&]() { ++fins; });
        QCOMPARE(valeurs, 1);
        QCOMPARE(erreurs, 1);
        QCOMPARE(fins, 0);
    }

    // A passing error goes through every operator to the listeners that take it, and the values
    // after it still come; a listener without the callback only sees the values.
    void erreursPassageresTraversentLesOperateurs()
    {
        Flux<int> source([](Flux<int>::Observateur o) {
            o.valeur(1);
            o.erreurPassagere(std::make_exception_ptr(std::runtime_error("illisible")));
            o.valeur(2);
            return Abonnement();
        });
        const std::vector<std::pair<const char*, Flux<int>>> flux{
            {"source", source},
            {"map", source.map([](int v) { return v * 10; })},
            {"filtrer", source.filtrer([](int) { return true; })},
            {"distincts", source.distincts()},
            {"basculer", Flux<int>::valeur(0).basculer([source](int) { return source; })},
            {"combiner", combiner(Flux<int>::valeur(0), source, [](int a, int b) { return a + b; })},
        };
        for (const auto& [nom, f] : flux) {
            int valeurs = 0, passageres = 0, erreurs = 0;
            auto a = f.ecouter([&](const int&) { ++valeurs; }, [&](std::exception_ptr) { ++erreurs; }, {},
                               [&](std::exception_ptr) { ++passageres; });
            QVERIFY2(valeurs == 2 && passageres == 1 && erreurs == 0, nom);
            int seules = 0;
            auto b = f.ecouter([&](const int&) { ++seules; });
            QVERIFY2(seules == 2, nom);
        }
    }

    void mapFiltrerDistincts()
    {
        Emetteur<int> e;
        std::vector<QString> recu;
        auto a = e.flux()
                     .filtrer([](int v) { return v >= 0; })
                     .distincts()
                     .map([](const int& v) { return QString::number(v * 10); })
                     .ecouter([&](const QString& v) { recu.push_back(v); });
        for (int v : {1, 1, -5, 2, 2, 1}) {
            e.emettre(v);
        }
        QCOMPARE(recu,
                 (std::vector<QString>{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("10")}));
    }

    void combinerAttendLesDeux()
    {
        Emetteur<int> a;
        Emetteur<QString> b;
        std::vector<QString> recu;
        auto s = combiner(a.flux(), b.flux(), [](const int& n, const QString& t) {
                     return t + QString::number(n);
                 }).ecouter([&](const QString& v) { recu.push_back(v); });
        a.emettre(1);
        QVERIFY(recu.empty());
        b.emettre(QStringLiteral("x"));
        a.emettre(2);
        b.emettre(QStringLiteral("y"));
        QCOMPARE(recu,
                 (std::vector<QString>{QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("y2")}));
    }

    void basculerSuitLeDernier()
    {
        Emetteur<int> exterieur;
        Emetteur<QString> premier, second;
        std::vector<QString> recu;
        auto s = exterieur.flux()
                     .basculer([&](const int& v) { return v == 1 ? premier.flux() : second.flux(); })
                     .ecouter([&](const QString& v) { recu.push_back(v); });
        exterieur.emettre(1);
        premier.emettre(QStringLiteral("a"));
        exterieur.emettre(2);
        QCOMPARE(premier.nombreAbonnes(), 0);
        premier.emettre(QStringLiteral("ignoré"));
        second.emettre(QStringLiteral("b"));
        QCOMPARE(recu, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        s.annuler();
        QCOMPARE(second.nombreAbonnes(), 0);
        QCOMPARE(exterieur.nombreAbonnes(), 0);
    }

    void premierSynchroneEtAsynchrone()
    {
        QCOMPARE(QCoro::waitFor(Flux<int>::valeurs({7, 8}).premier()), 7);
        Emetteur<int> e;
        QTimer::singleShot(10, this, [&e]() { e.emettre(42); });
        QCOMPARE(QCoro::waitFor(e.flux().premier()), 42);
        QCOMPARE(e.nombreAbonnes(), 0);
    }

    void premierErreurEtFin()
    {
        auto echec = Flux<int>::echec(std::make_exception_ptr(std::runtime_error("x")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, relancer(QCoro::waitFor(erreurDe(echec.premier()))));
        QVERIFY_THROWS_EXCEPTION(ErreurFluxTermine,
                                 relancer(QCoro::waitFor(erreurDe(Flux<int>::valeurs({}).premier()))));
    }

    void tachePartageeUneSeuleLecture()
    {
        int lectures = 0;
        auto lancer = [&]() {
            ++lectures;
            return apres(20, 5);
        };
        LecturesPartagees<QString, int> partage;
        auto a = partage.lire(QStringLiteral("k"), lancer);
        auto b = partage.lire(QStringLiteral("k"), lancer);
        QVERIFY(partage.enCours(QStringLiteral("k")));
        QCOMPARE(QCoro::waitFor(a), 5);
        QCOMPARE(QCoro::waitFor(b), 5);
        QCOMPARE(lectures, 1);
        QVERIFY(!partage.enCours(QStringLiteral("k")));
        QCOMPARE(QCoro::waitFor(partage.lire(QStringLiteral("k"), lancer)), 5);
        QCOMPARE(lectures, 2);
    }

    void tachePartageeErreurPourTous()
    {
        TachePartagee<int> t(echecApres(5));
        auto a = t.attendre();
        auto b = t.attendre();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, relancer(QCoro::waitFor(erreurDe(std::move(a)))));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, relancer(QCoro::waitFor(erreurDe(std::move(b)))));
        QVERIFY(t.terminee());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, relancer(QCoro::waitFor(erreurDe(t.attendre()))));
    }
};

QTEST_GUILESS_MAIN(TestFlux)
#include "tst_flux.moc"
