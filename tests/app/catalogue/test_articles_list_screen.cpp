/*
 * Drives the articles list screen with typed text and mouse clicks, over a real cache and backend,
 * and checks what it shows and where it navigates. Article rows are put straight into the cache,
 * while stock figures, full article records and permissions are written to the backend. The screen
 * is opened once this data is in place, and its content arrives asynchronously, so most first
 * checks retry. A small router with placeholder pages records the navigation. Price labels are
 * tested apart, through the function that formats them.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/catalogue/libelle_prix_article.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/catalogue/articles_list_screen.h"
#include "app/presentation/widgets/catalogue/carte_article.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Builds a cache row with plain default values. The reference is derived from the id, so "a2"
// becomes "ART-a2", which the search test relies on.
ArticlesTableCompanion ligne(const QString& boutique,
                             const QString& id,
                             const QString& nom,
                             const QString& type = QStringLiteral("physique"))
{
    ArticlesTableCompanion l;
    l.id = id;
    l.boutiqueId = boutique;
    l.type = type;
    l.ref = QStringLiteral("ART-") + id;
    l.nom = nom;
    l.categorieId = QString();
    l.statut = QStringLiteral("actif");
    l.prixVenteHt = 1000.0;
    l.tvaActive = false;
    l.tva = 0.0;
    return l;
}
} // namespace

// The articles list over the real cache and backend, driven as a user would.
class TestArticlesListScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void libellePrix_data();
    void libellePrix();
    void listeVide();
    void rechercheParCodeBarre();
    void badgesEnAttente();
    void piluleStock();
    void ouvertureDUnArticle();
    void permissionsRestreintes_data();
    void permissionsRestreintes();

private:
    // Writes the row directly to the cache, past the repository and its queue, so the row alone
    // does not leave a pending operation behind.
    void ajouter(const ArticlesTableCompanion& l) { attendre(db().articlesDao().upsertArticle(l)); }
    void ouvrir();
    void devenirEmploye(const Carte& stock);
    CarteArticle* carte(const QString& nom);
    QStringList nomsCartes();
    AppDatabase& db() { return *m_env->database(*m_conteneur); }

    // Members are destroyed in reverse order: the screen first, then the router, the container and
    // the environment. The screen therefore never outlives the container it was built on.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<ArticlesListScreen> m_ecran;
    QString m_boutique;
};

void TestArticlesListScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestArticlesListScreen::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // Labels stand in for the real pages, since the tests look only at the location and the data
    // passed along. The edition route takes the article id from the path, as in
    // "/articles/k1/edition".
    std::vector<Route> routes{
        Route{QStringLiteral("/articles"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/articles/nouveau"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("nouveau")); }},
        Route{QStringLiteral("/articles/:articleId/edition"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("edition")); }}};
    // Starts on the list, so a location that is still "/articles" after a click shows that nothing
    // was opened.
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/articles"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The override is handed over when the container is built, so the screen navigates with the
    // same router that the tests inspect.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestArticlesListScreen::cleanup()
{
    // The screen goes first because it was built on a reference to the container. The container
    // follows, then this fixture's own share of the router.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
}

// Opens the screen as a user whose profile lists the shop. The profile is written only when the
// server has none; an existing one is left as it is.
void TestArticlesListScreen::ouvrir()
{
    BaseDocuments& d = m_env->kit().documents();
    const RefDocument profil = d.document(QStringLiteral("utilisateurs/") + m_env->uid());
    if (!attendre(d.lire(profil, SourceLecture::Serveur)).existe())
        attendre(d.definir(profil, Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    m_ecran = std::make_unique<ArticlesListScreen>(*m_conteneur);
    // A fixed size, so that the layout and the screen capture do not depend on the default window
    // size.
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// The user as an employee of the shop, with these stock permissions.
void TestArticlesListScreen::devenirEmploye(const Carte& stock)
{
    BaseDocuments& d = m_env->kit().documents();
    // Removes the profile that ouvrir() may have written in an earlier test, so the employee
    // record written next is what the screen has to go by.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(d.document(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, m_env->uid())),
                       Carte{{QStringLiteral("uid"), m_env->uid()},
                             {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
                             {QStringLiteral("permissions"), Carte{{QStringLiteral("stock"), stock}}}}));
    // The screen is built here and not through ouvrir(), which would find the profile missing and
    // write it again.
    m_ecran = std::make_unique<ArticlesListScreen>(*m_conteneur);
    m_ecran->show();
}

// Finds a card by its accessible name, leaving hidden cards out. It returns null when there is
// none, so it can be used in a retrying check. Callers look the card up again each time instead of
// keeping the pointer, which a refresh of the list could make stale.
CarteArticle* TestArticlesListScreen::carte(const QString& nom)
{
    for (CarteArticle* c : m_ecran->findChildren<CarteArticle*>(QStringLiteral("carteArticle")))
        if (c->isVisible() && c->accessibleName() == nom)
            return c;
    return nullptr;
}

// Names of the visible cards, sorted, so comparisons do not depend on the order in which the
// screen shows them.
QStringList TestArticlesListScreen::nomsCartes()
{
    QStringList noms;
    for (CarteArticle* c : m_ecran->findChildren<CarteArticle*>(QStringLiteral("carteArticle")))
        if (c->isVisible())
            noms.append(c->accessibleName());
    noms.sort();
    return noms;
}

void TestArticlesListScreen::libellePrix_data()
{
    QTest::addColumn<bool>("tvaBoutique");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<double>("ht");
    QTest::addColumn<std::optional<double>>("ttc");
    QTest::addColumn<bool>("tvaArticle");
    QTest::addColumn<double>("taux");
    QTest::addColumn<QString>("libelle");
    // With the tax off for the shop, neither the mode, the TTC price of 2000 nor the two decimals
    // count: 1499.6 is rounded to 1500.
    QTest::newRow("TVA coupée") << false << "ttc" << 2 << 1499.6 << std::optional<double>(2000.0) << true
                                << 19.25 << "1500 (prix fixé)";
    // A TTC price stored on the article is shown with the number of decimals asked for.
    QTest::newRow("TTC saisi") << true << "ttc" << 0 << 1000.0 << std::optional<double>(1193.0) << true
                               << 19.25 << "1193 TTC";
    // With no TTC price stored, it is worked out: 1000 × 1.1925 = 1192.5, shown as 1193 with no
    // decimals.
    QTest::newRow("TTC calculé") << true << "ttc" << 0 << 1000.0 << std::optional<double>() << true << 19.25
                                 << "1193 TTC";
    // A rate of 150 is not applied, so the price before tax is shown under the TTC label.
    QTest::newRow("TTC taux invalide")
        << true << "ttc" << 0 << 1000.0 << std::optional<double>() << true << 150.0 << "1000 TTC";
    // The article's own tax switch is off, so its rate of 19.25 is ignored. The label still
    // follows the shop's mode.
    QTest::newRow("TTC sans TVA article")
        << true << "ttc" << 2 << 1000.0 << std::optional<double>() << false << 19.25 << "1000.00 TTC";
    // In this mode the rate adds nothing, even though the article is taxed. The price is padded to
    // two decimals, from 1000.5 to 1000.50.
    QTest::newRow("HT") << true << "ht" << 2 << 1000.5 << std::optional<double>() << true << 19.25
                        << "1000.50 HT";
}

void TestArticlesListScreen::libellePrix()
{
    QFETCH(bool, tvaBoutique);
    QFETCH(QString, mode);
    QFETCH(int, decimales);
    QFETCH(double, ht);
    QFETCH(std::optional<double>, ttc);
    QFETCH(bool, tvaArticle);
    QFETCH(double, taux);
    QFETCH(QString, libelle);
    ArticlesTableData article;
    article.prixVenteHt = ht;
    article.prixVenteTtc = ttc;
    article.tvaActive = tvaArticle;
    article.tva = taux;
    AppConfigTva config;
    config.tvaActive = tvaBoutique;
    config.modePrix = mode;
    QCOMPARE(libellePrixArticle(article, config, decimales), libelle);
}

void TestArticlesListScreen::listeVide()
{
    ouvrir();
    // Waits for the message, which appears once the empty list has loaded. The checks after it can
    // then be immediate.
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunArticle")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucunArticle"))->text(),
             QStringLiteral("Aucun article."));
    // An empty list offers no search field, but the button to add an article must still be
    // visible.
    QVERIFY(!m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche")));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterArticle"))->isVisible());
}

void TestArticlesListScreen::rechercheParCodeBarre()
{
    ArticlesTableCompanion savon = ligne(m_boutique, QStringLiteral("a1"), QStringLiteral("Savon"));
    savon.codeBarre = std::optional<QString>(QStringLiteral("6001234567"));
    ajouter(savon);
    ajouter(ligne(m_boutique, QStringLiteral("a2"), QStringLiteral("Riz"), QStringLiteral("service")));
    ouvrir();
    // Both cards must be up before the search starts, so that a card missing later was removed by
    // the filter.
    QTRY_COMPARE(nomsCartes(), (QStringList{QStringLiteral("Riz"), QStringLiteral("Savon")}));
    QVERIFY(carte(QStringLiteral("Savon"))->height() >= 50);
    capturerEcran(m_ecran.get(), QStringLiteral("liste_articles"));
    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher ou scanner un code-barres..."));
    // These digits sit in the middle of "6001234567", so the search must match a part of the
    // barcode and not only its beginning.
    saisirTexte(recherche, QStringLiteral("12345"));
    QTRY_COMPARE(nomsCartes(), QStringList{QStringLiteral("Savon")});
    // Emptied first, so that the next term does not add to the previous one.
    recherche->clear();
    // Matches the reference "ART-a2" despite the lower-case prefix, so the search ignores case.
    saisirTexte(recherche, QStringLiteral("art-a2"));
    QTRY_COMPARE(nomsCartes(), QStringList{QStringLiteral("Riz")});
}

// "LOCAL-" ids wait without a look-up; other rows follow the queue.
void TestArticlesListScreen::badgesEnAttente()
{
    // Four cases: a local id with nothing queued, an article with a queued creation, one whose
    // change is queued later, and one that is never queued.
    ajouter(ligne(m_boutique, QStringLiteral("LOCAL-0f1e2d3c-1700000000000"), QStringLiteral("Local")));
    ajouter(ligne(m_boutique, QStringLiteral("cree1"), QStringLiteral("Créé")));
    ajouter(ligne(m_boutique, QStringLiteral("modif1"), QStringLiteral("Modifié")));
    ajouter(ligne(m_boutique, QStringLiteral("calme1"), QStringLiteral("Calme")));
    const QString appareil = AppareilIdService::identifiantOuInconnu();
    // A queued creation names its article in "id_local_temporaire", whereas the queued change
    // further down uses "document_id". The badge has to recognise both.
    attendre(db().operationsEnAttenteDao().ajouterOperation(
        appareil, m_boutique,
        QStringLiteral("{\"collection_cible\":\"articles\",\"id_local_temporaire\":\"cree1\"}"),
        TypeOperationEnAttente::creationDocument));
    ouvrir();
    // Looks the card up again at each call, since the list may be refreshed meanwhile. A missing
    // card, a missing badge and a hidden badge all give an empty text.
    const auto badge = [this](const QString& nom) {
        CarteArticle* c = carte(nom);
        auto* b = c ? c->findChild<QLabel*>(QStringLiteral("badgePendant")) : nullptr;
        return b && b->isVisible() ? b->text() : QString();
    };
    QTRY_COMPARE(badge(QStringLiteral("Local")), QStringLiteral("En attente"));
    QTRY_COMPARE(badge(QStringLiteral("Créé")), QStringLiteral("En attente"));
    // No badge yet. The one expected below can therefore come only from the operation added while
    // the screen is open, which shows that the list follows the queue live.
    QCOMPARE(badge(QStringLiteral("Modifié")), QString());
    attendre(db().operationsEnAttenteDao().ajouterOperation(
        appareil, m_boutique,
        QStringLiteral("{\"collection_cible\":\"articles\",\"document_id\":\"modif1\"}"),
        TypeOperationEnAttente::modificationDocument));
    QTRY_COMPARE(badge(QStringLiteral("Modifié")), QStringLiteral("Modif. en attente"));
    QCOMPARE(badge(QStringLiteral("Calme")), QString());
}

void TestArticlesListScreen::piluleStock()
{
    ajouter(ligne(m_boutique, QStringLiteral("s0"), QStringLiteral("Sans stock")));
    ajouter(ligne(m_boutique, QStringLiteral("s1"), QStringLiteral("Normal")));
    ajouter(ligne(m_boutique, QStringLiteral("s2"), QStringLiteral("Alerte")));
    ajouter(ligne(m_boutique, QStringLiteral("sv"), QStringLiteral("Service"), QStringLiteral("service")));
    // Rows come from the cache but quantities come from these stock documents, matched by article
    // id. "s0" gets none, so its pill must show a dash instead of a number.
    m_env->ecrireSurServeur(
        QStringLiteral("boutiques/%1/stocks/s1").arg(m_boutique),
        Carte{{QStringLiteral("qte_disponible"), 12}, {QStringLiteral("alerte_active"), false}});
    m_env->ecrireSurServeur(
        QStringLiteral("boutiques/%1/stocks/s2").arg(m_boutique),
        Carte{{QStringLiteral("qte_disponible"), 2.5}, {QStringLiteral("alerte_active"), true}});
    ouvrir();
    // Gives null while the card or its pill is missing, which lets the first check below wait for
    // it.
    const auto pilule = [this](const QString& nom) {
        CarteArticle* c = carte(nom);
        return c ? c->findChild<QLabel*>(QStringLiteral("piluleStock")) : nullptr;
    };
    // Waits for the pill itself first, because the next line dereferences it. The text has its own
    // wait, as the quantity may arrive after the card.
    QTRY_VERIFY(pilule(QStringLiteral("Normal")));
    QTRY_COMPARE(pilule(QStringLiteral("Normal"))->text(), QStringLiteral("Stock : 12"));
    QCOMPARE(pilule(QStringLiteral("Normal"))->property("alerte").toBool(), false);
    QTRY_COMPARE(pilule(QStringLiteral("Alerte"))->text(), QStringLiteral("Stock : 2.5"));
    // The "alerte" property on the label follows the document's alert flag: true here for 2.5,
    // false above for 12.
    QCOMPARE(pilule(QStringLiteral("Alerte"))->property("alerte").toBool(), true);
    QCOMPARE(pilule(QStringLiteral("Sans stock"))->text(), QStringLiteral("Stock : —"));
    // A service has no stock, so its card has no pill at all, not even one with a dash.
    QVERIFY(!pilule(QStringLiteral("Service")));
}

// A known article opens its form with the backend's record; one the backend does not know is not found.
void TestArticlesListScreen::ouvertureDUnArticle()
{
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/%1/articles/k1").arg(m_boutique)),
        Carte{{QStringLiteral("type"), QStringLiteral("service")},
              {QStringLiteral("infos_generales"), Carte{{QStringLiteral("nom"), QStringLiteral("Coupe")}}}}));
    ajouter(ligne(m_boutique, QStringLiteral("k1"), QStringLiteral("Coupe"), QStringLiteral("service")));
    // This row exists in the cache only. The backend has no such document, so opening it must end
    // in the message and not in the form.
    ajouter(ligne(m_boutique, QStringLiteral("LOCAL-0f1e2d3c-1"), QStringLiteral("Inconnu")));
    ouvrir();
    QTRY_VERIFY(carte(QStringLiteral("Inconnu")));
    QTest::mouseClick(carte(QStringLiteral("Inconnu")), Qt::LeftButton);
    // Waits until the look-up started by the click has ended. Only then do the message and the
    // unchanged location mean anything, and only then is the second article clicked.
    QTRY_VERIFY(!m_ecran->ouvertureEnCours());
    auto* message = m_ecran->window()->findChild<BarreMessage*>();
    QVERIFY(message);
    QTRY_COMPARE(message->findChild<QLabel*>()->text(), QStringLiteral("Article introuvable."));
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/articles"));

    QTest::mouseClick(carte(QStringLiteral("Coupe")), Qt::LeftButton);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/articles/k1/edition"));
    // The article travels with the navigation as extra data, so the form receives the record
    // itself and not just the id in the path.
    const AppArticle* article = m_routeur->etatCourant()->extraDe<AppArticle>();
    QVERIFY(article);
    QCOMPARE(article->id, QStringLiteral("k1"));
    QCOMPARE(article->infosGenerales.nom, QStringLiteral("Coupe"));
    QVERIFY(article->estService());
}

void TestArticlesListScreen::permissionsRestreintes_data()
{
    QTest::addColumn<bool>("voir");
    // Both rows refuse the right to edit. They differ in whether the employee may see the list at
    // all.
    QTest::newRow("voir sans modifier") << true;
    QTest::newRow("sans voir") << false;
}

void TestArticlesListScreen::permissionsRestreintes()
{
    QFETCH(bool, voir);
    BaseDocuments& d = m_env->kit().documents();
    // The article exists on the backend as well as in the cache, so if a click opens nothing, a
    // missing record is not the reason.
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/%1/articles/k1").arg(m_boutique)),
        Carte{{QStringLiteral("infos_generales"), Carte{{QStringLiteral("nom"), QStringLiteral("Savon")}}}}));
    ajouter(ligne(m_boutique, QStringLiteral("k1"), QStringLiteral("Savon")));
    devenirEmploye(
        Carte{{QStringLiteral("voir_stock"), voir}, {QStringLiteral("creer_modifier_article"), false}});
    if (!voir) {
        // Without the right to see, the notice replaces the list, and the cached row must not show
        // through as a card. There is then nothing to click, so this case ends here.
        QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
        QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                 QStringLiteral("— Accès restreint —"));
        QVERIFY(!carte(QStringLiteral("Savon")));
        return;
    }
    QTRY_VERIFY(carte(QStringLiteral("Savon")));
    // The button still exists in the screen and is only hidden, which is why it can be
    // dereferenced here.
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonAjouterArticle"))->isVisible());
    QTest::mouseClick(carte(QStringLiteral("Savon")), Qt::LeftButton);
    // Lets events queued by the click run before the checks, so an opening started that way would
    // be noticed.
    QCoreApplication::processEvents();
    QVERIFY(!m_ecran->ouvertureEnCours());
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/articles"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestArticlesListScreen)
#include "test_articles_list_screen.moc"
