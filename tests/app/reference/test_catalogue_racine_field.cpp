/*
 * Drives the sector picker through its box, its search dialog and its signal, on a list of three
 * active sectors and one inactive. Clicking the box opens the dialog, typed text filters the rows,
 * and clicking a row only emits the id: the box shows the new name once the caller passes that id
 * back. Each case gets a fresh field from init, which cleanup destroys.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "app/presentation/widgets/reference/catalogue_racine_field.h"

namespace
{

// Also the text expected in the box whenever the id has no match in the list.
const QString indication = QStringLiteral("Rechercher un secteur...");

// Only "s-mine" is inactive. The search results are expected in this order.
QList<AppSecteurActivite> secteurs()
{
    return {{"s-commerce", "Commerce général", true},
            {"s-beaute", "Beauté & bien-être", true},
            {"s-sante", "Santé", true},
            {"s-mine", "Mines", false}};
}

// A hidden list counts as empty, whatever rows it may still hold. isHidden looks at the widget's
// own flag, so the result does not depend on the dialog being shown.
QStringList lignes(const DialogueRecherche* dialogue)
{
    QStringList noms;
    const auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("resultats"));
    if (liste->isHidden())
        return noms;
    for (int i = 0; i < liste->count(); ++i)
        noms << liste->item(i)->text();
    return noms;
}

} // namespace

// The activity-sector picker, driven as a user would.
class TestCatalogueRacineField final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boite_data();
    void boite();
    void rechercheSurLesSecteursActifs_data();
    void rechercheSurLesSecteursActifs();
    void choixEtFermetureSansChoix();
    void desactiveNOuvrePas();

private:
    DialogueRecherche* ouvrir();

    std::unique_ptr<CatalogueRacineField> m_champ;
};

void TestCatalogueRacineField::init()
{
    m_champ = std::make_unique<CatalogueRacineField>(QStringLiteral("Secteur d'activité"), indication);
    m_champ->definirSecteurs(secteurs());
    m_champ->show();
}

void TestCatalogueRacineField::cleanup()
{
    m_champ.reset();
}

// Returns null when the click opened nothing, which desactiveNOuvrePas relies on.
DialogueRecherche* TestCatalogueRacineField::ouvrir()
{
    QTest::mouseClick(m_champ->findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    return m_champ->dialogue();
}

void TestCatalogueRacineField::boite_data()
{
    QTest::addColumn<QString>("id"); // "" for none
    QTest::addColumn<bool>("actifsSeulement");
    QTest::addColumn<QString>("texte");
    QTest::newRow("aucun choix") << "" << false << indication;
    QTest::newRow("secteur choisi") << "s-sante" << false << "Santé";
    QTest::newRow("id inconnu de la liste") << "s-disparu" << false << indication;
    // Inactive sectors are kept out of the search, but one already chosen still shows its name if
    // the list contains it.
    QTest::newRow("secteur inactif dans la liste entière") << "s-mine" << false << "Mines";
    QTest::newRow("secteur devenu inactif, écran qui ne passe que les actifs")
        << "s-mine" << true << indication;
}

void TestCatalogueRacineField::boite()
{
    QFETCH(QString, id);
    QFETCH(bool, actifsSeulement);
    QFETCH(QString, texte);
    // Replaces the full list given by init, so "s-mine" becomes an unknown id and the box falls
    // back to the hint.
    if (actifsSeulement) {
        QList<AppSecteurActivite> actifs;
        for (const AppSecteurActivite& s : secteurs())
            if (s.actif)
                actifs << s;
        m_champ->definirSecteurs(actifs);
    }
    m_champ->definirSecteurId(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    QCOMPARE(m_champ->texteAffiche(), texte);
    QCOMPARE(m_champ->findChild<QLabel*>(QStringLiteral("texteSelection"))->text(), texte);
}

void TestCatalogueRacineField::rechercheSurLesSecteursActifs_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QStringList>("attendus");
    QTest::newRow("vide: tous les actifs, inactif exclu")
        << "" << QStringList{"Commerce général", "Beauté & bien-être", "Santé"};
    // Accents are ignored: "beaute" finds "Beauté".
    QTest::newRow("sans accent") << "beaute" << QStringList{"Beauté & bien-être"};
    // Case and outer blanks are ignored as well: "  SANTE " is searched like "sante".
    QTest::newRow("majuscules et blancs") << "  SANTE " << QStringList{"Santé"};
    // The text may match inside a word: "merce" is part of "Commerce".
    QTest::newRow("contenu dans le nom") << "merce" << QStringList{"Commerce général"};
    QTest::newRow("secteur inactif introuvable") << "mines" << QStringList{};
}

void TestCatalogueRacineField::rechercheSurLesSecteursActifs()
{
    QFETCH(QString, saisie);
    QFETCH(QStringList, attendus);
    DialogueRecherche* dialogue = ouvrir();
    QVERIFY(dialogue);
    QTRY_VERIFY(dialogue->isVisible());
    QVERIFY(dialogue->maximumHeight() <= 480);
    auto* recherche = dialogue->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher..."));
    QTest::keyClicks(recherche, saisie);
    QCOMPARE(lignes(dialogue), attendus);
    // isVisibleTo asks whether the label would show with its dialog. It must appear exactly when
    // no row is expected.
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("aucunResultat"))->isVisibleTo(dialogue),
             attendus.isEmpty());
    dialogue->reject();
}

void TestCatalogueRacineField::choixEtFermetureSansChoix()
{
    QSignalSpy choix(m_champ.get(), &CatalogueRacineField::secteurChoisi);
    DialogueRecherche* dialogue = ouvrir();
    QTRY_VERIFY(dialogue->isVisible());
    dialogue->reject();
    // The field lets go of a closed dialog, perhaps a little later, so the second opening waits
    // for that.
    QTRY_VERIFY(!m_champ->dialogue());
    QCOMPARE(choix.count(), 0);

    dialogue = ouvrir();
    QTRY_VERIFY(dialogue->isVisible());
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("recherche")), QStringLiteral("sant"));
    auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("resultats"));
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list. "sant" leaves "Santé" as the first row.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    QTRY_COMPARE(choix.count(), 1);
    QCOMPARE(choix.first().first().toString(), QStringLiteral("s-sante"));
    // The caller keeps the id: the box changes only when it is passed back.
    QCOMPARE(m_champ->texteAffiche(), indication);
    m_champ->definirSecteurId(QStringLiteral("s-sante"));
    QCOMPARE(m_champ->texteAffiche(), QStringLiteral("Santé"));
}

void TestCatalogueRacineField::desactiveNOuvrePas()
{
    m_champ->definirSecteurId(QStringLiteral("s-beaute"));
    m_champ->setEnabled(false);
    // Qt delivers no mouse click to a disabled widget, and the box is disabled along with its
    // field. The chosen name stays displayed.
    QVERIFY(!ouvrir());
    QCOMPARE(m_champ->texteAffiche(), QStringLiteral("Beauté & bien-être"));
}

QTEST_MAIN(TestCatalogueRacineField)
#include "test_catalogue_racine_field.moc"
