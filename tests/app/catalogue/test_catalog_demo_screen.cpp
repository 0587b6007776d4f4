/*
 * Drives the catalogue demonstration screen with mouse clicks and typed text, over a container,
 * backend and local cache supplied by one sync environment that lasts for the whole run. Each test
 * gets its own container, shop and screen. Setup only lists the shop in the user's profile: a test
 * that needs the unit field must also select it through activeBoutiqueIdProvider, and the screen
 * then leaves its loading state. An added unit is checked where it lands, on the server through
 * another client when online, in the local units table when offline.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/presentation/screens/catalogue/catalog_demo_screen.h"
#include "app/presentation/widgets/catalogue/dialogue_catalogue.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

// The catalogue demonstration screen over the real backend and cache.
class TestCatalogDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chargementSansBoutique();
    void choixDUnFruit();
    void ajoutDUnite_data();
    void ajoutDUnite();

private:
    QLabel* label(const QString& nom) { return m_ecran->findChild<QLabel*>(nom); }
    // An empty string stands for both a missing and a hidden label, so QTRY_COMPARE can poll this
    // while the screen is still building its rows.
    QString ligneVisible(const QString& nom)
    {
        QLabel* l = label(nom);
        return l && l->isVisible() ? l->text() : QString();
    }

    // Members are destroyed in reverse order, so the screen goes before the container it refers
    // to, and the container before the environment.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<CatalogDemoScreen> m_ecran;
    QString m_boutique;
};

void TestCatalogDemoScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestCatalogDemoScreen::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    m_ecran = std::make_unique<CatalogDemoScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// The screen goes first because it was built on a reference to the container. The network is
// turned back on because the environment is shared, and an offline row would otherwise affect the
// next test.
void TestCatalogDemoScreen::cleanup()
{
    m_ecran.reset();
    m_env->definirEnLigne(true);
    m_conteneur.reset();
}

// Nothing writes activeBoutiqueIdProvider here, so although the profile lists a shop the loading
// line stays and no unit field may exist.
void TestCatalogDemoScreen::chargementSansBoutique()
{
    QTRY_COMPARE(ligneVisible(QStringLiteral("chargementUnite")), QStringLiteral("Chargement..."));
    QVERIFY(!m_ecran->findChild<ExtensibleCatalogField*>());
    capturerEcran(m_ecran.get(), QStringLiteral("demo_catalogue_chargement"));
}

void TestCatalogDemoScreen::choixDUnFruit()
{
    auto* champ = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champFruit"));
    QTest::mouseClick(champ->findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    QTRY_VERIFY(champ->dialogue());
    auto* liste = champ->dialogue()->findChild<QListWidget*>(QStringLiteral("resultats"));
    QCOMPARE(liste->count(), 6);
    // The click goes to the viewport because visualItemRect gives viewport coordinates. Index 2 is
    // the third of the six rows, which carries id 3 and the name Orange.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(2)).center());
    QTRY_COMPARE(ligneVisible(QStringLiteral("fruitChoisi")), QStringLiteral("ID fruit sélectionné : 3"));
    QCOMPARE(champ->texteAffiche(), QStringLiteral("Orange"));
}

void TestCatalogDemoScreen::ajoutDUnite_data()
{
    QTest::addColumn<bool>("enLigne");
    QTest::newRow("en ligne") << true;
    QTest::newRow("hors ligne") << false;
}

// Adding a unit makes a real entry of the shop's units and shows its id.
void TestCatalogDemoScreen::ajoutDUnite()
{
    QFETCH(bool, enLigne);
    // Set before the shop is selected, so the unit field is created and loaded in the connection
    // state under test.
    m_env->definirEnLigne(*m_conteneur, enLigne);
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ExtensibleCatalogField* champ = nullptr;
    // The assignment runs again at each poll, so champ ends as the instance that met the
    // condition, not one the screen has since replaced.
    QTRY_VERIFY((champ = m_ecran->findChild<ExtensibleCatalogField*>(QStringLiteral("champUnite"))) &&
                champ->isVisible());
    QCOMPARE(champ->texteAffiche(), QStringLiteral("Rechercher ou ajouter..."));
    capturerEcran(m_ecran.get(), QStringLiteral("demo_catalogue"));

    // The owner's right to add comes with the profile: the field is made again then.
    QTRY_VERIFY((champ = m_ecran->findChild<ExtensibleCatalogField*>(QStringLiteral("champUnite"))) &&
                champ->ajoutPermis());
    QTest::mouseClick(champ->findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    QTRY_VERIFY(champ->dialogueCatalogue());
    DialogueCatalogue* dialogue = champ->dialogueCatalogue();
    saisirTexte(dialogue->findChild<QLineEdit*>(QStringLiteral("recherche")), QStringLiteral("sac"));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("ajout")), Qt::LeftButton);
    QTRY_VERIFY(
        ligneVisible(QStringLiteral("uniteChoisie")).startsWith(QStringLiteral("ID unité sélectionnée : ")));
    const QString id =
        ligneVisible(QStringLiteral("uniteChoisie")).mid(QStringLiteral("ID unité sélectionnée : ").size());
    QCOMPARE(id.size(), 20);
    if (enLigne) {
        // Reading through another client and from the server keeps the writer's own cache from
        // satisfying the check.
        BaseDocuments& d = m_env->autreClient().documents();
        const InstantaneDocument doc =
            attendre(d.lire(d.document(QStringLiteral("boutiques/%1/unites/%2").arg(m_boutique, id)),
                            SourceLecture::Serveur));
        QCOMPARE(doc.donnees().valeur(QStringLiteral("nom")), Valeur(QStringLiteral("sac")));
    } else {
        // The shop is new for this test, so the added unit must be its only cached row, under the
        // id the screen shows.
        const QList<UnitesTableData> unites =
            attendre(m_env->database(*m_conteneur)->unitesDao().ecouterUnites(m_boutique).premier());
        QCOMPARE(unites.size(), 1);
        QCOMPARE(unites.front().id, id);
        QTRY_COMPARE(champ->texteAffiche(), QStringLiteral("sac"));
    }
}

QTEST_MAIN(TestCatalogDemoScreen)
#include "test_catalog_demo_screen.moc"
