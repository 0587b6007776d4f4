/*
 * Checks how low-stock articles are found, how much to reorder, how thresholds are suggested from
 * past sales and how purchase orders are generated, first on plain values, then through the
 * repository and the list screen. Two free functions build the inputs, one an in-memory article
 * and the other an article document. Tests start in a new shop opened by init() on a fixture
 * shared by the whole run, write their documents, then call the repository or drive the widgets.
 * Results are read from returned objects, labels or the server, and what the screen does
 * asynchronously is polled with the QTRY macros.
 */
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/repositories/stock/reapprovisionnement_repository.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/reapprovisionnement_repository_provider.h"
#include "app/presentation/screens/stock/reapprovisionnement_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "fixture_operations_stock.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// Whole values as integers, as the documents hold them.
Nombre nombre(double x)
{
    // The round trip through qint64 drops the fraction: 3.4 becomes 3, differs and stays a real,
    // while 10.0 comes back equal and is held as the integer 10. The argument has to fit in a
    // qint64, as the cast is undefined outside that range.
    return x == static_cast<double>(static_cast<qint64>(x)) ? Nombre(static_cast<qint64>(x)) : Nombre(x);
}

// Builds the article object that the repository takes, without touching the backend. An empty max
// or lot stays empty instead of becoming zero, so a test can tell a missing lot from a lot of 0.
// The supplier's name and default flag are not set here; a test that needs them has to go through
// the listing.
AppArticleReappro reappro(double min,
                          std::optional<double> max,
                          double disponible,
                          std::optional<double> lot,
                          const char* id = "a1",
                          std::optional<QString> fournisseur = std::nullopt)
{
    AppArticleReappro a;
    a.articleId = QString::fromLatin1(id);
    a.nom = a.articleId.toUpper();
    a.seuilMin = nombre(min);
    a.seuilMax = max ? std::optional<Nombre>(nombre(*max)) : std::nullopt;
    a.quantiteDisponible = nombre(disponible);
    a.lotCommande = lot ? std::optional<Nombre>(nombre(*lot)) : std::nullopt;
    a.fournisseurPrincipalId = std::move(fournisseur);
    return a;
}

// Builds an article document. The threshold is a raw Valeur rather than a number so that a test
// can store one of the wrong kind, as listage() does with a text.
Carte article(const char* type, const char* statut, Valeur seuilMin, Carte configAchat = {})
{
    Carte c{{"infos_generales", Carte{{"nom", "Nom"}, {"ref", "R"}, {"statut", statut}}},
            {"config_stock", Carte{{"seuil_min", seuilMin}}}};
    // A null type leaves the key out altogether, which is the case that the sansType article
    // needs.
    if (type)
        c.inserer("type", type);
    // An empty purchase section is left out too, so an article without a supplier has no
    // config_achat key at all.
    if (!configAchat.estVide())
        c.inserer("config_achat", configAchat);
    return c;
}
} // namespace

// The restocking computations: the pure derived values, then against the real backend.
class TestReapprovisionnement : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order of declaration, with init() and cleanup()
    // around each test and around each row of a _data table. initTestCase() runs once, so the
    // fixture is shared while each row gets its own shop.
    void initTestCase();
    void init();
    void cleanup();

    void quantiteSuggeree_data();
    void quantiteSuggeree();
    void ratioUrgence();
    void listage();
    void suggestion_data();
    void suggestion();
    void generation();
    void ecran();
    void ecranSansGeneration();
    void seuils();
    void reajustement();

private:
    // The provider is read again on each call instead of keeping a reference, so the repository
    // belongs to the container the fixture holds at that moment. This matters in tests that open a
    // second shop.
    ReapprovisionnementRepository& depot()
    {
        return *m_f->conteneur().lire(reapprovisionnementRepositoryProvider);
    }
    void vente(const QString& id, const char* statut, qint64 ilYaHeures, Liste lignes);

    std::unique_ptr<FixtureOperationsStock> m_f;
};

void TestReapprovisionnement::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestReapprovisionnement::init()
{
    m_f->nouvelleBoutique();
}

void TestReapprovisionnement::cleanup()
{
    m_f->terminer();
}

void TestReapprovisionnement::quantiteSuggeree_data()
{
    QTest::addColumn<AppArticleReappro>("article");
    QTest::addColumn<double>("attendu");
    // With no maximum the expected values fit a target of twice the minimum: 2 × 10 - 3 = 17,
    // raised to the next multiple of the lot 6, hence 18.
    QTest::newRow("min 10, dispo 3, lot 6") << reappro(10, {}, 3, 6) << 18.0;
    // A maximum takes the place of that target: 25 - 4 = 21, and without a lot nothing is rounded.
    QTest::newRow("min 10, max 25, dispo 4") << reappro(10, 25, 4, {}) << 21.0;
    // Stock already above the maximum gives 15 - 16 = -1, yet at least 1 is expected.
    QTest::newRow("min 10, max 15, dispo 16") << reappro(10, 15, 16, {}) << 1.0;
    // The floor of 1 comes before the lot rounding: 12 - 12 = 0 becomes 1, then one full lot of 6.
    // In the other order the result would stay at 1.
    QTest::newRow("min 10, max 12, dispo 12, lot 6") << reappro(10, 12, 12, 6) << 6.0;
    // A lot of 0 has to behave like no lot, so the result stays at the floor of 1.
    QTest::newRow("min 10, max 12, dispo 12, lot 0") << reappro(10, 12, 12, 0) << 1.0;
    QTest::newRow("min 10, dispo 5, lot 0") << reappro(10, {}, 5, 0) << 15.0;
    // The fraction is kept, 20 - 2.5 = 17.5; rounding to whole units only shows up in the labels
    // checked by ecran().
    QTest::newRow("manque fractionnaire sans lot") << reappro(10, {}, 2.5, {}) << 17.5;
}

void TestReapprovisionnement::quantiteSuggeree()
{
    QFETCH(AppArticleReappro, article);
    QFETCH(double, attendu);
    QCOMPARE(article.quantiteSuggeree().versReel(), attendu);
}

void TestReapprovisionnement::ratioUrgence()
{
    // Available stock over the minimum: -2 / 10 = -0.2. A negative stock is not clamped to zero,
    // so such an article can sort ahead of one that has just run out.
    QCOMPARE(reappro(10, {}, -2, {}).ratioUrgence(), -0.2);
    QCOMPARE(reappro(10, {}, 3.4, {}).ratioUrgence(), 0.34);
    // With a minimum of 0 the division has no useful result, so 0 is expected instead of an
    // infinity.
    QCOMPARE(reappro(0, {}, 3, {}).ratioUrgence(), 0.0);
}

void TestReapprovisionnement::listage()
{
    QCOMPARE(attendre(depot().listerArticlesEnAlerte(m_f->boutique())).size(), 0);
    // f1 is written below under the placeholder company name, which makes a1 the case of the
    // default supplier. a2 names a supplier that has no document.
    m_f->ecrire(QStringLiteral("articles/a1"),
                article("physique", "actif", 10, Carte{{"fournisseur_principal_id", "f1"}}));
    m_f->ecrire(QStringLiteral("articles/a2"),
                article("physique", "actif", 10, Carte{{"fournisseur_principal_id", "absent"}}));
    m_f->ecrire(QStringLiteral("articles/a3"), article("physique", "actif", 10));
    // Each of the next four breaks one condition: no type, inactive, a service, a threshold of 0.
    // They are given an active alert below, so what keeps them out of the list is the article and
    // not its stock.
    m_f->ecrire(QStringLiteral("articles/sansType"), article(nullptr, "actif", 10));
    m_f->ecrire(QStringLiteral("articles/inactif"), article("physique", "inactif", 10));
    m_f->ecrire(QStringLiteral("articles/service"), article("service", "actif", 10));
    m_f->ecrire(QStringLiteral("articles/sansSeuil"), article("physique", "actif", 0));
    m_f->ecrire(QStringLiteral("fournisseurs/f1"), {{"raison_sociale", "Fournisseur par défaut"}});
    // Nothing in alert yet.
    m_f->ecrire(QStringLiteral("stocks/a1"), {{"alerte_active", false}, {"qte_disponible", 3}});
    QCOMPARE(attendre(depot().listerArticlesEnAlerte(m_f->boutique())).size(), 0);
    // disparu has a stock in alert but no article document, and the listing has to pass over it.
    // a1 is written again here, this time with its alert on.
    for (const auto& [id, dispo] :
         {std::pair("a1", 3), std::pair("a2", -2), std::pair("a3", 5), std::pair("sansType", 0),
          std::pair("inactif", 0), std::pair("service", 0), std::pair("sansSeuil", 0),
          std::pair("disparu", 0)})
        m_f->ecrire(QStringLiteral("stocks/") + QString::fromLatin1(id),
                    {{"alerte_active", true}, {"qte_disponible", dispo}});

    const QList<AppArticleReappro> liste = attendre(depot().listerArticlesEnAlerte(m_f->boutique()));
    QStringList ids;
    for (const AppArticleReappro& a : liste)
        ids << a.articleId;
    // Most urgent first, by available stock over minimum: a2 at -0.2, a1 at 0.3, a3 at 0.5.
    QCOMPARE(ids, (QStringList{"a2", "a1", "a3"}));
    // The dangling supplier id is kept while its name stays empty: a missing supplier document
    // neither drops the article nor marks it as using the default supplier.
    QCOMPARE(liste[0].fournisseurPrincipalId, std::optional<QString>(QStringLiteral("absent")));
    QCOMPARE(liste[0].nomFournisseur, std::nullopt);
    QVERIFY(!liste[0].estFournisseurParDefaut);
    QVERIFY(liste[1].estFournisseurParDefaut);
    QCOMPARE(liste[1].nom, QStringLiteral("Nom"));
    QCOMPARE(liste[1].reference, QStringLiteral("R"));

    // A value of the wrong kind fails the listing.
    m_f->ecrire(QStringLiteral("articles/a3"), article("physique", "actif", Valeur("dix")));
    // One unreadable threshold makes the whole call throw although a1 and a2 are still valid, so a
    // caller gets a full list or an error and not a silently shortened list.
    QVERIFY_THROWS_EXCEPTION(Erreur, attendre(depot().listerArticlesEnAlerte(m_f->boutique())));
}

// Writes a sale straight into the shop's documents, dated back by the given number of hours from
// the fixture's clock. The caller picks the status, which lets a test add sales that must not be
// counted.
void TestReapprovisionnement::vente(const QString& id, const char* statut, qint64 ilYaHeures, Liste lignes)
{
    const Horodatage maintenant = m_f->horloge().maintenant();
    m_f->ecrire(QStringLiteral("ventes/") + id,
                {{"statut", statut},
                 {"date", Horodatage(maintenant.secondes() - ilYaHeures * 3600, 0)},
                 {"lignes", std::move(lignes)}});
}

void TestReapprovisionnement::suggestion_data()
{
    QTest::addColumn<int>("ventes");
    QTest::addColumn<Valeur>("delai"); // null: the article without a delay
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // 45 units over 30 days make 1.5 a day. The minimum 12.6 is 8.4 days at that rate, and the
    // maximum lies 22.5 higher, which is 15 more days.
    QTest::newRow("6 ventes, délai par défaut") << 6 << Valeur() << 12.6 << 35.1;
    // Without a delay the minimum falls to 0 and the same 15 days remain for the maximum, 15 × 1.5
    // = 22.5. An explicit 0 must therefore not be taken for a missing delay.
    QTest::newRow("délai 0") << 6 << Valeur(0) << 0.0 << 22.5;
    // One sale short of the five required. The two zeros are not compared, since suggestion()
    // returns earlier for this row.
    QTest::newRow("4 ventes : indisponible") << 4 << Valeur() << 0.0 << 0.0;
}

// Sales of a1 over the window: the first holds two lines of it; a cancelled one, one in conflict and one
// older than 30 days do not count. 45 units in all over the counted sales.
void TestReapprovisionnement::suggestion()
{
    QFETCH(int, ventes);
    QFETCH(Valeur, delai);
    QFETCH(double, min);
    QFETCH(double, max);
    Carte a = article("physique", "actif", 10);
    // The assignment replaces the whole config_stock section, so the minimum has to be given again
    // next to the delay.
    if (!delai.estNul())
        a["config_stock"] = Carte{{"seuil_min", 10}, {"delai_reappro", delai}};
    m_f->ecrire(QStringLiteral("articles/a1"), a);
    const auto ligne = [](const char* article, Valeur qte) {
        return Valeur(Carte{{"article_id", article}, {"qte", qte}});
    };
    // The two lines of a1 add 10 units but count as one sale; the 100 units of a2 must not enter
    // the average.
    vente(QStringLiteral("v0"), "validee", 1, Liste{ligne("a1", 5), ligne("a2", 100), ligne("a1", 5)});
    // In the six-sale rows v1 to v5 add 5 × 7 = 35 units, which brings the total to 45. They go
    // back 120 hours at most, well inside the window.
    for (int i = 1; i < ventes; ++i)
        vente(QStringLiteral("v%1").arg(i), "validee", 24 * i, Liste{ligne("a1", 7)});
    // Each of the three excluded sales carries 50 units, more than the counted ones together, so
    // letting one in would change both the count and the average.
    vente(QStringLiteral("annulee"), "annulee", 2, Liste{ligne("a1", 50)});
    vente(QStringLiteral("conflit"), "conflit_stock", 2, Liste{ligne("a1", 50)});
    vente(QStringLiteral("ancienne"), "validee", 24 * 31, Liste{ligne("a1", 50)});

    // The current thresholds come from the object passed in: the document has no maximum, yet 20
    // is expected back. The delay has to come from the article document, since reappro() sets
    // none.
    const AppSuggestionReajustement s =
        attendre(depot().suggererReajustement(reappro(10, 20, 3, {}), m_f->boutique()));
    QCOMPARE(s.nombreVentes, ventes);
    QCOMPARE(s.fenetreJours, 30);
    QCOMPARE(s.seuilMinActuel.versReel(), 10.0);
    QCOMPARE(s.seuilMaxActuel->versReel(), 20.0);
    // Four sales hold 10 + 3 × 7 = 31 units, yet the average is expected to be 0 rather than 31 /
    // 30: an unavailable suggestion carries a message and no figures to act on.
    if (ventes < 5) {
        QVERIFY(!s.disponible);
        QCOMPARE(s.message,
                 std::optional<QString>(QStringLiteral(
                     "Historique insuffisant pour une suggestion fiable — 4 vente(s) sur les 30 derniers "
                     "jours (minimum recommandé : 5).")));
        QCOMPARE(s.consommationMoyenneJour, 0.0);
        return;
    }
    QVERIFY(s.disponible);
    QCOMPARE(s.message, std::nullopt);
    QCOMPARE(s.consommationMoyenneJour, 1.5);
    QCOMPARE(s.seuilMinSuggere, min);
    QCOMPARE(s.seuilMaxSuggere, max);
}

// Two suppliers and an article without: three drafts, their ids in the result even with the device clock
// ten minutes ahead of the server; prices from the alternative of the order's supplier when priced.
void TestReapprovisionnement::generation()
{
    // The device clock is set from the server's clock and not from its own value, so the gap is
    // exact whatever the device showed before. It has to be in place before the orders are
    // created.
    const Horodatage serveur = m_f->env().backend().horlogeDocuments().maintenant();
    m_f->horloge().fixer(Horodatage(serveur.secondes() + 600, serveur.nanosecondes()));
    m_f->ecrire(QStringLiteral("fournisseurs/f1"), {{"raison_sociale", "Kamga"}});
    m_f->ecrire(QStringLiteral("fournisseurs/f2"), {{"raison_sociale", "Ndiaye"}});
    // Both alternatives name f1, but the first has a null price and must be passed over. The
    // expected price is then 90, not the principal price of 100.
    m_f->ecrire(
        QStringLiteral("articles/a1"),
        article("physique", "actif", 10,
                Carte{{"fournisseur_principal_id", "f1"},
                      {"prix_achat_principal_enc", 100},
                      {"fournisseurs_alt", Liste{Carte{{"fournisseur_id", "f1"}, {"prix_achat_enc", nullptr}},
                                                 Carte{{"fournisseur_id", "f1"}, {"prix_achat_enc", 90}}}}}));
    // Without alternatives the principal price applies: 2 × 10 - 5 = 15 units at 50 make the 750
    // checked at the end.
    m_f->ecrire(QStringLiteral("articles/a2"),
                article("physique", "actif", 10, Carte{{"prix_achat_principal_enc", 50}}));
    // The document names no supplier while the selection gives f2, so the grouping has to follow
    // the selection.
    m_f->ecrire(QStringLiteral("articles/a3"), article("physique", "actif", 10));
    // Orders come in the order in which their supplier first appears: f1, none, f2. a4 is last in
    // the selection but joins a1 in the first order.
    const QList<AppArticleReappro> selection{reappro(10, {}, 3, 6, "a1", QStringLiteral("f1")),
                                             reappro(10, {}, 5, {}, "a2"),
                                             reappro(10, {}, 0, {}, "a3", QStringLiteral("f2")),
                                             reappro(10, {}, 0, {}, "a4", QStringLiteral("f1"))};

    BonCommandeRepository& bons = *m_f->conteneur().lire(bonCommandeRepositoryProvider);
    // An empty selection is valid input and gives an empty result. As it runs first, the count of
    // three below also shows that it created no order.
    QCOMPARE(attendre(depot().genererBonsCommandeDepuisSelection({}, m_f->env().uid(), bons, m_f->boutique()))
                 .bcIds,
             QStringList());
    const AppResultatGenerationBc r = attendre(
        depot().genererBonsCommandeDepuisSelection(selection, m_f->env().uid(), bons, m_f->boutique()));
    QCOMPARE(r.bcIds.size(), 3);
    QCOMPARE(m_f->compter(QStringLiteral("bons_commande")), 3);
    const QStringList fournisseurs{"f1", "", "f2"};
    for (int i = 0; i < 3; ++i) {
        const Carte bc = m_f->lireServeur(QStringLiteral("bons_commande/") + r.bcIds[i]);
        QCOMPARE(bc.valeur("fournisseur_id"), Valeur(fournisseurs[i]));
        QCOMPARE(bc.valeur("statut"), Valeur("brouillon"));
    }
    // a1: 18 at the alternative 90; a4 (no article document): 20 at 0.
    const Carte premier = m_f->lireServeur(QStringLiteral("bons_commande/") + r.bcIds[0]);
    const Liste& lignes = premier.valeur("lignes").liste();
    QCOMPARE(lignes.size(), std::size_t(2));
    QCOMPARE(lignes[0]["prix_achat_unitaire_enc"], Valeur(90));
    QCOMPARE(lignes[0]["quantite"], Valeur(18));
    // An article without a document is ordered at price 0 instead of making the whole generation
    // fail.
    QCOMPARE(lignes[1]["prix_achat_unitaire_enc"], Valeur(0));
    // 18 × 90 + 20 × 0 = 1620.
    QCOMPARE(premier.valeur("total_enc"), Valeur(1620));
    // The group without supplier at the principal price.
    QCOMPARE(m_f->lireServeur(QStringLiteral("bons_commande/") + r.bcIds[1]).valeur("total_enc"),
             Valeur(750));
}

// a1 (f1 Kamga, 3.4 of 10: critical), a2 (no supplier, 3.5 of 10: alert), a3 (the placeholder supplier).
void TestReapprovisionnement::ecran()
{
    // Two bare routes are enough, as the test only looks at the router's current location; the
    // labels just give each route something to build.
    auto routeur = std::make_shared<Routeur>(
        std::vector<Route>{Route{QStringLiteral("/reapprovisionnement"),
                                 [](const EtatNavigation&) { return new QLabel(QStringLiteral("reappro")); }},
                           Route{QStringLiteral("/bons-commande"),
                                 [](const EtatNavigation&) { return new QLabel(QStringLiteral("bons")); }}},
        QStringLiteral("/reapprovisionnement"));
    routeur->demarrer();
    // The router override has to be passed while the shop is being opened. init() has already
    // opened one without it, so a second is opened here, and the documents must be written after
    // that call to land in it.
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(routeur));
    m_f->nouvelleBoutique(std::move(surcharges));
    m_f->ecrire(QStringLiteral("fournisseurs/f1"), {{"raison_sociale", "Kamga"}});
    m_f->ecrire(QStringLiteral("fournisseurs/f0"), {{"raison_sociale", "Fournisseur par défaut"}});
    m_f->ecrire(QStringLiteral("articles/a1"),
                article("physique", "actif", 10, Carte{{"fournisseur_principal_id", "f1"}}));
    m_f->ecrire(QStringLiteral("articles/a2"), article("physique", "actif", 10));
    m_f->ecrire(QStringLiteral("articles/a3"),
                article("physique", "actif", 10, Carte{{"fournisseur_principal_id", "f0"}}));
    // 3.4 and 3.5 of 10 sit on either side of the badge limit: 0.34 is expected to be critical,
    // 0.35 only an alert.
    m_f->ecrire(QStringLiteral("stocks/a1"), {{"alerte_active", true}, {"qte_disponible", 3.4}});
    m_f->ecrire(QStringLiteral("stocks/a2"), {{"alerte_active", true}, {"qte_disponible", 3.5}});
    m_f->ecrire(QStringLiteral("stocks/a3"), {{"alerte_active", true}, {"qte_disponible", 8}});

    // Being local, the screen is destroyed before cleanup() ends the shop whose container it was
    // given, even when a failed check returns early.
    auto ecran = std::make_unique<ReapprovisionnementListScreen>(m_f->conteneur());
    ecran->resize(1366, 768);
    ecran->show();
    QTRY_COMPARE(ecran->findChildren<QWidget*>(QStringLiteral("ligneReappro")).size(), 3);
    QStringList lignes;
    for (QWidget* l : ecran->findChildren<QWidget*>(QStringLiteral("ligneReappro")))
        lignes << l->findChild<QLabel*>(QStringLiteral("badgeUrgence"))->text() + QLatin1Char('|') +
                      l->findChild<QLabel*>(QStringLiteral("stockArticle"))->text() + QLatin1Char('|') +
                      l->findChild<QLabel*>(QStringLiteral("quantiteSuggeree"))->text() + QLatin1Char('|') +
                      l->findChild<QLabel*>(QStringLiteral("fournisseurArticle"))->text();
    // Labels round to whole units: 3.4 shows as 3 and 3.5 as 4, while the suggestions 20 - 3.4 =
    // 16.6 and 20 - 3.5 = 16.5 both show as 17.
    QCOMPARE(
        lignes,
        (QStringList{"Critique|Stock : 3 / seuil min 10|Quantité suggérée : 17|Fournisseur : Kamga",
                     "Alerte|Stock : 4 / seuil min 10|Quantité suggérée : 17|Aucun fournisseur configuré.",
                     "Alerte|Stock : 8 / seuil min 10|Quantité suggérée : 12|Fournisseur : par défaut "
                     "(aucun vrai fournisseur configuré)"}));
    // With nothing ticked the button may be missing or merely hidden; both are accepted.
    QVERIFY(!ecran->findChild<BoutonApp*>(QStringLiteral("genererBons")) ||
            !ecran->findChild<BoutonApp*>(QStringLiteral("genererBons"))->isVisible());
    for (QCheckBox* c : ecran->findChildren<QCheckBox*>(QStringLiteral("selection")))
        c->click();
    BoutonApp* generer = nullptr;
    // The assignment sits inside the polled condition so that the lookup is repeated on each try,
    // as the button may not exist at first.
    QTRY_VERIFY((generer = ecran->findChild<BoutonApp*>(QStringLiteral("genererBons"))) &&
                generer->isVisible());
    QCOMPARE(generer->text(), QStringLiteral("Générer les bons de commande (3)"));
    generer->click();
    QDialog* resume = nullptr;
    QTRY_VERIFY((resume = ecran->findChild<QDialog*>(QStringLiteral("dialogueGeneration"))) &&
                resume->isVisible());
    QCOMPARE(resume->windowTitle(), QStringLiteral("3 bons de commande seront créés"));
    QStringList groupes;
    for (QLabel* l : resume->findChildren<QLabel*>(QStringLiteral("groupeFournisseur")))
        groupes << l->text();
    // The placeholder supplier has a document and an id of its own, so a3 forms a group apart from
    // a2, which has no supplier.
    QCOMPARE(groupes, (QStringList{"Kamga", "Sans fournisseur", "Fournisseur par défaut"}));
    QCOMPARE(resume->findChildren<QLabel*>(QStringLiteral("alerteFournisseur")).size(), 1);
    resume->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(routeur->emplacement(), QStringLiteral("/bons-commande"));
    QTRY_COMPARE(m_f->compter(QStringLiteral("bons_commande")), 3);
    // The selection has to be emptied after a successful generation; if the bar stayed, the same
    // articles could be ordered a second time.
    QTRY_VERIFY(!ecran->findChild<BoutonApp*>(QStringLiteral("genererBons")) ||
                !ecran->findChild<BoutonApp*>(QStringLiteral("genererBons"))->isVisible());
}

// With only voir_liste_reappro: no checkbox and no generation bar.
void TestReapprovisionnement::ecranSansGeneration()
{
    m_f->ecrire(QStringLiteral("articles/a1"), article("physique", "actif", 10));
    m_f->ecrire(QStringLiteral("stocks/a1"), {{"alerte_active", true}, {"qte_disponible", 1}});
    m_f->devenirEmploye(Carte{{"voir_liste_reappro", true}}, QStringLiteral("reapprovisionnement"));
    auto ecran = std::make_unique<ReapprovisionnementListScreen>(m_f->conteneur());
    ecran->show();
    QTRY_COMPARE(ecran->findChildren<QWidget*>(QStringLiteral("ligneReappro")).size(), 1);
    QVERIFY(ecran->findChildren<QCheckBox*>(QStringLiteral("selection")).isEmpty());
    // The rights change while the screen is open. Being allowed to generate orders does not
    // include seeing the list, so the screen has to switch to the restricted message by itself.
    m_f->devenirEmploye(Carte{{"generer_bc_depuis_liste", true}}, QStringLiteral("reapprovisionnement"));
    QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")) &&
                ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

// A minimum of 12.6 shows as 13; 0, -3 and "abc" keep the dialog open; a cleared maximum is stored null,
// the article's other stock settings as they were.
void TestReapprovisionnement::seuils()
{
    Carte a = article("physique", "actif", 10);
    // The section is replaced as a whole. unite_base and lot_commande are there to show later that
    // saving the thresholds leaves their neighbours alone.
    a["config_stock"] =
        Carte{{"unite_base", "kg"}, {"seuil_min", 12.6}, {"seuil_max", 30}, {"lot_commande", 6}};
    m_f->ecrire(QStringLiteral("articles/a1"), a);
    m_f->ecrire(QStringLiteral("stocks/a1"), {{"alerte_active", true}, {"qte_disponible", 1}});
    auto ecran = std::make_unique<ReapprovisionnementListScreen>(m_f->conteneur());
    ecran->show();
    BoutonApp* bouton = nullptr;
    QTRY_VERIFY((bouton = ecran->findChild<BoutonApp*>(QStringLiteral("modifierSeuils"))) &&
                bouton->isVisible());
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("stockArticle"))->text(),
             QStringLiteral("Stock : 1 / seuil min 13 (max 30)"));
    bouton->click();
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QStringLiteral("dialogueSeuils"))) &&
                dialogue->isVisible());
    auto* min = dialogue->findChild<AppTextField*>(QStringLiteral("champSeuilMin"));
    // The field is filled with the rounded text and not with the stored 12.6, so confirming it
    // unchanged saves 13.
    QCOMPARE(min->texte(), QStringLiteral("13"));
    // The error is read right after the click without polling, so these values have to be refused
    // synchronously, before anything is sent.
    for (const char* refuse : {"0", "-3", "abc"}) {
        min->definirTexte(QString::fromLatin1(refuse));
        dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurSeuils"))->text(),
                 QStringLiteral("Le seuil minimal doit être un nombre positif."));
        QVERIFY(dialogue->isVisible());
    }
    min->definirTexte(QStringLiteral("13"));
    dialogue->findChild<AppTextField*>(QStringLiteral("champSeuilMax"))->definirTexte(QString());
    dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // The dialog saves asynchronously, so the server is polled until the new minimum arrives; the
    // other keys are read only after that.
    QTRY_COMPARE(
        m_f->lireServeur(QStringLiteral("articles/a1")).valeur("config_stock").carte().valeur("seuil_min"),
        Valeur(13));
    const Carte stock = m_f->lireServeur(QStringLiteral("articles/a1")).valeur("config_stock").carte();
    QCOMPARE(stock.valeur("seuil_max"), Valeur());
    QCOMPARE(stock.valeur("lot_commande"), Valeur(6));
    QCOMPARE(stock.valeur("unite_base"), Valeur("kg"));
}

void TestReapprovisionnement::reajustement()
{
    Carte a = article("physique", "actif", 10);
    a["config_stock"] = Carte{{"seuil_min", 10}, {"lot_commande", 6}};
    m_f->ecrire(QStringLiteral("articles/a1"), a);
    m_f->ecrire(QStringLiteral("stocks/a1"), {{"alerte_active", true}, {"qte_disponible", 1}});
    // Six such sales give 6 × 7.5 = 45 units, 1.5 a day over 30 days; the first four are too few
    // for a suggestion.
    const auto ligne = Valeur(Carte{{"article_id", "a1"}, {"qte", 7.5}});
    for (int i = 0; i < 4; ++i)
        vente(QStringLiteral("v%1").arg(i), "validee", 24 * i + 1, Liste{ligne});
    auto ecran = std::make_unique<ReapprovisionnementListScreen>(m_f->conteneur());
    ecran->show();
    // Clicks the suggestion button and waits for the dialog of the given name. The inner lambda is
    // needed because a failing QTRY_VERIFY runs a plain return, which would not compile in a
    // lambda that returns a pointer. A failure leaves only the inner lambda, so callers must check
    // the result before using it.
    const auto demander = [&ecran](const char* nom) {
        BoutonApp* bouton = nullptr;
        QDialog* dialogue = nullptr;
        [&] {
            QTRY_VERIFY((bouton = ecran->findChild<BoutonApp*>(QStringLiteral("suggererReajustement"))) &&
                        bouton->isVisible());
            bouton->click();
            QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QString::fromLatin1(nom))) &&
                        dialogue->isVisible());
        }();
        return dialogue;
    };
    QDialog* indisponible = demander("suggestionIndisponible");
    QVERIFY(indisponible);
    QCOMPARE(indisponible->windowTitle(), QStringLiteral("Suggestion non disponible"));
    QVERIFY(indisponible->findChild<QLabel*>(QStringLiteral("texteDialogue"))
                ->text()
                .contains(QStringLiteral("4 vente(s)")));
    indisponible->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // The first dialog must be gone before the button is pressed again.
    QTRY_VERIFY(!ecran->findChild<QDialog*>(QStringLiteral("suggestionIndisponible")));

    // Two more sales are added while the screen stays open, so the suggestion has to be computed
    // anew on each request and not kept from the first.
    for (int i = 4; i < 6; ++i)
        vente(QStringLiteral("v%1").arg(i), "validee", 24 * i + 1, Liste{ligne});
    QDialog* suggestion = demander("dialogueReajustement");
    QVERIFY(suggestion);
    QStringList textes;
    for (QLabel* l : suggestion->findChildren<QLabel*>(QStringLiteral("texteDialogue")))
        textes << l->text();
    // The dialog shows 12.6 as 13 and 35.1 as 35, and a dash for the maximum the article does not
    // have yet.
    QCOMPARE(textes,
             (QStringList{"Basé sur 6 vente(s) sur les 30 derniers jours (consommation moyenne : 1.5/jour).",
                          "Seuil minimal : 10 → 13", "Seuil maximal : — → 35"}));
    suggestion->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // Accepting stores the exact figures, 35.1 and 12.6, not the rounded ones on display.
    QTRY_COMPARE(
        m_f->lireServeur(QStringLiteral("articles/a1")).valeur("config_stock").carte().valeur("seuil_max"),
        Valeur(35.1));
    const Carte stock = m_f->lireServeur(QStringLiteral("articles/a1")).valeur("config_stock").carte();
    QCOMPARE(stock.valeur("seuil_min").versReel(), 12.6);
    QCOMPARE(stock.valeur("lot_commande"), Valeur(6));
}

// The class is declared in a .cpp file, so the output of moc has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestReapprovisionnement)
#include "test_reapprovisionnement.moc"
