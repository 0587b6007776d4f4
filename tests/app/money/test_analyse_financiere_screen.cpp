/*
 * Checks the period bounds and the category chart from data tables, then opens the screen on
 * seeded documents and compares what its widgets show. One fixture and one relay serve the whole
 * run, while every test gets a new shop, the same starting date and REST calls sent through the
 * relay. A test seeds its documents first and opens the screen next, since opening it starts a
 * load. Loads end asynchronously, so the tests poll a label or the loading indicator before
 * reading the rest. Cleanup lets go of any held answer, then destroys the screen, and only then
 * ends the fixture.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/core/services/rest/configuration_rest.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/presentation/screens/money/analyse_financiere_screen.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/money/graphique_evolution.h"
#include "app/presentation/widgets/money/graphique_repartition.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/proxy_coupure.h"

using Periode = AnalyseFinanciereScreen::Periode;

namespace
{

// The hour defaults to mid-morning, so a seeded date is well inside its day and not on a period's
// boundary.
Horodatage le(int annee, int mois, int jour, int heure = 10)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(annee, mois, jour), QTime(heure, 0)));
}

// A validated sale of one line and one payment, both on article a1. Each unit costs 100, so a
// price of 300 for 10 units gives 3000 in sales and 2000 in margin.
Carte vente(const Horodatage& date, const char* employe, const char* mode, int prix, int qte)
{
    // The base, the total and the payment are all prix × qte, so the document agrees with itself
    // and no tax comes between the amounts.
    return Carte{{"statut", "validee"},
                 {"date", date},
                 {"employe_id", employe},
                 {"mode_prix", "ht"},
                 {"base_ht", prix * qte},
                 {"total_ttc", prix * qte},
                 {"paiements", Liste{Carte{{"mode", mode}, {"montant", prix * qte}}}},
                 {"lignes", Liste{Carte{{"article_id", "a1"},
                                        {"nom_article", "Savon"},
                                        {"type", "physique"},
                                        {"prix_unitaire", prix},
                                        {"qte", qte},
                                        {"prf_enc", 100}}}}};
}

AppRepartitionCategorie categorie(const char* nom, int montant)
{
    return {QString::fromUtf8(nom), Nombre(montant)};
}

} // namespace

// The financial analysis screen driven offscreen over the real backend, the clock on Saturday
// 15 March 2025; the collaborators' names pass through a relay that can hold an answer back.
class TestAnalyseFinanciereScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around every test function, and around each row of the tests
    // fed by a data table.
    void init();
    void cleanup();

    // A slot ending in _data fills the table of the test of the same name, which then runs once
    // per row.
    void debutPeriode_data();
    void debutPeriode();
    void parts_data();
    void parts();
    void tendance();
    void listes();
    void chargementDepasse();
    void echecGardeLesListes();
    void accesRestreint();

private:
    void ouvrir();
    void choisir(const char* puce);
    QStringList textes(const QString& ligne, const QString& champ) const;
    QString texte(const QString& nom) const;

    // Declared first so that it is destroyed last: the relay forwards to this fixture's backend
    // and the screen is built on its container.
    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<ProxyCoupure> m_relais;
    // Null until a test calls ouvrir; the two table-driven tests never open a screen.
    std::unique_ptr<AnalyseFinanciereScreen> m_ecran;
};

void TestAnalyseFinanciereScreen::initTestCase()
{
    // The relay needs the backend's address, so the fixture has to exist first.
    m_f = std::make_unique<FixtureOperationsStock>();
    m_relais = std::make_unique<ProxyCoupure>(m_f->env().backend().options().urlBackend);
}

void TestAnalyseFinanciereScreen::init()
{
    // Set again for each test, because tendance moves the clock to 1 April.
    m_f->horloge().fixer(le(2025, 3, 15));
    m_f->nouvelleBoutique();
    m_f->env().activerRest();
    // Comes after activerRest so that the relay's address is the last one given, and calls go
    // through it.
    ConfigurationRest::definirRacine(QUrl(m_relais->racine()));
    // Only e1 has a collaborator document. Sales by e2 have no name to find, which listes relies
    // on.
    m_f->ecrire(QStringLiteral("employes/e1"), {{"nom", "Awa"}, {"uid", "e1"}});
}

void TestAnalyseFinanciereScreen::cleanup()
{
    // A test that fails early may leave an answer held back; it is released here so that it does
    // not weigh on the next test.
    m_relais->relacher();
    // The screen uses the fixture's container, so it goes before the fixture is ended.
    m_ecran.reset();
    m_f->terminer();
}

void TestAnalyseFinanciereScreen::ouvrir()
{
    m_ecran = std::make_unique<AnalyseFinanciereScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    // The screen has to be really shown: texte and several checks use isVisible, which is false
    // for every child of a hidden window.
    m_ecran->show();
}

// Clicks the chip with this object name, which must exist on the open screen. The click returns
// before the load it starts has ended, so callers poll afterwards.
void TestAnalyseFinanciereScreen::choisir(const char* puce)
{
    m_ecran->findChild<PuceChoix*>(QString::fromLatin1(puce))->click();
}

// Gives the text of the label champ in each row named ligne, in the order findChildren returns the
// rows. Rows hidden within the screen are skipped, and no row gives an empty list. Each visible
// row must contain that label.
QStringList TestAnalyseFinanciereScreen::textes(const QString& ligne, const QString& champ) const
{
    QStringList t;
    for (QWidget* w : m_ecran->findChildren<QWidget*>(ligne))
        if (w->isVisibleTo(m_ecran.get()))
            t.append(w->findChild<QLabel*>(champ)->text());
    return t;
}

// The first visible label of that name, since hidden ones may share it. An empty string when there
// is none lets QTRY_COMPARE keep polling until the label appears.
QString TestAnalyseFinanciereScreen::texte(const QString& nom) const
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

void TestAnalyseFinanciereScreen::debutPeriode_data()
{
    QTest::addColumn<Periode>("periode");
    QTest::addColumn<QDate>("aujourdhui");
    QTest::addColumn<QDate>("debut");
    QTest::addColumn<QString>("granularite");
    QTest::newRow("aujourd'hui") << Periode::Jour << QDate(2025, 3, 15) << QDate(2025, 3, 15) << "jour";
    // A Monday opens its own week, so the start is the day itself.
    QTest::newRow("semaine, un lundi")
        << Periode::Semaine << QDate(2025, 3, 10) << QDate(2025, 3, 10) << "jour";
    // Sunday closes the week: 16 March goes back six days to Monday 10 March, not forward to the
    // 17th.
    QTest::newRow("semaine, un dimanche")
        << Periode::Semaine << QDate(2025, 3, 16) << QDate(2025, 3, 10) << "jour";
    // The granularity is finer than the period: a month is cut into weeks and a year into months.
    QTest::newRow("mois, le 1er") << Periode::Mois << QDate(2025, 3, 1) << QDate(2025, 3, 1) << "semaine";
    QTest::newRow("mois") << Periode::Mois << QDate(2025, 3, 15) << QDate(2025, 3, 1) << "semaine";
    QTest::newRow("année, le 1er janvier")
        << Periode::Annee << QDate(2025, 1, 1) << QDate(2025, 1, 1) << "mois";
}

void TestAnalyseFinanciereScreen::debutPeriode()
{
    QFETCH(Periode, periode);
    QFETCH(QDate, aujourdhui);
    QFETCH(QDate, debut);
    QFETCH(QString, granularite);
    // Both functions are static and take the date as an argument, so neither a screen nor the
    // clock is involved.
    QCOMPARE(AnalyseFinanciereScreen::debutPeriode(periode, aujourdhui), debut);
    QCOMPARE(AnalyseFinanciereScreen::granularite(periode), granularite);
}

void TestAnalyseFinanciereScreen::parts_data()
{
    QTest::addColumn<QList<AppRepartitionCategorie>>("categories");
    QTest::addColumn<QStringList>("titres");
    QTest::addColumn<QStringList>("couleurs");
    // The shares are of the total, 500: 300 / 500 is 60% and 100 / 500 is 20%.
    QTest::newRow("300, 100, 100") << QList{categorie("A", 300), categorie("B", 100), categorie("C", 100)}
                                   << QStringList{"60%", "20%", "20%"}
                                   << QStringList{"#1e3a8a", "#f2b705", "#16a34a"};
    // With a total of zero there is nothing to divide by: each share is expected as 0%, and the
    // sections keep their colours.
    QTest::newRow("total nul") << QList{categorie("A", 0), categorie("B", 0)} << QStringList{"0%", "0%"}
                               << QStringList{"#1e3a8a", "#f2b705"};
    // Seven equal amounts give 1 / 7 = 14.28%, shown as 14%. The titles add up to 98, as no
    // section takes up the remainder. With six colours, the seventh section starts again at the
    // first.
    QList<AppRepartitionCategorie> sept;
    for (int i = 0; i < 7; ++i)
        sept.append(categorie("X", 1));
    QTest::newRow("septième: la première couleur")
        << sept << QStringList{"14%", "14%", "14%", "14%", "14%", "14%", "14%"}
        << QStringList{"#1e3a8a", "#f2b705", "#16a34a", "#dc2626", "#9333ea", "#0891b2", "#1e3a8a"};
}

void TestAnalyseFinanciereScreen::parts()
{
    QFETCH(QList<AppRepartitionCategorie>, categories);
    QFETCH(QStringList, titres);
    QFETCH(QStringList, couleurs);
    // The chart is tested on its own, without the screen or any seeded document.
    GraphiqueRepartition graphique;
    graphique.definirCategories(categories);
    QStringList lusTitres;
    QStringList lusCouleurs;
    for (const SectionRepartition& s : graphique.sections()) {
        lusTitres.append(s.titre);
        // QColor::name gives lowercase #rrggbb, the form used in the table.
        lusCouleurs.append(s.couleur.name());
    }
    QCOMPARE(lusTitres, titres);
    QCOMPARE(lusCouleurs, couleurs);
    // One legend entry per category, including those with a zero amount.
    QCOMPARE(graphique.findChildren<QWidget*>(QStringLiteral("legendeCategorie")).size(), categories.size());
}

// A seeded month by week: the period start, then the Mondays; a day without aggregate is a zero point.
void TestAnalyseFinanciereScreen::tendance()
{
    m_f->ecrire(QStringLiteral("agregats_journaliers/2025-03-01"), {{"ca_enc", 1000}, {"cogs_enc", 400}});
    m_f->ecrire(QStringLiteral("agregats_journaliers/2025-03-04"), {{"ca_enc", 500}, {"cogs_enc", 100}});
    // Without cogs_enc the cost counts as zero, so this day's margin equals its sales, 200.5.
    m_f->ecrire(QStringLiteral("agregats_journaliers/2025-03-12"), {{"ca_enc", 200.5}});
    ouvrir();
    auto* graphique = m_ecran->findChild<GraphiqueEvolution*>(QStringLiteral("graphiqueEvolution"));
    QTRY_VERIFY(graphique->isVisible());
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/3/2025 → 15/3/2025"));
    // 1 March 2025 is a Saturday, so the first point covers only the 1st and 2nd. The aggregate of
    // the 4th falls in the week of the 3rd, that of the 12th in the week of the 10th.
    QCOMPARE(graphique->donnees().etiquettes, (QStringList{"1/3", "3/3", "10/3"}));
    QCOMPARE(graphique->donnees().ca, (QList<double>{1000, 500, 200.5}));
    // Sales less cost, point by point: 1000 - 400, 500 - 100, then 200.5 with no cost.
    QCOMPARE(graphique->donnees().marge, (QList<double>{600, 400, 200.5}));

    // The clock moves while the screen is open: the next chip chosen must work from the new date,
    // not from the one at opening.
    m_f->horloge().fixer(le(2025, 4, 1));
    choisir("periodeJour");
    QTRY_COMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/4/2025 → 1/4/2025"));
    // The period's text alone does not show that the figures have arrived, so the end of the load
    // is awaited before the chart is read.
    QTRY_VERIFY(estMasque(m_ecran->findChild<QWidget*>(QStringLiteral("chargementAnalyse"))));
    QCOMPARE(graphique->donnees().etiquettes, QStringList{"1/4"});
    QCOMPARE(graphique->donnees().ca, QList<double>{0});
}

// The lists from seeded sales: tops by margin and volume, the collaborators filtered by the picker (one
// without sales: "Aucune donnée."), modes by their label or as stored; a screenshot with both charts.
void TestAnalyseFinanciereScreen::listes()
{
    m_f->ecrire(QStringLiteral("categories/c1"), {{"nom", "Hygiène"}});
    m_f->ecrire(QStringLiteral("articles/a1"),
                {{"nom", "Savon"}, {"type", "physique"}, {"categorie_id", "c1"}});
    // Both sales are of the same article, so the tops have a single row: 10 + 2 = 12 units, and a
    // margin of (300 - 100) × 10 + (250 - 100) × 2 = 2300.
    m_f->ecrire(QStringLiteral("ventes/v1"), vente(le(2025, 3, 3), "e1", "cb", 300, 10));
    m_f->ecrire(QStringLiteral("ventes/v2"), vente(le(2025, 3, 10), "e2", "crypto", 250, 2));
    m_f->ecrire(QStringLiteral("agregats_journaliers/2025-03-01"), {{"ca_enc", 1000}, {"cogs_enc", 400}});
    ouvrir();
    // Only this list is polled. The plain comparisons that follow count on the other lists being
    // filled by the time it is.
    QTRY_COMPARE(textes(QStringLiteral("ligneTopVolume"), QStringLiteral("montant")),
                 QStringList{"12 unité(s)"});
    QCOMPARE(textes(QStringLiteral("ligneTopMarge"), QStringLiteral("libelle")), QStringList{"Savon"});
    QCOMPARE(textes(QStringLiteral("ligneTopMarge"), QStringLiteral("montant")), QStringList{"2300"});
    QCOMPARE(textes(QStringLiteral("ligneMode"), QStringLiteral("libelle")),
             (QStringList{"Carte bancaire", "crypto"}));
    QCOMPARE(textes(QStringLiteral("ligneMode"), QStringLiteral("montant")), (QStringList{"3000", "500"}));
    // e1 is found as Awa; e2 has no collaborator document and gets the general label.
    QCOMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")),
             (QStringList{"Awa", "Collaborateur"}));
    QCOMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("detail")),
             (QStringList{"1 vente(s)", "1 vente(s)"}));
    auto* parts = m_ecran->findChild<GraphiqueRepartition*>(QStringLiteral("graphiqueRepartition"));
    // The only article sold belongs to c1, so that category holds the whole total.
    QCOMPARE(parts->sections().size(), 1);
    QCOMPARE(parts->sections().front().titre, QStringLiteral("100%"));
    capturerEcran(m_ecran.get(), QStringLiteral("analyse_financiere"));

    // The picker only filters, and its choice stays across periods.
    auto* liste =
        m_ecran->findChild<SelecteurEmploye*>(QStringLiteral("selecteurEmploye"))->findChild<QComboBox*>();
    // The picker's entries may arrive after the lists, so the test waits for e1 before choosing
    // it.
    QTRY_VERIFY(liste->findData(QStringLiteral("e1")) >= 0);
    // Qt emits activated only for a choice made by the user. Setting the index from code does not,
    // so the signal is emitted by hand to act as a real choice.
    const auto choisirEmploye = [liste](const QString& uid) {
        const int index = liste->findData(uid);
        QVERIFY(index >= 0);
        liste->setCurrentIndex(index);
        emit liste->activated(index);
    };
    choisirEmploye(QStringLiteral("e1"));
    QTRY_COMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")), QStringList{"Awa"});
    choisir("periodeAnnee");
    QTRY_COMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/1/2025 → 15/3/2025"));
    // Without this wait, the next check could pass on the month's rows, still on screen. In the
    // year's, e2 also has a sale and must stay filtered out.
    QTRY_VERIFY(estMasque(m_ecran->findChild<QWidget*>(QStringLiteral("chargementAnalyse"))));
    QTRY_COMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")), QStringList{"Awa"});
    // The signed-in user is in the picker but made none of the seeded sales, so the filter leaves
    // no row.
    choisirEmploye(m_f->env().uid());
    QTRY_VERIFY(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")).isEmpty());
    // Searched within this section, as another section's empty message could bear the same name.
    QLabel* vide = m_ecran->findChild<QWidget*>(QStringLiteral("sectionCollaborateurs"))
                       ->findChild<QLabel*>(QStringLiteral("aucuneDonnee"));
    QTRY_VERIFY(vide->isVisible());
    QCOMPARE(vide->text(), QStringLiteral("Aucune donnée."));
}

// A year chosen while the month's load is held back: only the year's figures end on screen.
void TestAnalyseFinanciereScreen::chargementDepasse()
{
    // The month holds one collaborator's sale and the year two, so the number of rows tells which
    // load is on screen.
    m_f->ecrire(QStringLiteral("ventes/v1"), vente(le(2025, 3, 3), "e1", "especes", 100, 1));
    m_f->ecrire(QStringLiteral("ventes/v2"), vente(le(2025, 1, 20), "e2", "especes", 100, 1));
    // Set before the screen opens, because the call to hold back belongs to the load started at
    // opening. Only the next such call is held; the year's goes through.
    m_relais->retenirProchaine("resoudreNomsCollaborateurs");
    ouvrir();
    // Makes sure the month's load is under way before the year is chosen.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QWidget*>(QStringLiteral("chargementAnalyse"))));
    choisir("periodeAnnee");
    QTRY_COMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")).size(), 2);
    m_relais->relacher();
    // A fixed wait, since the test checks that nothing changes: the late answer gets time to
    // arrive, and there is no new state to poll for.
    QTest::qWait(300);
    QCOMPARE(texte(QStringLiteral("textePeriode")), QStringLiteral("1/1/2025 → 15/3/2025"));
    // Had the month's late answer been applied, one row would be left instead of two.
    QCOMPARE(textes(QStringLiteral("ligneCollaborateur"), QStringLiteral("libelle")).size(), 2);
    QVERIFY(m_ecran->findChild<PuceChoix*>(QStringLiteral("periodeAnnee"))->isChecked());
}

// A load failing on a wrongly typed sale shows "Erreur : " and keeps the lists; tapping the selected chip
// loads again.
void TestAnalyseFinanciereScreen::echecGardeLesListes()
{
    m_f->ecrire(QStringLiteral("ventes/v1"), vente(le(2025, 3, 3), "e1", "especes", 100, 3));
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("ligneTopVolume"), QStringLiteral("montant")),
                 QStringList{"3 unité(s)"});
    Carte fautive = vente(le(2025, 3, 4), "e1", "especes", 100, 1);
    // The amount is a text where a number is expected, which is what makes the load fail. The rest
    // of the sale is valid and dated within the month.
    fautive["paiements"] = Liste{Carte{{"mode", "especes"}, {"montant", "cent"}}};
    m_f->ecrire(QStringLiteral("ventes/v2"), fautive);
    choisir("periodeMois");
    QTRY_VERIFY(texte(QStringLiteral("erreur")).startsWith(QStringLiteral("Erreur : ")));
    // Still the 3 units of the first load; counting the second sale would give 4.
    QCOMPARE(textes(QStringLiteral("ligneTopVolume"), QStringLiteral("montant")), QStringList{"3 unité(s)"});
}

void TestAnalyseFinanciereScreen::accesRestreint()
{
    // The role is changed before opening, so the screen starts with this one permission, which
    // does not give access to the analysis.
    m_f->devenirEmploye(Carte{{QStringLiteral("definir_objectifs"), true}}, QStringLiteral("finance"));
    ouvrir();
    QTRY_COMPARE(texte(QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
    QCOMPARE(texte(QStringLiteral("titreBarre")), QStringLiteral("Analyse financière"));
    // The chip exists even under restricted access, but is not shown.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("periodeMois"))->isVisible());
}

// Supplies a main that creates the application and runs the private slots. The class is declared
// in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestAnalyseFinanciereScreen)
#include "test_analyse_financiere_screen.moc"
