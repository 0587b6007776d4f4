/*
 * Checks the diagnostic card by building it on a result, showing it and looking up its children by
 * object name. One result comes from the real service, the others are written by hand, so most
 * checks depend on the card alone. Before each test a new router is started and placed in a new
 * container, which the card receives. The test keeps its own hold on that router, and so can read
 * where a click on an advice link has led.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/domain/diagnostic/service_diagnostic.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/money/carte_diagnostic_widget.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
// The detail is derived from the title, "Stock dormant" giving "Stock dormant : le détail.", so
// that a test needs to state only what it compares.
ConseilDiagnostic conseil(GraviteDiagnostic gravite, const QString& titre, const QString& route)
{
    return {gravite, titre, titre + QStringLiteral(" : le détail."), 100, route};
}

// Searches the whole tree below the card and returns an empty list when no label has the name.
// Comparing with a full list therefore checks the number of labels as well as their texts and
// order.
QStringList textes(const QWidget& carte, const QString& nom)
{
    QStringList t;
    for (const QLabel* l : carte.findChildren<QLabel*>(nom))
        t << l->text();
    return t;
}
} // namespace

// The card driven offscreen: what each health shows, the advice in order and the link's route.
class TestCarteDiagnostic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void neutre();
    void vertSansConseil();
    void troisConseils();

private:
    // Declared before the container, hence destroyed after it.
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<Conteneur> m_conteneur;
};

void TestCarteDiagnostic::initTestCase()
{
    AppTheme::appliquer();
}

// Runs before each test, so the location and depth left by a click do not reach the next one.
void TestCarteDiagnostic::init()
{
    // Each page is a bare label showing its location, enough to navigate without the real screens.
    // A test that follows another link needs its route in this table.
    auto page = [](const EtatNavigation& e) { return new QLabel(e.emplacement); };
    m_routeur = std::make_shared<Routeur>(std::vector<Route>{{QStringLiteral("/finance"), page},
                                                             {QStringLiteral("/articles-dormants"), page},
                                                             {QStringLiteral("/lots-peremption"), page},
                                                             {QStringLiteral("/creances"), page}},
                                          QStringLiteral("/finance"));
    m_routeur->demarrer();
    m_conteneur =
        std::make_unique<Conteneur>(std::vector<Surcharge>{appRouterProvider.surchargerParValeur(m_routeur)});
}

// The shop is 10 days old, under the 30 days named in the message, so the health is neutral and
// the month tag is absent. The lot close to expiry must still produce its advice.
void TestCarteDiagnostic::neutre()
{
    ContexteDiagnostic c;
    c.maintenant = QDateTime(QDate(2025, 3, 15), QTime(12, 0));
    c.dateCreationBoutique = c.maintenant.addDays(-10);
    c.lotsProchesPeremption = {
        {QStringLiteral("a1"), QStringLiteral("Lait"), std::nullopt, 3, 500, c.maintenant, 2}};
    CarteDiagnosticWidget carte(*m_conteneur, ServiceDiagnostic().executer(c));
    carte.resize(600, 260);
    carte.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carte));
    QCOMPARE(carte.findChild<QLabel*>(QStringLiteral("iconeSante"))->property("icone").toString(),
             QStringLiteral("sablier"));
    QCOMPARE(textes(carte, QStringLiteral("libelleSante")), QStringList{QStringLiteral("Diagnostic")});
    QCOMPARE(textes(carte, QStringLiteral("messageDiagnostic")),
             QStringList{QStringLiteral("Diagnostic disponible après 30 jours d'activité.")});
    QVERIFY(!carte.findChild<QLabel*>(QStringLiteral("tagMoisEnCours")));
    QVERIFY(carte.findChild<QFrame*>(QStringLiteral("separateurConseils")));
    QCOMPARE(textes(carte, QStringLiteral("titreConseil")),
             QStringList{QStringLiteral("Lots proches de la péremption")});
    // The picture is for viewing by eye: it goes to the working directory and the outcome of the
    // save is not checked.
    carte.grab().save(QStringLiteral("carte_diagnostic_neutre.png"));
}

void TestCarteDiagnostic::vertSansConseil()
{
    CarteDiagnosticWidget carte(*m_conteneur,
                                {SanteTalvoMira::vert, QStringLiteral("Ton argent va bien"), {}});
    carte.show();
    QCOMPARE(textes(carte, QStringLiteral("libelleSante")), QStringList{QStringLiteral("Talvo mira")});
    QCOMPARE(textes(carte, QStringLiteral("messageDiagnostic")),
             QStringList{QStringLiteral("Ton argent va bien")});
    QCOMPARE(carte.findChild<QLabel*>(QStringLiteral("iconeSante"))->property("icone").toString(),
             QStringLiteral("cercle_coche"));
    // isVisible is true only once the parent is shown too, hence the call to show() above.
    QVERIFY(carte.findChild<QLabel*>(QStringLiteral("tagMoisEnCours"))->isVisible());
    QVERIFY(!carte.findChild<QFrame*>(QStringLiteral("separateurConseils")));
    QVERIFY(carte.findChildren<QPushButton*>().isEmpty());
    // The remaining labels and the neutral background are read from the class itself, without
    // building a card for each health.
    QCOMPARE(CarteDiagnosticWidget::libelleSante(SanteTalvoMira::orange),
             QStringLiteral("Talvo presque mira"));
    QCOMPARE(CarteDiagnosticWidget::libelleSante(SanteTalvoMira::rouge),
             QStringLiteral("Talvo mira pas encore"));
    QCOMPARE(CarteDiagnosticWidget::couleurFond(SanteTalvoMira::neutre), QColor(0xF3F4F6));
}

void TestCarteDiagnostic::troisConseils()
{
    // One advice per severity, so that titles and bulb colours can each be matched to a position.
    const ResultatDiagnostic resultat{
        SanteTalvoMira::rouge,
        QStringLiteral("Attention aux pertes"),
        {conseil(GraviteDiagnostic::rouge, QStringLiteral("Créances clients élevées"),
                 QStringLiteral("/creances")),
         conseil(GraviteDiagnostic::orange, QStringLiteral("Stock dormant"),
                 QStringLiteral("/articles-dormants")),
         conseil(GraviteDiagnostic::vert, QStringLiteral("Belle progression"),
                 QStringLiteral("/finance/analyse"))}};
    CarteDiagnosticWidget carte(*m_conteneur, resultat);
    carte.resize(600, 420);
    carte.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carte));
    // The parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(textes(carte, QStringLiteral("titreConseil")),
             (QStringList{"Créances clients élevées", "Stock dormant", "Belle progression"}));
    QStringList couleurs;
    for (const QLabel* ampoule : carte.findChildren<QLabel*>(QStringLiteral("ampoule")))
        couleurs << ampoule->property("couleur").toString();
    QCOMPARE(couleurs, (QStringList{"#dc2626", "#f2b705", "#16a34a"}));
    carte.grab().save(QStringLiteral("carte_diagnostic_conseils.png"));

    // Rows are numbered from zero, so this is the second advice. The button is searched inside the
    // row, as its name alone would not tell which advice it belongs to.
    auto* deuxieme = carte.findChild<QWidget*>(QStringLiteral("conseil1"));
    QTest::mouseClick(deuxieme->findChild<QPushButton*>(QStringLiteral("voirDetail")), Qt::LeftButton);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/articles-dormants"));
    // A depth of 2 shows that the page was pushed above /finance and did not replace it.
    QCOMPARE(m_routeur->profondeur(), 2);
}

// Creates the application object that widgets need before they are built, then runs the slots.
QTEST_MAIN(TestCarteDiagnostic)
#include "test_carte_diagnostic.moc"
