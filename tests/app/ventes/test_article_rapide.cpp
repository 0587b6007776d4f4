/*
 * Drives the quick article dialog as a cashier would: search for an unknown name in the article
 * picker, choose to create it, fill in the fields and confirm. Each test starts with base, which
 * prepares a new shop, then opens the sale screen and the dialog. The outcome is read from the
 * dialog's error label, the cart, the server's documents or the queue of pending operations.
 * Saving runs in detached tasks, so the tests wait for their count to reach zero before checking
 * what was written.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/dialogue_article_rapide.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/json_texte.h"
#include "tests/app/ventes/environnement_caisse.h"
#include "tests/platform/attente_erreur.h"

// The quick article of the till: its dialog's checks and what it writes, online and offline.
class TestArticleRapide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void verifications_data();
    void verifications();
    void physiqueAvecQuantiteInitiale();
    void horsLigneEntreeEnFile();
    void prixTtcEtCombinaison();

private:
    void base();
    DialogueArticleRapide* ouvrirDialogue(const QString& recherche);
    // Sets the text of the inner line edit directly: textChanged is emitted, but not textEdited or
    // any key event. The name is the object name of the field and must exist in the dialog.
    void saisir(DialogueArticleRapide* d, const QString& nom, const QString& texte)
    {
        d->findChild<AppTextField*>(nom)->saisie()->setText(texte);
    }
    void creer(DialogueArticleRapide* d)
    {
        QTest::mouseClick(d->findChild<PrimaryButton*>("valider"), Qt::LeftButton);
    }
    QString erreurDialogue(DialogueArticleRapide* d)
    {
        return d->findChild<QLabel*>("erreurDialogue")->text();
    }
    Carte lire(const QString& chemin);
    // Null until m_caisse->ouvrir has run, and again once liberer has destroyed the screen.
    CreateVenteScreen* ecran() { return m_caisse->ecran(); }

    // One environment serves all the tests; what must not leak between them is rebuilt by preparer
    // and dropped by liberer.
    std::unique_ptr<EnvironnementCaisse> m_caisse;
};

void TestArticleRapide::initTestCase()
{
    m_caisse = std::make_unique<EnvironnementCaisse>();
}

// Runs after every test and every data row, including failed ones. The wait here allows 20 seconds
// for saves to end, longer than the default 5 seconds of the same wait in liberer.
void TestArticleRapide::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    m_caisse->liberer();
}

// The least a till needs here: an owner, the walk-in client and one physical article at 1000 that
// can serve as a component. Tests that need locations or settings add them after this call and
// before ouvrir, so that the screen loads them.
void TestArticleRapide::base()
{
    m_caisse->preparer(AppTypeCompte::proprietaire);
    m_caisse->client("divers", "Client Divers", true);
    m_caisse->article("riz", "Riz", "physique", 1000);
}

// Path relative to the shop. SourceLecture::Serveur asks for the server's document and not the
// local copy, so a match shows that the write has arrived.
Carte TestArticleRapide::lire(const QString& chemin)
{
    BaseDocuments& d = m_caisse->sync().kit().documents();
    return attendre(d.lire(d.document(QStringLiteral("boutiques/%1/%2").arg(m_caisse->boutique(), chemin)),
                           SourceLecture::Serveur))
        .donnees();
}

// Goes through the article picker: open it, type the search, press its creation button. Returns
// null if a step does not give what is expected, so callers check it with QVERIFY. The search text
// becomes the name of the new article.
DialogueArticleRapide* TestArticleRapide::ouvrirDialogue(const QString& recherche)
{
    auto* champ = ecran()->findChild<SearchSelectField*>("choixArticle");
    QTest::mouseClick(champ->findChild<QPushButton*>("boite"), Qt::LeftButton);
    if (!QTest::qWaitFor([champ] { return champ->dialogue() != nullptr; }))
        return nullptr;
    QTest::keyClicks(champ->dialogue()->findChild<QLineEdit*>("recherche"), recherche);
    auto* creation = champ->dialogue()->findChild<QPushButton*>("creation");
    // The text must match no seeded article; the wording of the button confirms that creation is
    // on offer.
    if (creation->text() != QStringLiteral("+ Créer un nouvel article"))
        return nullptr;
    QTest::mouseClick(creation, Qt::LeftButton);
    // The condition assigns the pointer as it polls, so after a timeout it is still null and the
    // result of qWaitFor can be dropped.
    DialogueArticleRapide* dialogue = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (dialogue = ecran()->findChild<DialogueArticleRapide*>()) != nullptr; });
    return dialogue;
}

void TestArticleRapide::verifications_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<QString>("dureeLocation");
    QTest::addColumn<QString>("message");
    const QString prixRequis = QStringLiteral("Nom et prix de vente valides requis.");
    // A decimal comma, zero and a negative price all give the same message. "1500.5", with a
    // point, is accepted in the later rows.
    QTest::newRow("virgule décimale") << "physique"
                                      << "1500,5"
                                      << "" << prixRequis;
    QTest::newRow("prix nul") << "physique"
                              << "0"
                              << "" << prixRequis;
    QTest::newRow("prix négatif") << "physique"
                                  << "-3"
                                  << "" << prixRequis;
    // The price is valid here, so that the check of the components is reached.
    QTest::newRow("combinaison sans composant") << "combinaison"
                                                << "1500.5"
                                                << ""
                                                << "Ajoutez au moins un composant.";
    // "location" is not a choice in the dialog: the test turns it into a combination with one
    // component and the rental box ticked, so that only the duration of 0 is left to refuse.
    QTest::newRow("location de durée nulle") << "location"
                                             << "1500.5"
                                             << "0"
                                             << "Durée de location obligatoire.";
}

void TestArticleRapide::verifications()
{
    QFETCH(QString, type);
    QFETCH(QString, prix);
    QFETCH(QString, dureeLocation);
    QFETCH(QString, message);
    base();
    QVERIFY(m_caisse->ouvrir());
    // The blanks around the search text must be gone from the name field, as checked below.
    DialogueArticleRapide* d = ouvrirDialogue("  Pates  ");
    QVERIFY(d);
    QCOMPARE(d->findChild<AppTextField*>("champNom")->texte(), QStringLiteral("Pates"));
    // Without a VAT setting the label does not mention TTC; prixTtcEtCombinaison checks the other
    // wording.
    QCOMPARE(d->findChild<AppTextField*>("champPrix")->findChild<QLabel*>()->text(),
             QStringLiteral("Prix de vente (obligatoire)"));
    if (type != QLatin1String("physique")) {
        d->findChild<QRadioButton*>("choixCombinaison")->setChecked(true);
        // Only the rental row has a duration. The combination row skips this block and so keeps an
        // empty list of components.
        if (!dureeLocation.isEmpty()) {
            // Emits the picker's signal directly, as if "riz" had been chosen, without opening a
            // second search dialog.
            emit d->findChild<SearchSelectField*>("ajouterComposant")->idChoisi("riz");
            d->findChild<QCheckBox*>("caseLocation")->setChecked(true);
            saisir(d, "champDureeLocation", dureeLocation);
        }
    }
    saisir(d, "champPrix", prix);
    creer(d);
    QCOMPARE(erreurDialogue(d), message);
    // A refused form stays open, so the cashier can correct it without typing everything again.
    QVERIFY(d->isVisible());
    d->reject();
    // Giving up the creation leads back to the article picker, which has to be closed too before
    // cleanup destroys the screen.
    QTRY_VERIFY(ecran()->findChild<SearchSelectField*>("choixArticle")->dialogue());
    ecran()->findChild<SearchSelectField*>("choixArticle")->dialogue()->reject();
}

// No default location, two locations: the entry goes to the first one; the article is in the cart at once.
void TestArticleRapide::physiqueAvecQuantiteInitiale()
{
    base();
    m_caisse->documentServeur("emplacements/E1",
                              Carte{{"site", "A"}, {"location_num", "1"}, {"statut", "actif"}});
    m_caisse->documentServeur("emplacements/E2",
                              Carte{{"site", "B"}, {"location_num", "2"}, {"statut", "actif"}});
    QVERIFY(m_caisse->ouvrir());
    DialogueArticleRapide* d = ouvrirDialogue("Savon");
    QVERIFY(d);
    QVERIFY(d->findChild<AppTextField*>("champPrixAchat"));
    saisir(d, "champPrix", "1500.5");
    saisir(d, "champQuantiteInitiale", "5");
    // Not a number on purpose: the article is still created, and its purchase price is stored as
    // 1, as checked below.
    saisir(d, "champPrixAchat", "x");
    // Components chosen under "Combinaison" are not written for a physical article.
    d->findChild<QRadioButton*>("choixCombinaison")->setChecked(true);
    emit d->findChild<SearchSelectField*>("ajouterComposant")->idChoisi("riz");
    d->findChild<QRadioButton*>("choixPhysique")->setChecked(true);
    creer(d);
    // The line appears only after the article and its initial stock are written, hence the long
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(ecran()->nombreLignes(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    BaseDocuments& docs = m_caisse->sync().kit().documents();
    const InstantaneRequete articles = attendre(docs.lire(
        RequeteCloud(docs.collection(QStringLiteral("boutiques/%1/articles").arg(m_caisse->boutique())))
            .filtrer("infos_generales.nom", OperateurFiltre::Egal, Valeur("Savon")),
        SourceLecture::Serveur));
    // One document with this name: confirming once must not create the article twice.
    QCOMPARE(int(articles.documents.size()), 1);
    const Carte article = articles.documents.front().donnees();
    // Missing, null or an empty list all mean that the article has no components.
    QVERIFY(!article.contient("composants") || article.valeur("composants").estNul() ||
            article.valeur("composants").liste().empty());
    QCOMPARE(article.valeur("config_achat").carte().valeur("prix_achat_principal_enc"), Valeur(1));
    QCOMPARE(article.valeur("infos_generales").carte().valeur("prix_vente_ht"), Valeur(1500.5));
    const QString stock = "stocks/" + articles.documents.front().id();
    // The macro evaluates its expression again at each try, so the server is read anew until the 5
    // units show at E1.
    QTRY_COMPARE(lire(stock).valeur("par_emplacement").carte().valeur("E1").versReel(), 5.0);

    // Selling 2 of it leaves 3.
    QWidget* carte = ecran()->findChild<QWidget*>("carteLigne");
    carte->findChild<AppTextField*>("champQte")->saisie()->setText("2");
    // Typing the quantity is not enough: the button applies it to the line. The tasks it starts
    // must end before the payment is entered.
    QTest::mouseClick(carte->findChild<SecondaryButton*>("majQuantite"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    // Exact payment: 2 x 1500.5 = 3001.
    ecran()->findChild<AppTextField*>("champMontant")->saisie()->setText("3001");
    QTest::mouseClick(ecran()->findChild<PrimaryButton*>("validerVente"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    // 5 units entered less 2 sold.
    QTRY_COMPARE(lire(stock).valeur("qte_disponible").versReel(), 3.0);
}

void TestArticleRapide::horsLigneEntreeEnFile()
{
    base();
    m_caisse->documentServeur(
        "emplacements/E1",
        Carte{{"site", "A"}, {"location_num", "1"}, {"statut", "actif"}, {"est_defaut", true}});
    QVERIFY(m_caisse->ouvrir());
    // The locations are read once online, so that the kit's copy holds them.
    (void)lire("emplacements/E1");
    // Cut only after the screen has loaded, so that the shop's data is already there when the
    // dialog opens.
    m_caisse->sync().definirEnLigne(m_caisse->conteneur(), false);
    DialogueArticleRapide* d = ouvrirDialogue("Huile");
    QVERIFY(d);
    saisir(d, "champPrix", "800");
    saisir(d, "champQuantiteInitiale", "5");
    creer(d);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    AppDatabase& db = *m_caisse->sync().database(m_caisse->conteneur());
    // Offline, the stock entry cannot reach the server, so it has to be found in the local queue
    // of operations to send later.
    const auto operations =
        attendre(db.operationsEnAttenteDao().listerEnAttenteFifo(m_caisse->boutique(), std::nullopt));
    QStringList types;
    for (const auto& o : operations)
        types << o.type;
    // Other operations may be queued as well, so only the presence of this type is required; on
    // failure the message lists the types found.
    QVERIFY2(types.contains("entree_rapide"), qPrintable(types.join(',')));
    QCOMPARE(ecran()->nombreLignes(), 0); // no stock yet: the article could not be added
}

void TestArticleRapide::prixTtcEtCombinaison()
{
    base();
    // Prices are entered tax included at 18 percent: the 1180 typed below gives 1180 / 1.18 = 1000
    // before tax.
    m_caisse->reglage("config_tva", Carte{{"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 18}});
    // A service, so that the list mixes both kinds of component and est_service can be checked.
    m_caisse->article("coupe", "Coupe", "service", 1000);
    QVERIFY(m_caisse->ouvrir());
    DialogueArticleRapide* d = ouvrirDialogue("Menu");
    QVERIFY(d);
    QCOMPARE(d->findChild<AppTextField*>("champPrix")->findChild<QLabel*>()->text(),
             QStringLiteral("Prix de vente TTC (obligatoire)"));
    d->findChild<QRadioButton*>("choixCombinaison")->setChecked(true);
    emit d->findChild<SearchSelectField*>("ajouterComposant")->idChoisi("coupe");
    emit d->findChild<SearchSelectField*>("ajouterComposant")->idChoisi("riz");
    QList<AppTextField*> quantites;
    // findChildren returns hidden fields too; only the visible ones belong to the two components
    // chosen.
    for (AppTextField* f : d->findChildren<AppTextField*>("champQteComposant"))
        if (f->isVisible())
            quantites << f;
    QCOMPARE(quantites.size(), 2);
    // Two edge cases: text that is not a number is stored as 1, while an explicit 0 is kept as 0.
    quantites.at(0)->saisie()->setText("x");
    quantites.at(1)->saisie()->setText("0");
    // A duration is typed but the rental box stays unticked, so nothing of it may be saved.
    saisir(d, "champDureeLocation", "3");
    saisir(d, "champPrix", "1180");
    creer(d);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    BaseDocuments& docs = m_caisse->sync().kit().documents();
    const InstantaneRequete articles = attendre(docs.lire(
        RequeteCloud(docs.collection(QStringLiteral("boutiques/%1/articles").arg(m_caisse->boutique()))),
        SourceLecture::Serveur));
    // No filter is needed: "riz" and "coupe" were seeded only in the local cache, so the server's
    // collection holds just the new article.
    QCOMPARE(int(articles.documents.size()), 1);
    const Carte article = articles.documents.front().donnees();
    const Carte infos = article.valeur("infos_generales").carte();
    QCOMPARE(infos.valeur("prix_vente_ttc"), Valeur(1180));
    // Both prices are stored, the one typed and the one derived from it, along with the rate used.
    QCOMPARE(infos.valeur("prix_vente_ht").versReel(), 1000.0);
    QCOMPARE(infos.valeur("tva").versReel(), 18.0);
    const Liste composants = article.valeur("composants").liste();
    QCOMPARE(composants.size(), 2);
    // Components keep the order in which they were chosen: "coupe" first, then "riz".
    QCOMPARE(composants.at(0).carte().valeur("quantite"), Valeur(1));
    QCOMPARE(composants.at(0).carte().valeur("est_service"), Valeur(true));
    QCOMPARE(composants.at(1).carte().valeur("quantite"), Valeur(0));
    // An unticked rental writes neither duration nor unit.
    QVERIFY(!article.contient("duree_location") || article.valeur("duree_location").estNul());
}

// The tests show real widgets, so they need a full QApplication.
QTEST_MAIN(TestArticleRapide)
#include "test_article_rapide.moc"
