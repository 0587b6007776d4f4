/*
 * Drives the quick stock entry screen with mouse, keyboard and emitted signals, then checks its
 * labels, the map sent to the server and the stored result. For each test the fixture makes a shop
 * with articles, locations and a supplier, a helper opens the screen on the fixture's container,
 * and cleanup tears both down. Some tests replace the server function by a spy and read the
 * recorded maps; others let the real function run and read the stock back from the server. Saving
 * is asynchronous, so a click on the main button must be followed by a wait for its outcome before
 * anything is compared.
 */
#include <memory>

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/presentation/screens/stock/create_entree_rapide_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/stock/fonctions_stock.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "fixture_operations_stock.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Starts with a space because the screen puts it straight after its own error text; reponsePerdue
// checks it with endsWith, so both the space and the wording count.
const QString avertissement =
    QStringLiteral(" Vérifiez le stock avant de relancer : l'opération a peut-être déjà été appliquée.");
}

// The quick stock entry driven as a user would, against the real backend and cache.
class TestEntreeRapideScreen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each test, and around each row
    // of a data-driven one. A row therefore starts with a new shop and no screen.
    void initTestCase();
    void init();
    void cleanup();

    void argumentsEnvoyes_data();
    void argumentsEnvoyes();
    void quantiteRefusee_data();
    void quantiteRefusee();
    void sansPermissionDuPrix();
    void formulaire();
    void rappelAvantReinitialisation();
    void dansUnDialogue();
    void horsLigneMemeCarte();
    void depenses();
    void effetsSurLeStock();
    void reponsePerdue();
    void accesRestreint();

private:
    void ouvrir(std::optional<QString> article = std::nullopt, std::function<void()> rappel = {});
    void choisir(const QString& champ, const QString& id);
    void saisir(const QString& champ, const QString& texte);
    void enregistrer();
    QString texte(const QString& nom);
    QString message();
    void remplirMinimum();
    // "Associer une dépense" then the given choice ("choixNouvelle" or "choixExistante").
    void associer(const QString& choix);
    // Links the listed expense whose row starts with the label.
    void lierExistante(const QString& libelle);

    // Shared by the whole run, while the shop inside it changes with each init.
    std::unique_ptr<FixtureOperationsStock> m_f;
    // Null until ouvrir runs. The helpers below dereference it unchecked, so ouvrir must come
    // first; dansUnDialogue leaves it null and works on its own screen.
    std::unique_ptr<CreateEntreeRapideScreen> m_ecran;
    // Argument maps recorded by the spy, one per call to the server function. It is assigned by
    // the tests that call espionner, before the screen is opened; the others must not read it.
    std::shared_ptr<QList<Valeur>> m_recus;
};

void TestEntreeRapideScreen::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

// The three physical articles differ in their stock settings: a1 prefers location e2, a2 has
// settings without a preferred location, and a3 has none. formulaire relies on that difference,
// and the other tests choose a1 or a2 depending on whether the destination should fill itself.
void TestEntreeRapideScreen::init()
{
    m_f->nouvelleBoutique();
    m_f->article(QStringLiteral("a1"), QStringLiteral("Savon"), QStringLiteral("physique"),
                 QStringLiteral("123"), QStringLiteral(R"({"emplacement_prefere_id":"e2","seuil_min":1})"));
    m_f->article(QStringLiteral("a2"), QStringLiteral("Riz"), QStringLiteral("physique"), std::nullopt,
                 QStringLiteral(R"({"seuil_min":1})"));
    m_f->article(QStringLiteral("a3"), QStringLiteral("Huile"), QStringLiteral("physique"), QString());
    // A service, there to be left out: formulaire expects the article picker to list the three
    // physical articles without it.
    m_f->article(QStringLiteral("s1"), QStringLiteral("Coupe"), QStringLiteral("service"));
    m_f->emplacement(QStringLiteral("e1"));
    m_f->emplacement(QStringLiteral("e2"));
    m_f->emplacement(QStringLiteral("e3"), QStringLiteral("inactif"));
    FournisseursTableCompanion f;
    f.id = QStringLiteral("f1");
    f.boutiqueId = m_f->boutique();
    f.raisonSociale = QStringLiteral("Grossiste");
    f.statut = QStringLiteral("actif");
    // Waits for the cache write to finish, so the supplier exists before a test opens the screen.
    attendre(m_f->db().fournisseursDao().upsertFournisseur(f));
}

void TestEntreeRapideScreen::cleanup()
{
    // The screen was built on the fixture's container, so it is destroyed before the fixture ends
    // the shop.
    m_ecran.reset();
    m_f->terminer();
}

// Replaces the current screen and returns once it has settled into one of its two states, the form
// or the restricted notice. A failed wait leaves this helper but not the calling test, as with the
// other helpers that use the Qt Test macros.
void TestEntreeRapideScreen::ouvrir(std::optional<QString> article, std::function<void()> rappel)
{
    m_ecran =
        std::make_unique<CreateEntreeRapideScreen>(m_f->conteneur(), std::move(article), std::move(rappel));
    m_ecran->resize(1366, 768);
    m_ecran->show();
    // Permissions may take time to arrive, so either state ends the wait. Both widgets must exist
    // whichever one is shown, since the pointers are not checked.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible() ||
                m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->isVisible());
}

// Emits the field's signal directly instead of going through its search dialog. The id is not
// checked against what the dialog would offer, so a wrong id here does not fail at this point.
void TestEntreeRapideScreen::choisir(const QString& champ, const QString& id)
{
    auto* c = m_ecran->findChild<SearchSelectField*>(champ);
    QVERIFY(c);
    emit c->idChoisi(id);
}

void TestEntreeRapideScreen::saisir(const QString& champ, const QString& texte)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    // Typing adds to what the field holds, so it is emptied first. An empty text then leaves an
    // empty field, which the "vide" row needs.
    saisie->clear();
    saisirTexte(saisie, texte);
}

// Returns as soon as the click is delivered, not when the entry is saved. Callers wait for a
// success text, an error text or a recorded call.
void TestEntreeRapideScreen::enregistrer()
{
    auto* bouton = m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal"));
    // Off while the previous entry is written.
    QTRY_VERIFY(bouton->isVisible() && bouton->isEnabled());
    QTest::mouseClick(bouton, Qt::LeftButton);
}

// Returns the text of the first visible label with this name, or an empty string when none is
// shown. Several labels can share a name: with two linked expenses, "libelleDepense" gives the
// first one still displayed. The empty result lets QTRY_COMPARE keep polling until the label
// appears.
QString TestEntreeRapideScreen::texte(const QString& nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            return l->text();
    return QString();
}

QString TestEntreeRapideScreen::message()
{
    // The bar is looked up from the top-level window rather than among the screen's own children,
    // so it is found wherever it is attached in that window.
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

void TestEntreeRapideScreen::remplirMinimum()
{
    // a1 prefers e2, so choosing it also fills the destination: this is enough to save. Tests that
    // want e1 must choose it afterwards, because choosing the article would replace it.
    choisir(QStringLiteral("champArticle"), QStringLiteral("a1"));
    saisir(QStringLiteral("champQuantite"), QStringLiteral("10"));
}

void TestEntreeRapideScreen::associer(const QString& choix)
{
    QTest::mouseClick(m_ecran->findChild<SecondaryButton*>(QStringLiteral("boutonAssocierDepense")),
                      Qt::LeftButton);
    DialogueAssocierDepense* dialogue = nullptr;
    // The assignment sits inside the condition so that each retry looks the dialog up again; it
    // may not exist yet when the first one runs.
    QTRY_VERIFY((dialogue = m_ecran->findChild<DialogueAssocierDepense*>()) && dialogue->isVisible());
    QTest::mouseClick(dialogue->findChild<QWidget*>(choix), Qt::LeftButton);
}

void TestEntreeRapideScreen::lierExistante(const QString& libelle)
{
    associer(QStringLiteral("choixExistante"));
    DialogueLierDepense* liste = nullptr;
    QTRY_VERIFY((liste = m_ecran->findChild<DialogueLierDepense*>()) && liste->isVisible());
    // A row holds the label, a line break and the amount, as in "Douane\n250", so the label can
    // match just the start. The match must be unique, or the click could link another expense.
    const QList<QListWidgetItem*> items = liste->liste()->findItems(libelle, Qt::MatchStartsWith);
    QCOMPARE(items.size(), 1);
    // List items are not widgets. The click goes to the viewport, at the centre of the row in
    // viewport coordinates.
    QTest::mouseClick(liste->liste()->viewport(), Qt::LeftButton, {},
                      liste->liste()->visualItemRect(items[0]).center());
    // Waits until the dialog is destroyed, not just hidden; otherwise the next call could find
    // this old dialog and click in it.
    QTRY_VERIFY(!m_ecran->findChild<DialogueLierDepense*>());
}

// Each row pairs the typed texts with the quantity and the trailing keys expected in the map.
// Price 0 is the lowest one sent: "-1" and "abc" are dropped without blocking the entry, and the
// supplier is still sent.
void TestEntreeRapideScreen::argumentsEnvoyes_data()
{
    QTest::addColumn<QString>("quantite");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<bool>("avecTracabilite");
    QTest::addColumn<Carte>("suite"); // what follows appareilId
    QTest::addColumn<Valeur>("quantiteEnvoyee");
    QTest::newRow("entier, sans option") << "20"
                                         << "" << false << Carte() << Valeur(20);
    // A zero price is a real value here, not an absent one, so its key must be in the map.
    QTest::newRow("réel, prix 0 envoyé")
        << "2.5"
        << "0" << false
        << Carte{{QStringLiteral("prixAchatOverride"), 0}, {QStringLiteral("fournisseurIdOverride"), "f1"}}
        << Valeur(2.5);
    // The spaces around the quantity must be trimmed: " 7 " is sent as 7.
    QTest::newRow("prix négatif omis")
        << " 7 "
        << "-1" << false << Carte{{QStringLiteral("fournisseurIdOverride"), "f1"}} << Valeur(7);
    QTest::newRow("prix illisible omis, traçabilité nettoyée")
        << "3"
        << "abc" << true
        << Carte{{QStringLiteral("fournisseurIdOverride"), "f1"},
                 {QStringLiteral("numLot"), "L-9"},
                 {QStringLiteral("dateExpiration"), "2025-06-30T00:00:00.000"},
                 {QStringLiteral("notes"), "livré tard"}}
        << Valeur(3);
}

// The map the server receives: keys in order, optional ones only when filled.
void TestEntreeRapideScreen::argumentsEnvoyes()
{
    QFETCH(QString, quantite);
    QFETCH(QString, prix);
    QFETCH(bool, avecTracabilite);
    QFETCH(Carte, suite);
    QFETCH(Valeur, quantiteEnvoyee);
    // The spy takes the place of the real function: it records the map and answers with success,
    // without touching the stock.
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    m_f->env().ecrireSurServeur(
        m_f->chemin(QStringLiteral("charges/c1")),
        Carte{{QStringLiteral("libelle"), "Transport"}, {QStringLiteral("montant_enc"), 500}});
    m_f->env().ecrireSurServeur(
        m_f->chemin(QStringLiteral("charges/c2")),
        Carte{{QStringLiteral("libelle"), "Manutention"}, {QStringLiteral("montant_enc"), 250}});
    ouvrir();
    // The article comes before the location. a2 has settings without a preferred location, so
    // choosing it clears the destination, and an e1 chosen earlier would be lost.
    choisir(QStringLiteral("champArticle"), QStringLiteral("a2"));
    saisir(QStringLiteral("champQuantite"), quantite);
    choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
    // Differs from the default mode, so the check after saving can tell that the form was really
    // reset.
    m_ecran->findChild<QRadioButton*>(QStringLiteral("mode_virement_bancaire"))->click();
    Liste charges;
    // An empty price also means no supplier and no linked expense; the first row then expects an
    // empty list under chargesLiees, not a missing key.
    if (!prix.isEmpty()) {
        saisir(QStringLiteral("champPrixAchat"), prix);
        choisir(QStringLiteral("champFournisseur"), QStringLiteral("f1"));
        // Two expenses linked, in that order.
        lierExistante(QStringLiteral("Manutention"));
        // A failed check in a helper returns from the helper alone, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        lierExistante(QStringLiteral("Transport"));
        if (QTest::currentTestFailed())
            return;
        // c2 was linked first, so it comes first: the list follows the order of linking, not that
        // of the ids.
        charges = Liste{Valeur("c2"), Valeur("c1")};
    }
    if (avecTracabilite) {
        // Opens the traceability section, so that its fields can take the keys and clicks that
        // follow.
        QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("sectionTracabilite")),
                          Qt::LeftButton);
        saisir(QStringLiteral("champNumLot"), QStringLiteral("  L-9 "));
        // Spaces alone count as empty: no numSerie key is expected, while "  L-9 " is sent as
        // "L-9".
        saisir(QStringLiteral("champNumSerie"), QStringLiteral("   "));
        saisir(QStringLiteral("champNotes"), QStringLiteral(" livré tard "));
        QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("tuileExpiration")),
                          Qt::LeftButton);
        DialogueDate* date = nullptr;
        QTRY_VERIFY((date = m_ecran->findChild<DialogueDate*>()) && date->isVisible());
        date->calendrier()->setSelectedDate(QDate(2025, 6, 30));
        date->accept();
        // The tile shows day and month without leading zeros, while the map carries the same date
        // as 2025-06-30T00:00:00.000.
        QTRY_COMPARE(m_ecran->findChild<QPushButton*>(QStringLiteral("tuileExpiration"))->text(),
                     QStringLiteral("Expiration : 30/6/2025"));
    }
    enregistrer();
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Entrée de stock enregistrée avec succès."));

    // Built in the order the screen must send, since the keys are compared as a sequence below.
    Carte attendu{{QStringLiteral("boutiqueId"), m_f->boutique()},
                  {QStringLiteral("articleId"), "a2"},
                  {QStringLiteral("quantite"), quantiteEnvoyee},
                  {QStringLiteral("emplacementId"), "e1"},
                  {QStringLiteral("modePaiement"), "virement_bancaire"},
                  {QStringLiteral("chargesLiees"), charges},
                  {QStringLiteral("appareilId"), "0f1e2d3c-4b5a-4697-8877-665544332211"}};
    // The row's optional keys are added after appareilId, in the order the row gives them.
    for (const auto& [cle, valeur] : suite)
        attendu.inserer(cle, valeur);
    // Checked before front(), which needs at least one element, and proves that one click made one
    // call.
    QCOMPARE(m_recus->size(), 1);
    QVERIFY2(
        m_recus->front() == Valeur(attendu),
        qPrintable(texteComplet(m_recus->front()) + QStringLiteral("\n") + texteComplet(Valeur(attendu))));
    // Compares the key lists by themselves, so a change of order fails even if the values agree.
    QCOMPARE(m_recus->front().carte().cles(), attendu.cles());
    // The form is reset, the payment mode back to supplier credit.
    QVERIFY(m_ecran->findChild<QRadioButton*>(QStringLiteral("mode_credit_fournisseur"))->isChecked());
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->texte(), QString());
    QCOMPARE(m_ecran->findChild<SearchSelectField*>(QStringLiteral("champArticle"))->texteAffiche(),
             QStringLiteral("Rechercher..."));
    QCOMPARE(texte(QStringLiteral("totalDepenses")), QStringLiteral("Dépenses associées : 0"));
}

// Rows where saving must be refused. "2,5" is refused although "2.5" is accepted by
// argumentsEnvoyes, so a decimal comma is not converted. The last two rows carry a valid quantity,
// so the missing choice is the one thing wrong.
void TestEntreeRapideScreen::quantiteRefusee_data()
{
    QTest::addColumn<QString>("quantite");
    QTest::addColumn<bool>("article");
    QTest::addColumn<bool>("emplacement");
    QTest::addColumn<QString>("erreur");
    const QString positif = QStringLiteral("La quantité doit être un nombre positif.");
    QTest::newRow("zéro") << "0" << true << true << positif;
    QTest::newRow("négative") << "-1" << true << true << positif;
    QTest::newRow("texte") << "abc" << true << true << positif;
    QTest::newRow("vide") << "" << true << true << positif;
    QTest::newRow("virgule") << "2,5" << true << true << positif;
    QTest::newRow("sans article") << "5" << false << true << "Sélectionnez un article.";
    QTest::newRow("sans emplacement")
        << "5" << true << false << "Sélectionnez un emplacement de destination.";
}

void TestEntreeRapideScreen::quantiteRefusee()
{
    QFETCH(QString, quantite);
    QFETCH(bool, article);
    QFETCH(bool, emplacement);
    QFETCH(QString, erreur);
    // The spy is installed even though no call is expected: an empty list at the end proves that
    // nothing reached the server.
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    ouvrir();
    if (article)
        choisir(QStringLiteral("champArticle"), QStringLiteral("a2"));
    // Article, quantity, then location: the same order as for an accepted entry, as choosing a2
    // would clear the location.
    saisir(QStringLiteral("champQuantite"), quantite);
    if (emplacement)
        choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
    enregistrer();
    QTRY_COMPARE(texte(QStringLiteral("erreur")), erreur);
    // A refusal must not reset the form; the rejected text stays for the user to correct.
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->texte(), quantite);
    QVERIFY(m_recus->isEmpty());
}

// Without the price permission the overrides are hidden and never sent, whatever they hold.
void TestEntreeRapideScreen::sansPermissionDuPrix()
{
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    // An employee with the right to make the entry but without the price permission, so the form
    // opens with the price field hidden.
    m_f->devenirEmploye(Carte{{QStringLiteral("enregistrer_entree_rapide"), true}});
    ouvrir();
    QVERIFY(!m_ecran->findChild<AppTextField*>(QStringLiteral("champPrixAchat"))->isVisible());
    // A hidden field cannot be typed into, so the text is set and the supplier signal emitted
    // directly. Both overrides now hold a value, and their absence from the map can come only from
    // the permission.
    m_ecran->findChild<AppTextField*>(QStringLiteral("champPrixAchat"))->definirTexte(QStringLiteral("50"));
    emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("champFournisseur"))
        ->idChoisi(QStringLiteral("f1"));
    remplirMinimum();
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 1);
    QVERIFY(!m_recus->front().carte().contient(QStringLiteral("prixAchatOverride")));
    QVERIFY(!m_recus->front().carte().contient(QStringLiteral("fournisseurIdOverride")));
}

void TestEntreeRapideScreen::formulaire()
{
    ouvrir(QStringLiteral("a1"));
    auto* article = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champArticle"));
    auto* emplacement = m_ecran->findChild<SearchSelectField*>(QStringLiteral("champEmplacement"));
    // Preselected: named, with no destination derived.
    QCOMPARE(article->texteAffiche(), QStringLiteral("Savon (123)"));
    QCOMPARE(emplacement->texteAffiche(), QStringLiteral("Rechercher..."));
    // Choosing the article already preselected does derive the destination, unlike opening the
    // screen with it. The three choices show the rule: a preferred location is applied, no
    // settings leave the destination alone, and settings without one clear it.
    choisir(QStringLiteral("champArticle"), QStringLiteral("a1"));
    QCOMPARE(emplacement->texteAffiche(), QStringLiteral("S / W / e2"));
    choisir(QStringLiteral("champArticle"), QStringLiteral("a3")); // no stock settings: kept
    QCOMPARE(emplacement->texteAffiche(), QStringLiteral("S / W / e2"));
    choisir(QStringLiteral("champArticle"), QStringLiteral("a2")); // settings without preferred location
    QCOMPARE(emplacement->texteAffiche(), QStringLiteral("Rechercher..."));

    auto* tuile = m_ecran->findChild<QPushButton*>(QStringLiteral("tuileExpiration"));
    QCOMPARE(tuile->text(), QStringLiteral("Date de péremption (optionnel)"));
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("sectionTracabilite")), Qt::LeftButton);
    QTest::mouseClick(tuile, Qt::LeftButton);
    DialogueDate* date = nullptr;
    QTRY_VERIFY((date = m_ecran->findChild<DialogueDate*>()) && date->isVisible());
    // The range starts on a fixed day, 1 June 2025, and ends 3650 days later, on 30 May 2035: two
    // days short of ten years, because 2028 and 2032 are leap years.
    QCOMPARE(date->calendrier()->minimumDate(), QDate(2025, 6, 1));
    QCOMPARE(date->calendrier()->maximumDate(), QDate(2025, 6, 1).addDays(3650));
    date->calendrier()->setSelectedDate(QDate(2026, 3, 5));
    date->accept();
    QTRY_COMPARE(tuile->text(), QStringLiteral("Expiration : 5/3/2026"));
    // Dismissing leaves the date.
    QTest::mouseClick(tuile, Qt::LeftButton);
    QTRY_VERIFY((date = m_ecran->findChild<DialogueDate*>()) && date->isVisible());
    date->reject();
    // The text is compared once the dialog is gone, so a late change to the tile would be seen.
    QTRY_VERIFY(!m_ecran->findChild<DialogueDate*>());
    QCOMPARE(tuile->text(), QStringLiteral("Expiration : 5/3/2026"));

    // Articles: physical ones only; locations: active ones only.
    QTest::mouseClick(article->findChild<QPushButton*>(QStringLiteral("boite")), Qt::LeftButton);
    QTRY_VERIFY(article->dialogue());
    const auto* resultats = article->dialogue()->findChild<QListWidget*>(QStringLiteral("resultats"));
    QStringList noms;
    for (int i = 0; i < resultats->count(); ++i)
        noms << resultats->item(i)->text();
    // Sorted so that the test checks the contents of the list, not its order.
    noms.sort();
    QCOMPARE(noms,
             (QStringList{QStringLiteral("Huile"), QStringLiteral("Riz"), QStringLiteral("Savon (123)")}));
    article->dialogue()->reject();
    capturerEcran(m_ecran.get(), QStringLiteral("entree_rapide"));
}

// Opened from the sale screen: the callback runs before the form is reset.
void TestEntreeRapideScreen::rappelAvantReinitialisation()
{
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    QString quantiteAuRappel;
    // The callback reads the field through m_ecran, which is set by the time the button is
    // pressed. It captures a local by reference, so the save must end before this test returns;
    // the wait for the success text sees to that.
    ouvrir(QStringLiteral("a1"), [&] {
        quantiteAuRappel = m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->texte();
    });
    saisir(QStringLiteral("champQuantite"), QStringLiteral("4"));
    // Needed because an article given at opening derives no destination, even though a1 prefers
    // e2.
    choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
    enregistrer();
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Entrée de stock enregistrée avec succès."));
    // "4" proves the order: after a reset the field would have been empty when the callback read
    // it.
    QCOMPARE(quantiteAuRappel, QStringLiteral("4"));
    QCOMPARE(m_recus->size(), 1);
}

// Inside the sale screen's 500 × 600 dialog, whose callback closes (and destroys) the dialog.
void TestEntreeRapideScreen::dansUnDialogue()
{
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    // QPointer turns null when the dialog is destroyed. The test waits on that, and the callback
    // can check it before closing.
    QPointer<QDialog> dialogue = new QDialog;
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->resize(500, 600);
    auto* disposition = new QVBoxLayout(dialogue);
    // The screen is a raw pointer because the dialog becomes its parent and deletes it; holding it
    // in m_ecran would delete it twice. The saisir, choisir and enregistrer helpers read m_ecran,
    // so their steps are written out here.
    auto* ecran = new CreateEntreeRapideScreen(m_f->conteneur(), QStringLiteral("a1"), [dialogue] {
        if (dialogue)
            dialogue->close();
    });
    disposition->addWidget(ecran);
    dialogue->show();
    QTRY_VERIFY(estVisible(ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))));
    saisirTexte(ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie(),
                QStringLiteral("3"));
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champEmplacement"))
        ->idChoisi(QStringLiteral("e1"));
    QTest::mouseClick(ecran->findChild<PrimaryButton*>(QStringLiteral("boutonPrincipal")), Qt::LeftButton);
    // Closing leads to deletion, and the screen goes with the dialog while its save is finishing.
    // ecran must not be used after this point.
    QTRY_VERIFY(!dialogue);
    QCOMPARE(m_recus->size(), 1);
    QCOMPARE(m_recus->front().carte().valeur(QStringLiteral("articleId")), Valeur("a1"));
}

// Offline the entry is queued at once with the map the online call sends; the replay applies it once.
void TestEntreeRapideScreen::horsLigneMemeCarte()
{
    m_recus = m_f->espionner(QStringLiteral("enregistrerEntreeRapide"));
    ouvrir();
    // Fills the form the same way twice, once online and once offline, so that the two maps can be
    // compared whole. The location follows remplirMinimum, which has set e2.
    const auto remplir = [&] {
        remplirMinimum();
        choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
        saisir(QStringLiteral("champPrixAchat"), QStringLiteral("12.5"));
    };
    remplir();
    enregistrer();
    QTRY_COMPARE(m_recus->size(), 1);
    // The form is emptied once the answer is shown.
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Entrée de stock enregistrée avec succès."));
    // Puts the real stock functions back in place of the spy, so the replay below changes the
    // stock. m_recus keeps the online map for comparison.
    m_f->env().backend().serveur().executer(
        [](ServeurBackend& s) { enregistrerFonctionsStock(s.services().fonctions()); });

    m_f->env().definirEnLigne(m_f->conteneur(), false);
    remplir();
    enregistrer();
    QTRY_COMPARE(texte(QStringLiteral("succes")),
                 QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    const auto file =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    QCOMPARE(file.size(), 1);
    QCOMPARE(file[0].type, TypeOperationEnAttente::entreeRapide);
    // Parsed back from the stored JSON, so the comparison covers what the queue would replay,
    // including the real price 12.5.
    const Valeur payload = depuisJsonTexte(file[0].payloadJson.toUtf8());
    QCOMPARE(payload, m_recus->front());
    QCOMPARE(payload.carte().cles(), m_recus->front().carte().cles());

    // The connection must be back before the queue is processed, as the replay calls the server.
    m_f->env().definirEnLigne(m_f->conteneur(), true);
    const QString uid = m_f->env().uid();
    // Gives the database the same user the queued entry is listed under. The uid is captured by
    // value, so the reader does not depend on this function's local.
    m_f->env().database(m_f->conteneur())->definirLireUidCourant([uid] {
        return std::optional<QString>(uid);
    });
    auto service = std::make_shared<RetryQueueService>(m_f->env().database(m_f->conteneur()),
                                                       m_f->env().kit().stockage(), Horloge::systeme(),
                                                       GestionnairesRejeu{});
    // The queue is processed directly, so the test does not depend on when the application would
    // start it.
    attendre(service->traiterFile(m_f->boutique(), m_f->env().uid()));
    const auto reste =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    // value(0) gives a default item when the list is empty, where an index would be out of range.
    // On failure the message shows the entry's error, or its status if it has none.
    QVERIFY2(reste.isEmpty(), qPrintable(reste.value(0).messageErreur.value_or(reste.value(0).statut)));
    // 10 and not 20: the online entry was only recorded by the spy, so the replay is the one that
    // counts, and it leaves one movement.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(10));
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_stock")), 1);
}

void TestEntreeRapideScreen::depenses()
{
    ouvrir();
    // None to link yet.
    associer(QStringLiteral("choixExistante"));
    QTRY_COMPARE(message(), QStringLiteral("Aucune dépense non liée disponible."));

    associer(QStringLiteral("choixNouvelle"));
    DialogueNouvelleDepense* nouvelle = nullptr;
    QTRY_VERIFY((nouvelle = m_ecran->findChild<DialogueNouvelleDepense*>()) && nouvelle->isVisible());
    const auto creer = [&] {
        QTest::mouseClick(nouvelle->findChild<PrimaryButton*>(QStringLiteral("valider")), Qt::LeftButton);
    };
    // isHidden looks at the label's own state, whereas isVisible would also depend on the dialog
    // around it.
    const auto erreur = [&] {
        auto* l = nouvelle->findChild<QLabel*>(QStringLiteral("erreurDepense"));
        return l->isHidden() ? QString() : l->text();
    };
    const QString refus = QStringLiteral("Renseignez libellé, montant et catégorie valides.");
    saisirTexte(nouvelle->findChild<AppTextField*>(QStringLiteral("champLibelle"))->saisie(),
                QStringLiteral(" Transport "));
    // Zero is refused like a missing amount. The category is missing too, so the second try, with
    // 1500, shows that it alone is enough to refuse.
    saisirTexte(nouvelle->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie(),
                QStringLiteral("0"));
    creer();
    QCOMPARE(erreur(), refus);
    nouvelle->findChild<AppTextField*>(QStringLiteral("champMontant"))->definirTexte(QStringLiteral("1500"));
    creer();
    QCOMPARE(erreur(), refus); // no category yet
    QVERIFY(nouvelle->isVisible());
    m_f->ecrire(QStringLiteral("categories_charges/cat1"), Carte{{QStringLiteral("nom"), "Logistique"}});
    emit nouvelle->findChild<SearchSelectField*>(QStringLiteral("champCategorie"))
        ->idChoisi(QStringLiteral("cat1"));
    creer();
    // The label typed as " Transport " is shown trimmed, so this also checks the cleaning of the
    // text.
    QTRY_COMPARE(texte(QStringLiteral("libelleDepense")), QStringLiteral("Transport — 1500"));
    QCOMPARE(texte(QStringLiteral("totalDepenses")), QStringLiteral("Dépenses associées : 1500"));

    // An unlinked expense of another label; the one already linked here is not offered again.
    m_f->env().ecrireSurServeur(
        m_f->chemin(QStringLiteral("charges/autre")),
        Carte{{QStringLiteral("libelle"), "Douane"}, {QStringLiteral("montant_enc"), 249.6}});
    associer(QStringLiteral("choixExistante"));
    DialogueLierDepense* liste = nullptr;
    QTRY_VERIFY((liste = m_ecran->findChild<DialogueLierDepense*>()) && liste->isVisible());
    QTRY_COMPARE(liste->liste()->count(), 1);
    QCOMPARE(liste->liste()->item(0)->text(), QStringLiteral("Douane\n250"));
    QTest::mouseClick(liste->liste()->viewport(), Qt::LeftButton, {},
                      liste->liste()->visualItemRect(liste->liste()->item(0)).center());
    QTRY_COMPARE(texte(QStringLiteral("totalDepenses")), QStringLiteral("Dépenses associées : 1750"));

    // Removing the first one.
    const auto boutonsRetirer = [&] {
        QList<QPushButton*> boutons;
        for (QPushButton* b : m_ecran->findChildren<QPushButton*>(QStringLiteral("retirerDepense")))
            if (b->isVisible())
                boutons.append(b);
        return boutons;
    };
    QTRY_COMPARE(boutonsRetirer().size(), 2);
    const QList<QPushButton*> retirer = boutonsRetirer();
    QTest::mouseClick(retirer[0], Qt::LeftButton);
    // Only 249.6 is left, shown as 250. The remaining label must be Douane, which proves that the
    // button removed its own row.
    QTRY_COMPARE(texte(QStringLiteral("totalDepenses")), QStringLiteral("Dépenses associées : 250"));
    QTRY_COMPARE(texte(QStringLiteral("libelleDepense")), QStringLiteral("Douane — 250"));
}

// Stock 10 at PRP 100, entry of 10 at 200 with a linked expense of 1 000: PRP 200; the expense is linked
// and cannot be linked to a second entry.
void TestEntreeRapideScreen::effetsSurLeStock()
{
    // Sets the starting price the average is worked out from: (10 × 100 + 10 × 200 + 1000) / 20 =
    // 200. Without the expense the result would be 150, so the final check also proves that it was
    // counted.
    m_f->ecrire(QStringLiteral("articles/a1"),
                {{QStringLiteral("nom"), "Savon"},
                 {QStringLiteral("type"), "physique"},
                 {QStringLiteral("config_achat"), Carte{{QStringLiteral("prp_enc"), 100}}}});
    m_f->ecrire(QStringLiteral("stocks/a1"),
                {{QStringLiteral("qte_totale"), 10},
                 {QStringLiteral("qte_disponible"), 10},
                 {QStringLiteral("par_emplacement"), Carte{{QStringLiteral("e1"), 10}}}});
    // Written before the screen is opened, so it is there to be linked.
    m_f->ecrire(QStringLiteral("charges/c1"),
                {{QStringLiteral("libelle"), "Transport"}, {QStringLiteral("montant_enc"), 1000}});
    ouvrir();
    {
        remplirMinimum();
        choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
        saisir(QStringLiteral("champPrixAchat"), QStringLiteral("200"));
        lierExistante(QStringLiteral("Transport"));
        QTRY_COMPARE(texte(QStringLiteral("totalDepenses")), QStringLiteral("Dépenses associées : 1000"));
        enregistrer();
    }
    QTRY_COMPARE(texte(QStringLiteral("succes")), QStringLiteral("Entrée de stock enregistrée avec succès."));
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(20));
    QCOMPARE(m_f->lireServeur(QStringLiteral("articles/a1"))
                 .valeur(QStringLiteral("config_achat"))
                 .carte()
                 .valeur(QStringLiteral("prp_enc")),
             Valeur(200));
    // The server marks the expense with the kind of document it is linked to; the list below must
    // then leave it out.
    QCOMPARE(m_f->lireServeur(QStringLiteral("charges/c1")).valeur(QStringLiteral("document_lie_type")),
             Valeur("entree_rapide"));

    // The linked expense is no longer offered.
    m_f->env().ecrireSurServeur(
        m_f->chemin(QStringLiteral("charges/c2")),
        {{QStringLiteral("libelle"), "Transport bis"}, {QStringLiteral("montant_enc"), 1}});
    associer(QStringLiteral("choixExistante"));
    DialogueLierDepense* liste = nullptr;
    QTRY_VERIFY((liste = m_ecran->findChild<DialogueLierDepense*>()) && liste->isVisible());
    QTRY_COMPARE(liste->liste()->count(), 1);
    QCOMPARE(liste->liste()->item(0)->text(), QStringLiteral("Transport bis\n1"));
    liste->reject();
}

// The backend applies the entry and its answer is lost: the warning is shown, and pressing again applies
// nothing more.
void TestEntreeRapideScreen::reponsePerdue()
{
    ProxyCoupure proxy(m_f->env().backend().options().urlBackend);
    // Requests must pass through the proxy, so the root is changed before the screen is opened and
    // makes its calls.
    ConfigurationRest::definirRacine(QUrl(proxy.racine()));
    proxy.perdreReponses("enregistrerEntreeRapide", 2);
    ouvrir();
    remplirMinimum();
    choisir(QStringLiteral("champEmplacement"), QStringLiteral("e1"));
    enregistrer();
    // A lost answer takes longer to turn into an error than a refusal, hence 20 seconds instead of
    // the default wait.
    QTRY_VERIFY_WITH_TIMEOUT(!texte(QStringLiteral("erreur")).isEmpty(), 20000);
    QVERIFY2(texte(QStringLiteral("erreur")).startsWith(QStringLiteral("Erreur : ")),
             qPrintable(texte(QStringLiteral("erreur"))));
    QVERIFY2(texte(QStringLiteral("erreur")).endsWith(avertissement),
             qPrintable(texte(QStringLiteral("erreur"))));
    // The form keeps its contents after the error, so the second press sends the same entry
    // without typing it again.
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champQuantite"))->texte(),
             QStringLiteral("10"));
    // Read from the server: the quantity is already there although the screen reports an error,
    // which is the case the warning is about.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(10));

    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(texte(QStringLiteral("succes")),
                              QStringLiteral("Entrée de stock enregistrée avec succès."), 20000);
    // Still 10, where a second application would give 20, and a single movement confirms it. The
    // user nevertheless sees the normal success text.
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(10));
    QCOMPARE(m_f->compter(QStringLiteral("mouvements_stock")), 1);
}

void TestEntreeRapideScreen::accesRestreint()
{
    // The permission is explicitly false, so the screen must show its notice instead of the form.
    m_f->devenirEmploye(Carte{{QStringLiteral("enregistrer_entree_rapide"), false}});
    ouvrir();
    QTRY_VERIFY(estVisible(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))));
    QCOMPARE(texte(QStringLiteral("accesRestreint")), QStringLiteral("— Accès restreint —"));
    // The form's fields exist but stay hidden, which is why the pointer can be used here.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("champArticle"))->isVisible());
    bool titre = false;
    // The title is searched by its text among the visible labels: it must stay on screen even when
    // access is restricted.
    for (QLabel* l : m_ecran->findChildren<QLabel*>())
        titre = titre || (l->isVisible() && l->text() == QStringLiteral("Entrée rapide de stock"));
    QVERIFY(titre);
}

// Provides main with the QApplication the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestEntreeRapideScreen)
#include "test_entree_rapide_screen.moc"
