/*
 * Checks the fields that let a user search a catalogue or add to it, together with the dialog they
 * open. Some tests build the dialog alone, with fixed entries and a small coroutine as the
 * addition; the others open it from a field over the local cache or the backend and follow the
 * chosen id through the idChoisi signal. Where the box text matters after an addition, the test
 * hands that id back with definirIdSelectionne and waits for the name to appear. Each test has its
 * own container and shop, so cached entries do not mix.
 */
#include <memory>
#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/presentation/widgets/catalogue/dialogue_catalogue.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field_firestore.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Shared by init(), which installs it, and champBackendAjouteAvecAudit(), which expects it in the
// stored appareil_id.
const QString appareil = QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211");

// Waits for the first value of the stream and returns it as a snapshot. Later changes are not
// seen, so it must be called after the write it is meant to observe.
template <typename T> T lire(const Flux<T>& flux)
{
    return attendre(flux.premier());
}

// Keeps the row order, so comparing with this list checks the order of the entries as well as
// their names.
QStringList noms(const QListWidget* liste)
{
    QStringList n;
    for (int i = 0; i < liste->count(); ++i)
        n.append(liste->item(i)->text());
    return n;
}
} // namespace

// The search-or-add catalogue fields and their dialog, driven as a user would, over the real cache and
// backend.
class TestChampsCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recherche_data();
    void recherche();
    void ajoutEchoueResteOuvert();
    void champLocalChoisitEtAnnule();
    void clavier_data();
    void clavier();
    void champLocalAjouteHorsLigne_data();
    void champLocalAjouteHorsLigne();
    void champBackendAjouteAvecAudit();

private:
    DialogueCatalogue* ouvrir(ChampCatalogue& champ);
    void saisir(DialogueCatalogue* d, const QString& texte);

    // Looks the database up through the container of the running test, so it can only be used
    // between init() and cleanup().
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};

void TestChampsCatalogue::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestChampsCatalogue::init()
{
    AppareilIdService::definirPourTests(appareil);
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
}

// The environment outlives the test, so the network is turned back on here; Qt Test runs this step
// even after a failed test.
void TestChampsCatalogue::cleanup()
{
    m_env->definirEnLigne(true);
    m_conteneur.reset();
}

// Clicks the box and waits until the dialog exists and is visible. It returns nullptr when the
// wait runs out, so callers check the result first. The pointer is good for one opening only:
// after a close, call this again.
DialogueCatalogue* TestChampsCatalogue::ouvrir(ChampCatalogue& champ)
{
    QTest::mouseClick(champ.findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return champ.dialogueCatalogue() && champ.dialogueCatalogue()->isVisible(); }))
        return nullptr;
    return champ.dialogueCatalogue();
}

// Clears the input first, so the given text is the whole search and not an addition to an earlier
// one.
void TestChampsCatalogue::saisir(DialogueCatalogue* d, const QString& texte)
{
    auto* recherche = d->findChild<QLineEdit*>(QStringLiteral("recherche"));
    recherche->clear();
    saisirTexte(recherche, texte);
}

// The rows fix the search rules. Case, accents and outer spaces are ignored, and the typed text
// must be found in the name, not the reverse: "piece" finds "pièce", but "pièces" finds nothing.
// The add row is offered only when adding is allowed, the text is not blank and no entry has the
// same name under these rules. So "fru" shows both Fruits and the add row, while "FRUITS " shows
// Fruits alone.
void TestChampsCatalogue::recherche_data()
{
    QTest::addColumn<bool>("ajoutPermis");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("resultats");
    QTest::addColumn<QString>("ajout"); // empty: no add row
    QTest::addColumn<bool>("aucunResultat");
    const QStringList tout = {QStringLiteral("Fruits"), QStringLiteral("pièce"), QStringLiteral("Légumes")};
    QTest::newRow("début de nom") << true << "fru" << QStringList{QStringLiteral("Fruits")}
                                  << "+ Ajouter \"fru\"" << false;
    QTest::newRow("nom exact en majuscules")
        << true << "FRUITS " << QStringList{QStringLiteral("Fruits")} << "" << false;
    QTest::newRow("accent") << true << "Pièce" << QStringList{QStringLiteral("pièce")} << "" << false;
    QTest::newRow("sans accent") << true << "piece" << QStringList{QStringLiteral("pièce")} << "" << false;
    QTest::newRow("majuscules et espaces")
        << true << "PIECE  " << QStringList{QStringLiteral("pièce")} << "" << false;
    QTest::newRow("pluriel nouveau") << true << "pièces" << QStringList{} << "+ Ajouter \"pièces\"" << false;
    QTest::newRow("vide") << true << "   " << tout << "" << false;
    // With adding forbidden, an unmatched text shows the no-result label. In the "pièces" row
    // above nothing matches either, but the add row is there and the label stays hidden.
    QTest::newRow("ajout interdit") << false << "xyz" << QStringList{} << "" << true;
}

void TestChampsCatalogue::recherche()
{
    QFETCH(bool, ajoutPermis);
    QFETCH(QString, texte);
    QFETCH(QStringList, resultats);
    QFETCH(QString, ajout);
    QFETCH(bool, aucunResultat);
    const QList<SearchSelectItem> entrees = {{QStringLiteral("c1"), QStringLiteral("Fruits")},
                                             {QStringLiteral("c2"), QStringLiteral("pièce")},
                                             {QStringLiteral("c3"), QStringLiteral("Légumes")}};
    // Nothing is added in this test, so the callback only has to satisfy the constructor and gives
    // an empty id.
    DialogueCatalogue dialogue(entrees, ajoutPermis,
                               [](QString) -> QCoro::Task<QString> { co_return QString(); });
    // Children of a hidden window report isVisible() as false, so without this call the visibility
    // checks below would tell nothing.
    dialogue.show();
    saisir(&dialogue, texte);
    auto* liste = dialogue.findChild<QListWidget*>(QStringLiteral("resultats"));
    // Compares what the user sees: a hidden list counts as no results, whatever rows it may still
    // hold, and a hidden button as no text.
    QCOMPARE(liste->isVisible() ? noms(liste) : QStringList(), resultats);
    auto* ajoutBouton = dialogue.findChild<QPushButton*>(QStringLiteral("ajout"));
    QCOMPARE(ajoutBouton->isVisible() ? ajoutBouton->text() : QString(), ajout);
    QCOMPARE(dialogue.findChild<QLabel*>(QStringLiteral("aucunResultat"))->isVisible(), aucunResultat);
}

// A failed addition leaves the dialog open with its text and no message.
void TestChampsCatalogue::ajoutEchoueResteOuvert()
{
    DialogueCatalogue dialogue({}, true, [](QString) -> QCoro::Task<QString> {
        throw Erreur(QStringLiteral("refusé"));
        // Not reached at run time, but it makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being carried by the task and thrown when the
        // dialog awaits it.
        co_return QString();
    });
    dialogue.show();
    saisir(&dialogue, QStringLiteral("Boissons"));
    QTest::mouseClick(dialogue.findChild<QPushButton*>(QStringLiteral("ajout")), Qt::LeftButton);
    // The addition ends asynchronously, so the state of the dialog is checked only once it is no
    // longer in progress.
    QTRY_VERIFY(!dialogue.ajoutEnCours());
    QVERIFY(dialogue.isVisible());
    QVERIFY(!dialogue.idChoisi());
    QCOMPARE(dialogue.findChild<QLineEdit*>(QStringLiteral("recherche"))->text(), QStringLiteral("Boissons"));
    QVERIFY(dialogue.findChild<QLineEdit*>(QStringLiteral("recherche"))->isEnabled());
    // Looks at every label rather than a named one, so a message shown anywhere in the dialog
    // would fail the test.
    for (QLabel* label : dialogue.findChildren<QLabel*>())
        QVERIFY(!label->isVisible() || label->text().isEmpty());
}

// The box names the selected cached entry; a tapped entry is given, a dismissed dialog gives nothing.
void TestChampsCatalogue::champLocalChoisitEtAnnule()
{
    CategoriesTableCompanion fruits;
    fruits.id = QStringLiteral("c1");
    fruits.boutiqueId = m_boutique;
    fruits.nom = QStringLiteral("Fruits");
    attendre(db().categoriesDao().upsertCategorie(fruits));
    ExtensibleCatalogField champ(
        *m_conteneur, {QStringLiteral("Catégorie"), m_boutique, QStringLiteral("categories"), m_env->uid(),
                       QStringLiteral("Rechercher ou ajouter une catégorie..."), false});
    champ.show();
    QCOMPARE(champ.texteAffiche(), QStringLiteral("Rechercher ou ajouter une catégorie..."));
    champ.definirIdSelectionne(QStringLiteral("c1"));
    QTRY_COMPARE(champ.texteAffiche(), QStringLiteral("Fruits"));
    // Attached after the selection was set by code, so it counts only what the dialog gives.
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);

    DialogueCatalogue* d = ouvrir(champ);
    QVERIFY(d);
    d->reject();
    // Waits until the field has let go of the dismissed dialog, so the next ouvrir() cannot return
    // the old one.
    QTRY_VERIFY(!champ.dialogueCatalogue());
    QCOMPARE(choix.count(), 0);
    QCOMPARE(champ.texteAffiche(), QStringLiteral("Fruits"));

    d = ouvrir(champ);
    QVERIFY(d);
    auto* liste = d->findChild<QListWidget*>(QStringLiteral("resultats"));
    QCOMPARE(noms(liste), QStringList{QStringLiteral("Fruits")});
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    QTRY_COMPARE(choix.count(), 1);
    QCOMPARE(choix.front().front().toString(), QStringLiteral("c1"));
}

// Key sequences sent to the three entries c1 Fruits, c2 Légumes and c3 Laitages. The first visible
// row starts highlighted: with an empty search, Down, Down, Up goes from c1 to c2, c3 and back to
// c2. Typing "l" leaves Légumes and Laitages, so Enter gives c2.
void TestChampsCatalogue::clavier_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QList<int>>("touches");
    QTest::addColumn<QString>("choisi"); // empty: nothing given
    QTest::addColumn<bool>("resteOuvert");
    const int entree = Qt::Key_Return;
    QTest::newRow("Entrée : le premier résultat") << "l" << QList<int>{entree} << "c2" << false;
    QTest::newRow("Entrée du pavé, liste entière") << "" << QList<int>{Qt::Key_Enter} << "c1" << false;
    QTest::newRow("flèches puis Entrée")
        << "" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, entree} << "c2" << false;
    // Enter without a matching row must give no id and leave the dialog open with its text, even
    // though the field is built for adding.
    QTest::newRow("Entrée sans résultat : reste ouvert") << "xyz" << QList<int>{entree} << "" << true;
    QTest::newRow("Échap : rien de choisi") << "l" << QList<int>{Qt::Key_Escape} << "" << false;
}

// The keyboard in the dialog of a field of the article form: Enter picks the highlighted entry, Esc closes.
void TestChampsCatalogue::clavier()
{
    QFETCH(QString, texte);
    QFETCH(QList<int>, touches);
    QFETCH(QString, choisi);
    QFETCH(bool, resteOuvert);
    std::vector<CategoriesTableCompanion> categories(3);
    const QStringList nomsCategories = {QStringLiteral("Fruits"), QStringLiteral("Légumes"),
                                        QStringLiteral("Laitages")};
    for (int i = 0; i < 3; ++i) {
        categories[i].id = QStringLiteral("c%1").arg(i + 1);
        categories[i].boutiqueId = m_boutique;
        categories[i].nom = nomsCategories.at(i);
    }
    attendre(db().categoriesDao().upsertCategories(categories));
    ExtensibleCatalogField champ(
        *m_conteneur, {QStringLiteral("Catégorie"), m_boutique, QStringLiteral("categories"), m_env->uid(),
                       QStringLiteral("Rechercher ou ajouter une catégorie..."), true});
    champ.show();
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);
    DialogueCatalogue* d = ouvrir(champ);
    QVERIFY(d);
    // The list follows c1, c2, c3 and not the alphabet, which would put Laitages before Légumes.
    // The ids expected in clavier_data depend on this order.
    QCOMPARE(noms(d->findChild<QListWidget*>(QStringLiteral("resultats"))), nomsCategories);
    saisir(d, texte);
    auto* recherche = d->findChild<QLineEdit*>(QStringLiteral("recherche"));
    // The keys go to the search input, not to the list, so the arrows have to move the highlight
    // while the user keeps typing there.
    for (int touche : touches)
        QTest::keyClick(recherche, static_cast<Qt::Key>(touche));
    if (resteOuvert) {
        QVERIFY(d->isVisible());
        QCOMPARE(recherche->text(), texte);
    } else {
        QTRY_VERIFY(!champ.dialogueCatalogue());
    }
    // An empty expected id means that no signal at all was sent, not that one came with an empty
    // id.
    QCOMPARE(choix.count(), choisi.isEmpty() ? 0 : 1);
    if (!choisi.isEmpty())
        QCOMPARE(choix.front().front().toString(), choisi);
}

void TestChampsCatalogue::champLocalAjouteHorsLigne_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("unites");
    QTest::newRow("unites") << QStringLiteral("unites") << true;
    // A catalogue name other than "unites" is expected to land in the categories table, hence the
    // second flag that tells which table to read.
    QTest::newRow("autre nom : catégories") << QStringLiteral("autre") << false;
}

// Offline an added entry has its id at once and is in the cached list at once (its own table).
void TestChampsCatalogue::champLocalAjouteHorsLigne()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, unites);
    m_env->definirEnLigne(*m_conteneur, false);
    ExtensibleCatalogField champ(*m_conteneur, {QStringLiteral("Unité"), m_boutique, catalogue, m_env->uid(),
                                                QStringLiteral("Rechercher ou ajouter..."), true});
    champ.show();
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);
    DialogueCatalogue* d = ouvrir(champ);
    QVERIFY(d);
    // The outer spaces are there to be trimmed: the cached name must be "carton".
    saisir(d, QStringLiteral("  carton "));
    capturerEcran(d, QStringLiteral("dialogue_catalogue"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ajout")), Qt::LeftButton);
    // The signal has to come while the container is offline, so the id cannot depend on an answer
    // from the server.
    QTRY_COMPARE(choix.count(), 1);
    const QString id = choix.front().front().toString();
    QCOMPARE(id.size(), 20);
    QList<AppCatalogItem> cache;
    if (unites) {
        for (const UnitesTableData& u : lire(db().unitesDao().ecouterUnites(m_boutique)))
            cache.append({u.id, u.nom});
        // The other table must stay empty, which shows that the entry was written to its own table
        // only.
        QVERIFY(lire(db().categoriesDao().ecouterCategories(m_boutique)).isEmpty());
    } else {
        for (const CategoriesTableData& c : lire(db().categoriesDao().ecouterCategories(m_boutique)))
            cache.append({c.id, c.nom});
        QVERIFY(lire(db().unitesDao().ecouterUnites(m_boutique)).isEmpty());
    }
    QCOMPARE(cache, (QList<AppCatalogItem>{{id, QStringLiteral("carton")}}));
    champ.definirIdSelectionne(id);
    QTRY_COMPARE(champ.texteAffiche(), QStringLiteral("carton"));
}

// The backend field adds {nom, appareil_id, auteur_id, modif_timestamp} to its collection, and names the
// entry once the live list has it.
void TestChampsCatalogue::champBackendAjouteAvecAudit()
{
    ExtensibleCatalogFieldFirestore champ(*m_conteneur, {QStringLiteral("Catégorie"), m_boutique,
                                                         QStringLiteral("categories_charges"), m_env->uid(),
                                                         QStringLiteral("Rechercher ou ajouter..."), true});
    champ.show();
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);
    DialogueCatalogue* d = ouvrir(champ);
    QVERIFY(d);
    saisir(d, QStringLiteral("Loyer "));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ajout")), Qt::LeftButton);
    QTRY_COMPARE(choix.count(), 1);
    const QString id = choix.front().front().toString();
    // Another client reads from the server, so the document must really have reached the backend
    // and not just the cache of the field's own container.
    BaseDocuments& documents = m_env->autreClient().documents();
    const InstantaneDocument doc = attendre(documents.lire(
        documents.document(QStringLiteral("boutiques/%1/categories_charges/%2").arg(m_boutique, id)),
        SourceLecture::Serveur));
    QVERIFY(doc.existe());
    // An exact list comparison: an extra field, a missing one or another key order fails. A change
    // to the audit fields must be made here too.
    QCOMPARE(doc.donnees().cles(),
             (QStringList{QStringLiteral("nom"), QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                          QStringLiteral("modif_timestamp")}));
    QCOMPARE(doc.donnees().valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Loyer")));
    QCOMPARE(doc.donnees().valeur(QStringLiteral("appareil_id")), Valeur(appareil));
    QCOMPARE(doc.donnees().valeur(QStringLiteral("auteur_id")), Valeur(m_env->uid()));
    // The moment of writing is not known in advance, so only the kind of the value is checked.
    QVERIFY(doc.donnees().valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    champ.definirIdSelectionne(id);
    QTRY_COMPARE(champ.texteAffiche(), QStringLiteral("Loyer"));
}

QTEST_MAIN(TestChampsCatalogue)
#include "test_champs_catalogue.moc"
