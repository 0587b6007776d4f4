/*
 * Drives the dialogs through a parent window that is rebuilt for each test. An import test starts
 * the task, finds the open dialog under that window, fills in the text, clicks a button and only
 * then waits for the task to end. The callbacks given to the dialog record the imported list and
 * the messages in members, which the checks read afterwards. Export tests follow the same path but
 * compare the selection, the preview and the clipboard with the text from jsonExport().
 */
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "app/presentation/widgets/dialogues/export_json_dialog.h"
#include "app/presentation/widgets/dialogues/import_json_dialog.h"
#include "platform/system/presse_papiers.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

// The JSON import and export dialogs, driven as a user would.
class TestDialoguesJson final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importListeVide();
    void importRefusDansLeDialogue();
    void importEchecsApresFermeture_data();
    void importEchecsApresFermeture();
    void importAnnule();
    void exportFiltres();
    void exportApercuCoupeEtCopie();
    void texteExport();

private:
    // Starts the import dialog with callbacks that write to the members below. The caller must
    // keep the task and pass it to attendre() once the dialog has been answered.
    QCoro::Task<> importer();
    QDialog* dialogue(const QString& nom) const;
    static void cliquer(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    std::unique_ptr<QWidget> m_fenetre;
    // Without a value the importer was never called; an empty list means it was called with
    // nothing to import. The tests rely on that difference.
    std::optional<QList<Carte>> m_importes;
    QStringList m_messages;
    // Held in a member so that a test can swap in a failing importer before it opens the dialog.
    std::function<QCoro::Task<int>(QList<Carte>)> m_importer;
};

void TestDialoguesJson::init()
{
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(800, 600);
    m_fenetre->show();
    m_importes.reset();
    m_messages.clear();
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine frame.
    // Storing it in a member keeps them alive while the task runs.
    m_importer = [this](QList<Carte> elements) -> QCoro::Task<int> {
        m_importes = elements;
        co_return static_cast<int>(elements.size());
    };
}

// The open dialog of that name (one that was closed may wait for its deletion).
QDialog* TestDialoguesJson::dialogue(const QString& nom) const
{
    for (QDialog* d : m_fenetre->findChildren<QDialog*>(nom))
        if (d->isVisible())
            return d;
    // Null when no dialog of that name is on screen.
    return nullptr;
}

void TestDialoguesJson::cleanup()
{
    // Destroying the window also destroys the dialogs that are still its children, so none can be
    // found by the next test.
    m_fenetre.reset();
}

QCoro::Task<> TestDialoguesJson::importer()
{
    // The task runs up to its first suspension before the call returns, which is why the tests can
    // look for the dialog right away. Making the window its parent is what lets dialogue() find
    // it.
    return ouvrirDialogueImportJson(
        m_fenetre.get(), QStringLiteral("Une liste d'objets."),
        [this](QList<Carte> elements) { return m_importer(std::move(elements)); },
        [this](QString message) { m_messages << message; }, QStringLiteral("Importer en masse (JSON)"));
}

void TestDialoguesJson::importListeVide()
{
    QCoro::Task<> tache = importer();
    QDialog* d = dialogue(QStringLiteral("dialogueImportJson"));
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("Importer en masse (JSON)"));
    // Blank lines and spaces around the list are accepted. An empty list is valid input: the
    // importer still runs, and the message reports 0 elements.
    d->findChild<QPlainTextEdit*>(QStringLiteral("texteJson"))->setPlainText(QStringLiteral("\n\n  [] \n\n"));
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    attendre(std::move(tache));
    QCOMPARE(m_importes, std::optional<QList<Carte>>(QList<Carte>()));
    QCOMPARE(m_messages, QStringList{QStringLiteral("0 élément(s) importé(s) avec succès.")});
}

void TestDialoguesJson::importRefusDansLeDialogue()
{
    // One task serves the whole test: a refused text leaves the dialog open and the task waiting,
    // so three refusals can come before the import that ends it.
    QCoro::Task<> tache = importer();
    QDialog* d = dialogue(QStringLiteral("dialogueImportJson"));
    auto* texte = d->findChild<QPlainTextEdit*>(QStringLiteral("texteJson"));
    auto* erreur = d->findChild<QLabel*>(QStringLiteral("erreurImport"));
    // Well-formed JSON, but an object where a list is required, so the message differs from the
    // one for a syntax error.
    texte->setPlainText(QStringLiteral("{\"a\": 1}"));
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    QCOMPARE(erreur->text(), QStringLiteral("Le contenu doit être une liste JSON."));
    QVERIFY(erreur->isVisible() && d->isVisible());
    // The refused text stays in the editor, ready to be corrected.
    QCOMPARE(texte->toPlainText(), QStringLiteral("{\"a\": 1}"));

    // Cut off after the comma. The next text lacks a colon instead, so the two fail for different
    // reasons.
    texte->setPlainText(QStringLiteral("[1, "));
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    const QString premiere = erreur->text();
    QVERIFY2(premiere.startsWith(QStringLiteral("JSON invalide : ")), qPrintable(premiere));
    texte->setPlainText(QStringLiteral("{\"a\" 1}"));
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    QVERIFY(erreur->text().startsWith(QStringLiteral("JSON invalide : ")));
    // The same prefix with a different ending shows that the message carries the detail of each
    // syntax error.
    QVERIFY(erreur->text() != premiere);
    QVERIFY(d->isVisible());

    // The 2.5 must arrive as a number with its fraction, next to a plain string.
    texte->setPlainText(QStringLiteral("[{\"nom\": \"Aide\", \"ordre\": 2.5}]"));
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    attendre(std::move(tache));
    QCOMPARE(m_importes->size(), 1);
    QCOMPARE(m_importes->front(), (Carte{{"nom", "Aide"}, {"ordre", 2.5}}));
    QCOMPARE(m_messages, QStringList{QStringLiteral("1 élément(s) importé(s) avec succès.")});
}

void TestDialoguesJson::importEchecsApresFermeture_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("importeurEchoue");
    QTest::addColumn<bool>("importeurAppele");
    // The text is a list, so it passes the check made in the dialog, but 5 is not an object. The
    // importer must not run at all, not even for the valid first element.
    QTest::newRow("élément non objet") << QStringLiteral("[{\"a\":1}, 5]") << false << false;
    // Here the elements are fine and the importer itself throws.
    QTest::newRow("importeur en échec") << QStringLiteral("[{\"a\":1}, {\"a\":2}]") << true << true;
}

void TestDialoguesJson::importEchecsApresFermeture()
{
    QFETCH(QString, texte);
    QFETCH(bool, importeurEchoue);
    QFETCH(bool, importeurAppele);
    int crees = 0;
    if (importeurEchoue)
        m_importer = [this, &crees](QList<Carte> elements) -> QCoro::Task<int> {
            // Recorded before the throw, so the later check can tell that the importer was
            // reached.
            m_importes = elements;
            crees = 1;
            throw Erreur(QStringLiteral("Quota dépassé."));
            // Never reached, but its presence makes the lambda a coroutine. Without it the
            // exception would leave the call directly instead of being carried by the task.
            co_return 0;
        };
    QCoro::Task<> tache = importer();
    QDialog* d = dialogue(QStringLiteral("dialogueImportJson"));
    d->findChild<QPlainTextEdit*>(QStringLiteral("texteJson"))->setPlainText(texte);
    cliquer(d->findChild<QWidget*>(QStringLiteral("importer")));
    attendre(std::move(tache));
    QCOMPARE(m_importes.has_value(), importeurAppele);
    // Both failures give exactly one message through the callback, with the same prefix, and the
    // task itself ends normally.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().startsWith(QStringLiteral("❌ Erreur lors de l'import : ")),
             qPrintable(m_messages.front()));
    if (importeurEchoue) {
        QVERIFY(m_messages.front().endsWith(QStringLiteral("Quota dépassé.")));
        QCOMPARE(crees, 1);
    }
}

void TestDialoguesJson::importAnnule()
{
    QCoro::Task<> tache = importer();
    QDialog* d = dialogue(QStringLiteral("dialogueImportJson"));
    // This text would import without error, so the missing list and message can only come from the
    // cancel button.
    d->findChild<QPlainTextEdit*>(QStringLiteral("texteJson"))->setPlainText(QStringLiteral("[]"));
    cliquer(d->findChild<QWidget*>(QStringLiteral("annuler")));
    attendre(std::move(tache));
    QVERIFY(!m_importes);
    QVERIFY(m_messages.isEmpty());
}

void TestDialoguesJson::exportFiltres()
{
    // The third record has no "actif" key and counts as inactive, which gives 1 active, 2 inactive
    // and 3 in all.
    QCoro::Task<> tache = ouvrirDialogueExportJson(
        m_fenetre.get(), {Carte{{"actif", true}}, Carte{{"actif", false}}, Carte{}},
        QStringLiteral("questions.json"), QStringLiteral("Exporter les questions (JSON)"),
        QStringLiteral("Ce fichier contient les bonnes réponses."));
    // The cast is unchecked: it relies on this object name belonging to a DialogueExportJson.
    auto* d = static_cast<DialogueExportJson*>(dialogue(QStringLiteral("dialogueExportJson")));
    QVERIFY(d && d->isVisible());
    auto* actifs = d->findChild<QAbstractButton*>(QStringLiteral("filtreActifs"));
    auto* inactifs = d->findChild<QAbstractButton*>(QStringLiteral("filtreInactifs"));
    auto* tous = d->findChild<QAbstractButton*>(QStringLiteral("filtreTous"));
    QCOMPARE(actifs->text(), QStringLiteral("Actifs (1)"));
    QCOMPARE(inactifs->text(), QStringLiteral("Inactifs (2)"));
    QCOMPARE(tous->text(), QStringLiteral("Tous (3)"));
    // Active records are the default filter, so the first selection holds one record without any
    // click.
    QVERIFY(actifs->isChecked());
    QCOMPARE(d->selection(), (QList<Carte>{Carte{{"actif", true}}}));
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("avertissementExport"))->text(),
             QStringLiteral("Ce fichier contient les bonnes réponses."));
    capturerEcran(d, QStringLiteral("export_json"));
    cliquer(inactifs);
    QCOMPARE(d->selection(), (QList<Carte>{Carte{{"actif", false}}, Carte{}}));
    cliquer(tous);
    QCOMPARE(d->selection().size(), 3);
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("fermer")));
    // The first task must be finished before the variable takes the second one.
    attendre(std::move(tache));

    // Every record active: "Inactifs" has nothing to copy.
    tache = ouvrirDialogueExportJson(m_fenetre.get(), {Carte{{"actif", true}}}, QStringLiteral("a.json"),
                                     QStringLiteral("Export"));
    d = static_cast<DialogueExportJson*>(dialogue(QStringLiteral("dialogueExportJson")));
    // With no warning text passed, the label is not created at all, rather than left empty.
    QVERIFY(!d->findChild<QLabel*>(QStringLiteral("avertissementExport")));
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("filtreInactifs")));
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("apercuJson"))->text(),
             QStringLiteral("(aucun élément pour ce filtre)"));
    QVERIFY(!d->findChild<QAbstractButton*>(QStringLiteral("copier"))->isEnabled());
    // Called directly because the disabled button would ignore a click; the method has its own
    // answer for an empty selection.
    d->copier();
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("messageExport"))->text(),
             QStringLiteral("Rien à exporter avec ce filtre."));
    d->reject();
    attendre(std::move(tache));
}

void TestDialoguesJson::exportApercuCoupeEtCopie()
{
    // Size of the JSON around an empty value: 23 characters with the layout checked in
    // texteExport(). Filling the value with 1501 - 23 = 1478 letters gives a total of 1501, one
    // past the preview limit.
    const qsizetype cadre = jsonExport({Carte{{"t", ""}}}).size();
    const QString long1501(1501 - cadre, QChar(u'é'));
    QCoro::Task<> tache =
        ouvrirDialogueExportJson(m_fenetre.get(), {Carte{{"t", long1501}}},
                                 QStringLiteral("articles_aide.json"), QStringLiteral("Export"));
    auto* d = static_cast<DialogueExportJson*>(dialogue(QStringLiteral("dialogueExportJson")));
    // The record has no "actif" key, so the default filter would leave nothing to show.
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("filtreTous")));
    const QString complet = jsonExport(d->selection());
    QCOMPARE(complet.size(), 1501);
    // Only the preview is cut at 1500 characters and given a note. The copy below must hold all
    // 1501.
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("apercuJson"))->text(),
             complet.left(1500) + QStringLiteral("\n… (aperçu : le JSON complet est copié)"));
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("copier")));
    QCOMPARE(texteCopie(), complet);
    d->reject();
    attendre(std::move(tache));

    // Twelve records copied; a change of filter removes the message.
    QList<Carte> articles;
    for (int i = 0; i < 12; ++i)
        articles.append(Carte{{"titre", QStringLiteral("Article %1").arg(i)}, {"actif", true}});
    tache = ouvrirDialogueExportJson(m_fenetre.get(), articles, QStringLiteral("articles_aide.json"),
                                     QStringLiteral("Exporter les articles (JSON)"));
    d = static_cast<DialogueExportJson*>(dialogue(QStringLiteral("dialogueExportJson")));
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("copier")));
    auto* message = d->findChild<QLabel*>(QStringLiteral("messageExport"));
    QCOMPARE(message->text(),
             QStringLiteral("12 élément(s) copié(s). Collez-les dans un fichier « articles_aide.json »."));
    QVERIFY(message->isVisible());
    QCOMPARE(texteCopie(), jsonExport(articles));
    // All twelve records are active, so the selection stays the same; the change of filter alone
    // hides the message.
    cliquer(d->findChild<QAbstractButton*>(QStringLiteral("filtreTous")));
    QVERIFY(!message->isVisible());
    d->reject();
    attendre(std::move(tache));
}

void TestDialoguesJson::texteExport()
{
    // Fixes the exact layout: two spaces per level, and a whole number written without a fraction.
    QCOMPARE(jsonExport({Carte{{"a", 1}}}), QStringLiteral("[\n  {\n    \"a\": 1\n  }\n]"));
    // Keys keep their insertion order, "z" before "a". The double 2.0 keeps its decimal and the
    // accented letter is not escaped.
    QCOMPARE(jsonExport({Carte{{"z", 2.0}, {"a", "Côte"}}}),
             QStringLiteral("[\n  {\n    \"z\": 2.0,\n    \"a\": \"Côte\"\n  }\n]"));
}

QTEST_MAIN(TestDialoguesJson)
#include "test_dialogues_json.moc"
