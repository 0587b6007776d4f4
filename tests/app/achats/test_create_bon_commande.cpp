/*
 * Exercises the purchase-order editor: form checks, the line dialog, saving online and offline,
 * the buttons offered for each status, and the PDF output. init() fills the local cache with one
 * supplier, one physical article and one service, and each test opens its own screen through
 * ouvrir(). Lines are added through the real dialog by ajouterLigne(). Results are then read where
 * they end up: on the server with document(), in the offline queue through db(), or in the
 * router's location, whose return to the list tells that the editor has closed. The environment
 * and its network state outlive a single test, so cleanup() puts the network back online.
 */
#include <memory>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/achats/create_bon_commande_screen.h"
#include "app/presentation/screens/achats/dialogue_ligne_bon_commande.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// Builds an article row for the local cache. The type decides whether a purchase order can hold
// it, and configAchat carries the purchase settings as raw JSON, or nothing at all.
ArticlesTableCompanion article(const QString& boutique,
                               const QString& id,
                               const QString& nom,
                               const QString& type,
                               std::optional<QString> configAchat = std::nullopt)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = boutique;
    a.type = type;
    a.ref = QStringLiteral("R-") + id;
    a.nom = nom;
    a.categorieId = QString();
    a.statut = QStringLiteral("actif");
    a.prixVenteHt = 1000.0;
    // Only "a1" has a barcode; the dialog test expects it after the name, as "Riz (123)".
    a.codeBarre = std::optional<QString>(id == QLatin1String("a1") ? QStringLiteral("123") : QString());
    a.configAchatJson = configAchat;
    return a;
}

// Builds an order in memory only. Nothing reaches the server, so a test that needs the stored
// document writes it itself under the same id, "bc1".
AppBonCommande commandeStockee(const QString& statut)
{
    AppBonCommande bc;
    bc.id = QStringLiteral("bc1");
    bc.numeroBc = QStringLiteral("BC-2026-0001");
    bc.fournisseurId = QStringLiteral("f1");
    bc.statut = statut;
    // One line of 2 × 500 = 1000, equal to the order's total below.
    bc.lignes = {AppLigneBonCommande{QStringLiteral("a1"), QStringLiteral("Riz"), Nombre(2), Nombre(500),
                                     Nombre(1000)}};
    bc.totalEnc = Nombre(1000);
    return bc;
}
} // namespace

// The purchase-order editor over the real cache and backend.
class TestCreateBonCommande : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void verificationsDuFormulaire();
    void sansArticlePhysique();
    // QTest fills a table from each _data slot and runs the slot of the same name once per row,
    // with init() and cleanup() around each run.
    void dialogueDeLigne_data();
    void dialogueDeLigne();
    void prixParDefaut_data();
    void prixParDefaut();
    void enregistrementEnLigne();
    void enregistrementHorsLigne();
    void boutonsParStatut_data();
    void boutonsParStatut();
    void brouillonStocke();
    void pdfVuEtPartage();

private:
    QString chemin(const QString& relatif) const
    {
        return QStringLiteral("boutiques/%1/%2").arg(m_boutique, relatif);
    }
    // Goes through the current container, so it is usable only between init() and cleanup().
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    // The caller owns the screen. Held in a local variable, it is destroyed when the test returns,
    // before cleanup() drops the container it refers to.
    std::unique_ptr<CreateBonCommandeScreen> ouvrir(std::optional<AppBonCommande> bc = std::nullopt);
    // Returns null when no dialog becomes visible in time; the callers check for it.
    DialogueLigneBonCommande* ouvrirDialogue(CreateBonCommandeScreen& ecran);
    void ajouterLigne(CreateBonCommandeScreen& ecran,
                      const QString& article,
                      const QString& quantite,
                      const QString& prix);
    static QStringList boutons(CreateBonCommandeScreen& ecran);
    std::optional<Carte> document(const QString& relatif);

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    QString m_boutique;
};

void TestCreateBonCommande::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestCreateBonCommande::init()
{
    oublierReponsesPrevues();
    // The first eight characters of this id come back in the provisional number, where
    // enregistrementHorsLigne() expects "PROV-0f1e2d3c-".
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // The reception route is there for boutonsParStatut(), which follows the button of a confirmed
    // order to that path.
    for (const char* motif : {"/bons-commande", "/bons-commande/nouveau", "/bons-commande/:bcId",
                              "/bons-commande/:bcId/reception"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/bons-commande"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The screen gets the test's router in place of the application's, so closing the screen or
    // moving on shows in m_routeur.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // Gives the signed-in user the shop through the user record; the row of boutonsParStatut()
    // without the right to confirm deletes this record.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    // The supplier and the articles go straight into the local cache, so the form has them offline
    // too.
    FournisseursTableCompanion f;
    f.id = QStringLiteral("f1");
    f.boutiqueId = m_boutique;
    f.raisonSociale = QStringLiteral("Éts Kamga");
    f.contact = std::optional<QString>();
    f.telephone = std::optional<QString>();
    f.email = std::optional<QString>();
    f.statut = QStringLiteral("actif");
    attendre(db().fournisseursDao().upsertFournisseur(f));
    // The price of 750 in these settings is what the dialog offers when "a1" is chosen with an
    // empty price field.
    attendre(db().articlesDao().upsertArticle(article(m_boutique, QStringLiteral("a1"), QStringLiteral("Riz"),
                                                      QStringLiteral("physique"),
                                                      QStringLiteral("{\"prix_achat_principal_enc\":750}"))));
    // A service, next to the physical article that orders are made of.
    attendre(db().articlesDao().upsertArticle(
        article(m_boutique, QStringLiteral("s1"), QStringLiteral("Livraison"), QStringLiteral("service"))));
    m_env->definirEnLigne(true);
}

void TestCreateBonCommande::cleanup()
{
    // Releases the container before the test's own hold on the router it was given.
    m_conteneur.reset();
    m_routeur.reset();
    // The environment is shared by all the tests, so a test that went offline must not leave the
    // next one without a network.
    m_env->definirEnLigne(true);
}

// Opens the editor on a new order, or on bc when one is given. The container and the active shop
// must be ready before this call.
std::unique_ptr<CreateBonCommandeScreen> TestCreateBonCommande::ouvrir(std::optional<AppBonCommande> bc)
{
    // Pushed on top of the list, so that a closing editor has "/bons-commande" to return to. The
    // route shows only a label; the real screen is built separately below.
    m_routeur->push(bc ? QStringLiteral("/bons-commande/bc1") : QStringLiteral("/bons-commande/nouveau"));
    auto ecran = std::make_unique<CreateBonCommandeScreen>(*m_conteneur, std::move(bc));
    ecran->resize(1366, 768);
    ecran->show();
    // The form is built once its data is loaded, and the supplier field marks that moment. QVERIFY
    // cannot be used here: it expands to a plain return, which does not compile in a function that
    // returns a value.
    if (!QTest::qWaitFor([&] {
            return ecran->findChild<SearchSelectField*>(QStringLiteral("champFournisseur")) != nullptr;
        }))
        qWarning("Le formulaire ne s'est pas chargé.");
    return ecran;
}

DialogueLigneBonCommande* TestCreateBonCommande::ouvrirDialogue(CreateBonCommandeScreen& ecran)
{
    ecran.findChild<BoutonApp*>(QStringLiteral("ajouterArticle"))->click();
    DialogueLigneBonCommande* dialogue = nullptr;
    // The dialog appears after the click has returned, so it is searched for again on each try and
    // must also be visible.
    if (!QTest::qWaitFor([&] {
            return (dialogue = ecran.findChild<DialogueLigneBonCommande*>()) && dialogue->isVisible();
        }))
        return nullptr;
    return dialogue;
}

// Adds one line the way a user does, through the dialog, and returns once the dialog has gone. The
// quantity and price are typed as text, so they pass through the dialog's own parsing.
void TestCreateBonCommande::ajouterLigne(CreateBonCommandeScreen& ecran,
                                         const QString& article,
                                         const QString& quantite,
                                         const QString& prix)
{
    DialogueLigneBonCommande* dialogue = ouvrirDialogue(ecran);
    QVERIFY(dialogue);
    // Emits the field's signal directly, which stands for picking an article by its id without
    // opening the list of choices.
    emit dialogue->findChild<SearchSelectField*>(QStringLiteral("champArticle"))->idChoisi(article);
    QLineEdit* champPrix = dialogue->findChild<AppTextField*>(QStringLiteral("champPrix"))->saisie();
    // Choosing the article may have filled in its usual price. Without clearing it, the typed
    // price would be mixed with that one.
    champPrix->clear();
    saisirTexte(champPrix, prix);
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie(), quantite);
    dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // A closed dialog may be deleted already or only hidden; both count.
    QTRY_VERIFY(!ecran.findChild<DialogueLigneBonCommande*>() ||
                !ecran.findChild<DialogueLigneBonCommande*>()->isVisible());
}

// Names the visible action buttons. They are sorted, so the expected lists must be in alphabetical
// order and the layout of the screen plays no part. "ajouterArticle" is left out because it
// belongs to the form.
QStringList TestCreateBonCommande::boutons(CreateBonCommandeScreen& ecran)
{
    QStringList noms;
    for (BoutonApp* b : ecran.findChildren<BoutonApp*>())
        if (b->isVisible() && b->objectName() != QLatin1String("ajouterArticle"))
            noms.append(b->objectName());
    noms.sort();
    return noms;
}

// Reads a document of the shop from the server's own store, bypassing the client and its cache,
// and returns nothing when it does not exist. The lambda fills a local variable by reference, so
// the method relies on executer() having run it before it returns.
std::optional<Carte> TestCreateBonCommande::document(const QString& relatif)
{
    std::optional<Carte> champs;
    const QString projet = m_env->backend().options().projet;
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin(relatif)))
            champs = d->champs;
    });
    return champs;
}

// The form reports one problem at a time, the supplier before the lines. A blank form has both
// faults, so the message about articles can only show once a supplier is chosen.
void TestCreateBonCommande::verificationsDuFormulaire()
{
    auto ecran = ouvrir();
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
                 QStringLiteral("Sélectionnez un fournisseur."));
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champFournisseur"))
        ->idChoisi(QStringLiteral("f1"));
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
                 QStringLiteral("Ajoutez au moins un article."));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("aucunArticle"))->text(),
             QStringLiteral("Aucun article ajouté."));
}

void TestCreateBonCommande::sansArticlePhysique()
{
    // The cached articles belong to m_boutique, so a second shop has none to offer. The message
    // must then appear and no dialog be created.
    const QString autre = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(autre));
    auto ecran = ouvrir();
    ecran->findChild<BoutonApp*>(QStringLiteral("ajouterArticle"))->click();
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
                 QStringLiteral("Aucun article physique disponible. Créez-en un d'abord."));
    QVERIFY(!ecran->findChild<DialogueLigneBonCommande*>());
}

// An empty erreur means that the input is accepted and detail is the expected line text. When
// erreur is set, detail is not looked at.
void TestCreateBonCommande::dialogueDeLigne_data()
{
    QTest::addColumn<QString>("quantite");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<QString>("detail");
    // The comma is not taken as a decimal mark, so "2,5" is refused with the message for a
    // quantity that is not positive.
    QTest::newRow("virgule décimale") << "2,5"
                                      << "400"
                                      << "La quantité doit être positive."
                                      << "";
    // With a point the quantity is valid, and the result loses its needless decimals: 2.5 × 400
    // gives 1000, not 1000.0.
    QTest::newRow("point décimal") << "2.5"
                                   << "400"
                                   << ""
                                   << "2.5 × 400 = 1000";
    // Spaces around a number are ignored.
    QTest::newRow("espaces") << " 10 "
                             << "600"
                             << ""
                             << "10 × 600 = 6000";
    // The limits differ: a price of zero is accepted, while a quantity of zero is refused in the
    // last row.
    QTest::newRow("prix nul") << "3"
                              << "0"
                              << ""
                              << "3 × 0 = 0";
    QTest::newRow("prix négatif") << "3"
                                  << "-1"
                                  << "Le prix doit être positif ou nul."
                                  << "";
    QTest::newRow("quantité nulle") << "0"
                                    << "5"
                                    << "La quantité doit être positive."
                                    << "";
}

void TestCreateBonCommande::dialogueDeLigne()
{
    QFETCH(QString, quantite);
    QFETCH(QString, prix);
    QFETCH(QString, erreur);
    QFETCH(QString, detail);
    auto ecran = ouvrir();
    DialogueLigneBonCommande* dialogue = ouvrirDialogue(*ecran);
    QVERIFY(dialogue);
    QLineEdit* champPrix = dialogue->findChild<AppTextField*>(QStringLiteral("champPrix"))->saisie();
    // The price is typed before the article is chosen, to prove that the choice leaves a price
    // already entered alone: the 750 of "a1" must not replace it.
    saisirTexte(champPrix, prix);
    emit dialogue->findChild<SearchSelectField*>(QStringLiteral("champArticle"))
        ->idChoisi(QStringLiteral("a1"));
    QCOMPARE(champPrix->text(), prix);
    QCOMPARE(dialogue->findChild<SearchSelectField*>(QStringLiteral("champArticle"))->texteAffiche(),
             QStringLiteral("Riz (123)"));
    saisirTexte(dialogue->findChild<AppTextField*>(QStringLiteral("champQuantite"))->saisie(), quantite);
    dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->click();
    // A refused line keeps the dialog open with its message. The row ends here, as no line was
    // added.
    if (!erreur.isEmpty()) {
        QVERIFY(dialogue->isVisible());
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(), erreur);
        dialogue->reject();
        return;
    }
    QTRY_VERIFY(ecran->findChild<QLabel*>(QStringLiteral("detailLigne")));
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("detailLigne"))->text(), detail);

    // An empty price field takes the article's main purchase price.
    dialogue = ouvrirDialogue(*ecran);
    QVERIFY(dialogue);
    emit dialogue->findChild<SearchSelectField*>(QStringLiteral("champArticle"))
        ->idChoisi(QStringLiteral("a1"));
    // This is the amount in the purchase settings that init() stored for "a1".
    QCOMPARE(dialogue->findChild<AppTextField*>(QStringLiteral("champPrix"))->texte(), QStringLiteral("750"));
    // Clicked, the prefilled price is selected: what is typed replaces it.
    QLineEdit* prixPrerempli = dialogue->findChild<AppTextField*>(QStringLiteral("champPrix"))->saisie();
    // A widget gets keyboard focus only in the active window, and the focus reason is what makes
    // this count as a mouse click.
    dialogue->activateWindow();
    prixPrerempli->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(prixPrerempli->selectedText(), QStringLiteral("750"));
    // The first key replaces the selected 750 and the next ones follow it; without the selection,
    // the digits would be added to the old price.
    QTest::keyClicks(prixPrerempli, QStringLiteral("300"));
    QCOMPARE(prixPrerempli->text(), QStringLiteral("300"));
    dialogue->reject();
}

void TestCreateBonCommande::prixParDefaut_data()
{
    QTest::addColumn<std::optional<QString>>("configAchat");
    QTest::addColumn<QString>("prix");
    // The decimals are kept and written with a point, the form in which the dialog reads them
    // back.
    QTest::newRow("prix habituel décimal")
        << std::optional<QString>(QStringLiteral("{\"prix_achat_principal_enc\":12.5}")) << "12.5";
    // Another amount in the settings must not be taken for the usual purchase price.
    QTest::newRow("réglages sans prix") << std::optional<QString>(QStringLiteral("{\"prp_enc\":40}")) << "";
    QTest::newRow("sans réglages d'achat") << std::optional<QString>() << "";
    // Settings that are not valid JSON count as having no price.
    QTest::newRow("réglages illisibles") << std::optional<QString>(QStringLiteral("{")) << "";
}

// The chosen article's usual purchase price fills an empty price field; without one the field stays empty.
void TestCreateBonCommande::prixParDefaut()
{
    QFETCH(std::optional<QString>, configAchat);
    QFETCH(QString, prix);
    // A separate article, so "a1" keeps its price. It is written before the screen opens, so the
    // form can find it.
    attendre(db().articlesDao().upsertArticle(article(m_boutique, QStringLiteral("a2"), QStringLiteral("Sel"),
                                                      QStringLiteral("physique"), configAchat)));
    auto ecran = ouvrir();
    DialogueLigneBonCommande* dialogue = ouvrirDialogue(*ecran);
    QVERIFY(dialogue);
    emit dialogue->findChild<SearchSelectField*>(QStringLiteral("champArticle"))
        ->idChoisi(QStringLiteral("a2"));
    QCOMPARE(dialogue->findChild<AppTextField*>(QStringLiteral("champPrix"))->texte(), prix);
    dialogue->reject();
}

// One draft under the id drawn at opening, then the screen closes.
void TestCreateBonCommande::enregistrementEnLigne()
{
    auto ecran = ouvrir();
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champFournisseur"))
        ->idChoisi(QStringLiteral("f1"));
    // 4 × 250 = 1000, checked first in the total on screen and then in the stored document. The
    // 250 also differs from the article's usual 750, so the typed price is the one that counts.
    ajouterLigne(*ecran, QStringLiteral("a1"), QStringLiteral("4"), QStringLiteral("250"));
    // The spaces around the note must be gone in the stored document.
    saisirTexte(ecran->findChild<AppTextField*>(QStringLiteral("champNotes"))->saisie(),
                QStringLiteral(" urgent "));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("totalBonCommande"))->text(), QStringLiteral("1000"));
    // Lets pending events run, so the picture shows the new line and total.
    QTest::qWait(50);
    capturerEcran(ecran.get(), QStringLiteral("editeur_bon_commande"));
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande"));
    // The test still owns the screen after it has closed, so the id can be read from it.
    const std::optional<Carte> bc = document(QStringLiteral("bons_commande/") + ecran->documentId());
    QVERIFY(bc);
    QCOMPARE(bc->valeur(QStringLiteral("statut")), Valeur(QStringLiteral("brouillon")));
    QCOMPARE(bc->valeur(QStringLiteral("notes")), Valeur(QStringLiteral("urgent")));
    QCOMPARE(bc->valeur(QStringLiteral("total_enc")), Valeur(1000));
}

void TestCreateBonCommande::enregistrementHorsLigne()
{
    // Goes offline before the screen opens, and passes the container along so that it learns of
    // the change.
    m_env->definirEnLigne(*m_conteneur, false);
    auto ecran = ouvrir();
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champFournisseur"))
        ->idChoisi(QStringLiteral("f1"));
    ajouterLigne(*ecran, QStringLiteral("a1"), QStringLiteral("2"), QStringLiteral("100"));
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande"));
    // Nothing may reach the server under the screen's id: offline, the order exists only as a
    // queued operation.
    QVERIFY(!document(QStringLiteral("bons_commande/") + ecran->documentId()));
    // The query is a watched one; premier() takes its first result, which is the present state of
    // the queue.
    const auto lignes =
        attendre(db().operationsEnAttenteDao()
                     .ecouterOperationsEnCoursDeType(m_boutique, TypeOperationEnAttente::creationBc)
                     .premier());
    QCOMPARE(lignes.size(), 1);
    // The number is built from the device id set in init(). The counter after it is left open, and
    // a failure prints the whole payload.
    QVERIFY2(
        lignes.front().payloadJson.startsWith(QStringLiteral("{\"numero_bc_provisoire\":\"PROV-0f1e2d3c-")),
        qPrintable(lignes.front().payloadJson));
    // 2 × 100 = 200.
    QVERIFY(lignes.front().payloadJson.contains(QStringLiteral("\"total_enc\":200")));
}

void TestCreateBonCommande::boutonsParStatut_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<bool>("valider");
    QTest::addColumn<QStringList>("attendus");
    // Cancelling is offered for a confirmed order, but no longer once reception has begun.
    QTest::newRow("confirmé") << "confirme" << true
                              << QStringList{"annulerBonCommande", "receptionner", "voirPdf"};
    QTest::newRow("en cours de réception")
        << "en_cours_reception" << true << QStringList{"receptionner", "voirPdf"};
    QTest::newRow("reçu") << "receptionne_totalement" << true << QStringList{"voirPdf"};
    QTest::newRow("annulé") << "annule" << true << QStringList{"voirPdf"};
    // A draft can be saved by anyone who edits it here, while confirming needs its own right,
    // which the next row takes away.
    QTest::newRow("brouillon") << "brouillon" << true
                               << QStringList{"confirmer", "enregistrerBrouillon", "voirPdf"};
    QTest::newRow("brouillon sans valider")
        << "brouillon" << false << QStringList{"enregistrerBrouillon", "voirPdf"};
}

void TestCreateBonCommande::boutonsParStatut()
{
    QFETCH(QString, statut);
    QFETCH(bool, valider);
    QFETCH(QStringList, attendus);
    // A user with the shop in the user record has all the rights these rows need, so withholding
    // one means becoming an employee: the user record goes, then an employee record with the right
    // set to false comes in.
    if (!valider) {
        const Carte permissions{
            {QStringLiteral("achats_fournisseurs"), Carte{{QStringLiteral("valider_confirmer_bc"), false},
                                                          {QStringLiteral("enregistrer_reception"), true}}}};
        BaseDocuments& d = m_env->kit().documents();
        attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
        attendre(d.definir(d.document(chemin(QStringLiteral("employes/")) + m_env->uid()),
                           Carte{{QStringLiteral("uid"), m_env->uid()},
                                 {QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}},
                                 {QStringLiteral("permissions"), permissions}}));
        // The screen opens once the container follows the employee's record, not the owner's rights.
        QTRY_COMPARE(m_conteneur->lire(currentPermissionsProvider).valeur(),
                     std::optional<Carte>(permissions));
    }
    auto ecran = ouvrir(commandeStockee(statut));
    QTRY_COMPARE(boutons(*ecran), attendus);
    QVERIFY(ecran->findChild<QToolButton*>(QStringLiteral("partagerPdf"))->isVisible());
    // Any status other than draft makes the form read-only, with a banner saying so. The test
    // looks at whether the banner exists, not at whether it is visible.
    const bool lectureSeule = statut != QLatin1String("brouillon");
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("bandeauLectureSeule")) != nullptr, lectureSeule);
    // The receptions section exists for the two statuses in which goods have been received, and is
    // not created at all for the others.
    QCOMPARE(ecran->findChild<QWidget*>(QStringLiteral("receptionsAssociees")) != nullptr,
             statut == QLatin1String("en_cours_reception") ||
                 statut == QLatin1String("receptionne_totalement"));
    // Reception gets the order along with the path, and the "bc1" in that path is the order's id.
    if (statut == QLatin1String("confirme")) {
        ecran->findChild<BoutonApp*>(QStringLiteral("receptionner"))->click();
        QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande/bc1/reception"));
        QVERIFY(m_routeur->etatCourant()->extraDe<AppBonCommande>());
    }
}

// A stored draft saved keeps its number and id; once confirmed elsewhere its save is refused.
void TestCreateBonCommande::brouillonStocke()
{
    // The stored document must match commandeStockee(), because the save is checked against what
    // the server holds.
    m_env->ecrireSurServeur(
        chemin(QStringLiteral("bons_commande/bc1")),
        Carte{{QStringLiteral("numero_bc"), QStringLiteral("BC-2026-0001")},
              {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
              {QStringLiteral("statut"), QStringLiteral("brouillon")},
              {QStringLiteral("lignes"),
               Liste{commandeStockee(QStringLiteral("brouillon")).lignes.front().versFirestore()}},
              {QStringLiteral("total_enc"), 1000}});
    auto ecran = ouvrir(commandeStockee(QStringLiteral("brouillon")));
    // Removes the only line, 2 × 500, and adds 3 × 100. The new total of 300 shows that the line
    // was replaced: with the old one kept it would be 1300.
    ecran->findChild<QToolButton*>(QStringLiteral("supprimerLigne"))->click();
    ajouterLigne(*ecran, QStringLiteral("a1"), QStringLiteral("3"), QStringLiteral("100"));
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande"));
    const Carte bc = *document(QStringLiteral("bons_commande/bc1"));
    QCOMPARE(bc.valeur(QStringLiteral("numero_bc")), Valeur(QStringLiteral("BC-2026-0001")));
    QCOMPARE(bc.valeur(QStringLiteral("total_enc")), Valeur(300));

    Carte confirme = bc;
    // Confirms the order on the server behind the editor's back. The screen opened next gets a
    // copy that still says draft, as if another user had been quicker.
    confirme[QStringLiteral("statut")] = QStringLiteral("confirme");
    m_env->ecrireSurServeur(chemin(QStringLiteral("bons_commande/bc1")), confirme);
    // The new screen is built first; the assignment then destroys the previous one.
    ecran = ouvrir(commandeStockee(QStringLiteral("brouillon")));
    ecran->findChild<BoutonApp*>(QStringLiteral("enregistrerBrouillon"))->click();
    QTRY_COMPARE(ecran->findChild<QLabel*>(QStringLiteral("erreur"))->text(),
                 QStringLiteral(
                     "Erreur : Ce bon de commande n'est plus un brouillon : il ne peut plus être modifié."));
    // The outdated copy holds a total of 1000, so 300 still on the server proves that the refused
    // save wrote nothing.
    QCOMPARE(document(QStringLiteral("bons_commande/bc1"))->valeur(QStringLiteral("total_enc")), Valeur(300));

    // A draft numbered offline only: "Provisoire" stands in the title bar.
    AppBonCommande provisoire = commandeStockee(QStringLiteral("brouillon"));
    // Without a final number, the provisional one is all that identifies the order.
    provisoire.numeroBc.clear();
    provisoire.numeroBcProvisoire = QStringLiteral("BC-PROV-1");
    ecran = ouvrir(provisoire);
    auto* badge = ecran->findChild<QLabel*>(QStringLiteral("badgeProvisoire"));
    QVERIFY(badge);
    // The badge must sit directly in the title bar. The cast gives both sides the same pointer
    // type, which QCOMPARE requires.
    QCOMPARE(badge->parentWidget(), static_cast<QWidget*>(ecran->findChild<BarreApplication*>()));
}

// "Voir le PDF" prints the stored order's document; "Partager" offers it as "BC-2026-0001.pdf", the
// document holding the number and the supplier.
void TestCreateBonCommande::pdfVuEtPartage()
{
    QTemporaryDir dossier;
    // A cancelled order is read-only, yet its PDF can still be viewed and shared.
    auto ecran = ouvrir(commandeStockee(QStringLiteral("annule")));
    auto* voir = ecran->findChild<BoutonApp*>(QStringLiteral("voirPdf"));
    QTRY_VERIFY(voir && voir->isVisible());
    capturerEcran(ecran.get(), QStringLiteral("bon_commande_pdf_partage"));
    // Must come before the click: it sends the print job to this file instead of a printer.
    prevoirImprimanteFichier(dossier.filePath(QStringLiteral("imprime.pdf")));
    voir->click();
    // The file can exist before the screen has finished with it, so the test also waits for
    // occupe() to turn false. Producing a PDF gets 15 seconds, more than the macro's usual limit
    // of 5.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(dossier.filePath(QStringLiteral("imprime.pdf"))) && !ecran->occupe(), 15000);
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("erreur"))->isVisible());

    QStringList ouverts;
    // Records the folders that would be opened, so no file manager starts. The lambda refers to a
    // local variable and is therefore removed again further down.
    definirOuvreurDossier([&](const QString& d) { ouverts << d; });
    auto* partager = ecran->findChild<QToolButton*>(QStringLiteral("partagerPdf"));
    QTRY_VERIFY(partager && partager->isVisible());
    QCOMPARE(partager->toolTip(), QStringLiteral("Partager"));
    partager->click();
    QFileDialog* enregistrement = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (enregistrement = ecran->findChild<QFileDialog*>(QStringLiteral("dialoguePartage"))), 15000);
    // value(0) gives an empty string when nothing is selected, so a missing proposal fails the
    // check instead of reading past the list.
    QVERIFY2(enregistrement->selectedFiles().value(0).endsWith(QStringLiteral("/BC-2026-0001.pdf")),
             qPrintable(enregistrement->selectedFiles().value(0)));
    // Moves the proposed file into the temporary folder, which is deleted at the end of the test.
    enregistrement->setDirectory(dossier.path());
    const QString cible = dossier.filePath(QStringLiteral("BC-2026-0001.pdf"));
    // QFileDialog makes done() protected while QDialog leaves it public, so the call goes through
    // the base class; being virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(enregistrement)->done(QDialog::Accepted);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cible) && !ecran->occupe(), 15000);
    // Takes the recorder away before the list it writes to goes out of scope.
    definirOuvreurDossier({});
    // After saving, the folder that holds the file is opened, once.
    QCOMPARE(ouverts, QStringList{dossier.path()});
    QFile fichier(cible);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    // The text is extracted from the PDF, so the checks concern what a reader sees in it; on
    // failure the title check prints all of it.
    const QString texte = texteFichierPdf(fichier.readAll());
    QVERIFY2(texte.contains(QStringLiteral("BON DE COMMANDE FOURNISSEUR")), qPrintable(texte));
    QVERIFY(texte.contains(QStringLiteral("BC-2026-0001")));
    QVERIFY(texte.contains(QStringLiteral("Éts Kamga")));
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("erreur"))->isVisible());
}

// Generates main() with a QApplication for the widgets. The moc output is included below, as the
// test class is declared in this source file.
QTEST_MAIN(TestCreateBonCommande)
#include "test_create_bon_commande.moc"
