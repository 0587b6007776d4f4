/*
 * Checks the paged and the refreshable REST lists, their banners and the registry that shares
 * them, with no backend. An in-memory shop cuts its sales into pages and can be told to fail or to
 * return an odd page size; listeDe() wires it into a paged list. The tests start loads, wait for
 * them or poll the state, then compare the elements, the banner texts and the sizes the shop was
 * asked for. The lists refer to the shop, so it must live as long as they can load, and the
 * registry is reset after each test since the whole process shares it.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "tests/platform/attente_erreur.h"

namespace
{
struct Vente {
    QString id;
    std::optional<Horodatage> date;
};

// A shop's sales, newest first: id "v<n>" dated n seconds after the epoch.
struct Boutique {
    QList<Vente> ventes;
    // Filled before the failure check in page(), so a refused read counts too.
    QList<int> taillesDemandees;
    int tailleRendue = 0; // items given per page when not 0, whatever was asked
    bool enPanne = false;

    // Prepending keeps the newest first only while n grows from call to call.
    void ajouter(int n) { ventes.prepend({QStringLiteral("v%1").arg(n), Horodatage(n, 0)}); }
    // The cursor is an offset into ventes: with 260 sales, cursor 50 and size 50, the page holds
    // indexes 50 to 99, the new cursor is 100 and suite is true since 100 < 260.
    QCoro::Task<PageRest<Vente>> page(std::optional<Valeur> curseur, int taille)
    {
        QTimer tour;
        tour.setSingleShot(true);
        tour.start(0);
        // Suspends until the event loop has turned, so a load is really in progress when its
        // caller goes on; unSeulChargementALaFois() relies on it.
        co_await tour;
        taillesDemandees << taille;
        if (enPanne)
            throw ErreurCommitRest(std::nullopt, std::nullopt, QStringLiteral("refusée"), true);
        const int debut = curseur ? static_cast<int>(curseur->versEntier()) : 0;
        const int n = tailleRendue ? tailleRendue : taille;
        PageRest<Vente> p;
        p.elements = ventes.mid(debut, n);
        // Counts what was returned, not what was asked, so pages of an unexpected size leave
        // neither gap nor repeat.
        p.curseur = Valeur(debut + p.elements.size());
        p.suite = debut + n < ventes.size();
        co_return p;
    }
};

// Hands the list its page reader, the date and id of an entry, and a reader of one sale by id. The
// lambdas hold b by reference, so b must stay alive while the list can load.
std::shared_ptr<ListeRestPaginee<Vente>> listeDe(Boutique& b)
{
    return std::make_shared<ListeRestPaginee<Vente>>(
        [&b](std::optional<Valeur> c, int t) { return b.page(std::move(c), t); },
        [](const Vente& v) { return v.date; }, [](const Vente& v) { return v.id; },
        [&b](QString id) -> QCoro::Task<std::optional<Vente>> {
            for (const Vente& v : b.ventes)
                if (v.id == id)
                    co_return v;
            // An unknown id is a normal answer here, not a failure.
            co_return std::nullopt;
        });
}

// Gives an empty result both when nothing is loaded and when the loaded list is empty, so calling
// front() on it needs a filled list.
QStringList ids(const std::optional<QList<Vente>>& ventes)
{
    QStringList r;
    for (const Vente& v : ventes.value_or(QList<Vente>()))
        r << v.id;
    return r;
}

// Index i holds v<nombre - i>: of 120 sales, index 49 is v71.
Boutique boutiqueDe(int nombre)
{
    Boutique b;
    for (int n = 1; n <= nombre; ++n)
        b.ajouter(n);
    return b;
}

const QString pasDeConnexion = QStringLiteral("Pas de connexion : impossible d'actualiser la liste.");
} // namespace

class TestListesRest : public QObject
{
    Q_OBJECT

private slots:
    // Lists made in registre() refer to that test's local shop, so they must not be handed to a
    // later test.
    void cleanup() { RegistreListesRest::reinitialiserTout(); }
    void pagesJusquAuPlafond();
    void tailleDeLaDernierePage();
    void actualisationFusionneOuRemplace_data();
    void actualisationFusionneOuRemplace();
    void pageRepeteeEtInsertion();
    void echecs();
    void unSeulChargementALaFois();
    void registre();
    void listeRafraichissable();
};

// The first load gives 50 and each click 50 more, up to 200. With 260 sales, 60 are still unread
// at that point, so it is the cap and not the end of the data that hides the footer.
void TestListesRest::pagesJusquAuPlafond()
{
    Boutique b = boutiqueDe(260);
    auto liste = listeDe(b);
    BandeauListePaginee bandeau(liste->etat().flux());
    PiedVoirPlus pied(liste->etat().flux(), [liste] { liste->voirPlus(); });
    bandeau.show();
    pied.show();
    attendre(liste->actualiser());
    QCOMPARE(liste->elements()->size(), 50);
    QVERIFY(liste->etat().valeur().peutVoirPlus);
    QVERIFY(pied.isVisible());
    QVERIFY(!bandeau.isVisible());
    auto* bouton = pied.findChild<QPushButton*>(QStringLiteral("boutonVoirPlus"));
    QCOMPARE(bouton->text(), QStringLiteral("Voir plus"));
    for (int i = 0; i < 3; ++i) {
        // A click only starts the load, so the size is polled: 100, 150, then 200.
        QTest::mouseClick(bouton, Qt::LeftButton);
        QTRY_COMPARE(liste->elements()->size(), 100 + 50 * i);
    }
    QVERIFY(liste->etat().valeur().plafondAtteint);
    QVERIFY(!liste->etat().valeur().peutVoirPlus);
    QVERIFY(!pied.isVisible());
    QVERIFY(bandeau.isVisible());
    QCOMPARE(bandeau.findChild<QLabel*>(QStringLiteral("limiteListe"))->text(),
             QStringLiteral("Affichage limité aux 200 plus récents"));
    QCOMPARE(ids(liste->elements()).front(), QStringLiteral("v260"));
    // At the cap the call reads nothing: the refresh and the three clicks make the four reads.
    attendre(liste->voirPlus());
    QCOMPARE(b.taillesDemandees.size(), 4);
}

void TestListesRest::tailleDeLaDernierePage()
{
    Boutique b = boutiqueDe(300);
    auto liste = listeDe(b);
    attendre(liste->actualiser());
    // Pages of 60 now come back whatever was asked, so the list grows from 50 to 110 and 170, off
    // the usual steps of 50.
    b.tailleRendue = 60;
    attendre(liste->voirPlus());
    attendre(liste->voirPlus());
    QCOMPARE(liste->elements()->size(), 170);
    b.tailleRendue = 0;
    attendre(liste->voirPlus());
    // 200 - 170 = 30: the request shrinks to what the cap leaves, where a full page would have
    // reached 220.
    QCOMPARE(b.taillesDemandees.back(), 30);
    QCOMPARE(liste->elements()->size(), 200);
}

void TestListesRest::actualisationFusionneOuRemplace_data()
{
    QTest::addColumn<int>("charges");
    QTest::addColumn<int>("attendus");
    QTest::newRow("120 chargés: fusion") << 120 << 121;
    QTest::newRow("40 chargés: remplacement") << 40 << 40;
}

// A refresh reads the first page again. If more than one page was loaded, the new page is merged
// with the older entries; if just one was, it replaces the list.
void TestListesRest::actualisationFusionneOuRemplace()
{
    QFETCH(int, charges);
    QFETCH(int, attendus);
    Boutique b = boutiqueDe(charges);
    b.ajouter(0); // an old sale that is at the end of the first read
    // ajouter() put v0 first, but its date is the oldest so far, so it moves to the end to keep
    // the order.
    b.ventes.move(0, b.ventes.size() - 1);
    // Still older sales, dated before the epoch, so that more remain than the test loads.
    for (int n = charges + 1; n <= charges + 100; ++n)
        b.ventes.append({QStringLiteral("ancienne%1").arg(n), Horodatage(-n, 0)});
    auto liste = listeDe(b);
    attendre(liste->actualiser());
    // Pages are whole, so for 120 the loop stops at 150 and avant is 150.
    while (liste->elements()->size() < charges)
        attendre(liste->voirPlus());
    const int avant = static_cast<int>(liste->elements()->size());
    b.ajouter(charges + 1);
    attendre(liste->actualiser());
    QCOMPARE(ids(liste->elements()).front(), QStringLiteral("v%1").arg(charges + 1));
    if (charges > 50) {
        QCOMPARE(liste->elements()->size(), avant + 1);
        QCOMPARE(liste->elements()->size(), attendus + (avant - charges));
        // v71 closed the first page before the refresh. The new page covers v121 to v72, so v71
        // has to come from the older entries, and just once.
        QCOMPARE(ids(liste->elements()).count(QStringLiteral("v%1").arg(charges - 49)), 1);
    } else {
        // Merging would have given 51.
        QCOMPARE(liste->elements()->size(), 50);
        Q_UNUSED(attendus);
    }
}

void TestListesRest::pageRepeteeEtInsertion()
{
    Boutique b = boutiqueDe(120);
    auto liste = listeDe(b);
    attendre(liste->actualiser());
    b.ventes.insert(50, b.ventes[49]); // the next page starts with an already loaded sale
    attendre(liste->voirPlus());
    // The second page is v71 again, then v70 to v22. The repeat is dropped, so 50 + 49 = 99.
    QCOMPARE(ids(liste->elements()).count(QStringLiteral("v71")), 1);
    QCOMPARE(liste->elements()->size(), 99);

    b.ventes[0].date = Horodatage(500, 0); // v120 changed: read again, it replaces its entry
    attendre(liste->ajouterDocument(QStringLiteral("v120")));
    QCOMPARE(ids(liste->elements()).count(QStringLiteral("v120")), 1);
    QCOMPARE(liste->elements()->front().date, std::optional(Horodatage(500, 0)));
    attendre(liste->ajouterDocument(QStringLiteral("absente")));
    QCOMPARE(liste->elements()->size(), 99);
}

void TestListesRest::echecs()
{
    Boutique b = boutiqueDe(10);
    b.enPanne = true;
    auto liste = listeDe(b);
    BandeauListePaginee bandeau(liste->etat().flux());
    std::exception_ptr recue;
    Abonnement abonnement =
        liste->flux().ecouter([](const QList<Vente>&) {}, [&recue](std::exception_ptr e) { recue = e; });
    // The refresh ends normally though the page threw: the failure reaches listeners through the
    // stream and the banner through the state.
    attendre(liste->actualiser());
    QVERIFY(recue);
    QCOMPARE(bandeau.findChild<QLabel*>(QStringLiteral("erreurListe"))->text(), pasDeConnexion);
    // A late listener gets the stored failure first.
    bool erreurTardive = false;
    Abonnement tardif =
        liste->flux().ecouter([](const QList<Vente>&) {}, [&](std::exception_ptr) { erreurTardive = true; });
    // Nothing turns the event loop after ecouter(), so the listener has to be called during it.
    QVERIFY(erreurTardive);

    b.enPanne = false;
    attendre(liste->actualiser());
    QVERIFY(!liste->etat().valeur().erreur);
    // With elements already loaded, a failure goes to the state alone: the stream must not report
    // an error, and the ten sales stay.
    b.enPanne = true;
    std::optional<QList<Vente>> recus;
    Abonnement suivant = liste->flux().ecouter([&](const QList<Vente>& v) { recus = v; },
                                               [&](std::exception_ptr) { QFAIL("erreur"); });
    attendre(liste->actualiser());
    QCOMPARE(liste->etat().valeur().erreur, std::optional(pasDeConnexion));
    QCOMPARE(liste->elements()->size(), 10);
    QCOMPARE(recus->size(), 10);
}

void TestListesRest::unSeulChargementALaFois()
{
    Boutique b = boutiqueDe(120);
    auto liste = listeDe(b);
    attendre(liste->actualiser());
    b.taillesDemandees.clear();
    auto actualisation = liste->actualiser();
    // Started while the refresh still waits for its page, so it must be dropped: had it run, a
    // second size would be recorded and the list would hold 100.
    auto suite = liste->voirPlus();
    QTRY_VERIFY(!liste->etat().valeur().enCours);
    QCOMPARE(b.taillesDemandees, QList<int>{50});
    QCOMPARE(liste->elements()->size(), 50);
}

void TestListesRest::registre()
{
    Boutique b = boutiqueDe(60);
    int fabriquees = 0;
    const auto fabrique = [&] {
        ++fabriquees;
        return listeDe(b);
    };
    const QString cle = QStringLiteral("ventes/b1/toutes");
    auto premiere =
        RegistreListesRest::obtenirSource<ListeRestPaginee<Vente>>(QStringLiteral("u1"), cle, fabrique);
    QCOMPARE(RegistreListesRest::obtenirSource<ListeRestPaginee<Vente>>(QStringLiteral("u1"), cle, fabrique),
             premiere);
    QCOMPARE(fabriquees, 1);
    QVERIFY(!premiere->elements()); // getting a holder loads nothing

    attendre(premiere->actualiser());
    b.ajouter(61);
    // A holder is found by user and key together, so neither of these two calls may touch the list
    // of u1.
    RegistreListesRest::ajouterDocumentSiExiste(QStringLiteral("u2"), cle, QStringLiteral("v61"));
    RegistreListesRest::ajouterDocumentSiExiste(QStringLiteral("u1"), QStringLiteral("autre"),
                                                QStringLiteral("v61"));
    QTest::qWait(0);
    QCOMPARE(ids(premiere->elements()).front(), QStringLiteral("v60"));
    RegistreListesRest::ajouterDocumentSiExiste(QStringLiteral("u1"), cle, QStringLiteral("v61"));
    QTRY_COMPARE(ids(premiere->elements()).front(), QStringLiteral("v61"));

    bool fini = false;
    Abonnement a = premiere->flux().ecouter([](const QList<Vente>&) {}, {}, [&fini] { fini = true; });
    auto autreUtilisateur =
        RegistreListesRest::obtenirSource<ListeRestPaginee<Vente>>(QStringLiteral("u2"), cle, fabrique);
    // Asking for a list as u2 ends the streams of u1 before the call returns.
    QVERIFY(fini);
    QVERIFY(autreUtilisateur != premiere);

    bool ancienneFermee = false;
    Abonnement b2 =
        autreUtilisateur->flux().ecouter([](const QList<Vente>&) {}, {}, [&] { ancienneFermee = true; });
    // Same user and key but another kind of list: the paged holder is closed and replaced rather
    // than reused.
    auto rafraichissable = RegistreListesRest::obtenir<Vente>(
        QStringLiteral("u2"), cle, []() -> QCoro::Task<ResultatChargement<Vente>> {
            co_return ResultatChargement<Vente>{{}, 1, false};
        });
    QVERIFY(ancienneFermee);
    QVERIFY(!rafraichissable->elements());
    RegistreListesRest::rafraichirSiExiste(QStringLiteral("u1"), cle);
    QTest::qWait(0);
    QVERIFY(!rafraichissable->elements());
    RegistreListesRest::rafraichirSiExiste(QStringLiteral("u2"), cle);
    // The loader returns no sales, so this checks that a result is present, not that it holds
    // anything.
    QTRY_VERIFY(rafraichissable->elements());
}

void TestListesRest::listeRafraichissable()
{
    int appels = 0;
    bool panne = false;
    int limite = 1;
    auto liste =
        std::make_shared<ListeRestRafraichissable<Vente>>([&]() -> QCoro::Task<ResultatChargement<Vente>> {
            ++appels;
            if (panne)
                throw ErreurCommitRest(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("non"),
                                       false);
            // limite steers both the limit and the flag after it: 1 gives false and no banner, 100
            // gives true and the banner.
            co_return ResultatChargement<Vente>{
                {Vente{QStringLiteral("v1"), Horodatage(1, 0)}}, limite, limite > 1};
        });
    BandeauListeRest bandeau(liste->etat().flux());
    bandeau.show();
    attendre(liste->actualiser());
    QCOMPARE(liste->etat().valeur().limite, 1);
    QVERIFY(!bandeau.isVisible());
    limite = 100;
    attendre(liste->actualiser());
    QVERIFY(bandeau.isVisible());
    QCOMPARE(bandeau.findChild<QLabel*>(QStringLiteral("limiteListe"))->text(),
             QStringLiteral("Affichage limité aux 100 plus récents"));
    panne = true;
    attendre(liste->actualiser());
    QCOMPARE(bandeau.findChild<QLabel*>(QStringLiteral("erreurListe"))->text(),
             QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données."));
    QCOMPARE(liste->elements()->size(), 1);
    // One call per refresh: the refused one is not retried.
    QCOMPARE(appels, 3);
}

QTEST_MAIN(TestListesRest)
#include "test_listes_rest.moc"
