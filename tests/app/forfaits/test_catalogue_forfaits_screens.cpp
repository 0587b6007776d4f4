/*
 * Drives the plan and add-on screens through their widgets, then compares what they show with what
 * the backend stored. A test seeds the documents it needs, opens a screen with ouvrir<>(), finds
 * cards and dialogs by object name, and clicks or types as a user would. Answers come back through
 * the event loop, so results are polled with the QTRY macros, while checks the dialog makes at
 * once are read directly. The environment, container and screen are members that init() and
 * cleanup() renew around each test function and each data row.
 */
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/presentation/screens/forfaits/addons_forfait_screen.h"
#include "app/presentation/screens/forfaits/forfaits_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/forfaits/selecteur_ciblage_dialog.h"
#include "backend/http/controle_acces_regles.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The administrators' plan and add-on catalogues on the real backend: the dialog's checks and what it
// saves, the freemium plan's targeting, the delete guard, the welcome add-on, the access rule.
class TestCatalogueForfaitsScreens final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saisieForfait_data();
    void saisieForfait();
    void ciblageEnConflit_data();
    void ciblageEnConflit();
    void freemiumSansCiblage();
    void nomSeulSansQuestion();
    void ciblageEditeDansLeDialogue();
    void echecEnregistrement();
    void suppressionGardee();
    void secondAddonDeBienvenue();
    void accesRestreint();

private:
    // The screen type is the template argument, so the same helpers serve ForfaitsScreen and
    // AddonsForfaitScreen, whose cards and dialogs share their object names.
    template <typename Ecran> void ouvrir();
    QDialog* dialogueOuvert(const QString& nom) const;
    void remplir(QDialog* dialogue, const QString& champ, const QString& texte);
    QWidget* carte(const QString& id) const;
    QStringList idsCartes() const;

    // Each of these three relies on the one before it: the container comes from the environment,
    // and the screen is built on a reference to the container.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_ecran;
};

void TestCatalogueForfaitsScreens::init()
{
    // A new environment for each run, with an administrator signed in; accesRestreint() is the
    // test that then moves to another kind of account.
    m_env = std::make_unique<EnvironnementBoutique>();
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
}

void TestCatalogueForfaitsScreens::cleanup()
{
    // Users go before what they use: the screen holds a reference to the container, so it is
    // destroyed first and the environment last.
    m_ecran.reset();
    m_conteneur.reset();
    m_env.reset();
}

template <typename Ecran> void TestCatalogueForfaitsScreens::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_ecran = std::make_unique<Ecran>(*m_conteneur);
    m_ecran->resize(1366, 768);
    // The screen must really be shown: isVisible() is false for a child of a hidden window, and
    // the lookups below pass over invisible widgets.
    m_ecran->show();
}

QDialog* TestCatalogueForfaitsScreens::dialogueOuvert(const QString& nom) const
{
    // A closed dialog can remain a child of the screen under the same name, so the search goes on
    // until a visible one is found. Null means none is open, which lets callers poll this inside
    // QTRY_VERIFY.
    for (QDialog* d : m_ecran->findChildren<QDialog*>(nom))
        if (d->isVisible())
            return d;
    return nullptr;
}

void TestCatalogueForfaitsScreens::remplir(QDialog* dialogue, const QString& champ, const QString& texte)
{
    // AppTextField wraps the line edit that receives the keys. Text goes in as key presses after a
    // clear, so the field reacts as it does to a user; an empty text just leaves it empty. The
    // dialog must hold a field of that name.
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, texte);
}

QWidget* TestCatalogueForfaitsScreens::carte(const QString& id) const
{
    // Cards are named "element_" followed by the document id. Hidden ones of the same name are
    // passed over, and null means that no such card is shown at the moment.
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("element_") + id))
        if (c->isVisible())
            return c;
    return nullptr;
}

QStringList TestCatalogueForfaitsScreens::idsCartes() const
{
    QStringList ids;
    for (const QWidget* c : m_ecran->findChildren<QWidget*>())
        if (c->isVisible() && c->objectName().startsWith(QLatin1String("element_")))
            ids.append(c->objectName().mid(8));
    return ids;
}

void TestCatalogueForfaitsScreens::saisieForfait_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("tarif");
    QTest::addColumn<QString>("duree");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("tarifStocke");
    QTest::addColumn<QVariant>("dureeStockee");
    // A row with this message is a refused entry: its two stored values stay invalid QVariants,
    // and the test returns before it would read them.
    const QString invalide = QStringLiteral("Nom et tarif valides requis.");
    QTest::newRow("tarif négatif") << "Basic"
                                   << "-1"
                                   << "30" << invalide << QVariant() << QVariant();
    QTest::newRow("tarif pas un nombre") << "Basic"
                                         << "deux"
                                         << "30" << invalide << QVariant() << QVariant();
    // An empty price is refused and not taken for zero; the "tarif 0" row shows that a typed 0 is
    // a valid price.
    QTest::newRow("tarif vide") << "Basic"
                                << ""
                                << "30" << invalide << QVariant() << QVariant();
    QTest::newRow("nom blanc") << "   "
                               << "100"
                               << "30" << invalide << QVariant() << QVariant();
    // A duration that is not a number does not block the save: "un mois" is stored as 30 days.
    QTest::newRow("tarif 0, durée non numérique")
        << "Basic"
        << "0"
        << "un mois" << QString() << QVariant(qint64(0)) << QVariant(qint64(30));
    // A decimal duration is kept as a double, so 7.5 is neither rounded nor replaced by the 30 of
    // the row above.
    QTest::newRow("durée décimale") << "Basic"
                                    << "2000"
                                    << "7.5" << QString() << QVariant(qint64(2000)) << QVariant(7.5);
}

// A refused entry keeps the dialog open with its message and saves nothing; an accepted one is stored
// with its numbers as typed (an integer stays an integer).
void TestCatalogueForfaitsScreens::saisieForfait()
{
    QFETCH(QString, nom);
    QFETCH(QString, tarif);
    QFETCH(QString, duree);
    QFETCH(QString, message);
    QFETCH(QVariant, tarifStocke);
    QFETCH(QVariant, dureeStockee);
    ouvrir<ForfaitsScreen>();
    // The empty-list label shows that the catalogue has answered, so a card seen later can come
    // only from this save.
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("aucunElement"))));
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("ajouterElement")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    // The assignment is part of the polled expression: the lookup is repeated until it finds an
    // open dialog, and the pointer is then ready for use. The other dialogs of these tests are
    // awaited in the same way.
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
             QStringLiteral("Nouveau forfait"));
    remplir(dialogue, QStringLiteral("champNom"), nom);
    remplir(dialogue, QStringLiteral("champTarif"), tarif);
    remplir(dialogue, QStringLiteral("champDuree"), duree);
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    if (!message.isEmpty()) {
        // The message is compared without waiting, so the entry must be checked within the click
        // itself, before anything is sent to the backend.
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageDialogue"))->text(), message);
        QVERIFY(dialogue->isVisible());
        dialogue->findChild<QAbstractButton*>(QStringLiteral("annuler"))->click();
        // One turn of the event loop, so that work queued by the two clicks runs before the list
        // is checked for a card.
        QTest::qWait(0);
        QVERIFY(idsCartes().isEmpty());
        return;
    }
    QTRY_COMPARE(idsCartes().size(), 1);
    // The id is chosen when the plan is saved, so it is taken from the one card shown and then
    // used to read the stored document.
    const Carte stocke = *m_env->session().lireStocke(QStringLiteral("forfaits/") + idsCartes().front());
    const auto valeur = [](const QVariant& v) {
        return v.typeId() == QMetaType::Double ? Valeur(v.toDouble()) : Valeur(v.toLongLong());
    };
    QCOMPARE(stocke.valeur(QStringLiteral("tarif_mensuel_enc")), valeur(tarifStocke));
    QCOMPARE(stocke.valeur(QStringLiteral("duree_jours")), valeur(dureeStockee));
    // The description was never filled in, and must read as an empty Valeur, not as an empty text.
    QCOMPARE(stocke.valeur(QStringLiteral("description")), Valeur());
    QCOMPARE(carte(idsCartes().front())->findChild<QLabel*>(QStringLiteral("tarif"))->text(),
             QStringLiteral("Tarif : %1 crédits Talvo").arg(tarifStocke.toLongLong()));
}

void TestCatalogueForfaitsScreens::ciblageEnConflit_data()
{
    QTest::addColumn<QStringList>("boutiquesExclues");
    QTest::addColumn<QString>("criteres");
    QTest::newRow("pays seul") << QStringList() << "Pays";
    // The criteria in conflict are listed in one message, countries before shops, separated by a
    // comma.
    QTest::newRow("pays et boutiques") << QStringList{QStringLiteral("b1")} << "Pays, Boutiques";
}

void TestCatalogueForfaitsScreens::ciblageEnConflit()
{
    QFETCH(QStringList, boutiquesExclues);
    QFETCH(QString, criteres);
    // The country CM is in conflict in both rows; a non-empty shop list adds a second conflict by
    // going into the included and the excluded shops alike.
    Carte ciblage{{"pays_inclus", listeTextes({QStringLiteral("CM")})},
                  {"pays_exclus", listeTextes({QStringLiteral("CM")})}};
    if (!boutiquesExclues.isEmpty()) {
        ciblage.inserer(QStringLiteral("boutiques_incluses"), listeTextes(boutiquesExclues));
        ciblage.inserer(QStringLiteral("boutiques_exclues"), listeTextes(boutiquesExclues));
    }
    // The conflict is already in the stored plan, so the test needs no edit: pressing save on an
    // untouched dialog must still be refused.
    m_env->session().semer(QStringLiteral("forfaits/f1"),
                           Carte{{"nom", "Ciblé"}, {"tarif_mensuel_enc", 100}, {"ciblage", ciblage}});
    ouvrir<ForfaitsScreen>();
    QTRY_VERIFY(carte(QStringLiteral("f1")));
    QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageDialogue"))->text(),
                 QStringLiteral("Ciblage incohérent : une même valeur est à la fois autorisée et exclue (") +
                     criteres + QStringLiteral(")."));
    QVERIFY(dialogue->isVisible());
}

// Ticking freemium on a targeted plan skips the conflict check and asks to confirm the targeting
// change; "Non" keeps the dialog, "Enregistrer" saves a freemium plan without targeting.
void TestCatalogueForfaitsScreens::freemiumSansCiblage()
{
    // Seeded with the same CM conflict as in ciblageEnConflit(). Getting the question instead of
    // the conflict message is what shows that the check was skipped.
    m_env->session().semer(QStringLiteral("forfaits/f1"),
                           Carte{{"nom", "Ciblé"},
                                 {"tarif_mensuel_enc", 100},
                                 {"ciblage", Carte{{"pays_inclus", listeTextes({QStringLiteral("CM")})},
                                                   {"pays_exclus", listeTextes({QStringLiteral("CM")})}}}});
    ouvrir<ForfaitsScreen>();
    QTRY_VERIFY(carte(QStringLiteral("f1")));
    QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    // Opened from a card, the dialog is in edit mode: another title than for a new plan, and the
    // stored price already in its field.
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
             QStringLiteral("Modifier le forfait"));
    QCOMPARE(dialogue->findChild<AppTextField*>(QStringLiteral("champTarif"))->texte(),
             QStringLiteral("100"));
    dialogue->findChild<QCheckBox*>(QStringLiteral("caseDrapeau"))->click();
    // The first pass answers no, the second yes. The box stays ticked in between, so pressing save
    // again must ask the question a second time.
    for (const bool enregistrer : {false, true}) {
        dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
        QDialog* question = nullptr;
        QTRY_VERIFY((question = dialogueOuvert(QStringLiteral("dialogueConfirmation"))));
        QCOMPARE(question->windowTitle(), QStringLiteral("Modifier le ciblage ?"));
        question
            ->findChild<QPushButton*>(enregistrer ? QStringLiteral("boutonConfirmer")
                                                  : QStringLiteral("boutonAnnuler"))
            ->click();
        if (!enregistrer) {
            // The refused question has to be gone before the next pass, which would otherwise find
            // it still open and press its button instead of that of a new one.
            QTRY_VERIFY(!dialogueOuvert(QStringLiteral("dialogueConfirmation")));
            QVERIFY(dialogue->isVisible());
        }
    }
    // The plan exists from the start, so the poll waits for its flag to change rather than for the
    // document to appear.
    QTRY_VERIFY(m_env->session().lireStocke(QStringLiteral("forfaits/f1"))->valeur("est_freemium") ==
                Valeur(true));
    // The key itself must be gone; an empty targeting map left in the document would fail here.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("forfaits/f1"))->contient(QStringLiteral("ciblage")));
}

void TestCatalogueForfaitsScreens::nomSeulSansQuestion()
{
    // Renaming a plan leaves its targeting alone, so no question is due. The list is seeded as SN,
    // CM, which is not alphabetical, so that a save that sorted it would be noticed.
    m_env->session().semer(QStringLiteral("forfaits/f1"),
                           Carte{{"nom", "Ciblé"},
                                 {"tarif_mensuel_enc", 100},
                                 {"ciblage", Carte{{"pays_inclus", listeTextes({"SN", "CM"})}}}});
    ouvrir<ForfaitsScreen>();
    QTRY_VERIFY(carte(QStringLiteral("f1")));
    QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    remplir(dialogue, QStringLiteral("champNom"), QStringLiteral("Premium"));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(m_env->session().lireStocke(QStringLiteral("forfaits/f1"))->valeur("nom"),
                 Valeur("Premium"));
    // Checked once the new name is stored: by then a question that held back the save would have
    // kept the wait above from ending.
    QVERIFY(!dialogueOuvert(QStringLiteral("dialogueConfirmation")));
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("forfaits/f1"))
                 ->valeur("ciblage")
                 .carte()
                 .valeur(QStringLiteral("pays_inclus")),
             Valeur(listeTextes({"SN", "CM"})));
}

// The dialog's editor: hidden while freemium is ticked (its targeting kept), the same values in
// another order saved without the question, a real change saved after it.
void TestCatalogueForfaitsScreens::ciblageEditeDansLeDialogue()
{
    // Both countries exist and are active, so their chips have names to show and the picker can
    // offer SN again after its removal.
    m_env->session().semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"actif", true}});
    m_env->session().semer(QStringLiteral("pays/SN"), Carte{{"nom", "Sénégal"}, {"actif", true}});
    m_env->session().semer(QStringLiteral("forfaits/f1"),
                           Carte{{"nom", "Ciblé"},
                                 {"tarif_mensuel_enc", 100},
                                 {"ciblage", Carte{{"pays_inclus", listeTextes({"SN", "CM"})}}}});
    ouvrir<ForfaitsScreen>();
    // QTRY_VERIFY returns without a value when it fails, which a lambda that returns a pointer
    // cannot do. This one waits up to 5 seconds with qWaitFor() and may give null, so callers
    // check it with QVERIFY.
    const auto ouvrirDialogue = [this] {
        QTest::mouseClick(carte(QStringLiteral("f1")), Qt::LeftButton);
        QDialog* d = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (d = dialogueOuvert(QStringLiteral("dialogueCatalogue"))) != nullptr; }, 5000);
        return d;
    };
    // Looks the chip up afresh for each use, since a change of the list may replace its widgets.
    // The cast on the last line gives both returns the same type, which the lambda needs.
    const auto puce = [](QDialog* d, const QString& id) {
        for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("puce_pays_inclus_") + id))
            if (w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(carte(QStringLiteral("f1")));
    QDialog* dialogue = ouvrirDialogue();
    QVERIFY(dialogue);
    auto* editeur = dialogue->findChild<QWidget*>(QStringLiteral("ciblageForfaitEditeur"));
    QVERIFY(editeur->isVisible());
    QTRY_VERIFY(puce(dialogue, QStringLiteral("SN")));
    capturerEcran(dialogue, QStringLiteral("dialogue_forfait_ciblage"));
    auto* freemium = dialogue->findChild<QCheckBox*>(QStringLiteral("caseDrapeau"));
    // Ticked, then unticked: the editor must follow each click at once, and the SN chip must still
    // be there when it comes back.
    freemium->click();
    QVERIFY(!editeur->isVisible());
    freemium->click();
    QVERIFY(editeur->isVisible());
    QVERIFY(puce(dialogue, QStringLiteral("SN")));

    // SN out, then back in: CM, SN holds the same values.
    puce(dialogue, QStringLiteral("SN"))->findChild<QToolButton*>(QStringLiteral("retirer"))->click();
    QTRY_VERIFY(!puce(dialogue, QStringLiteral("SN")));
    QTRY_VERIFY(puce(dialogue, QStringLiteral("CM")));
    for (auto* b : dialogue->findChildren<QToolButton*>(QStringLiteral("choisir_pays_inclus")))
        if (b->isVisible())
            b->click();
    SelecteurCiblageDialog* selecteur = nullptr;
    // The pointer is tested before isVisible() is called on it, because the picker may not exist
    // yet at the first polls.
    QTRY_VERIFY((selecteur = dialogue->findChild<SelecteurCiblageDialog*>()) && selecteur->isVisible());
    auto* vue = selecteur->findChild<QListWidget*>(QStringLiteral("elementsCiblage"));
    // Rows are list items, not widgets: the row is recognised by the id in Qt::UserRole, and the
    // click goes to the viewport at the centre of its rectangle.
    for (int i = 0; i < vue->count(); ++i)
        if (vue->item(i)->data(Qt::UserRole).toString() == QLatin1String("SN"))
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {},
                              vue->visualItemRect(vue->item(i)).center());
    // Gives the list a turn of the event loop to take in the click before the picker is validated.
    QTest::qWait(0);
    selecteur->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(puce(dialogue, QStringLiteral("SN")));
    // The new name gives the wait something to see, since a targeting with the same values in
    // another order would leave nothing else to look for.
    remplir(dialogue, QStringLiteral("champNom"), QStringLiteral("Premium"));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(m_env->session().lireStocke(QStringLiteral("forfaits/f1"))->valeur("nom"),
                 Valeur("Premium"));
    QVERIFY(!dialogueOuvert(QStringLiteral("dialogueConfirmation")));

    // Both waits come before the plan is reopened: the first so that ouvrirDialogue() cannot
    // return the old dialog, the second so that the card already carries the saved plan.
    QTRY_VERIFY(!dialogueOuvert(QStringLiteral("dialogueCatalogue")));
    QTRY_COMPARE(carte(QStringLiteral("f1"))->findChild<QLabel*>(QStringLiteral("titre"))->text(),
                 QStringLiteral("Premium"));
    dialogue = ouvrirDialogue();
    QVERIFY(dialogue);
    QTRY_VERIFY(puce(dialogue, QStringLiteral("CM")));
    // Removing CM leaves SN alone, a different set of values this time, so the question must
    // appear before the save.
    puce(dialogue, QStringLiteral("CM"))->findChild<QToolButton*>(QStringLiteral("retirer"))->click();
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QDialog* question = nullptr;
    QTRY_VERIFY((question = dialogueOuvert(QStringLiteral("dialogueConfirmation"))));
    QCOMPARE(question->windowTitle(), QStringLiteral("Modifier le ciblage ?"));
    question->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->click();
    QTRY_COMPARE(m_env->session()
                     .lireStocke(QStringLiteral("forfaits/f1"))
                     ->valeur("ciblage")
                     .carte()
                     .valeur(QStringLiteral("pays_inclus")),
                 Valeur(listeTextes({"SN"})));
}

// A save the backend refuses: the dialog is closed and "Erreur : " with the failure stands above the
// list.
void TestCatalogueForfaitsScreens::echecEnregistrement()
{
    // The rule installed here refuses writes under "forfaits/", a new plan included; the catalogue
    // itself can still be read, as the empty-list label awaited next shows.
    m_env->session().backend().serveur().executer([](ServeurBackend& s) {
        s.services().regles()->definirRefusEcritureEssai(
            [](const QString& chemin, const std::optional<Carte>&, const std::optional<Carte>&) {
                return chemin.startsWith(QLatin1String("forfaits/"));
            });
    });
    ouvrir<ForfaitsScreen>();
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("aucunElement"))));
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("ajouterElement")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    remplir(dialogue, QStringLiteral("champNom"), QStringLiteral("Basic"));
    remplir(dialogue, QStringLiteral("champTarif"), QStringLiteral("2000"));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!dialogueOuvert(QStringLiteral("dialogueCatalogue")));
    const auto* erreur = m_ecran->findChild<QLabel*>(QStringLiteral("erreurCatalogue"));
    QTRY_VERIFY(erreur->isVisible());
    // "Erreur : " is 9 characters long, so a longer text means that the failure has a description
    // after the prefix.
    QVERIFY2(erreur->text().startsWith(QStringLiteral("Erreur : ")) && erreur->text().size() > 9,
             qPrintable(erreur->text()));
    // Polled and not read once, so a card that showed up briefly before the refusal would not fail
    // the test, as long as it goes away.
    QTRY_VERIFY(idsCartes().isEmpty());
    m_env->session().backend().serveur().executer(
        [](ServeurBackend& s) { s.services().regles()->definirRefusEcritureEssai({}); });
}

// A plan a shop holds: the guard's message above the list, the plan kept.
void TestCatalogueForfaitsScreens::suppressionGardee()
{
    m_env->session().semer(QStringLiteral("forfaits/basic"),
                           Carte{{"nom", "Basic"}, {"tarif_mensuel_enc", 2000}});
    // The shop refers to the plan by its document id in forfait_id; this link is what blocks the
    // deletion.
    m_env->session().semer(QStringLiteral("boutiques/b1"),
                           Carte{{"nom_enc", "Chez Awa"}, {"forfait_id", "basic"}});
    ouvrir<ForfaitsScreen>();
    QTRY_VERIFY(carte(QStringLiteral("basic")));
    capturerEcran(m_ecran.get(), QStringLiteral("forfaits_screen"));
    QTest::mouseClick(carte(QStringLiteral("basic"))->findChild<QWidget*>(QStringLiteral("supprimer")),
                      Qt::LeftButton);
    QDialog* question = nullptr;
    QTRY_VERIFY((question = dialogueOuvert(QStringLiteral("dialogueConfirmation"))));
    QCOMPARE(question->windowTitle(), QStringLiteral("Supprimer \"Basic\" ?"));
    question->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->click();
    const auto* erreur = m_ecran->findChild<QLabel*>(QStringLiteral("erreurCatalogue"));
    // A hidden label counts as an empty text, so the wait ends only when the message is both right
    // and shown. The refusal comes after the user has confirmed.
    QTRY_COMPARE(
        erreur->isVisible() ? erreur->text() : QString(),
        QStringLiteral("Ce forfait est assigné à au moins une boutique et ne peut pas être supprimé."));
    QVERIFY(m_env->session().lireStocke(QStringLiteral("forfaits/basic")));
}

void TestCatalogueForfaitsScreens::secondAddonDeBienvenue()
{
    // The first welcome add-on is active. Saving a second one must switch this one off, so that
    // two are not active together.
    m_env->session().semer(
        QStringLiteral("addons_forfait/a1"),
        Carte{{"nom", "Accueil"}, {"tarif_mensuel_enc", 0}, {"statut", "actif"}, {"est_bienvenue", true}});
    ouvrir<AddonsForfaitScreen>();
    QTRY_VERIFY(carte(QStringLiteral("a1")));
    QCOMPARE(carte(QStringLiteral("a1"))->findChild<QLabel*>(QStringLiteral("statut"))->text(),
             QStringLiteral("Actif"));
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("ajouterElement")), Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = dialogueOuvert(QStringLiteral("dialogueCatalogue"))));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
             QStringLiteral("Nouvel add-on"));
    remplir(dialogue, QStringLiteral("champNom"), QStringLiteral("Bienvenue 2"));
    remplir(dialogue, QStringLiteral("champTarif"), QStringLiteral("500"));
    // The same object name as the freemium box of a plan; on this screen the box marks the welcome
    // add-on.
    dialogue->findChild<QCheckBox*>(QStringLiteral("caseDrapeau"))->click();
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(idsCartes().size(), 2);
    // Waited for apart from the new card, since the change of a1 may reach the list after it.
    QTRY_COMPARE(carte(QStringLiteral("a1"))->findChild<QLabel*>(QStringLiteral("statut"))->text(),
                 QStringLiteral("Inactif"));
}

void TestCatalogueForfaitsScreens::accesRestreint()
{
    // A shop owner takes the place of the administrator signed in by init(), so the screen must
    // show its restricted notice.
    m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    ouvrir<ForfaitsScreen>();
    QTRY_COMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                 QStringLiteral("— Accès restreint —"));
    // The text alone proves nothing about what the user sees, so the label must also be visible.
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
    // The add button is clicked all the same: without the right to manage plans, the click must
    // not open the dialog.
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("ajouterElement")), Qt::LeftButton);
    QTest::qWait(0);
    QVERIFY(!dialogueOuvert(QStringLiteral("dialogueCatalogue")));
    ouvrir<AddonsForfaitScreen>();
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
}

// Widgets need a full QApplication, which QTEST_MAIN creates before it runs the tests.
QTEST_MAIN(TestCatalogueForfaitsScreens)
#include "test_catalogue_forfaits_screens.moc"
