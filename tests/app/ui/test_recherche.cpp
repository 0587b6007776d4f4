/*
 * Covers a search dialog over a fixed list of articles, the form field that opens it, and a search
 * field that filters a list in place. Creating an item is asynchronous: the dialog calls a
 * callback, which records the requested text and then waits for a signal that the test emits when
 * it chooses. Between the click and that signal a test can look at the busy state, and the value
 * sent decides whether creation succeeds, gives nothing or fails.
 */
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "platform/values/erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

using namespace Qt::StringLiterals;

namespace
{

// Two articles share the name "Café" under different ids, so a name alone does not always settle a
// choice.
const QList<SearchSelectItem> articles = {
    {u"a1"_s, u"Crème brûlée"_s}, {u"a2"_s, u"Café"_s}, {u"a3"_s, u"Thé vert"_s}, {u"a4"_s, u"Café"_s}};

// Answers the creation callback when the test says so.
class ReponseCreation final : public QObject
{
    Q_OBJECT
public:
    // One entry per call of the callback, so its size also shows whether a click was ignored.
    QStringList demandes;
signals:
    void repondre(std::optional<QString> id);
    void echouer(QString message);
};

// The text is taken by value because the coroutine goes on after the caller's reference may be
// gone. The answering object is only pointed to and must outlive the wait.
QCoro::Task<std::optional<QString>> attendreReponse(ReponseCreation* reponse, QString texte)
{
    // Runs before the first suspension, so the request can be read as soon as the click has been
    // handled.
    reponse->demandes.append(texte);
    // Suspends until the test emits the signal, then yields its argument; nullopt means that
    // nothing was created.
    const auto id = co_await qCoro(reponse, &ReponseCreation::repondre);
    // An id of "!" is this test's agreed way to make the creation fail.
    if (id && *id == u"!"_s) {
        throw Erreur(u"Création refusée"_s);
    }
    co_return id;
}

QStringList lignes(const QListWidget* liste)
{
    QStringList textes;
    for (int i = 0; i < liste->count(); ++i) {
        textes.append(liste->item(i)->text());
    }
    return textes;
}

} // namespace

class TestRecherche final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void filtrage_data();
    void filtrage();
    void soumission_data();
    void soumission();
    void creationOffreEtReponseVide();
    void creationQuiEchoue();
    void champ();
    void champSansItemAvecCreation();
    void listeSearchField();
};

void TestRecherche::filtrage_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<bool>("avecCreation");
    QTest::addColumn<QStringList>("resultats");
    QTest::addColumn<bool>("aucunResultat");
    QTest::addColumn<bool>("creationOfferte");
    const QStringList tous{u"Crème brûlée"_s, u"Café"_s, u"Thé vert"_s, u"Café"_s};
    QTest::newRow("vide") << QString() << true << tous << false << false;
    QTest::newRow("blancs seuls, sans creation offerte") << u"   "_s << true << tous << false << false;
    // Case, accents and outer blanks are ignored, so "  CAFE " finds both articles named "Café".
    QTest::newRow("sans accent, majuscules, blancs autour")
        << u"  CAFE "_s << true << QStringList{u"Café"_s, u"Café"_s} << false << false;
    // The text may match anywhere in the name, here in the middle of "brûlée".
    QTest::newRow("contenu") << u"brul"_s << false << QStringList{u"Crème brûlée"_s} << false << false;
    QTest::newRow("sans resultat ni creation") << u"pain"_s << false << QStringList{} << true << false;
    // The creation offer takes the place of the "no result" label; the two are not shown together.
    QTest::newRow("sans resultat, creation offerte") << u"pain"_s << true << QStringList{} << false << true;
}

void TestRecherche::filtrage()
{
    QFETCH(QString, saisie);
    QFETCH(bool, avecCreation);
    QFETCH(QStringList, resultats);
    QFETCH(bool, aucunResultat);
    QFETCH(bool, creationOfferte);
    ReponseCreation reponse;
    // Left empty when the row wants no creation, in which case the button must stay hidden.
    DialogueRecherche::Creation creation;
    if (avecCreation) {
        creation = [&reponse](const QString& t) { return attendreReponse(&reponse, t); };
    }
    DialogueRecherche dialogue(articles, creation, u"Créer l'article"_s);
    dialogue.open();
    auto* recherche = dialogue.findChild<QLineEdit*>(u"recherche"_s);
    // Focus arrives through the event loop after open(), so it is polled rather than checked once.
    QTRY_VERIFY(recherche->hasFocus());
    QCOMPARE(recherche->placeholderText(), u"Rechercher..."_s);
    saisirTexte(recherche, saisie);
    QCOMPARE(lignes(dialogue.findChild<QListWidget*>(u"resultats"_s)), resultats);
    auto* aucun = dialogue.findChild<QLabel*>(u"aucunResultat"_s);
    QCOMPARE(aucun->isVisible(), aucunResultat);
    // Label and button texts are checked even when hidden, so they must be set up front.
    QCOMPARE(aucun->text(), u"Aucun résultat."_s);
    auto* creer = dialogue.findChild<QPushButton*>(u"creation"_s);
    QCOMPARE(creer->isVisible(), creationOfferte);
    QCOMPARE(creer->text(), u"+ Créer l'article"_s);
}

void TestRecherche::soumission_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("idAttendu");
    QTest::newRow("nom exact, sans accent ni casse") << u" crème BRULEE "_s << u"a1"_s;
    // "a3" does not occur in any name, so the match has to come from the id.
    QTest::newRow("id exact dont le nom ne correspond pas") << u"a3"_s << u"a3"_s;
    // An exact name that fits two articles is ambiguous, and the dialog must stay open rather than
    // pick one.
    QTest::newRow("nom partage par deux articles") << u"café"_s << QString();
    // A partial name is accepted when a single article is left: "thé" leaves only "Thé vert".
    QTest::newRow("nom partiel, seul restant") << u"thé"_s << u"a3"_s;
    QTest::newRow("nom partiel, plusieurs restants") << u"ca"_s << QString();
    // Ids are compared with their case, unlike names, so "A3" chooses nothing.
    QTest::newRow("id en majuscules") << u"A3"_s << QString();
    QTest::newRow("blancs seuls") << u"  "_s << QString();
}

void TestRecherche::soumission()
{
    QFETCH(QString, saisie);
    QFETCH(QString, idAttendu);
    DialogueRecherche dialogue(articles, {}, u"Créer"_s);
    QSignalSpy fin(&dialogue, &QDialog::finished);
    dialogue.open();
    auto* recherche = dialogue.findChild<QLineEdit*>(u"recherche"_s);
    saisirTexte(recherche, saisie);
    QTest::keyClick(recherche, Qt::Key_Return);
    // An empty expected id marks the rows where Return must neither close the dialog nor emit
    // finished.
    if (idAttendu.isEmpty()) {
        QVERIFY(dialogue.isVisible());
        QCOMPARE(fin.size(), 0);
    } else {
        QCOMPARE(fin.size(), 1);
        QCOMPARE(fin.at(0).at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(dialogue.idChoisi(), idAttendu);
    }
}

void TestRecherche::creationOffreEtReponseVide()
{
    ReponseCreation reponse;
    DialogueRecherche dialogue(
        articles, [&reponse](const QString& t) { return attendreReponse(&reponse, t); }, u"Créer"_s);
    QSignalSpy fin(&dialogue, &QDialog::finished);
    dialogue.open();
    auto* recherche = dialogue.findChild<QLineEdit*>(u"recherche"_s);
    auto* creer = dialogue.findChild<QPushButton*>(u"creation"_s);
    saisirTexte(recherche, u" Pain "_s);
    QTest::mouseClick(creer, Qt::LeftButton);
    // The request carries the trimmed name, while the field keeps the blanks as typed, as checked
    // further down.
    QCOMPARE(reponse.demandes, QStringList{u"Pain"_s});
    QVERIFY(dialogue.occupe());
    QVERIFY(!recherche->isEnabled());
    QVERIFY(dialogue.findChild<QWidget*>(u"indicateurCreation"_s)->isVisible());
    QTest::mouseClick(creer, Qt::LeftButton); // ignored while busy
    QCOMPARE(reponse.demandes.size(), 1);

    // An answer without an id is not an error: the dialog stays open with its text, ready for
    // another try.
    emit reponse.repondre(std::nullopt);
    QTRY_VERIFY(!dialogue.occupe());
    QVERIFY(dialogue.isVisible());
    QCOMPARE(recherche->text(), u" Pain "_s);
    QVERIFY(recherche->isEnabled());
    QVERIFY(creer->isVisible());

    // The second try shows that the busy state was fully lifted. This time an id comes back, and
    // the dialog closes with it.
    QTest::mouseClick(creer, Qt::LeftButton);
    QCOMPARE(reponse.demandes.size(), 2);
    emit reponse.repondre(u"nouveau"_s);
    QTRY_COMPARE(fin.size(), 1);
    QCOMPARE(dialogue.idChoisi(), u"nouveau"_s);
}

void TestRecherche::creationQuiEchoue()
{
    ReponseCreation reponse;
    DialogueRecherche dialogue(
        articles, [&reponse](const QString& t) { return attendreReponse(&reponse, t); }, u"Créer"_s);
    dialogue.open();
    saisirTexte(dialogue.findChild<QLineEdit*>(u"recherche"_s), u"Pain"_s);
    QTest::mouseClick(dialogue.findChild<QPushButton*>(u"creation"_s), Qt::LeftButton);
    // Makes the callback throw; the dialog must catch the error, leave the busy state and show the
    // message in its own label.
    emit reponse.repondre(u"!"_s);
    QTRY_VERIFY(!dialogue.occupe());
    QVERIFY(dialogue.isVisible());
    auto* erreur = dialogue.findChild<QLabel*>(u"erreurCreation"_s);
    QVERIFY(erreur->isVisible());
    QCOMPARE(erreur->text(), u"Création refusée"_s);
}

void TestRecherche::champ()
{
    SearchSelectField champ(u"Article"_s);
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);
    champ.definirItems(articles);
    // An id that is not among the items displays the placeholder, not the id itself.
    champ.definirIdSelectionne(u"inconnu"_s);
    QCOMPARE(champ.texteAffiche(), u"Rechercher..."_s);
    champ.definirIdSelectionne(u"a3"_s);
    QCOMPARE(champ.texteAffiche(), u"Thé vert"_s);
    champ.show();
    auto* boite = champ.findChild<QPushButton*>(u"boite"_s);

    QTest::mouseClick(boite, Qt::LeftButton);
    QTRY_VERIFY(champ.dialogue() && champ.dialogue()->isVisible());
    QListWidget* resultats = champ.dialogue()->findChild<QListWidget*>(u"resultats"_s);
    // The rows are painted on the list's viewport and item rectangles use its coordinates, so the
    // click goes there and not to the list widget.
    QTest::mouseClick(resultats->viewport(), Qt::LeftButton, {},
                      resultats->visualItemRect(resultats->item(1)).center());
    QTRY_COMPARE(choix.size(), 1);
    // Row 1 is the first "Café". The field reports its id, which tells it apart from "a4" of the
    // same name.
    QCOMPARE(choix.at(0).at(0).toString(), u"a2"_s);
    QVERIFY(!champ.dialogue());

    QTest::mouseClick(boite, Qt::LeftButton);
    QTRY_VERIFY(champ.dialogue());
    champ.dialogue()->reject();
    QTRY_VERIFY(!champ.dialogue());
    // Closing the dialog without a choice emits nothing, so the count is still the one from the
    // first pick.
    QCOMPARE(choix.size(), 1);

    champ.setEnabled(false);
    QTest::mouseClick(boite, Qt::LeftButton);
    QVERIFY(!champ.dialogue());
}

void TestRecherche::champSansItemAvecCreation()
{
    // No items are set: the list is empty from the start, and creation is the only way to get an
    // id.
    SearchSelectField champ(u"Fournisseur"_s);
    ReponseCreation reponse;
    champ.definirCreation([&reponse](const QString& t) { return attendreReponse(&reponse, t); });
    QSignalSpy choix(&champ, &SearchSelectField::idChoisi);
    champ.show();
    QTest::mouseClick(champ.findChild<QPushButton*>(u"boite"_s), Qt::LeftButton);
    QTRY_VERIFY(champ.dialogue());
    DialogueRecherche* dialogue = champ.dialogue();
    // With an empty query there is no name to create, so the "no result" label shows until
    // something is typed.
    QVERIFY(dialogue->findChild<QLabel*>(u"aucunResultat"_s)->isVisible());
    saisirTexte(dialogue->findChild<QLineEdit*>(u"recherche"_s), u"Sotrabois"_s);
    QVERIFY(!dialogue->findChild<QLabel*>(u"aucunResultat"_s)->isVisible());
    auto* creer = dialogue->findChild<QPushButton*>(u"creation"_s);
    // The field was given no creation label, so the button shows the default one.
    QCOMPARE(creer->text(), u"+ Créer"_s);
    QVERIFY(!capturerEcran(dialogue, u"dialogue_recherche_creation"_s).isEmpty());
    QTest::mouseClick(creer, Qt::LeftButton);
    emit reponse.repondre(u"f9"_s);
    QTRY_COMPARE(choix.size(), 1);
    // The new id is reported although it is not among the field's items.
    QCOMPARE(choix.at(0).at(0).toString(), u"f9"_s);
}

void TestRecherche::listeSearchField()
{
    struct Client {
        QString nom;
    };
    ListSearchField champ(u"Rechercher un client"_s);
    // Keeps the names passed to each build of the list, so both the content and the number of
    // rebuilds can be checked.
    QList<QStringList> construites;
    const auto construire = [&construites](const QList<Client>& clients) {
        QStringList noms;
        for (const Client& c : clients) {
            noms.append(c.nom);
        }
        construites.append(noms);
        // Created without a parent and returned; the field that asked for it takes it from there.
        auto* liste = new QListWidget;
        liste->setObjectName(u"liste"_s);
        liste->addItems(noms);
        return liste;
    };
    const std::function<QString(const Client&)> texteDe = [](const Client& c) { return c.nom; };
    champ.definirElements<Client>({{u"Éric"_s}, {u"Awa Diallo"_s}, {u"Erica"_s}}, texteDe, construire);
    champ.show();
    QCOMPARE(construites.last(), (QStringList{u"Éric"_s, u"Awa Diallo"_s, u"Erica"_s}));
    auto* recherche = champ.findChild<QLineEdit*>(u"recherche"_s);
    auto* aucun = champ.findChild<QLabel*>(u"aucunResultat"_s);
    QCOMPARE(recherche->placeholderText(), u"Rechercher un client"_s);

    saisirTexte(recherche, u"eric"_s);
    // "eric" matches "Éric" without its accent and the start of "Erica", in the original order.
    QCOMPARE(construites.last(), (QStringList{u"Éric"_s, u"Erica"_s}));
    QVERIFY(!aucun->isVisible());

    // The query is not trimmed: a single blank is searched for.
    const qsizetype avant = construites.size();
    champ.definirRecherche(u" "_s);
    QCOMPARE(recherche->text(), u" "_s);
    // Only "Awa Diallo" contains a blank, so it is the only match.
    QCOMPARE(construites.last(), QStringList{u"Awa Diallo"_s});
    // The current query applies to the new elements at once: "Éric" has no blank, so nothing
    // matches.
    champ.definirElements<Client>({{u"Éric"_s}}, texteDe, construire);
    QVERIFY(aucun->isVisible());
    // The one added build comes from the blank query. An empty result shows the label and does not
    // call the builder.
    QCOMPARE(construites.size(), avant + 1);

    // Clearing the query brings back the elements set last, not those from the start of the test.
    champ.definirRecherche(QString());
    QVERIFY(!aucun->isVisible());
    QCOMPARE(construites.last(), QStringList{u"Éric"_s});
}

QTEST_MAIN(TestRecherche)
#include "test_recherche.moc"
