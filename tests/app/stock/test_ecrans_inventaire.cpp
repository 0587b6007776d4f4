/*
 * Drives the inventory creation, counting and list screens against a test backend, and compares
 * what they show with what is stored on the server. Before each test, init fills a new shop with
 * the same articles, locations and stock documents, from which the expected quantities of a
 * creation follow. The counting and list tests write their inventory documents directly instead of
 * going through the creation form. The screen under test is held in m_ecran, which the widget
 * helpers search, so one must be open before they are called.
 */
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/comptage_inventaire_screen.h"
#include "app/presentation/screens/stock/create_inventaire_screen.h"
#include "app/presentation/screens/stock/inventaires_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "fixture_operations_stock.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// A lot as the stock document lists it: a number, a quantity and the one location that holds it.
// An inventory limited to a location picks its lots by that last field.
Carte lotStock(const char* numero, int qte, const char* emplacement)
{
    return {{QStringLiteral("num_lot"), numero},
            {QStringLiteral("qte"), qte},
            {QStringLiteral("emplacement_id"), emplacement}};
}

// A line not counted yet: the counted quantity and both differences are null, which is not the
// same as a count of zero. The name is the id in capitals, so "a2" is shown as "A2", as the
// deletion message in comptage expects.
Carte ligneInventaire(const char* article, int theorique, Liste lots = {})
{
    Carte c{{QStringLiteral("article_id"), article},
            {QStringLiteral("nom_article"), QString::fromLatin1(article).toUpper()},
            {QStringLiteral("quantite_theorique"), theorique},
            {QStringLiteral("quantite_comptee"), nullptr},
            {QStringLiteral("ecart"), nullptr},
            {QStringLiteral("ecart_valorise_enc"), nullptr}};
    // Without lots the key is left out altogether rather than written as an empty list; such a
    // line is counted as a whole, with one quantity field.
    if (!lots.empty())
        c.inserer(QStringLiteral("lots_comptes"), std::move(lots));
    return c;
}

// The counted quantity starts equal to the theoretical one, as in the lots the creation screen
// writes. A lot field is therefore filled in from the start, even while its line counts as not
// counted.
Carte lotCompte(const char* numero, int quantite)
{
    return {{QStringLiteral("num_lot"), numero},
            {QStringLiteral("date_expiration"), nullptr},
            {QStringLiteral("quantite_theorique"), quantite},
            {QStringLiteral("quantite_comptee"), quantite}};
}
} // namespace

// Inventory creation and counting against the real backend: a1 (category c1) held at A (6: lots L1 and L2
// of 3) and B (4: lot L3), a2 (category c2) at B (5, one lot), a3 without stock document.
class TestEcransInventaire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void creation_data();
    void creation();
    void refus();
    void conflit();
    void comptage();
    void comptageParLot();
    void permissions();
    void closEtIntrouvable();
    void liste();
    void listeEmploye();

private:
    void ouvrirCreation();
    void ouvrirComptage(const QString& id);
    void cliquer(const QString& nom);
    QString texte(const QString& nom);
    QList<AppInventaire> inventaires();
    QWidget* carte(const QString& articleId);
    // Reads one inventory from the server, so a check on it proves that the write arrived and not
    // merely that the screen was updated.
    Carte lire(const QString& id) { return m_f->lireServeur(QStringLiteral("inventaires/") + id); }

    std::unique_ptr<FixtureOperationsStock> m_f;
    std::shared_ptr<Routeur> m_routeur;
    // Held as a plain QWidget because the tests put the creation, counting or list screen here;
    // the helpers find its parts by object name and need no more specific type.
    std::unique_ptr<QWidget> m_ecran;
};

void TestEcransInventaire::initTestCase()
{
    // One fixture serves the whole run. The shop inside it is renewed by init, and a test that
    // stops the backend has to start it again.
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestEcransInventaire::init()
{
    std::vector<Route> routes{
        Route{QStringLiteral("/inventaires"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/inventaires/nouveau"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("nouveau")); }},
        Route{QStringLiteral("/inventaires/:inventaireId/comptage"),
              [](const EtatNavigation& e) {
                  // Shows the extra of the navigation, which must be present and be a QString: the
                  // pointer is dereferenced as it is. Whoever navigates to this path therefore has
                  // to pass one along, in addition to the id in the path.
                  return new QLabel(QStringLiteral("comptage ") + *e.extraDe<QString>());
              }},
        Route{QStringLiteral("/inventaires/:inventaireId/ecarts"), [](const EtatNavigation& e) {
                  return new QLabel(QStringLiteral("ecarts ") + *e.extraDe<QString>());
              }}};
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/inventaires"));
    m_routeur->demarrer();
    // Starts each test with the creation page on top of the list, so the depth is 2. The creation
    // test relies on this: replacing the page keeps 2, while pushing another would give 3.
    m_routeur->push(QStringLiteral("/inventaires/nouveau"));
    std::vector<Surcharge> surcharges;
    // The override has to be ready before nouvelleBoutique, which takes it, so that the screens
    // navigate on the router whose path the tests read.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_f->nouvelleBoutique(std::move(surcharges));
    // a1 and a3 share category c1 and a2 is alone in c2. As a3 gets no stock document below,
    // filtering on c1 is expected to give a single line.
    for (const auto& [id, categorie] :
         {std::pair("a1", "c1"), std::pair("a2", "c2"), std::pair("a3", "c1")}) {
        // The bar code is derived from the id, so a1 has "code-a1", the text that the search in
        // comptage enters.
        m_f->article(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), QStringLiteral("physique"),
                     QStringLiteral("code-") + QString::fromLatin1(id), std::nullopt,
                     QString::fromLatin1(categorie));
    }
    m_f->emplacement(QStringLiteral("A"));
    m_f->emplacement(QStringLiteral("B"));
    // The three views of the stock agree: 6 at A is L1 + L2 (3 + 3), 4 at B is L3, and the total
    // is 10. Changing one figure means changing the others and the expected rows of creation_data.
    m_f->ecrire(
        QStringLiteral("stocks/a1"),
        {{QStringLiteral("qte_totale"), 10},
         {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("A"), 6}, {QStringLiteral("B"), 4}}},
         {QStringLiteral("lots"),
          Liste{lotStock("L1", 3, "A"), lotStock("L2", 3, "A"), lotStock("L3", 4, "B")}}});
    // A single lot, all of it at B. It gives the tests an article without detail by lot, and one
    // with nothing at location A.
    m_f->ecrire(QStringLiteral("stocks/a2"),
                {{QStringLiteral("qte_totale"), 5},
                 {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("B"), 5}}},
                 {QStringLiteral("lots"), Liste{lotStock("L9", 5, "B")}}});
}

void TestEcransInventaire::cleanup()
{
    // The screen was built on the fixture's container, so it is destroyed before the fixture ends
    // the test's session; the router is released last.
    m_ecran.reset();
    m_f->terminer();
    m_routeur.reset();
}

void TestEcransInventaire::ouvrirCreation()
{
    m_ecran = std::make_unique<CreateInventaireScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // The type buttons appear once the screen has loaded. After this wait the tests can click
    // without waiting again.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QPushButton*>(QStringLiteral("type_complet"))));
}

void TestEcransInventaire::ouvrirComptage(const QString& id)
{
    // Does not wait for content, since the callers expect different things: cards, a closing
    // message or "introuvable". Calling it again replaces the previous screen.
    m_ecran = std::make_unique<ComptageInventaireScreen>(m_f->conteneur(), id);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestEcransInventaire::cliquer(const QString& nom)
{
    // Looked up by the common base class, so the same helper serves the type buttons, the main
    // button and the toggle. A missing button is reported by name, but the macro returns from this
    // helper and not from the calling test.
    auto* b = m_ecran->findChild<QAbstractButton*>(nom);
    QVERIFY2(b, qPrintable(nom));
    b->click();
}

// Returns the first visible label with that name, or an empty string. The empty result lets
// QTRY_COMPARE keep trying while the label is absent or hidden.
QString TestEcransInventaire::texte(const QString& nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

// Reads the whole collection through a second client, with the server as source, and turns each
// document into the model. As the shop is new, its size counts what the test itself has written or
// created.
QList<AppInventaire> TestEcransInventaire::inventaires()
{
    BaseDocuments& d = m_f->env().autreClient().documents();
    const auto lus = attendre(d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("inventaires")))),
                                     SourceLecture::Serveur));
    QList<AppInventaire> liste;
    for (const InstantaneDocument& doc : lus.documents)
        liste.append(AppInventaire::depuisFirestore(doc.id(), doc.donnees()));
    return liste;
}

// Unlike texte, this also returns a hidden card, so that the search test can find a2 and see that
// it is no longer visible. A null result means that the line has no card, as after a deletion;
// callers wait for the card before dereferencing it.
QWidget* TestEcransInventaire::carte(const QString& articleId)
{
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteLigne")))
        if (c->property("articleId").toString() == articleId)
            return c;
    return nullptr;
}

void TestEcransInventaire::creation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("emplacement");
    QTest::addColumn<bool>("puisComplet");
    QTest::addColumn<Valeur>("filtre");
    QTest::addColumn<QStringList>("lignes"); // article:theoretical:lots
    // No filter is stored as an empty map. a1 gives its total and its three lots; a2 gives 5 and
    // no lots, as its single lot is not detailed; a3 is left out for lack of a stock document.
    QTest::newRow("partiel sans filtre")
        << "partiel"
        << "" << false << Valeur(Carte()) << QStringList{"a1:10:3", "a2:5:0"};
    // Quantities are those of the location: a1 has 6 at A, in L1 and L2. a2 has none there, yet
    // keeps its line with a theoretical quantity of 0, so that an unexpected find can be counted.
    QTest::newRow("partiel sur un emplacement")
        << "partiel"
        << "A" << false << Valeur(Carte{{QStringLiteral("emplacement_id"), "A"}})
        << QStringList{"a1:6:2", "a2:0:0"};
    // Going back to "complet" must drop the location already chosen: no filter is stored, and the
    // quantities are those of the whole shop again.
    QTest::newRow("partiel puis complet") << "partiel"
                                          << "A" << true << Valeur() << QStringList{"a1:10:3", "a2:5:0"};
}

void TestEcransInventaire::creation()
{
    QFETCH(QString, type);
    QFETCH(QString, emplacement);
    QFETCH(bool, puisComplet);
    QFETCH(Valeur, filtre);
    QFETCH(QStringList, lignes);
    ouvrirCreation();
    cliquer(QStringLiteral("type_") + type);
    // Emits the field's own signal, as if the user had picked the entry, which spares the test
    // from opening the selection list.
    if (!emplacement.isEmpty())
        emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champEmplacement"))
            ->idChoisi(emplacement);
    if (puisComplet)
        cliquer(QStringLiteral("type_complet"));
    cliquer(QStringLiteral("boutonPrincipal"));
    // The path changes after the inventory has been written, so the wait also makes sure that
    // there is something to read from the server.
    QTRY_VERIFY(m_routeur->emplacement().endsWith(QStringLiteral("/comptage")));
    const QList<AppInventaire> crees = inventaires();
    QCOMPARE(crees.size(), 1);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/inventaires/%1/comptage").arg(crees[0].id));
    QCOMPARE(m_routeur->profondeur(), 2); // in place of the creation screen
    QCOMPARE(crees[0].type, puisComplet ? QStringLiteral("complet") : type);
    QCOMPARE(lire(crees[0].id).valeur(QStringLiteral("filtre")), filtre);
    QStringList lues;
    // Puts each line into the "article:theoretical:lots" form of the data rows; an absent list of
    // lots counts as 0. The order of the lines is compared too.
    for (const AppLigneInventaire& l : crees[0].lignes)
        lues << QStringLiteral("%1:%2:%3")
                    .arg(l.articleId, l.quantiteTheorique.texte(),
                         QString::number(l.lotsComptes ? l.lotsComptes->size() : 0));
    QCOMPARE(lues, lignes);
    // The first line is a1 and its first lot holds 3 in stock. The counted quantity must already
    // be 3, which is the prefilling that comptageParLot starts from.
    if (const auto& lots = crees[0].lignes[0].lotsComptes)
        QCOMPARE(lots->front().quantiteComptee, Nombre(3));
}

void TestEcransInventaire::refus()
{
    // The three attempts use one screen: a refusal must leave the form usable, since the last
    // attempt has to succeed on it.
    ouvrirCreation();
    cliquer(QStringLiteral("type_sporadique"));
    cliquer(QStringLiteral("boutonPrincipal"));
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Sélectionnez un article."));
    cliquer(QStringLiteral("type_partiel"));
    // No article of the shop has this category, so the filter selects nothing and no inventory may
    // be created.
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("vide"));
    cliquer(QStringLiteral("boutonPrincipal"));
    QTRY_COMPARE(texte(QStringLiteral("erreur")), QStringLiteral("Aucun article ne correspond à ce filtre."));
    // The one article of c1 with a stock document, and a3 without: an inventory of one line.
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("c1"));
    cliquer(QStringLiteral("boutonPrincipal"));
    QTRY_VERIFY(m_routeur->emplacement().endsWith(QStringLiteral("/comptage")));
    // Also proves that the two refusals wrote nothing that would come first in the collection: the
    // one read here has the single expected line.
    QCOMPARE(inventaires().front().lignes.size(), 1);
}

void TestEcransInventaire::conflit()
{
    // An open inventory on the two articles that have stock. The one about to be created would
    // cover both, hence the "2 article(s)" in the message.
    m_f->ecrire(QStringLiteral("inventaires/ouvert"),
                {{QStringLiteral("statut"), "en_cours"},
                 {QStringLiteral("lignes"), Liste{ligneInventaire("a1", 1), ligneInventaire("a2", 1)}}});
    ouvrirCreation();
    // No type is chosen beforehand, so the one the screen starts with is used.
    cliquer(QStringLiteral("boutonPrincipal"));
    QDialog* dialogue = nullptr;
    // The dialog opens after the screen has looked for open inventories. The pointer is assigned
    // at each try and used once the dialog is both found and visible.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))) &&
                dialogue->isVisible());
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Inventaire en cours détecté"));
    QVERIFY(
        dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))
            ->text()
            .startsWith(QStringLiteral("Un inventaire en cours existe déjà sur 2 article(s) commun(s). ")));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonAnnuler")), Qt::LeftButton);
    QTRY_VERIFY(estVisible(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"))));
    // Cancelling must create nothing, so the inventory written at the start is still alone.
    QTRY_COMPARE(inventaires().size(), 1);
}

void TestEcransInventaire::comptage()
{
    // a1 is counted by lot and a2 as a whole, which covers both kinds of card. a2 is the second
    // line, hence the index 1 in the checks below.
    m_f->ecrire(QStringLiteral("inventaires/i1"),
                {{QStringLiteral("statut"), "en_cours"},
                 {QStringLiteral("lignes"),
                  Liste{ligneInventaire("a1", 12, Liste{lotCompte("L1", 4), lotCompte("L2", 6)}),
                        ligneInventaire("a2", 5)}}});
    ouvrirComptage(QStringLiteral("i1"));
    QTRY_VERIFY(carte(QStringLiteral("a2")) && carte(QStringLiteral("a2"))->isVisible());
    AppTextField* saisie =
        carte(QStringLiteral("a2"))->findChild<AppTextField*>(QStringLiteral("champQuantiteComptee"));
    QPushButton* enregistrer =
        carte(QStringLiteral("a2"))->findChild<QPushButton*>(QStringLiteral("enregistrerLigne"));
    // The comma form is submitted first and the point form right after it. The number on the
    // server has to end up as 2.5, so the first entry must not stand in the way of the second.
    saisie->definirTexte(QStringLiteral("2,5"));
    enregistrer->click();
    saisie->definirTexte(QStringLiteral("2.5"));
    enregistrer->click();
    QTRY_COMPARE(lire(QStringLiteral("i1"))
                     .valeur(QStringLiteral("lignes"))
                     .liste()[1][QStringLiteral("quantite_comptee")],
                 Valeur(2.5));
    // Zero is a real count and must not be taken for "not counted": the difference becomes 0 - 5 =
    // -5, and the card gets its tick.
    saisie->definirTexte(QStringLiteral("0"));
    enregistrer->click();
    QTRY_COMPARE(
        lire(QStringLiteral("i1")).valeur(QStringLiteral("lignes")).liste()[1][QStringLiteral("ecart")],
        Valeur(-5));
    QTRY_VERIFY(carte(QStringLiteral("a2"))
                    ->findChild<QLabel*>(QStringLiteral("nomLigne"))
                    ->text()
                    .contains(QStringLiteral("✓")));

    // A scanned code filters the lines by name or bar code.
    m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"))->setText(QStringLiteral("code-a1"));
    // "code-a1" is the bar code of a1 and not part of its name. The card of a2 is hidden, not
    // destroyed, so it can still be looked up.
    QTRY_VERIFY(!carte(QStringLiteral("a2"))->isVisible());
    QVERIFY(carte(QStringLiteral("a1"))->isVisible());
    // Brings the card of a2 back before its delete button is used.
    m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"))->clear();

    // Deletion, after its dialog.
    carte(QStringLiteral("a2"))->findChild<QPushButton*>(QStringLiteral("supprimerLigne"))->click();
    QDialog* dialogue = nullptr;
    // Deleting asks first. The dialog is awaited by name because it is created by the click.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))) &&
                dialogue->isVisible());
    QCOMPARE(
        dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
        QStringLiteral(
            "La ligne \"A2\" sera définitivement retirée de cet inventaire, comptée ou non. Cette action "
            "est irréversible."));
    QTest::mouseClick(dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmer")), Qt::LeftButton);
    // The server is checked before the card: the line has to be gone from the document, and the
    // open screen then follows.
    QTRY_COMPARE(lire(QStringLiteral("i1")).valeur(QStringLiteral("lignes")).liste().size(), size_t(1));
    QTRY_VERIFY(!carte(QStringLiteral("a2")));

    // A refused write says so.
    m_f->env().backend().arreter();
    carte(QStringLiteral("a1"))
        ->findChildren<QPushButton*>(QStringLiteral("enregistrerLot"))
        .front()
        ->click();
    // With the backend stopped, the write fails only after some time, so the wait is extended to
    // 20 seconds, beyond the usual limit of the macro.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_ecran->findChild<BarreMessage*>() && m_ecran->findChild<BarreMessage*>()->isVisible(), 20000);
    const QString message = m_ecran->findChild<BarreMessage*>()->findChild<QLabel*>()->text();
    QVERIFY2(message.startsWith(QStringLiteral("Erreur : ")), qPrintable(message));
    // The backend belongs to the shared fixture, and the tests that follow need it running.
    m_f->env().backend().redemarrer();
}

void TestEcransInventaire::comptageParLot()
{
    m_f->ecrire(QStringLiteral("inventaires/i1"),
                {{QStringLiteral("statut"), "en_cours"},
                 {QStringLiteral("lignes"),
                  Liste{ligneInventaire("a1", 12, Liste{lotCompte("L1", 4), lotCompte("L2", 6)})}}});
    ouvrirComptage(QStringLiteral("i1"));
    // The lots are prefilled with 4 and 6, but the total is 0 because the line itself has no
    // counted quantity yet. Prefilled values are proposals until one of them is saved.
    QTRY_COMPARE(texte(QStringLiteral("totalCompte")), QStringLiteral("Total compté : 0 (théorique : 12)"));
    // The theoretical stock is shown after this switch, so the label is awaited once it has been
    // clicked.
    cliquer(QStringLiteral("basculerTheorique"));
    QTRY_COMPARE(texte(QStringLiteral("stockTheorique")), QStringLiteral("Stock théorique : 12"));
    capturerEcran(m_ecran.get(), QStringLiteral("comptage_inventaire"));
    // The fields come in the order of the lots, L1 and then L2, so the first save button below
    // belongs to the field changed here.
    const QList<AppTextField*> lots =
        carte(QStringLiteral("a1"))->findChildren<AppTextField*>(QStringLiteral("champQuantiteLot"));
    QCOMPARE(lots.size(), 2);
    QCOMPARE(lots[0]->texte(), QStringLiteral("4"));
    lots[0]->definirTexte(QStringLiteral("3"));
    carte(QStringLiteral("a1"))
        ->findChildren<QPushButton*>(QStringLiteral("enregistrerLot"))
        .front()
        ->click();
    // Saving one lot counts the line with all its lots: 3 as entered plus 6 as prefilled for L2
    // makes 9, against 12 in theory. The lots add up to 10 in the document, so the theoretical
    // figure is that of the line and not their sum.
    QTRY_COMPARE(texte(QStringLiteral("totalCompte")), QStringLiteral("Total compté : 9 (théorique : 12)"));
}

void TestEcransInventaire::permissions()
{
    // Written before the user's rights are reduced, so that setting up the inventory does not
    // depend on them.
    m_f->ecrire(QStringLiteral("inventaires/i1"),
                {{QStringLiteral("statut"), "en_cours"},
                 {QStringLiteral("lignes"), Liste{ligneInventaire("a2", 5)}}});
    m_f->devenirEmploye(Carte{{QStringLiteral("saisir_quantites_comptees"), false},
                              {QStringLiteral("supprimer_ligne_inventaire"), false}},
                        QStringLiteral("inventaire"));
    ouvrirComptage(QStringLiteral("i1"));
    QTRY_VERIFY(carte(QStringLiteral("a2")) && carte(QStringLiteral("a2"))->isVisible());
    // Without the right to count, the field stays on the card but is disabled, whereas the two
    // buttons below are not created. That is why one check is about state and the others about
    // presence.
    QVERIFY(!carte(QStringLiteral("a2"))
                 ->findChild<AppTextField*>(QStringLiteral("champQuantiteComptee"))
                 ->isEnabled());
    QVERIFY(!carte(QStringLiteral("a2"))->findChild<QPushButton*>(QStringLiteral("enregistrerLigne")));
    QVERIFY(!carte(QStringLiteral("a2"))->findChild<QPushButton*>(QStringLiteral("supprimerLigne")));
}

void TestEcransInventaire::closEtIntrouvable()
{
    m_f->ecrire(QStringLiteral("inventaires/i1"),
                {{QStringLiteral("statut"), "en_cours"},
                 {QStringLiteral("lignes"), Liste{ligneInventaire("a2", 5)}}});
    ouvrirComptage(QStringLiteral("i1"));
    QTRY_VERIFY(carte(QStringLiteral("a2")) && carte(QStringLiteral("a2"))->isVisible());
    // The status is changed by another client while the counting screen is open, as when a
    // colleague validates the inventory. The screen must notice by itself and replace the counting
    // with the message.
    BaseDocuments& autre = m_f->env().autreClient().documents();
    attendre(autre.mettreAJour(autre.document(m_f->chemin(QStringLiteral("inventaires/i1"))),
                               Carte{{QStringLiteral("statut"), "valide"}}));
    QTRY_COMPARE(texte(QStringLiteral("messageClos")),
                 QStringLiteral("Cet inventaire est déjà \"valide\", le comptage n'est plus modifiable."));
    QVERIFY(m_ecran->findChild<PrimaryButton*>(QStringLiteral("voirEcarts"))->isVisible());

    // Opens a new screen on an id without a document; this has to end in a message of its own, not
    // in an endless wait.
    ouvrirComptage(QStringLiteral("inconnu"));
    QTRY_COMPARE(texte(QStringLiteral("introuvable")), QStringLiteral("Inventaire introuvable."));
}

void TestEcransInventaire::liste()
{
    m_ecran = std::make_unique<InventairesListScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // The empty state is checked first, and the documents are written with the list still open, so
    // the cards have to appear without reopening it.
    QTRY_COMPARE(texte(QStringLiteral("aucunInventaire")), QStringLiteral("Aucun inventaire."));
    // Makes a date on the first of the given month, so a greater number is a later inventory.
    const auto le = [](int mois) {
        return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, 1), QTime(9, 0)));
    };
    m_f->ecrire(QStringLiteral("inventaires/i1"), {{QStringLiteral("type"), "complet"},
                                                   {QStringLiteral("statut"), "en_cours"},
                                                   {QStringLiteral("date_creation"), le(5)},
                                                   {QStringLiteral("auteur_id"), m_f->env().uid()}});
    // Has no creation date on purpose: it must still be listed, after the dated ones.
    m_f->ecrire(QStringLiteral("inventaires/i2"), {{QStringLiteral("type"), "partiel"},
                                                   {QStringLiteral("statut"), "valide"},
                                                   {QStringLiteral("auteur_id"), m_f->env().uid()}});
    // Written by someone else. It has to appear here because this user may see everyone's
    // inventories; listeEmploye covers the opposite case.
    m_f->ecrire(QStringLiteral("inventaires/i3"), {{QStringLiteral("type"), "sporadique"},
                                                   {QStringLiteral("statut"), "annule"},
                                                   {QStringLiteral("date_creation"), le(6)},
                                                   {QStringLiteral("auteur_id"), "autre"}});
    // Describes each visible card as id:status:colour, unsorted because the order is part of the
    // test. The status is the displayed text, so "en_cours" comes out as "en cours".
    const auto cartes = [&] {
        QStringList ids;
        for (QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteInventaire")))
            if (c->isVisible())
                ids << c->accessibleName() + QLatin1Char(':') +
                           c->findChild<QLabel*>(QStringLiteral("badgeStatut"))->text() + QLatin1Char(':') +
                           c->findChild<QLabel*>(QStringLiteral("badgeStatut"))
                               ->property("couleur")
                               .toString();
        return ids;
    };
    // Latest first: i3 is from June, i1 from May, and i2 has no date.
    QTRY_COMPARE(cartes(), (QStringList{"i3:annule:#dc2626", "i1:en cours:#f2b705", "i2:valide:#16a34a"}));
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye"))->isVisible());
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelInventaire"))->isVisible());
    // The status decides where a card leads: i2 is validated and opens the differences, while i1,
    // still in progress, opens the counting.
    for (QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteInventaire")))
        if (c->isVisible() && c->accessibleName() == QStringLiteral("i2"))
            c->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/inventaires/i2/ecarts"));
    // The cards are fetched again rather than kept from the first click, as the list may have
    // rebuilt them. The list itself is still there because it is not a page of the router.
    for (QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteInventaire")))
        if (c->isVisible() && c->accessibleName() == QStringLiteral("i1"))
            c->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/inventaires/i1/comptage"));
}

// Without voir_inventaires_tous_employes: only what the user wrote last, no picker; no "+" without the right.
void TestEcransInventaire::listeEmploye()
{
    m_f->ecrire(QStringLiteral("inventaires/i1"),
                {{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("auteur_id"), m_f->env().uid()}});
    m_f->ecrire(QStringLiteral("inventaires/i2"),
                {{QStringLiteral("statut"), "en_cours"}, {QStringLiteral("auteur_id"), "autre"}});
    // Sets the one right to false and does not mention the others. The add button is expected to
    // stay hidden, so a right that is absent counts as not granted.
    m_f->devenirEmploye(Carte{{QStringLiteral("voir_inventaires_tous_employes"), false}},
                        QStringLiteral("inventaire"));
    m_ecran = std::make_unique<InventairesListScreen>(m_f->conteneur());
    m_ecran->resize(1366, 768);
    m_ecran->show();
    QTRY_VERIFY(!m_ecran->findChildren<QPushButton*>(QStringLiteral("carteInventaire")).isEmpty());
    QStringList ids;
    // Hidden cards are included here, unlike in liste: the other author's inventory must have no
    // card at all, not just an invisible one.
    for (QPushButton* c : m_ecran->findChildren<QPushButton*>(QStringLiteral("carteInventaire")))
        ids << c->accessibleName();
    QCOMPARE(ids, QStringList{QStringLiteral("i1")});
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("selecteurEmploye"))->isVisible());
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNouvelInventaire"))->isVisible());
}

// Supplies this file's own main function, so it builds into a test program separate from the one
// for locations.
QTEST_MAIN(TestEcransInventaire)
#include "test_ecrans_inventaire.moc"
