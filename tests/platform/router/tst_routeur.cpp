/*
 * Runs the router over a small route table whose screens are plain labels. A label's object name
 * tells which route built it and its text tells which parameters or extra reached the builder, so
 * a test can navigate and then read the current screen, location and stack depth. Redirects are
 * driven by a local flag that the callback captures, which lets a test change the session between
 * two navigations. Deletion of screens is watched through QPointer and awaited, as it needs the
 * event loop.
 */
#include <algorithm>

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"

namespace
{

// This type and the next both carry a single string, so the builder can tell them apart by type
// alone.
struct AppDevis {
    QString numero;
};
struct AppRdv {
    QString id;
};

// The label has no parent when it is returned; it goes into the router's stack, and the router
// deletes it once it is replaced.
QWidget* ecran(const QString& nom, const QString& texte = {})
{
    auto* l = new QLabel(texte.isEmpty() ? nom : texte);
    l->setObjectName(nom);
    return l;
}

// Gives an empty text for a null widget or one that is not a label, so a wrong screen fails the
// comparison instead of crashing the test.
QString texte(QWidget* w)
{
    auto* l = qobject_cast<QLabel*>(w);
    return l ? l->text() : QString();
}

// Emits when the session changes (stands for ProfileRouterRefresh).
class Rafraichissement final : public QObject
{
    Q_OBJECT
signals:
    void change();
};

// The order matters, as the first matching route wins. "/vente/nouvelle" stands before
// "/vente/:venteId", or "nouvelle" would be taken for an identifier. "/clients/nouveau" is put
// after its parameter route on purpose, to show that it is then not reached. The true on
// "/dashboard" marks the route whose screen goes through the gate wrapper.
std::vector<Route> table()
{
    return {
        {QStringLiteral("/login"), [](const EtatNavigation&) { return ecran(QStringLiteral("login")); }},
        {QStringLiteral("/dashboard"),
         [](const EtatNavigation&) { return ecran(QStringLiteral("dashboard")); }, true},
        {QStringLiteral("/vente/nouvelle"),
         [](const EtatNavigation& e) {
             // Extra by type: each accepted type fills its own argument, anything else none.
             QString source = QStringLiteral("vide");
             // extraDe gives null when the extra is absent or of another type, so the tests can be
             // chained and "vide" is left when neither fits.
             if (const auto* d = e.extraDe<AppDevis>()) {
                 source = QStringLiteral("devis ") + d->numero;
             } else if (const auto* r = e.extraDe<AppRdv>()) {
                 source = QStringLiteral("rdv ") + r->id;
             }
             return ecran(QStringLiteral("venteNouvelle"), source);
         }},
        {QStringLiteral("/vente/:venteId"),
         [](const EtatNavigation& e) {
             return ecran(QStringLiteral("venteDetail"), e.parametre(QStringLiteral("venteId")));
         }},
        {QStringLiteral("/articles/:articleId/lots/:lotId"),
         [](const EtatNavigation& e) {
             // The separator shows which value filled which parameter: "A1|L7" would read "L7|A1"
             // if they were swapped.
             return ecran(QStringLiteral("lot"), e.parametre(QStringLiteral("articleId")) + QLatin1Char('|') +
                                                     e.parametre(QStringLiteral("lotId")));
         }},
        {QStringLiteral("/clients/:clientId"),
         [](const EtatNavigation& e) {
             return ecran(QStringLiteral("client"), e.parametre(QStringLiteral("clientId")));
         }},
        {QStringLiteral("/clients/nouveau"),
         [](const EtatNavigation&) { return ecran(QStringLiteral("jamais")); }},
    };
}

} // namespace

class TestRouteur : public QObject
{
    Q_OBJECT

private slots:
    void correspondance_data()
    {
        QTest::addColumn<QString>("emplacement");
        QTest::addColumn<QString>("objet");
        QTest::addColumn<QString>("texte");
        QTest::newRow("littéral avant paramètre") << "/vente/nouvelle"
                                                  << "venteNouvelle"
                                                  << "vide";
        QTest::newRow("paramètre") << "/vente/V-42"
                                   << "venteDetail"
                                   << "V-42";
        // Matching is done on the encoded path and the builder receives the decoded value, here "a
        // b" for "a%20b".
        QTest::newRow("paramètre décodé") << "/vente/a%20b"
                                          << "venteDetail"
                                          << "a b";
        QTest::newRow("deux paramètres") << "/articles/A1/lots/L7"
                                         << "lot"
                                         << "A1|L7";
        // A literal route gets no priority over a parameter: "nouveau" lands in clientId because
        // that route comes first in the table.
        QTest::newRow("premier de la table") << "/clients/nouveau"
                                             << "client"
                                             << "nouveau";
        // The query is dropped before matching, so it neither prevents the match nor ends up in
        // the last parameter.
        QTest::newRow("requête ignorée") << "/vente/V-1?x=2"
                                         << "venteDetail"
                                         << "V-1";
        QTest::newRow("inconnu") << "/nulle-part"
                                 << "pageIntrouvable"
                                 << "Page introuvable : /nulle-part";
        // A route must cover the whole path: "/login" has one segment and "/login/x" two, so the
        // prefix is not enough. The fallback screen shows the location that was asked for.
        QTest::newRow("trop de segments") << "/login/x"
                                          << "pageIntrouvable"
                                          << "Page introuvable : /login/x";
    }
    void correspondance()
    {
        QFETCH(QString, emplacement);
        QFETCH(QString, objet);
        QFETCH(QString, texte);
        Routeur r(table(), QStringLiteral("/login"));
        // go() works on a router that was not started, so the initial location does not come into
        // play here.
        r.go(emplacement);
        QCOMPARE(r.ecranCourant()->objectName(), objet);
        // The fetched column hides the helper of the same name, hence the leading "::".
        QCOMPARE(::texte(r.ecranCourant()), texte);
        QCOMPARE(r.hote()->currentWidget(), r.ecranCourant());
    }

    // An int and an empty extra must both give "vide": an unexpected type is ignored, not an
    // error.
    void extrasParType_data()
    {
        QTest::addColumn<std::any>("extra");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("devis") << std::any(AppDevis{QStringLiteral("D1")}) << "devis D1";
        QTest::newRow("rdv") << std::any(AppRdv{QStringLiteral("R9")}) << "rdv R9";
        QTest::newRow("autre type") << std::any(42) << "vide";
        QTest::newRow("aucun") << std::any() << "vide";
    }
    void extrasParType()
    {
        QFETCH(std::any, extra);
        QFETCH(QString, attendu);
        Routeur r(table(), QStringLiteral("/login"));
        r.push(QStringLiteral("/vente/nouvelle"), extra);
        QCOMPARE(texte(r.ecranCourant()), attendu);
    }

    // The initial location passes through the redirect like any other, so a signed-out session
    // starts on "/login".
    void emplacementInitialEtRedirection()
    {
        bool connecte = false;
        std::vector<QString> vus;
        Routeur r(table(), QStringLiteral("/dashboard"),
                  [&](const EtatNavigation& e) -> std::optional<QString> {
                      // Records each location the router submits, in order, to show how often the
                      // callback is asked.
                      vus.push_back(e.emplacement);
                      if (!connecte && e.emplacement != QStringLiteral("/login")) {
                          return QStringLiteral("/login");
                      }
                      if (connecte && e.emplacement == QStringLiteral("/login")) {
                          return QStringLiteral("/dashboard");
                      }
                      return std::nullopt;
                  });
        r.demarrer();
        QCOMPARE(r.emplacement(), QStringLiteral("/login"));
        // The target of a redirect is submitted in its turn. "/dashboard" gives "/login", and
        // "/login" gives nothing, which ends the chain. A callback whose answers point at each
        // other would have no such end.
        QCOMPARE(vus, (std::vector<QString>{QStringLiteral("/dashboard"), QStringLiteral("/login")}));
        r.go(QStringLiteral("/vente/V1")); // every navigation goes through the redirect
        QCOMPARE(r.emplacement(), QStringLiteral("/login"));
        connecte = true;
        // The redirect judges the location being pushed, not the current one, so a signed-in
        // session can leave "/login" directly for "/vente/V1".
        r.push(QStringLiteral("/vente/V1"));
        QCOMPARE(r.emplacement(), QStringLiteral("/vente/V1"));
    }

    // A refresh puts the current location through the redirect again, without any navigation. It
    // can come from a Qt signal or from a stream, and both are connected to the same router here.
    void redirectionSurSignalDeRafraichissement()
    {
        bool connecte = false;
        Routeur r(table(), QStringLiteral("/login"), [&](const EtatNavigation& e) -> std::optional<QString> {
            if (!connecte && e.emplacement != QStringLiteral("/login")) {
                return QStringLiteral("/login");
            }
            if (connecte && e.emplacement == QStringLiteral("/login")) {
                return QStringLiteral("/dashboard");
            }
            return std::nullopt;
        });
        Rafraichissement signal;
        r.rafraichirSur(&signal, &Rafraichissement::change);
        Emetteur<int> session;
        r.rafraichirSurFlux(session.flux());
        r.demarrer();
        QCOMPARE(r.emplacement(), QStringLiteral("/login"));

        connecte = true;
        QCOMPARE(r.emplacement(), QStringLiteral("/login")); // nothing until a signal fires
        emit signal.change();
        QCOMPARE(r.emplacement(), QStringLiteral("/dashboard"));
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("dashboard"));

        r.push(QStringLiteral("/vente/V1"));
        connecte = false;
        // The value sent is of no use to the callback, which reads the flag; the emission alone
        // triggers the check.
        session.emettre(1);
        QCOMPARE(r.emplacement(), QStringLiteral("/login"));
        // Two screens were stacked, "/dashboard" and "/vente/V1". Keeping the first would let a
        // signed-out user go back to it.
        QCOMPARE(r.profondeur(), 1); // the redirect replaces the stack
    }

    // push() adds a screen over the current one, while go() drops the whole stack and leaves one.
    void goRemplacePushEmpile()
    {
        Routeur r(table(), QStringLiteral("/login"));
        r.demarrer();
        r.push(QStringLiteral("/dashboard"));
        r.push(QStringLiteral("/vente/V1"));
        QCOMPARE(r.profondeur(), 3);
        QVERIFY(r.peutRevenir());
        // The host holds the screens in stack order, from "/login" at index 0, so index 1 is
        // "/dashboard" under the pushed sale.
        QPointer<QWidget> dashboard = r.hote()->widget(1);
        r.pop();
        QCOMPARE(r.emplacement(), QStringLiteral("/dashboard"));
        QCOMPARE(r.ecranCourant(), dashboard.data()); // the same screen, kept under the pushed one
        r.go(QStringLiteral("/vente/V2"));
        QCOMPARE(r.profondeur(), 1);
        QVERIFY(!r.peutRevenir());
        // The old screens leave the host at once but are destroyed a little later, which is why
        // the next check waits for the pointer to become null.
        QCOMPARE(r.hote()->count(), 1);
        QTRY_VERIFY(dashboard.isNull()); // the replaced screens are deleted
        r.pop();                         // nothing under the last screen
        QCOMPARE(r.emplacement(), QStringLiteral("/vente/V2"));
    }

    // remplacer() swaps the top screen and keeps the ones below, between push(), which keeps the
    // top, and go(), which keeps none.
    void remplacerGardeLesEcransDessous()
    {
        Routeur r(table(), QStringLiteral("/login"));
        remplacer(r, QStringLiteral("/dashboard")); // an empty stack: the location alone
        QCOMPARE(r.profondeur(), 1);
        QPointer<QWidget> dashboard = r.ecranCourant();
        r.push(QStringLiteral("/vente/nouvelle"), AppDevis{QStringLiteral("D1")});
        QPointer<QWidget> saisie = r.ecranCourant();
        std::vector<QString> emplacements;
        auto a = r.fluxEmplacement().ecouter([&](const QString& e) { emplacements.push_back(e); });
        remplacer(r, QStringLiteral("/vente/V1"));
        // The depth stays at 2: "/dashboard" is still at the bottom and "/vente/V1" has taken the
        // place of the entry screen.
        QCOMPARE(r.profondeur(), 2);
        QCOMPARE(r.emplacement(), QStringLiteral("/vente/V1"));
        QCOMPARE(texte(r.ecranCourant()), QStringLiteral("V1"));
        QCOMPARE(r.hote()->count(), 2);
        QTRY_VERIFY(saisie.isNull()); // the replaced screen is deleted
        QVERIFY(r.peutRevenir());
        r.pop(); // back to the screen under the replaced one, not to the replaced one
        QCOMPARE(r.ecranCourant(), dashboard.data());
        QCOMPARE(r.emplacement(), QStringLiteral("/dashboard"));
        // The first value heard is the location that was current when listening began. The checks
        // look at the first value, the last and the presence of "/vente/V1", and so allow other
        // values in between.
        QCOMPARE(emplacements.front(), QStringLiteral("/vente/nouvelle"));
        QCOMPARE(emplacements.back(), QStringLiteral("/dashboard"));
        QVERIFY(std::find(emplacements.begin(), emplacements.end(), QStringLiteral("/vente/V1")) !=
                emplacements.end());
        // A page without a route gives way too.
        r.pushPage(ecran(QStringLiteral("operationsEnAttente")));
        remplacer(r, QStringLiteral("/clients/C1"));
        // The page went over "/dashboard" and made two screens; replacing it by the client leaves
        // two.
        QCOMPARE(r.profondeur(), 2);
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("client"));
    }

    // pushPage() shows a widget that belongs to no route. It counts as a screen to go back from,
    // while the location stays that of the route below.
    void pageSansRoute()
    {
        Routeur r(table(), QStringLiteral("/login"));
        r.demarrer();
        r.go(QStringLiteral("/dashboard"));
        std::vector<QString> emplacements;
        auto a = r.fluxEmplacement().ecouter([&](const QString& e) { emplacements.push_back(e); });
        r.pushPage(ecran(QStringLiteral("operationsEnAttente")));
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("operationsEnAttente"));
        QCOMPARE(r.emplacement(), QStringLiteral("/dashboard")); // a pushed page has no location
        r.pop();
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("dashboard"));
        r.go(QStringLiteral("/login"));
        // The exact list shows that pushing the page and returning from it add no entry, so a
        // listener does not take them for a change of location.
        QCOMPARE(emplacements,
                 (std::vector<QString>{QStringLiteral("/dashboard"), QStringLiteral("/login")}));
    }

    // For a marked route, the wrapper receives the built screen and returns the widget to show in
    // its place.
    void portailEnveloppeLEcran()
    {
        Routeur r(table(), QStringLiteral("/login"));
        r.definirEnveloppePortail([](QWidget* ecranProtege, const EtatNavigation& e) {
            auto* porte = new QStackedWidget;
            porte->setObjectName(QStringLiteral("portail"));
            // Adding the screen makes the gate its parent, so the two are destroyed together and
            // findChild can reach the screen from the gate.
            porte->addWidget(ecranProtege);
            porte->setProperty("emplacement", e.emplacement);
            return porte;
        });
        r.go(QStringLiteral("/dashboard"));
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("portail"));
        QVERIFY(r.ecranCourant()->findChild<QLabel*>(QStringLiteral("dashboard")));
        QVERIFY(r.etatCourant()->portail);
        r.go(QStringLiteral("/login"));
        // "/login" is not marked, so its screen is shown bare although the wrapper is still set.
        QCOMPARE(r.ecranCourant()->objectName(), QStringLiteral("login"));
    }

    // The builder of "/a" navigates to "/b" before returning its own screen. The inner navigation
    // must win, and the late screen of "/a" must neither cover "/b" nor stay under it, hence the
    // depth of 1.
    void navigationDepuisUnConstructeur()
    {
        // The builder needs the router, which does not exist yet when the table is written. It
        // captures this pointer by reference, and the pointer must be filled before demarrer()
        // runs the builder.
        Routeur* moi = nullptr;
        Routeur r({{QStringLiteral("/a"),
                    [&](const EtatNavigation&) {
                        moi->go(QStringLiteral("/b"));
                        return ecran(QStringLiteral("a"));
                    }},
                   {QStringLiteral("/b"), [](const EtatNavigation&) { return ecran(QStringLiteral("b")); }}},
                  QStringLiteral("/a"));
        moi = &r;
        r.demarrer();
        QCOMPARE(r.emplacement(), QStringLiteral("/b"));
        QCOMPARE(r.profondeur(), 1);
    }
};

// The screens are widgets, so the tests need the full application object that this macro creates
// when the widgets module is linked.
QTEST_MAIN(TestRouteur)
#include "tst_routeur.moc"
