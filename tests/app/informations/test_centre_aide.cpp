/*
 * Checks help-centre articles at three levels: the pure parsing and matching helpers, the
 * repository against a real session backend, and the reader and management screens. The slots that
 * touch the backend build their own environment, sign an account in, seed documents under
 * articles_aide and create a container before opening a screen. The signed-in account decides what
 * may be written and which articles are visible, so sign-in comes before the calls that depend on
 * it. Data reaches the widgets asynchronously, so screen checks poll, then read the stored
 * document back where a save is involved.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "app/core/models/app_article_aide.h"
#include "app/core/repositories/informations/article_aide_repository.h"
#include "app/presentation/screens/informations/centre_aide_screen.h"
#include "app/presentation/screens/informations/dialogue_article_aide.h"
#include "app/presentation/screens/informations/gestion_centre_aide_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/export_json_dialog.h"
#include "app/presentation/widgets/informations/contenu_article.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{

// The fixed category lets recherche() show that category text is not searched: "vente" occurs
// there and nowhere else in its article. Fields not set here keep the defaults of AppArticleAide.
AppArticleAide article(const QString& titre, const QStringList& motsCles, const QString& contenu)
{
    AppArticleAide a;
    a.titre = titre;
    a.motsCles = motsCles;
    a.contenu = contenu;
    a.categorie = QStringLiteral("Caisse & Vente");
    return a;
}

// Titles shown by a help-centre tree, category by category: "Catégorie: a, b".
QStringList arbre(QWidget* ecran)
{
    // The view is looked up again at each call, so a polling macro that calls arbre() sees the
    // current rows.
    auto* vue = ecran->findChild<QTreeView*>(QStringLiteral("listeArticles"));
    const QAbstractItemModel* m = vue->model();
    QStringList sections;
    // The model has two levels: top-level rows are categories and their children are articles.
    // Rows are read from the model, so collapsed sections are listed too.
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex section = m->index(r, 0);
        QStringList titres;
        for (int e = 0; e < m->rowCount(section); ++e)
            titres.append(m->index(e, 0, section).data().toString());
        // A section "Stock" with one child gives "Stock: Inventaire". In the management screen the
        // section text already holds a count, hence "Divers (1): Import ancien" there.
        sections.append(section.data().toString() + QStringLiteral(": ") + titres.join(QStringLiteral(", ")));
    }
    // A hidden tree gives an empty list, so a comparison with expected sections cannot succeed
    // while the screen still shows something else in its place.
    return vue->isVisible() ? sections : QStringList();
}

// The id is the last segment of the path, so seeding an id again addresses the same document.
// gestionListeEnErreur() relies on this to repair its unreadable article.
void semerArticle(SessionBackend& s, const QString& id, const Carte& champs)
{
    s.semer(QStringLiteral("articles_aide/") + id, champs);
}

// The management screen in a shown window of 1366×768.
GestionCentreAideScreen* ouvrirGestion(Conteneur& c, QWidget& fenetre)
{
    fenetre.resize(1366, 768);
    // The window becomes the parent and deletes the screen. Callers declare the container before
    // the window, so it outlives the screen that received a reference to it.
    auto* ecran = new GestionCentreAideScreen(c, &fenetre);
    // The window has no layout to stretch its child, so the screen gets the window's size by hand.
    ecran->resize(fenetre.size());
    fenetre.show();
    return ecran;
}

} // namespace

// Help articles: the pure rules, the repository and rules on the real backend, the two screens.
class TestCentreAide final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    // Qt Test pairs this slot with etapes() through the "_data" suffix and runs that test once per
    // row; recherche_data() works the same way.
    void etapes_data();
    void etapes();
    void saisies();
    void recherche_data();
    void recherche();
    void depot();
    void lecteurs();
    void gestion();
    void gestionListeEnErreur();
};

void TestCentreAide::etapes_data()
{
    // Column names and types must match the QFETCH lines in etapes(), otherwise the fetch fails at
    // run time.
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<bool>("etape");
    QTest::newRow("parenthèse") << "1) x" << true;
    QTest::newRow("point, nombre à deux chiffres") << "12. Ouvrir" << true;
    QTest::newRow("indentée") << "   3) x" << true;
    // The mark alone is not enough: "1.x" has no space after the point, whereas "12. Ouvrir" has
    // one and counts as a step.
    QTest::newRow("point collé") << "1.x" << false;
    // The number must open the line, with nothing but indentation before it.
    QTest::newRow("nombre après un mot") << "Étape 1. x" << false;
    QTest::newRow("vide") << "" << false;
}

void TestCentreAide::etapes()
{
    QFETCH(QString, ligne);
    QFETCH(bool, etape);
    QCOMPARE(estEtape(ligne), etape);
}

// The body's paragraphs (empty lines kept), the keywords and the order typed in the dialog.
void TestCentreAide::saisies()
{
    // The text holds three line breaks in a row of four lines, the second one empty, so four
    // labels are expected. The widget is not shown; its labels are inspected directly.
    ContenuArticle contenu(QStringLiteral("Intro\n\n1) Ouvrir\n2. Fermer"));
    QList<bool> etapes;
    QStringList textes;
    for (QLabel* p : contenu.findChildren<QLabel*>(QStringLiteral("paragraphe"))) {
        textes.append(p->text());
        // The label carries the step flag as a property. A label without it would read as false,
        // so the two true values in the expected list are the ones that prove it is set.
        etapes.append(p->property("etape").toBool());
    }
    QCOMPARE(textes, (QStringList{"Intro", "", "1) Ouvrir", "2. Fermer"}));
    QCOMPARE(etapes, (QList<bool>{false, false, true, true}));

    // Splitting at commas gives "stock", " ", " inventaire" and "". Pieces are trimmed and blank
    // ones dropped, which leaves two keywords.
    QCOMPARE(lireMotsCles(QStringLiteral("stock, , inventaire,")), (QStringList{"stock", "inventaire"}));
    QVERIFY(lireOrdre(QStringLiteral("2.5")).identique(Nombre(2.5)));
    // Text that is not a number becomes 0 rather than an error, so a typing slip in the order
    // field does not block a save by itself.
    QVERIFY(lireOrdre(QStringLiteral("abc")).identique(Nombre(0)));
    QVERIFY(lireOrdre(QStringLiteral(" 3 ")).identique(Nombre(3)));
}

void TestCentreAide::recherche_data()
{
    QTest::addColumn<QString>("requete");
    QTest::addColumn<bool>("trouve");
    // The title searched is "Ouvrir la caisse", so this row needs both case and accents to be
    // folded.
    QTest::newRow("majuscules et accent") << "CAISSÉ" << true;
    QTest::newRow("forme simple") << "caisse" << true;
    // A query made of spaces counts as no filter and matches.
    QTest::newRow("espaces") << "   " << true;
    QTest::newRow("mot-clé") << "INVENT" << true;
    // "remise" is the article's body, which the search leaves out; the keyword "inventaire" is
    // searched, and by fragment, as the row above shows.
    QTest::newRow("corps seul") << "remise" << false;
    QTest::newRow("catégorie seule") << "vente" << false;
}

void TestCentreAide::recherche()
{
    QFETCH(QString, requete);
    QFETCH(bool, trouve);
    const AppArticleAide a =
        article(QStringLiteral("Ouvrir la caisse"), {QStringLiteral("inventaire")}, QStringLiteral("remise"));
    QCOMPARE(a.correspondARecherche(requete), trouve);
    // An article without a target audience is visible to a reader who has none (nullopt) and to a
    // named one alike.
    QVERIFY(a.visiblePour(std::nullopt));
    QVERIFY(a.visiblePour(QStringLiteral("dealer")));
}

void TestCentreAide::depot()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    // The repository is built once and kept across the change of account below: the import is
    // refused for the shop owner and accepted after the administrator signs in.
    ArticleAideRepository depot(s.kit().documents());
    // Not an administrator: refused by the rules.
    QVERIFY(QCoro::waitFor(erreurDe(depot.importerArticles({Carte()}))).exception);

    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    // This article has no "actif" field. The active list leaves it out, hence the size of 0 on the
    // next line, although the full list reads it as active further down.
    semerArticle(s, "sansActif", Carte{{"titre", "Sans actif"}, {"categorie", "Stock"}, {"ordre", 2}});
    QCOMPARE(attendre(depot.ecouterArticlesActifs().premier()).size(), 0);
    // The result is the number of items imported. The empty item is accepted and takes defaults,
    // and the second one carries two spellings of the audience key to show which one wins.
    QCOMPARE(attendre(depot.importerArticles(
                 {Carte(),
                  Carte{{"titre", "B"},
                        {"categorie", "Caisse"},
                        {"ordre", 1.5},
                        {"publics_cibles", Liste{"dealer"}},
                        {"public_cible", Liste{"boutique"}}},
                  Carte{{"titre", "C"}, {"categorie", "Caisse"}, {"ordre", 1}, {"actif", false}}})),
             3);
    const QList<AppArticleAide> tous = attendre(depot.ecouterTousLesArticles().premier());
    // One seeded article plus three imported ones, the inactive one included.
    QCOMPARE(tous.size(), 4);
    // By ordre compared by value: 0, 1, 1.5, 2.
    QStringList titres;
    for (const AppArticleAide& a : tous)
        titres.append(a.titre);
    QCOMPARE(titres, (QStringList{"", "C", "B", "Sans actif"}));
    // The list is sorted, so the indexes are fixed: 0 is the empty item, 1 is "C", 2 is "B" and 3
    // is the seeded article. An absent "actif" is read as true.
    QVERIFY(tous[3].actif);
    QCOMPARE(tous[0].categorie, QString());
    QCOMPARE(tous[0].publicCible, QStringList());
    QVERIFY(tous[0].actif);
    // "publics_cibles" takes precedence over "public_cible"; the two lists are not merged, so
    // "boutique" is gone.
    QCOMPARE(tous[2].publicCible, QStringList{"dealer"});
    // One commit: the three share their write time.
    QSet<qint64> dates;
    for (const AppArticleAide& a : tous) {
        // The seeded article was not part of the import and has no "date_maj" to read, so it is
        // skipped. The set folds equal times, so a size of 1 means one shared value.
        if (a.id != QStringLiteral("sansActif"))
            dates.insert(s.lireStocke(QStringLiteral("articles_aide/") + a.id)
                             ->valeur(QStringLiteral("date_maj"))
                             .versHorodatage()
                             .millisecondes());
    }
    QCOMPARE(dates.size(), 1);

    // Kept on purpose: a badly typed item fails the whole import, nothing written, where it would be
    // stored with a value of the wrong type.
    const ErreurCapturee refus =
        QCoro::waitFor(erreurDe(depot.importerArticles({Carte{{"titre", "ok"}}, Carte{{"ordre", "x"}}})));
    // This check must stay ahead of the rethrow: std::rethrow_exception requires a non-null
    // exception pointer.
    QVERIFY(refus.exception);
    try {
        std::rethrow_exception(refus.exception);
    } catch (const ErreurValeur& e) {
        // The position in the message counts from 1: the item with "ordre" set to "x" is at index
        // 1, so it is reported as article 2.
        QCOMPARE(e.message(), QStringLiteral("Article 2 : « ordre » n'a pas le bon type."));
    }
    // The first item, titled "ok", was valid on its own, so a count still at 4 shows that nothing
    // of the batch was written.
    QCOMPARE(attendre(depot.ecouterTousLesArticles().premier()).size(), 4);

    // The export, read back by the JSON reader, gives the items; imported again, every article doubles.
    const QList<Carte> export_ = articlesPourExport(tous);
    // A field left empty is exported as an explicit empty string, and the export keeps the order
    // of the list it was given, so "C" is at index 1.
    QCOMPARE(export_.first().valeur(QStringLiteral("categorie")), Valeur(""));
    QCOMPARE(export_.at(1).valeur(QStringLiteral("titre")), Valeur("C"));
    const Valeur relu = depuisJsonTexte(jsonExport(export_).toUtf8());
    QList<Carte> elements;
    for (const Valeur& v : relu.liste())
        elements.append(v.carte());
    // The maps must be equal after going to text and back, which covers value types as well as
    // keys.
    QCOMPARE(elements, export_);
    QCOMPARE(attendre(depot.importerArticles(elements)), 4);
    // The import creates new documents instead of matching existing ones: 4 already stored plus 4
    // imported give 8.
    QCOMPARE(attendre(depot.ecouterTousLesArticles().premier()).size(), 8);

    // Nobody deletes; a badly typed document fails the list.
    const ErreurCapturee suppression = QCoro::waitFor(erreurDe(s.kit().documents().supprimer(
        s.kit().documents().document(QStringLiteral("articles_aide/sansActif")))));
    // The administrator is still signed in here, so the refusal holds even for the account that
    // was allowed to import.
    QVERIFY(suppression.exception);
    // "actif" is set so that the active list picks the document up; without it the article would
    // be left out, as "sansActif" was, and the numeric title would not be read.
    semerArticle(s, "illisible", Carte{{"titre", 42}, {"actif", true}});
    QVERIFY(QCoro::waitFor(erreurDe(depot.ecouterArticlesActifs().premier())).exception);
}

// Readers see the active articles of their audience, by category, open while searching.
void TestCentreAide::lecteurs()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // The reader is a shop owner, so "c", aimed at "boutique", is shown and "b", aimed at
    // "dealer", is not. "a" and "d" have no target and are shown too.
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    semerArticle(s, "a",
                 Carte{{"titre", "Créer une vente"},
                       {"categorie", "Caisse & Vente"},
                       {"ordre", 2},
                       {"actif", true},
                       {"contenu", "Intro\n1) Ouvrir la caisse"}});
    semerArticle(s, "b",
                 Carte{{"titre", "Parrainer"},
                       {"categorie", "Démarrage"},
                       {"ordre", 1},
                       {"actif", true},
                       {"public_cible", Liste{"dealer"}}});
    semerArticle(s, "c",
                 Carte{{"titre", "Inventaire"},
                       {"categorie", "Stock"},
                       {"ordre", 0},
                       {"actif", true},
                       {"public_cible", Liste{"boutique"}}});
    semerArticle(
        s, "d",
        Carte{{"titre", "Encaisser"}, {"categorie", "Caisse & Vente"}, {"ordre", 3}, {"actif", true}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new CentreAideScreen(*c, false, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    // "Stock" comes first because its article has ordre 0, ahead of 2 and 3, although it would
    // sort last by name. The tree fills once the profile and the articles have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(
        arbre(ecran), (QStringList{"Stock: Inventaire", "Caisse & Vente: Créer une vente, Encaisser"}),
        15000);
    auto* vue = ecran->findChild<QTreeView*>(QStringLiteral("listeArticles"));
    QVERIFY(!vue->isExpanded(vue->model()->index(0, 0)));
    // Keys go to the inner line edit, as a user's would. "Encaisser" disappears although its
    // category contains "Vente", since the category is not searched.
    QTest::keyClicks(ecran->findChild<AppTextField*>(QStringLiteral("recherche"))->saisie(),
                     QStringLiteral("VENTE"));
    QCOMPARE(arbre(ecran), QStringList{"Caisse & Vente: Créer une vente"});
    QVERIFY(vue->isExpanded(vue->model()->index(0, 0)));
    capturerEcran(&fenetre, QStringLiteral("centre_aide"));
    // The signal is emitted with a nested index, child row 0 of section row 0, so the test does
    // not depend on where the row is painted. After filtering, that row is "Créer une vente".
    emit vue->clicked(vue->model()->index(0, 0, vue->model()->index(0, 0)));
    QDialog* dialogue = nullptr;
    // The assignment is repeated at each poll, so the pointer stays null until the dialog exists
    // and is then ready for the checks below.
    QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QStringLiteral("dialogueArticle"))) &&
                dialogue->isVisible());
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Créer une vente"));
    QCOMPARE(dialogue->findChildren<QLabel*>(QStringLiteral("paragraphe")).size(), 2);
    dialogue->findChild<QAbstractButton*>(QStringLiteral("fermer"))->click();
    // findChild also finds hidden children, so this waits for the dialog to be destroyed or
    // detached, not merely closed.
    QTRY_VERIFY(!ecran->findChild<QDialog*>(QStringLiteral("dialogueArticle")));
    // The field still holds "VENTE", so the query becomes "VENTEzzz" and matches nothing.
    QTest::keyClicks(ecran->findChild<AppTextField*>(QStringLiteral("recherche"))->saisie(),
                     QStringLiteral("zzz"));
    QVERIFY(ecran->findChild<QLabel*>(QStringLiteral("aucunArticle"))->isVisible());

    // A client has no audience: only the untargeted articles.
    const QString client = s.connecterNouveauCompte();
    s.semer(QStringLiteral("comptes_clients/") + client, Carte());
    // A second container is created after the change of account, so the new screen does not reuse
    // state loaded for the shop owner.
    auto autre = env.nouveauConteneur();
    CentreAideScreen sansAudience(*autre, false);
    sansAudience.show();
    QTRY_COMPARE_WITH_TIMEOUT(arbre(&sansAudience), QStringList{"Caisse & Vente: Créer une vente, Encaisser"},
                              15000);
}

void TestCentreAide::gestion()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    // A delegated administrator's right is enough to edit and create articles here.
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // The article has no "actif", a category outside the standard list and the group audience
    // "reseau", three cases the dialog has to open and save again.
    semerArticle(s, "etranger",
                 Carte{{"titre", "Import ancien"},
                       {"categorie", "Divers"},
                       {"ordre", 1},
                       {"mots_cles", Liste{"vieux"}},
                       {"contenu", "x"},
                       {"public_cible", Liste{"reseau"}}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    auto* ecran = ouvrirGestion(*c, fenetre);
    QTRY_COMPARE_WITH_TIMEOUT(arbre(ecran), QStringList{"Divers (1): Import ancien"}, 15000);
    auto* vue = ecran->findChild<QTreeView*>(QStringLiteral("listeArticles"));
    QVERIFY(!vue->isExpanded(vue->model()->index(0, 0)));
    QCOMPARE(vue->model()->index(0, 1, vue->model()->index(0, 0)).data().toString(), QStringLiteral("Actif"));

    // The foreign category after the fifteen, selected; the audience "reseau" as four chips.
    emit vue->clicked(vue->model()->index(0, 0, vue->model()->index(0, 0)));
    DialogueArticleAide* dialogue = nullptr;
    QTRY_VERIFY((dialogue = ecran->findChild<DialogueArticleAide*>()) && dialogue->isVisible());
    auto* categorie = dialogue->findChild<QComboBox*>(QStringLiteral("choixCategorie"));
    // Fifteen standard categories plus "Divers" give 16 entries, the added one last at index 15. A
    // later check makes sure the save keeps this category.
    QCOMPARE(categorie->count(), 16);
    QCOMPARE(categorie->currentText(), QStringLiteral("Divers"));
    QCOMPARE(categorie->currentIndex(), 15);
    QVERIFY(dialogue->findChild<QPushButton*>(QStringLiteral("puce_public_dealer"))->isChecked());
    // The title stays filled, so blank content alone triggers the message. Spaces do not count as
    // content, and the dialog stays open for a correction.
    dialogue->findChild<QPlainTextEdit*>(QStringLiteral("contenu"))->setPlainText(QStringLiteral("  "));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Titre et contenu obligatoires."));
    QVERIFY(dialogue->isVisible());
    dialogue->findChild<QPlainTextEdit*>(QStringLiteral("contenu"))->setPlainText(QStringLiteral("Texte"));
    // The order and keywords are the texts tried in saisies(); here they go through the dialog and
    // are checked in the stored document.
    dialogue->findChild<AppTextField*>(QStringLiteral("ordre"))->definirTexte(QStringLiteral("2.5"));
    dialogue->findChild<AppTextField*>(QStringLiteral("motsCles"))
        ->definirTexte(QStringLiteral("stock, , inventaire,"));
    dialogue->findChild<QCheckBox*>(QStringLiteral("actif"))->setChecked(false);
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // The seed had no "actif", so a stored false can only come from this save. That makes it a
    // sound signal that the other fields can be read.
    QTRY_VERIFY_WITH_TIMEOUT(
        s.lireStocke(QStringLiteral("articles_aide/etranger"))->valeur(QStringLiteral("actif")) ==
            Valeur(false),
        15000);
    const Carte modifie = *s.lireStocke(QStringLiteral("articles_aide/etranger"));
    QCOMPARE(modifie.valeur(QStringLiteral("categorie")), Valeur("Divers"));
    QCOMPARE(modifie.valeur(QStringLiteral("ordre")), Valeur(2.5));
    QCOMPARE(modifie.valeur(QStringLiteral("mots_cles")), Valeur(Liste{"stock", "inventaire"}));
    // Saving replaces the group value "reseau" with the four audiences it stands for.
    QCOMPARE(modifie.valeur(QStringLiteral("public_cible")),
             Valeur(Liste{"preselectionne", "dealer", "superdealer", "distributeur"}));
    QTRY_COMPARE(vue->model()->index(0, 1, vue->model()->index(0, 0)).data().toString(),
                 QStringLiteral("Inactif"));

    // A new one: active, category "Démarrage" by default.
    ecran->findChild<QPushButton*>(QStringLiteral("ajouterArticle"))->click();
    // The pointer is fetched again because it still refers to the first dialog. Requiring
    // visibility makes the poll wait past a closed dialog that has not been deleted yet.
    QTRY_VERIFY((dialogue = ecran->findChild<DialogueArticleAide*>()) && dialogue->isVisible());
    // The active box exists when an article is edited but not when one is created.
    QVERIFY(!dialogue->findChild<QCheckBox*>(QStringLiteral("actif")));
    QCOMPARE(dialogue->findChild<QComboBox*>(QStringLiteral("choixCategorie"))->currentText(),
             QStringLiteral("Démarrage"));
    dialogue->findChild<AppTextField*>(QStringLiteral("titre"))->definirTexte(QStringLiteral("Premiers pas"));
    dialogue->findChild<QPlainTextEdit*>(QStringLiteral("contenu"))->setPlainText(QStringLiteral("1. Créer"));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        arbre(ecran), (QStringList{"Démarrage (1): Premiers pas", "Divers (1): Import ancien"}), 15000);
    capturerEcran(&fenetre, QStringLiteral("gestion_centre_aide"));
}

// A failed list shows its error with "Réessayer" instead of a spinner for ever.
void TestCentreAide::gestionListeEnErreur()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // A numeric title makes the whole list fail, as in depot(), which puts the screen in its error
    // state.
    semerArticle(s, "illisible", Carte{{"titre", 42}, {"contenu", "x"}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    auto* ecran = ouvrirGestion(*c, fenetre);
    // The label exists from the start and is hidden until a failure, so it can be fetched before
    // the wait.
    auto* erreur = ecran->findChild<QLabel*>(QStringLiteral("erreurArticles"));
    QTRY_VERIFY_WITH_TIMEOUT(erreur->isVisible(), 15000);
    QVERIFY(erreur->text().startsWith(QStringLiteral("Erreur : ")));
    auto* reessayer = ecran->findChild<QPushButton*>(QStringLiteral("reessayerArticles"));
    QVERIFY(reessayer->isVisible());

    // The same id is written again with a text title before the click, so the new attempt finds a
    // list it can read.
    semerArticle(s, "illisible", Carte{{"titre", "Lisible"}, {"categorie", "Stock"}, {"contenu", "x"}});
    QTest::mouseClick(reessayer, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(arbre(ecran), QStringList{"Stock (1): Lisible"}, 15000);
}

// The macro supplies main() with a QApplication, which the widgets need. The class is declared in
// a source file, so the moc output is included after it.
QTEST_MAIN(TestCentreAide)
#include "test_centre_aide.moc"
