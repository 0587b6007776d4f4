/*
 * Drives the exam question bank screen against a backend: the grouped list with its badges and
 * search, the edit dialog, the JSON import and the JSON export. Tests seed documents through the
 * session, open the screen with ouvrir, then act on widgets found by object name. Results are read
 * from the view's model, from visible messages and from the stored documents. Loading, saving and
 * live updates arrive through the event loop, so those checks poll with a timeout, while search
 * results are compared at once. Each test gets its own environment and account, and cleanup takes
 * objects down in reverse order of creation.
 */
#include <QAbstractButton>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "app/domain/entities/themes_examen_dealer.h"
#include "app/presentation/screens/recrutement/banque_questions_examen_screen.h"
#include "app/presentation/screens/recrutement/dialogue_question_examen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/export_json_dialog.h"
#include "platform/ui/barre_message.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{
// In milliseconds, used for waits that depend on the backend. Waits for a dialog to open or close
// keep Qt Test's default.
constexpr int delai = 15000;

// Taken from the application's own list so the tests follow its order. That order also gives the
// group rows: themeA is row 0 and themeB row 1, and the list needs at least two entries.
const QString themeA = themesExamenDealer().at(0);
const QString themeB = themesExamenDealer().at(1);

// A valid question with two options whose first is correct, worth 1 point. Tests vary the theme,
// the statement and the active flag.
Carte questionSemee(const QString& theme, const QString& enonce, bool actif = true)
{
    return Carte{{"theme", theme},
                 {"type", "qcm"},
                 {"enonce", enonce},
                 {"options", Liste{Carte{{"id", "0"}, {"texte", "A"}}, Carte{{"id", "1"}, {"texte", "B"}}}},
                 {"bonne_reponse_id", "0"},
                 {"points", 1},
                 {"actif", actif}};
}

// The group rows: "theme [badge]: statement | statement" (matching statements only).
QStringList groupes(QTreeView* vue)
{
    QStringList lignes;
    const QAbstractItemModel* m = vue->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex g = m->index(r, 0);
        QStringList enonces;
        // Question rows hang under the column 0 index of their group. The badge is in column 1 of
        // the same group row, so it is read separately.
        for (int e = 0; e < m->rowCount(g); ++e)
            enonces << m->index(e, 0, g).data().toString();
        lignes << g.data().toString() + " [" + m->index(r, 1).data().toString() + "]: " + enonces.join(" | ");
    }
    return lignes;
}

// Reads the colour the model gives for the badge text, so the check does not depend on painting or
// on the group being scrolled into view.
QColor couleurBadge(QTreeView* vue, int rangee)
{
    return vue->model()->index(rangee, 1).data(Qt::ForegroundRole).value<QBrush>().color();
}

// The visible dialog of that name under the screen (a closed one may wait for its deletion).
template <typename D = QDialog> D* dialogueOuvert(QWidget* ecran, const QString& nom)
{
    for (D* d : ecran->findChildren<D*>(nom))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Goes through the same steps as a user: open the dialog, paste the text, confirm. It returns
// without waiting for the result, so callers poll messageImport afterwards.
void importer(QWidget* ecran, const QString& json)
{
    ecran->findChild<QToolButton*>("importerJson")->click();
    QDialog* d = nullptr;
    // The assignment sits inside the polled condition, so the pointer kept is the one found on the
    // last try.
    QTRY_VERIFY((d = dialogueOuvert(ecran, "dialogueImportJson")));
    d->findChild<QPlainTextEdit*>("texteJson")->setPlainText(json);
    d->findChild<QAbstractButton*>("importer")->click();
}

QString messageImport(QWidget* ecran)
{
    auto* message = ecran->findChild<QLabel*>("messageImport");
    // A hidden label may still hold text, so it counts as no message.
    return message->isVisible() ? message->text() : QString();
}
} // namespace

// The question bank screen on the real backend with an operator signed in.
class TestBanqueQuestions final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void groupesBadgesEtRecherche();
    void listeIllisible();
    void dialogueQuestion();
    void importDepuisLEcran();
    void exportTrie();

private:
    // Builds the container, the window and the screen, then returns the screen. The window owns
    // it, so the pointer is valid until cleanup, and callers must not delete it.
    BanqueQuestionsExamenScreen* ouvrir();

    // Declared in the order of dependence: members are destroyed in reverse, so the window would
    // still go before the container and the environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
};

void TestBanqueQuestions::initTestCase()
{
    // Sends standard paths to Qt's test locations, so a run does not touch the user's own data. It
    // comes before anything in the tests can ask for a path.
    QStandardPaths::setTestModeEnabled(true);
    AppTheme::appliquer();
}

void TestBanqueQuestions::init()
{
    // A new environment for each test keeps questions seeded by one out of the counts of the next.
    // The account is created with the supra_admin claim before a screen is opened.
    m_env = std::make_unique<EnvironnementBoutique>();
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
}

void TestBanqueQuestions::cleanup()
{
    // The screen received a reference to the container, which came from the environment. Any other
    // order would leave a live object pointing at a destroyed one.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

BanqueQuestionsExamenScreen* TestBanqueQuestions::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    auto* ecran = new BanqueQuestionsExamenScreen(*m_conteneur, m_fenetre.get());
    ecran->resize(m_fenetre->size());
    // A child widget reports itself visible once its window is shown, and many checks here rely on
    // isVisible.
    m_fenetre->show();
    return ecran;
}

// Nine groups closed at first; the badge counts the theme's active questions over the whole list (green
// from 15) whatever the search; the search is lower-cased, not trimmed and not accent-folded.
void TestBanqueQuestions::groupesBadgesEtRecherche()
{
    SessionBackend& s = m_env->session();
    // Theme A gets 14 active questions and one inactive: 15 rows but a badge of 14, just under the
    // green limit. Theme B gets 15 plus the accented one, so 16.
    for (int i = 0; i < 14; ++i)
        s.semer(QString("questions_examen_dealer/a%1").arg(i),
                questionSemee(themeA, QString("alpha %1").arg(i)));
    s.semer("questions_examen_dealer/ainactive", questionSemee(themeA, "alpha inactive", false));
    for (int i = 0; i < 15; ++i)
        s.semer(QString("questions_examen_dealer/b%1").arg(i),
                questionSemee(themeB, QString("beta %1").arg(i)));
    s.semer("questions_examen_dealer/accent", questionSemee(themeB, "Prélèvement du crédit"));
    // Its theme is not in the application's list, so it must not add a tenth group.
    s.semer("questions_examen_dealer/hors", questionSemee("Hors liste", "alpha ailleurs"));

    BanqueQuestionsExamenScreen* ecran = ouvrir();
    auto* vue = ecran->findChild<QTreeView*>("listeQuestions");
    // The groups can be there before the questions have arrived, so the count of the first badge
    // is awaited separately on the next line.
    QTRY_VERIFY_WITH_TIMEOUT(vue->isVisible() && vue->model()->rowCount() == 9, delai);
    QTRY_COMPARE_WITH_TIMEOUT(vue->model()->index(0, 1).data().toString(), QString("14 active(s)"), delai);
    QCOMPARE(vue->model()->index(1, 1).data().toString(), QString("16 active(s)"));
    QCOMPARE(vue->model()->index(2, 1).data().toString(), QString("0 active(s)"));
    QCOMPARE(vue->model()->rowCount(vue->model()->index(0, 0)), 15);
    for (int r = 0; r < 9; ++r)
        QVERIFY(!vue->isExpanded(vue->model()->index(r, 0)));
    const QColor jaune = couleurBadge(vue, 0);
    const QColor vert = couleurBadge(vue, 1);
    // Compares colour components instead of exact shades, so the theme's tints can change as long
    // as one stays greenish and the other yellowish.
    QVERIFY2(vert.green() > vert.red() && jaune.red() > jaune.blue(), qPrintable(vert.name() + jaune.name()));
    // Row 14 is the last of theme A's 15, where the inactive question comes after those numbered
    // with digits. Its extra role must carry the label "Inactive".
    QCOMPARE(vue->model()->index(14, 0, vue->model()->index(0, 0)).data(Qt::UserRole + 3).toString(),
             QString("Inactive"));
    vue->expand(vue->model()->index(0, 0));
    capturerEcran(m_fenetre.get(), "banque_questions");

    // The field wraps a line edit, and setting its text emits the change at once. The comparisons
    // below do not wait, so the filter must be applied synchronously.
    QLineEdit* recherche = ecran->findChild<AppTextField*>("recherche")->saisie();
    // Lower-cased to "prélèv", this is found in "Prélèvement du crédit". Theme B shows that one
    // row while its badge stays at 16.
    recherche->setText("PRÉLÈV");
    QCOMPARE(vue->model()->rowCount(vue->model()->index(0, 0)), 0);
    QCOMPARE(groupes(vue).at(1), QString("%1 [16 active(s)]: Prélèvement du crédit").arg(themeB));
    QCOMPARE(vue->model()->index(0, 1).data().toString(), QString("14 active(s)"));
    recherche->setText("prelev");
    QCOMPARE(vue->model()->rowCount(vue->model()->index(1, 0)), 0);
    // Matches anywhere in the statement, across words: "alpha 13" and "beta 13" both contain an a,
    // a space and 13.
    recherche->setText("a 13");
    QCOMPARE(groupes(vue).at(0), QString("%1 [14 active(s)]: alpha 13").arg(themeA));
    QCOMPARE(groupes(vue).at(1), QString("%1 [16 active(s)]: beta 13").arg(themeB));
    // No statement has a space after 13, so the untrimmed text finds nothing.
    recherche->setText("13 ");
    QCOMPARE(vue->model()->rowCount(vue->model()->index(0, 0)), 0);
    QCOMPARE(vue->model()->rowCount(vue->model()->index(1, 0)), 0);

    // A new active question turns the yellow badge green, live.
    s.semer("questions_examen_dealer/a14", questionSemee(themeA, "alpha 14"));
    QTRY_COMPARE_WITH_TIMEOUT(vue->model()->index(0, 1).data().toString(), QString("15 active(s)"), delai);
    QCOMPARE(couleurBadge(vue, 0), vert);
    // A group the user opened stays open through the live change.
    QVERIFY(vue->isExpanded(vue->model()->index(0, 0)));
}

void TestBanqueQuestions::listeIllisible()
{
    // A number in place of the statement makes the document unreadable, and the screen must say so
    // rather than show an incomplete list.
    m_env->session().semer("questions_examen_dealer/q", Carte{{"enonce", 3}});
    BanqueQuestionsExamenScreen* ecran = ouvrir();
    auto* erreur = ecran->findChild<QLabel*>("erreurQuestions");
    QTRY_VERIFY_WITH_TIMEOUT(erreur->isVisible(), delai);
    // The prefix is 9 characters long, so a size above 9 means that some detail follows it.
    QVERIFY2(erreur->text().startsWith("Erreur : ") && erreur->text().size() > 9, qPrintable(erreur->text()));
}

// The dialog: the correct answer carried by position, options renumbered "0" to "3", points read as an
// integer, a decimal or 1; a missing text keeps it open; a failed write is shown.
void TestBanqueQuestions::dialogueQuestion()
{
    SessionBackend& s = m_env->session();
    // The ids x, y, z, w are not positions, and z is third, so the dialog must select answer 2.
    // The document has neither type nor actif: the save adds the first, and the box appears ticked
    // for the second.
    s.semer("questions_examen_dealer/imp",
            Carte{{"theme", themeB},
                  {"enonce", "Quelle commission ?"},
                  {"options",
                   Liste{Carte{{"id", "x"}, {"texte", "Un"}}, Carte{{"id", "y"}, {"texte", "Deux"}},
                         Carte{{"id", "z"}, {"texte", "Trois"}}, Carte{{"id", "w"}, {"texte", "Quatre"}}}},
                  {"bonne_reponse_id", "z"},
                  {"points", 2}});
    BanqueQuestionsExamenScreen* ecran = ouvrir();
    auto* vue = ecran->findChild<QTreeView*>("listeQuestions");
    QTRY_COMPARE_WITH_TIMEOUT(vue->model()->rowCount(vue->model()->index(1, 0)), 1, delai);
    // Emits the view's signal directly instead of simulating a mouse click, so the group does not
    // need to be expanded or on screen.
    emit vue->clicked(vue->model()->index(0, 0, vue->model()->index(1, 0)));
    DialogueQuestionExamen* d = nullptr;
    QTRY_VERIFY((d = dialogueOuvert<DialogueQuestionExamen>(ecran, "dialogueQuestionExamen")));
    QCOMPARE(d->windowTitle(), QString("Modifier la question"));
    QCOMPARE(d->findChild<QComboBox*>("choixTheme")->currentText(), themeB);
    QVERIFY(d->findChild<QAbstractButton*>("bonne_2")->isChecked());
    QCOMPARE(d->findChild<AppTextField*>("option_3")->texte(), QString("Quatre"));
    QCOMPARE(d->findChild<AppTextField*>("points")->texte(), QString("2"));
    QVERIFY(d->findChild<QCheckBox*>("actif")->isChecked());

    // Spaces alone count as a missing option. The dialog stays open, and the same instance is then
    // corrected and saved.
    d->findChild<AppTextField*>("option_1")->definirTexte("   ");
    d->findChild<QAbstractButton*>("valider")->click();
    QCOMPARE(d->findChild<QLabel*>("erreurDialogue")->text(),
             QString("Énoncé et les 4 options sont obligatoires."));
    QVERIFY(d->isVisible());
    d->findChild<AppTextField*>("option_1")->definirTexte(" Deux bis ");
    d->findChild<AppTextField*>("points")->definirTexte("2.5");
    d->findChild<QCheckBox*>("actif")->setChecked(false);
    d->findChild<QAbstractButton*>("valider")->click();
    // Waits on bonne_reponse_id because it must change from "z" to "2", which proves the save has
    // arrived. The other fields are then read from one stored copy.
    QTRY_COMPARE_WITH_TIMEOUT(s.lireStocke("questions_examen_dealer/imp")->valeur("bonne_reponse_id"),
                              Valeur("2"), delai);
    const Carte modifiee = *s.lireStocke("questions_examen_dealer/imp");
    // The ids now follow the positions, and the spaces typed around "Deux bis" are gone.
    QCOMPARE(modifiee.valeur("options"),
             Valeur(Liste{Carte{{"id", "0"}, {"texte", "Un"}}, Carte{{"id", "1"}, {"texte", "Deux bis"}},
                          Carte{{"id", "2"}, {"texte", "Trois"}}, Carte{{"id", "3"}, {"texte", "Quatre"}}}));
    QCOMPARE(modifiee.valeur("points"), Valeur(2.5));
    QCOMPARE(modifiee.valeur("actif"), Valeur(false));
    QCOMPARE(modifiee.valeur("type"), Valeur("qcm"));

    // A new question: first theme, 1 point, answer A, no "Active" box; a points text that is no number
    // gives 1. The screen opens one dialog at a time: the saved one is deleted first, as when a user's
    // next click comes through the event loop.
    QTRY_VERIFY(!ecran->findChild<DialogueQuestionExamen*>());
    ecran->findChild<QAbstractButton*>("ajouterQuestion")->click();
    QTRY_VERIFY((d = dialogueOuvert<DialogueQuestionExamen>(ecran, "dialogueQuestionExamen")));
    QCOMPARE(d->windowTitle(), QString("Nouvelle question"));
    QCOMPARE(d->findChild<QComboBox*>("choixTheme")->currentText(), themeA);
    QCOMPARE(d->findChild<AppTextField*>("points")->texte(), QString("1"));
    QVERIFY(d->findChild<QAbstractButton*>("bonne_0")->isChecked());
    // The box does not exist at all for a new question, so the search returns null.
    QVERIFY(!d->findChild<QCheckBox*>("actif"));
    d->findChild<AppTextField*>("enonce")->definirTexte(" Nouvelle ");
    for (int i = 0; i < 4; ++i)
        d->findChild<AppTextField*>(QString("option_%1").arg(i))->definirTexte(QString("O%1").arg(i));
    d->findChild<QAbstractButton*>("bonne_3")->click();
    d->findChild<AppTextField*>("points")->definirTexte("beaucoup");
    d->findChild<QAbstractButton*>("valider")->click();
    // Theme A was empty, so its badge goes to 1 and the new question is its row 0, with the spaces
    // around its statement removed.
    QTRY_COMPARE_WITH_TIMEOUT(groupes(vue).at(0), QString("%1 [1 active(s)]: Nouvelle").arg(themeA), delai);
    // The document id is chosen during the save, so it is read back from the row, where
    // Qt::UserRole + 1 carries it.
    const QString id = vue->model()->index(0, 0, vue->model()->index(0, 0)).data(Qt::UserRole + 1).toString();
    const Carte creee = *s.lireStocke("questions_examen_dealer/" + id);
    QCOMPARE(creee.valeur("bonne_reponse_id"), Valeur("3"));
    QCOMPARE(creee.valeur("points"), Valeur(1));
    QCOMPARE(creee.valeur("actif"), Valeur(true));
    // The device id was not entered in the dialog: the save adds it.
    QVERIFY(creee.valeur("appareil_id").estTexte());

    // The question is gone when the edit is saved: the failure is shown, not lost.
    QTRY_VERIFY(!ecran->findChild<DialogueQuestionExamen*>());
    emit vue->clicked(vue->model()->index(0, 0, vue->model()->index(0, 0)));
    QTRY_VERIFY((d = dialogueOuvert<DialogueQuestionExamen>(ecran, "dialogueQuestionExamen")));
    // Deleted while its dialog is open, so the save aims at a document that no longer exists.
    s.effacer("questions_examen_dealer/" + id);
    d->findChild<QAbstractButton*>("valider")->click();
    BarreMessage* barre = nullptr;
    // The message bar is looked for under the window, not under the screen. The null test comes
    // first because the bar may not exist yet at the first tries.
    QTRY_VERIFY_WITH_TIMEOUT((barre = m_fenetre->findChild<BarreMessage*>()) && barre->isVisible(), delai);
    QVERIFY2(barre->texte().startsWith("Erreur : "), qPrintable(barre->texte()));
    // The failed edit must not create the document again.
    QVERIFY(!s.lireStocke("questions_examen_dealer/" + id));
}

// The import from the bank: defaults for absent values, all or nothing, its message in the bank's line.
void TestBanqueQuestions::importDepuisLEcran()
{
    SessionBackend& s = m_env->session();
    BanqueQuestionsExamenScreen* ecran = ouvrir();
    auto* vue = ecran->findChild<QTreeView*>("listeQuestions");
    QTRY_VERIFY_WITH_TIMEOUT(vue->isVisible(), delai);

    // An empty list is a valid import: it reports zero elements, not an error.
    importer(ecran, "[]");
    QTRY_COMPARE(messageImport(ecran), QString("0 élément(s) importé(s) avec succès."));

    // The first two items are valid and the third has a text in place of the options list. A
    // single arg call fills in the three %1 markers.
    importer(ecran, QString(R"([{"theme": "%1", "enonce": "q1", "actif": false, "points": 3},
                                {"theme": "%1", "enonce": "q2", "options": [{"id": "0", "texte": "A"}]},
                                {"theme": "%1", "enonce": "q3", "options": "A"}])")
                        .arg(themeA));
    QTRY_COMPARE(messageImport(ecran),
                 QString("❌ Erreur lors de l'import : Le champ options doit être une liste."));
    // The valid q1 and q2 must not have been added before q3 was refused.
    QCOMPARE(vue->model()->rowCount(vue->model()->index(0, 0)), 0);

    // No item gives options here, and one is inactive, so 3 rows are expected with a badge of 2.
    importer(ecran, QString(R"([{"theme": "%1", "enonce": "q1", "actif": false},
                                {"theme": "%1", "enonce": "q2", "points": 2.5},
                                {"theme": "%1", "enonce": "q3"}])")
                        .arg(themeA));
    QTRY_COMPARE(messageImport(ecran), QString("3 élément(s) importé(s) avec succès."));
    QTRY_COMPARE_WITH_TIMEOUT(vue->model()->rowCount(vue->model()->index(0, 0)), 3, delai);
    QCOMPARE(vue->model()->index(0, 1).data().toString(), QString("2 active(s)"));
    // Keyed by statement, so the checks below do not depend on the order of the rows or on the
    // generated ids.
    QMap<QString, Carte> parEnonce;
    for (int e = 0; e < 3; ++e) {
        const QString id =
            vue->model()->index(e, 0, vue->model()->index(0, 0)).data(Qt::UserRole + 1).toString();
        const Carte q = *s.lireStocke("questions_examen_dealer/" + id);
        parEnonce.insert(q.valeur("enonce").versTexte(), q);
    }
    QCOMPARE(parEnonce["q1"].valeur("actif"), Valeur(false));
    QCOMPARE(parEnonce["q1"].valeur("points"), Valeur(1));
    QCOMPARE(parEnonce["q2"].valeur("points"), Valeur(2.5));
    QCOMPARE(parEnonce["q3"].valeur("actif"), Valeur(true));
    // Absent options become an empty list, whereas options of the wrong type were refused above.
    QCOMPARE(parEnonce["q3"].valeur("options"), Valeur(Liste{}));
    QCOMPARE(parEnonce["q3"].valeur("type"), Valeur("qcm"));
}

// The export dialog gets every question sorted (a theme outside the nine first, then by statement in
// character-code order), with `actif` always and no `type`, and the red warning.
void TestBanqueQuestions::exportTrie()
{
    SessionBackend& s = m_env->session();
    s.semer("questions_examen_dealer/q1", questionSemee(themeB, "abeille"));
    s.semer("questions_examen_dealer/q2", questionSemee(themeB, "Zèbre", false));
    s.semer("questions_examen_dealer/q3", questionSemee("Hors liste", "zzz"));
    // Has no points, options or active flag, to show that the export fills in defaults.
    s.semer("questions_examen_dealer/q4", Carte{{"theme", themeA}, {"enonce", "sans actif"}});
    BanqueQuestionsExamenScreen* ecran = ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(estVisible(ecran->findChild<QTreeView*>("listeQuestions")), delai);
    ecran->findChild<QToolButton*>("exporterJson")->click();
    DialogueExportJson* d = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((d = dialogueOuvert<DialogueExportJson>(ecran, "dialogueExportJson")), delai);
    QCOMPARE(d->windowTitle(), QString("Exporter les questions (JSON)"));
    QCOMPARE(d->findChild<QLabel*>("avertissementExport")->text(),
             QString("Ce fichier contient les bonnes réponses : ne le partagez avec aucun candidat."));
    // Without this choice the inactive "Zèbre" might be filtered out: the full set is needed to
    // check the order.
    d->choisir(FiltreExport::tous);
    QStringList ordre;
    for (const Carte& c : d->selection()) {
        ordre << c.valeur("enonce").versTexte();
        // Comparing the key list checks the order of the keys and the absence of type at once,
        // even for q4, which was stored with two keys.
        QCOMPARE(c.cles(),
                 (QStringList{"theme", "enonce", "options", "bonne_reponse_id", "points", "actif"}));
    }
    // "zzz" leads because its theme is outside the list, then comes theme A, then theme B. There
    // "Zèbre" precedes "abeille", since capital letters have lower character codes than small
    // ones.
    QCOMPARE(ordre, (QStringList{"zzz", "sans actif", "Zèbre", "abeille"}));
    QCOMPARE(d->selection().at(1).valeur("actif"), Valeur(true));
    QCOMPARE(d->selection().at(1).valeur("points"), Valeur(1));
    d->findChild<QAbstractButton*>("fermer")->click();
}

// Widgets need an application object, which this macro creates, unlike the one used for tests of
// plain records.
QTEST_MAIN(TestBanqueQuestions)
#include "test_banque_questions.moc"
