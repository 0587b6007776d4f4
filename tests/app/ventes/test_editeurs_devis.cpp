/*
 * Opens the quote and client-order editors as widgets, drives them through child widgets found by
 * object name, and checks their lines, totals, messages, stored documents and the route reached.
 * One sync environment serves the whole class, while init gives each test a new container, router
 * and shop with the same articles and clients. A test sets the shop's VAT before opening an
 * editor, acts by emitting selector signals or typing, and saves through the main button. Saving
 * finishes later, so results are awaited on the route or the error label before documents are read
 * back from the backend.
 */
#include <memory>

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/ventes/create_bc_client_screen.h"
#include "app/presentation/screens/ventes/create_devis_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/proxy_coupure.h"
#include "tests/support/saisie_clavier.h"

namespace
{
ArticlesTableCompanion article(const QString& boutique,
                               const QString& id,
                               const QString& nom,
                               const QString& type,
                               const QString& statut,
                               const QString& code)
{
    ArticlesTableCompanion a;
    a.id = id;
    a.boutiqueId = boutique;
    a.type = type;
    a.ref = QStringLiteral("R-") + id;
    a.nom = nom;
    a.categorieId = QString();
    a.statut = statut;
    a.prixVenteHt = 1000.0;
    a.tvaActive = true;
    a.tva = 19.25;
    // Deliberately not derived from the other two values: 1000 at 19.25 % would give 1192.5. A
    // test that reads 1200 therefore shows that the stored tax-inclusive price was used and not a
    // computed one.
    a.prixVenteTtc = std::optional<double>(1200.0);
    a.codeBarre = std::optional<QString>(code);
    return a;
}

// The status and the walk-in flag are what choixOffertsEtScan relies on to tell offered clients
// from the others; the remaining fields are just filler.
ClientsTableCompanion client(const QString& boutique,
                             const QString& id,
                             const QString& nom,
                             const QString& statut,
                             bool divers = false)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = boutique;
    c.nom = nom;
    c.prenom = std::optional<QString>();
    c.email = std::optional<QString>();
    c.telephone = std::optional<QString>();
    c.statut = statut;
    c.estClientDivers = divers;
    c.pointsFidelite = 0.0;
    return c;
}

// Searches the whole widget tree below the screen and gives null when no descendant has both this
// type and this object name. When several widgets share a name, as line cards do, only one is
// returned, so tests count those with findChildren first.
template <typename T> T* enfant(QWidget& ecran, const char* nom)
{
    return ecran.findChild<T*>(QString::fromLatin1(nom));
}

// A hidden label counts as no error, whatever text it still holds. isVisible also needs the screen
// itself to be shown, which attendreFormulaire takes care of.
QString texteErreur(QWidget& ecran)
{
    QLabel* erreur = enfant<QLabel>(ecran, "erreur");
    return erreur && erreur->isVisible() ? erreur->text() : QString();
}

// Gathers the row captions of the totals card, then the grand total last. A list holding just the
// total therefore means that no subtotal, discount or tax row is displayed.
QStringList libellesTotaux(QWidget& ecran)
{
    QStringList libelles;
    for (QLabel* l : enfant<QWidget>(ecran, "resumeTotaux")->findChildren<QLabel*>(QStringLiteral("libelle")))
        libelles << l->text();
    libelles << enfant<QLabel>(ecran, "titreTotal")->text();
    return libelles;
}
} // namespace

// The quote and client-order editors driven over the real cache and backend.
class TestEditeursDevis : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises these three names: initTestCase runs once before the first test, init and
    // cleanup run around each test function, and again for each data row.
    void initTestCase();
    void init();
    void cleanup();

    // The _data suffix ties this slot to reglesDeLigne, which Qt Test then runs once per row.
    void reglesDeLigne_data();
    void reglesDeLigne();
    void saisieNonAppliqueePerdue();
    void saisieAuClavier();
    void choixOffertsEtScan();
    void totauxSansTva();
    void prixTtcStocke();
    void devisTtcGardeSonMode();
    void bcSansTvaRepasseAvecTva();
    void verificationsAvantEnregistrement();
    void jourDeValidite();
    void devisCreeOuvreSonDetail();
    void bcReponsePerdueUnSeul();
    void bcDepuisDevis();
    void bcDepuisDevisMarquageRefuse();
    void bcDepuisDemande();
    void clientStockeGarde();
    void totauxIndisponibles();

private:
    // Looked up on each call and not kept, because init replaces the container, and with it the
    // source of the database, for each test.
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    template <typename E> void attendreFormulaire(E& ecran);
    std::unique_ptr<CreateDevisScreen> ouvrirDevis(std::optional<AppDevis> devis = std::nullopt);
    std::unique_ptr<CreateBcClientScreen>
    ouvrirBc(std::optional<AppBonCommandeClient> bc = std::nullopt,
             std::optional<AppDevis> devis = std::nullopt,
             std::optional<BcPrefillDemandeCatalogue> demande = std::nullopt);
    void definirTva(bool active, const QString& mode);
    // Only clicks. The save goes on in the event loop, so callers must wait with a QTRY macro for
    // the new route or the error text before checking what was stored.
    void enregistrer(QWidget& ecran) { enfant<BoutonApp>(ecran, "boutonPrincipal")->click(); }
    std::optional<Carte> document(const QString& relatif);
    QList<std::pair<QString, Carte>> collection(const QString& nom);

    // Declared before the container it creates: members are destroyed in reverse order, so the
    // environment goes last.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // The same router is given to the container in init, so the tests can observe the navigation
    // that the screens ask for.
    std::shared_ptr<Routeur> m_routeur;
    // Renewed by init. Documents are read below this shop's path, so counts such as the single
    // order in bcReponsePerdueUnSeul do not include what other tests stored.
    QString m_boutique;
};

void TestEditeursDevis::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestEditeursDevis::init()
{
    // Set before the container and the screens exist, so that each test works with the same known
    // device identifier.
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    std::vector<Route> routes;
    // The pages are empty labels because the tests look only at the location. The fixed
    // \"nouveau\" paths come before the patterns with a parameter, which would match that word
    // too.
    for (const char* motif : {"/devis", "/devis/nouveau", "/devis/:devisId", "/bons-commande-clients",
                              "/bons-commande-clients/nouveau", "/bons-commande-clients/:bcClientId"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    // The stack starts at /devis and the opening helpers push the editor's path on top. A save
    // that merely closes the editor thus lands on /devis, even when the editor was for a client
    // order.
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/devis"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    // The router has to exist before the container is built, as the override hands it over by
    // value at that point.
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
    // One article per case: active, archived, inactive, and an active service. Archived and
    // inactive must stay distinct, since scanning 456 adds nothing while scanning 789 adds a line.
    for (const ArticlesTableCompanion& a : {article(m_boutique, "a1", "Riz", "physique", "actif", "123"),
                                            article(m_boutique, "a2", "Ancien", "physique", "archive", "456"),
                                            article(m_boutique, "a3", "Sucre", "physique", "inactif", "789"),
                                            article(m_boutique, "s1", "Livraison", "service", "actif", "")})
        attendre(db().articlesDao().upsertArticle(a));
    // Only c1 can be offered by the client selector: c2 is the walk-in client and c3 is inactive.
    for (const ClientsTableCompanion& c : {client(m_boutique, "c1", "Amina", "actif"),
                                           client(m_boutique, "c2", "Client Divers", "actif", true),
                                           client(m_boutique, "c3", "Bello", "inactif")})
        attendre(db().clientsDao().upsertClient(c));
    // VAT is off by default. Tests that need it call definirTva again before they open the editor
    // under test.
    definirTva(false, QStringLiteral("ht"));
    m_env->definirEnLigne(true);
}

void TestEditeursDevis::cleanup()
{
    // The screens are locals of the tests and were built on a reference to this container, so they
    // are already gone when it is released here.
    m_conteneur.reset();
    m_routeur.reset();
    // Needed after bcReponsePerdueUnSeul, which points the REST root at a relay that ceases to
    // exist with that test.
    m_env->activerRest();
}

// Updates the current shop's document with both settings in a single write, and waits for it, so
// that an editor opened next starts from the new price mode.
void TestEditeursDevis::definirTva(bool active, const QString& mode)
{
    BaseDocuments& d = m_env->kit().documents();
    attendre(
        d.mettreAJour(d.document(QStringLiteral("boutiques/") + m_boutique),
                      Carte{{QStringLiteral("config_tva"), Carte{{QStringLiteral("tva_active"), active},
                                                                 {QStringLiteral("mode_prix"), mode}}}}));
}

template <typename E> void TestEditeursDevis::attendreFormulaire(E& ecran)
{
    ecran.resize(1366, 768);
    // Must come before the wait: a child of a window that is not shown reports isVisible as false,
    // so the condition could not become true.
    ecran.show();
    // The form appears only once the screen has loaded its data. A timeout just logs a warning,
    // because a QVERIFY here would leave this helper without stopping the calling test.
    if (!QTest::qWaitFor([&] {
            QWidget* f = enfant<QWidget>(ecran, "formulaire");
            return f && f->isVisible();
        }))
        qWarning("Le formulaire ne s'est pas chargé.");
}

// Without an argument the editor starts a new quote; with one it edits that quote. The route is
// pushed first so that the editor has its own entry to leave when it closes or moves on to the
// detail page.
std::unique_ptr<CreateDevisScreen> TestEditeursDevis::ouvrirDevis(std::optional<AppDevis> devis)
{
    m_routeur->push(QStringLiteral("/devis/nouveau"));
    auto ecran = std::make_unique<CreateDevisScreen>(*m_conteneur, std::move(devis));
    attendreFormulaire(*ecran);
    return ecran;
}

// The three arguments are separate ways in: an existing order to edit, a quote to convert, or a
// catalogue request to prefill from. The tests pass at most one of them; with none, the editor
// starts empty.
std::unique_ptr<CreateBcClientScreen>
TestEditeursDevis::ouvrirBc(std::optional<AppBonCommandeClient> bc,
                            std::optional<AppDevis> devis,
                            std::optional<BcPrefillDemandeCatalogue> demande)
{
    m_routeur->push(QStringLiteral("/bons-commande-clients/nouveau"));
    auto ecran = std::make_unique<CreateBcClientScreen>(*m_conteneur, std::move(bc), std::move(devis),
                                                        std::move(demande));
    attendreFormulaire(*ecran);
    return ecran;
}

// Reads the backend's own store, bypassing the application's cache and REST client, and gives
// nullopt when there is no such document. The path is relative to the current shop, for example
// \"devis/\" followed by an id.
std::optional<Carte> TestEditeursDevis::document(const QString& relatif)
{
    std::optional<Carte> champs;
    const QString projet = m_env->backend().options().projet;
    const QString chemin = QStringLiteral("boutiques/%1/%2").arg(m_boutique, relatif);
    // The function writes into a local by reference, so this relies on executer returning only
    // after the function has run.
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

// Lists a collection of the current shop through the application's REST reading service, unlike
// document(), and pairs each id with its fields.
QList<std::pair<QString, Carte>> TestEditeursDevis::collection(const QString& nom)
{
    const ResultatListeRest lu =
        attendre(FirestoreRestLectureService::lireCollection(nom, QStringLiteral("boutiques/") + m_boutique));
    QList<std::pair<QString, Carte>> documents;
    for (const DocumentRestListe& d : lu.documents)
        documents.append({d.id, d.champs});
    return documents;
}

void TestEditeursDevis::reglesDeLigne_data()
{
    // champ is the object name of the field to fill and saisie the text typed; the other columns
    // are the texts expected on the line. They are texts because the written form matters: the
    // article's price reads \"1000.0\", while a typed 0 reads \"0\".
    QTest::addColumn<QString>("champ");
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("qte");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<QString>("remise");
    // Quantities must be above zero and readable. On 0, -1 or \"abc\" the line keeps its earlier
    // quantity of 1.
    QTest::newRow("quantité 0 refusée") << "champQte"
                                        << "0"
                                        << "1"
                                        << "1000.0"
                                        << "0";
    QTest::newRow("quantité négative refusée") << "champQte"
                                               << "-1"
                                               << "1"
                                               << "1000.0"
                                               << "0";
    QTest::newRow("quantité illisible") << "champQte"
                                        << "abc"
                                        << "1"
                                        << "1000.0"
                                        << "0";
    // The surrounding spaces are dropped and fractions are accepted, with a dot.
    QTest::newRow("quantité décimale") << "champQte"
                                       << " 2.5 "
                                       << "2.5"
                                       << "1000.0"
                                       << "0";
    // Prices follow a looser rule than quantities: zero and, in the next row, -3 are both taken as
    // typed.
    QTest::newRow("prix nul") << "champPrix"
                              << "0"
                              << "1"
                              << "0"
                              << "0";
    QTest::newRow("prix négatif") << "champPrix"
                                  << "-3"
                                  << "1"
                                  << "-3"
                                  << "0";
    // A comma is not read as a decimal separator, so the discount is 0 and neither 10 nor 10.5.
    QTest::newRow("remise à virgule") << "champRemiseLigne"
                                      << "10,5"
                                      << "1"
                                      << "1000.0"
                                      << "0";
    // A negative discount goes through unchanged: the line ends with -5.
    QTest::newRow("remise négative") << "champRemiseLigne"
                                     << "-5"
                                     << "1"
                                     << "1000.0"
                                     << "-5";
}

void TestEditeursDevis::reglesDeLigne()
{
    QFETCH(QString, champ);
    QFETCH(QString, saisie);
    QFETCH(QString, qte);
    QFETCH(QString, prix);
    QFETCH(QString, remise);
    auto ecran = ouvrirDevis();
    // Emitting the selector's signal stands for a pick in its list, without opening the list. It
    // adds a line with quantity 1 and the article's price.
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    QLineEdit* saisieChamp = ecran->findChild<AppTextField*>(champ)->saisie();
    // The field is prefilled, so without this the typed text would be joined to the old value:
    // \"1\" and \"abc\" together instead of \"abc\".
    saisieChamp->clear();
    saisirTexte(saisieChamp, saisie);
    enfant<BoutonApp>(*ecran, "appliquer")->click();
    QCOMPARE(ecran->lignes().size(), 1);
    const AppLigneDocumentVente& l = ecran->lignes().first();
    QCOMPARE(l.qte.texte(), qte);
    QCOMPARE(l.prixUnitaire.texte(), prix);
    QCOMPARE(l.remiseLigne.texte(), remise);
    // After applying, the field shows the value the line really holds: a refused 0 turns back into
    // 1, and \" 2.5 \" becomes \"2.5\".
    QCOMPARE(enfant<AppTextField>(*ecran, "champQte")->texte(), qte);
}

void TestEditeursDevis::saisieNonAppliqueePerdue()
{
    auto ecran = ouvrirDevis();
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    QLineEdit* qte = enfant<AppTextField>(*ecran, "champQte")->saisie();
    qte->clear();
    saisirTexte(qte, QStringLiteral("7"));
    // Picking a client makes the line field show the line's value again. The 7 was typed but not
    // applied, so both the field and the line are back at 1.
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    QCOMPARE(enfant<AppTextField>(*ecran, "champQte")->texte(), QStringLiteral("1"));
    QCOMPARE(ecran->lignes().first().qte.texte(), QStringLiteral("1"));
    QCOMPARE(enfant<SearchSelectField>(*ecran, "choixClient")->texteAffiche(), QStringLiteral("Amina"));
}

// As at the till: a click selects the prefilled quantity, typing replaces it and Enter applies it.
void TestEditeursDevis::saisieAuClavier()
{
    auto ecran = ouvrirDevis();
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    // The click, the selection and the key presses below depend on keyboard focus, which requires
    // an active window.
    ecran->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ecran->window()));
    QLineEdit* qte = enfant<AppTextField>(*ecran, "champQte")->saisie();
    QTest::mouseClick(qte, Qt::LeftButton);
    // The selection may come only after the click has been handled, hence the retry. It must be
    // there before typing, otherwise the 2 would be added beside the 1 instead of replacing it.
    QTRY_COMPARE(qte->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(qte, QStringLiteral("2"));
    QTest::keyClick(qte, Qt::Key_Return);
    QCOMPARE(ecran->lignes().first().qte.texte(), QStringLiteral("2"));
    QCOMPARE(enfant<AppTextField>(*ecran, "champQte")->texte(), QStringLiteral("2"));
}

// Archived articles neither offered nor scanned, inactive ones offered; walk-in and inactive clients
// not offered; the same article twice gives two lines.
void TestEditeursDevis::choixOffertsEtScan()
{
    auto ecran = ouvrirBc();
    BarcodeScanButton* scan = enfant<BarcodeScanButton>(*ecran, "scanArticle");
    // This is the code of a2, the archived article, so no line may appear.
    emit scan->codeScanne(QStringLiteral("456"));
    QVERIFY(ecran->lignes().isEmpty());
    emit scan->codeScanne(QStringLiteral("789"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a2"));
    // Of the four choices since the check above, a3 by scan and a1 twice each give a line, while
    // the archived a2 is ignored even when its id is emitted directly: three lines, in the order
    // chosen.
    QCOMPARE(ecran->lignes().size(), 3);
    QCOMPARE(ecran->lignes()[0].articleId, QStringLiteral("a3"));
    QCOMPARE(ecran->lignes()[1].qte.texte(), QStringLiteral("1"));
    QCOMPARE(ecran->lignes()[2].articleId, QStringLiteral("a1"));
    QCOMPARE(ecran->findChildren<QFrame*>(QStringLiteral("carteLigne")).size(), 3);

    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("s1"));
    // There are four lines now but one badge, since only the service line carries it.
    QCOMPARE(ecran->findChildren<QLabel*>(QStringLiteral("badgeLigne")).size(), 1);
    QCOMPARE(enfant<QLabel>(*ecran, "badgeLigne")->text(), QStringLiteral("Service"));

    QCOMPARE(ecran->clientsOfferts().size(), 1);
    QCOMPARE(ecran->clientsOfferts().first().id, QStringLiteral("c1"));
    QStringList offerts;
    for (const ArticlesTableData& a : ecran->articlesOfferts())
        offerts << a.id;
    // Sorted so that the check covers which articles are offered and not their order.
    offerts.sort();
    QCOMPARE(offerts, (QStringList{"a1", "a3", "s1"}));
    // Lets pending layout and painting happen before the picture is taken.
    QTest::qWait(50);
    capturerEcran(ecran.get(), QStringLiteral("editeur_bc_client"));
}

void TestEditeursDevis::totauxSansTva()
{
    auto ecran = ouvrirDevis();
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    const AppLigneDocumentVente& l = ecran->lignes().first();
    // The article has VAT active at 19.25, but the shop has it off, and the shop's setting wins:
    // rate 0 and the tax-exclusive price of 1000.
    QCOMPARE(l.tauxTva.versReel(), 0.0);
    QCOMPARE(l.prixUnitaire.versReel(), 1000.0);
    QCOMPARE(enfant<QLabel>(*ecran, "sousTotalLigne")->text(), QStringLiteral("Sous-total : 1000.00"));
    QCOMPARE(libellesTotaux(*ecran), (QStringList{"Total : 1000.00"}));
    // "10,5" is no number: no discount.
    saisirTexte(enfant<AppTextField>(*ecran, "champRemiseGlobale")->saisie(), QStringLiteral("10,5"));
    // Choosing a client makes the screen refresh, so the totals are read with the typed discount
    // taken into account.
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    QCOMPARE(libellesTotaux(*ecran), (QStringList{"Total : 1000.00"}));
    enfant<AppTextField>(*ecran, "champRemiseGlobale")->saisie()->clear();
    saisirTexte(enfant<AppTextField>(*ecran, "champRemiseGlobale")->saisie(), QStringLiteral("100"));
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    // The discount is an amount and not a percentage: 1000 - 100 = 900. Unlike an unapplied line
    // field, the global discount survives the refresh, and it brings up the subtotal and discount
    // rows.
    QCOMPARE(libellesTotaux(*ecran), (QStringList{"Sous-total", "Remise", "Total : 900.00"}));
}

void TestEditeursDevis::prixTtcStocke()
{
    definirTva(true, QStringLiteral("ttc"));
    auto ecran = ouvrirDevis();
    QCOMPARE(ecran->modePrix(), QStringLiteral("ttc"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    // In tax-inclusive mode the line takes the article's stored 1200 and keeps its own VAT rate,
    // where totauxSansTva gets 1000 and a rate of 0.
    QCOMPARE(ecran->lignes().first().prixUnitaire.versReel(), 1200.0);
    QCOMPARE(ecran->lignes().first().tauxTva.versReel(), 19.25);
    QVERIFY(enfant<QLabel>(*ecran, "titreTotal")->text().startsWith(QStringLiteral("Total à payer TTC : ")));
}

void TestEditeursDevis::devisTtcGardeSonMode()
{
    // The shop works in tax-exclusive prices while the quote below is stored as tax-inclusive, so
    // the two modes disagree on purpose.
    definirTva(true, QStringLiteral("ht"));
    const QString id =
        attendre(m_conteneur->lire(devisRepositoryProvider)
                     ->creerDevis(m_env->uid(), m_boutique, QStringLiteral("c1"),
                                  {AppLigneDevis{"a1", "Riz", "R-a1", 1, 1200, 0, "physique", 19.25}}, 0,
                                  true, QStringLiteral("ttc"), 0, std::nullopt, std::nullopt));
    // Rebuilt from the stored document, so that the editor opens on what the backend holds.
    const AppDevis stocke = AppDevis::depuisFirestore(id, *document(QStringLiteral("devis/") + id));
    auto ecran = ouvrirDevis(stocke);
    QCOMPARE(ecran->modePrix(), QStringLiteral("ttc"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    // A line added to an existing quote follows the quote's mode and not the shop's: 1200 instead
    // of 1000.
    QCOMPARE(ecran->lignes().last().prixUnitaire.versReel(), 1200.0);
    enregistrer(*ecran);
    // Saving an existing quote closes the editor and returns to the list, whereas a new quote
    // opens its detail page.
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/devis"));
    const Carte apres = *document(QStringLiteral("devis/") + id);
    QCOMPARE(apres.valeur(QStringLiteral("mode_prix")), Valeur("ttc"));
    QCOMPARE(apres.valeur(QStringLiteral("lignes")).liste().size(), std::size_t(2));
}

void TestEditeursDevis::bcSansTvaRepasseAvecTva()
{
    AppBonCommandeClient bc;
    bc.id = QStringLiteral("bcc-tva");
    bc.clientId = QStringLiteral("c1");
    bc.lignes = {AppLigneBonCommandeClient{"a1", "Riz", "R-a1", 2, 1000, 0, "physique", 0}};
    bc.remiseGlobale = Nombre(0.0);
    attendre(m_conteneur->lire(bonCommandeClientRepositoryProvider)
                 ->creerBonCommandeClient(m_env->uid(), false, m_boutique, bc.clientId, 0, std::nullopt,
                                          bc.id, bc.lignes, QStringLiteral("ht"), std::nullopt, 0));
    // Changed only after the order was stored without VAT. On saving, the order takes on the
    // shop's current VAT and price mode, unlike a quote, which keeps its own.
    definirTva(true, QStringLiteral("ttc"));
    auto ecran = ouvrirBc(bc);
    // The stored discount is a floating-point zero and is displayed as such, not as an empty
    // field.
    QCOMPARE(enfant<AppTextField>(*ecran, "champRemiseGlobale")->texte(), QStringLiteral("0.0"));
    enregistrer(*ecran);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/devis"));
    const Carte apres = *document(QStringLiteral("bons_commande_clients/bcc-tva"));
    QCOMPARE(apres.valeur(QStringLiteral("avec_tva")), Valeur(true));
    QCOMPARE(apres.valeur(QStringLiteral("mode_prix")), Valeur("ttc"));
}

void TestEditeursDevis::verificationsAvantEnregistrement()
{
    auto ecran = ouvrirDevis();
    QCOMPARE(enfant<QLabel>(*ecran, "aucunArticle")->text(), QStringLiteral("Aucun article ajouté."));
    enregistrer(*ecran);
    // Client and articles are both missing here, yet only the client is reported: that check comes
    // first. The articles message shows once a client has been picked.
    QTRY_COMPARE(texteErreur(*ecran), QStringLiteral("Sélectionnez un client."));
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    enregistrer(*ecran);
    QTRY_COMPARE(texteErreur(*ecran), QStringLiteral("Ajoutez au moins un article."));
    // Neither refused save may have written anything.
    QVERIFY(collection(QStringLiteral("devis")).isEmpty());
}

void TestEditeursDevis::jourDeValidite()
{
    auto ecran = ouvrirDevis();
    BoutonApp* bouton = enfant<BoutonApp>(*ecran, "choixDateExpiration");
    QCOMPARE(bouton->text(), QStringLiteral("Date d'expiration (optionnel)"));
    bouton->click();
    DialogueDate* dialogue = nullptr;
    // The dialogue may appear only after the click has been handled, so the search is repeated,
    // assigning the pointer each time until the dialogue is visible.
    QTRY_VERIFY((dialogue = ecran->findChild<DialogueDate*>()) && dialogue->isVisible());
    // Today's date comes from the container's clock provider and not directly from the system, so
    // that the expected dates follow the application's clock.
    const QDate aujourdhui = m_conteneur->lire(horlogeProvider)->maintenantDateTime().date();
    // The dialogue proposes 30 days from today and allows the range from today to 365 days ahead,
    // today included.
    QCOMPARE(dialogue->date(), aujourdhui.addDays(30));
    QCOMPARE(dialogue->calendrier()->minimumDate(), aujourdhui);
    QCOMPARE(dialogue->calendrier()->maximumDate(), aujourdhui.addDays(365));
    const QDate choisi = aujourdhui.addDays(3);
    dialogue->calendrier()->setSelectedDate(choisi);
    dialogue->accept();
    // The chosen day is held as its first moment in local time. It reaches the screen after the
    // dialogue closes, hence the retry.
    QTRY_COMPARE(ecran->dateExpiration(), std::optional<QDateTime>(choisi.startOfDay()));
    QCOMPARE(bouton->text(), QStringLiteral("Expire le ") + choisi.toString(QStringLiteral("d/M/yyyy")));
}

void TestEditeursDevis::devisCreeOuvreSonDetail()
{
    auto ecran = ouvrirDevis();
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    saisirTexte(enfant<AppTextField>(*ecran, "champNotes")->saisie(), QStringLiteral(" Livrer vite "));
    QTest::qWait(50);
    capturerEcran(ecran.get(), QStringLiteral("editeur_devis"));
    enregistrer(*ecran);
    // The second condition is needed because the editor's own path also starts with /devis/ and
    // would satisfy the first one before anything is saved.
    QTRY_VERIFY(m_routeur->emplacement().startsWith(QStringLiteral("/devis/")) &&
                m_routeur->emplacement() != QLatin1String("/devis/nouveau"));
    const QString id = m_routeur->emplacement().section(QLatin1Char('/'), -1);
    const Carte d = *document(QStringLiteral("devis/") + id);
    QVERIFY(d.valeur(QStringLiteral("numero_devis")).versTexte().startsWith(QStringLiteral("DEV-")));
    // The notes were typed with a space at each end and are stored without them.
    QCOMPARE(d.valeur(QStringLiteral("notes")), Valeur("Livrer vite"));
    QCOMPARE(d.valeur(QStringLiteral("date_expiration")), Valeur());
    // The list plus the detail page. The detail takes the editor's place; a depth of 3 would mean
    // that the editor was still underneath.
    QCOMPARE(m_routeur->profondeur(), 2);
}

// Every answer of the first save lost: an uncertain failure, though the order was stored; the second save
// finds it under the same id.
void TestEditeursDevis::bcReponsePerdueUnSeul()
{
    // The relay stands between the application and the backend. It has to be in place, with the
    // REST root pointing at it, before the editor saves.
    ProxyCoupure relais(m_env->backend().options().urlBackend);
    ConfigurationRest::definirRacine(QUrl(relais.racine()));
    // Far more than the commits expected, so that automatic retries lose their answers too and the
    // save ends in failure.
    relais.perdreReponsesCommit(100);
    auto ecran = ouvrirBc();
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    emit enfant<SearchSelectField>(*ecran, "choixArticle")->idChoisi(QStringLiteral("a1"));
    enregistrer(*ecran);
    QTRY_VERIFY_WITH_TIMEOUT(!texteErreur(*ecran).isEmpty(), 20000);
    QVERIFY(texteErreur(*ecran).startsWith(QStringLiteral("Connexion impossible.")));
    // The editor must have left its saving state, so that the user can press the button again.
    QVERIFY(!ecran->enEnregistrement());
    // Shows that commits did reach the backend and that only the answers were lost.
    QVERIFY(relais.commitsRelayes() > 0);
    relais.perdreReponsesCommit(0);
    enregistrer(*ecran);
    // The editor keeps the same order id for both attempts, which is why the second one leads to a
    // single document instead of a duplicate.
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(),
                              QStringLiteral("/bons-commande-clients/") + ecran->bcId(), 15000);
    QCOMPARE(collection(QStringLiteral("bons_commande_clients")).size(), 1);
}

void TestEditeursDevis::bcDepuisDevis()
{
    const QString id = attendre(
        m_conteneur->lire(devisRepositoryProvider)
            ->creerDevis(m_env->uid(), m_boutique, QStringLiteral("c1"),
                         {AppLigneDevis{"s1", "Livraison", "R-s1", 1, 500, 0, "service", 0}}, 50, false,
                         QStringLiteral("ht"), 0, std::nullopt, QStringLiteral("Note du devis")));
    const AppDevis devis = AppDevis::depuisFirestore(id, *document(QStringLiteral("devis/") + id));
    auto ecran = ouvrirBc(std::nullopt, devis);
    // The line's type is not carried over: the quote has a service line, and the order line made
    // from it reads \"physique\".
    QCOMPARE(ecran->lignes().first().type, QStringLiteral("physique"));
    // The quote's note and its discount of 50 are not carried over either; both fields start
    // empty.
    QCOMPARE(enfant<AppTextField>(*ecran, "champNotes")->texte(), QString());
    QCOMPARE(enfant<AppTextField>(*ecran, "champRemiseGlobale")->texte(), QString());
    enregistrer(*ecran);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande-clients/") + ecran->bcId());
    const Carte bc = *document(QStringLiteral("bons_commande_clients/") + ecran->bcId());
    QCOMPARE(bc.valeur(QStringLiteral("devis_id_origine")), Valeur(id));
    // Marking the quote as converted is a separate write that may finish after the navigation, so
    // the document is read again until the mark is there.
    QTRY_COMPARE(document(QStringLiteral("devis/") + id)->valeur(QStringLiteral("converti_en")),
                 Valeur(Carte{{"type", "bc_client"}, {"id", ecran->bcId()}}));
}

// A quote without document: the marking fails, the order stays created and no error shows.
void TestEditeursDevis::bcDepuisDevisMarquageRefuse()
{
    AppDevis devis;
    // No document is stored under this id; the quote exists only in memory.
    devis.id = QStringLiteral("devis-absent");
    devis.clientId = QStringLiteral("c1");
    devis.lignes = {AppLigneDevis{"a1", "Riz", "R-a1", 1, 500, 0, "physique", 0}};
    auto ecran = ouvrirBc(std::nullopt, devis);
    enregistrer(*ecran);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/bons-commande-clients/") + ecran->bcId());
    QVERIFY(document(QStringLiteral("bons_commande_clients/") + ecran->bcId()));
    // The failed marking must not create a quote document as a side effect.
    QVERIFY(!document(QStringLiteral("devis/devis-absent")));
    QCOMPARE(texteErreur(*ecran), QString());
}

void TestEditeursDevis::bcDepuisDemande()
{
    BcPrefillDemandeCatalogue demande;
    demande.clientId = QStringLiteral("c3");
    demande.reference = QStringLiteral("CAT-42");
    // One line per case: active, archived, inactive, service and unknown article. Only the first
    // is taken. The inactive article and the service are refused here, although both can be picked
    // by hand in the editor.
    demande.lignes = {{"a1", "Riz demandé", 3},
                      {"a2", "Ancien demandé", 1},
                      {"a3", "Sucre demandé", 1},
                      {"s1", "Livraison demandée", 1},
                      {"x9", "Inconnu demandé", 1}};
    auto ecran = ouvrirBc(std::nullopt, std::nullopt, demande);
    // One warning for the inactive client, then one for each refused line in the order of the
    // request: 1 + 4 = 5. The texts use the names given in the request and not those of the
    // articles.
    QCOMPARE(ecran->avertissements(),
             (QStringList{"La fiche client rattachée n'est pas active : choisissez un client.",
                          "« Ancien demandé » n'est plus disponible et n'a pas été repris.",
                          "« Sucre demandé » n'est plus disponible et n'a pas été repris.",
                          "« Livraison demandée » n'est plus disponible et n'a pas été repris.",
                          "« Inconnu demandé » n'est plus disponible et n'a pas été repris."}));
    QCOMPARE(ecran->findChildren<QLabel*>(QStringLiteral("avertissement")).size(), 5);
    QCOMPARE(ecran->lignes().size(), 1);
    QCOMPARE(ecran->lignes().first().qte.texte(), QStringLiteral("3.0"));
    QCOMPARE(enfant<AppTextField>(*ecran, "champNotes")->texte(),
             QStringLiteral("Demande du catalogue public CAT-42"));
    // The inactive client of a request is dropped, so saving is blocked until another is chosen.
    // An order already stored with such a client keeps it, as clientStockeGarde shows.
    QVERIFY(!ecran->clientId());
    enregistrer(*ecran);
    QTRY_COMPARE(texteErreur(*ecran), QStringLiteral("Sélectionnez un client."));

    QString rendu;
    connect(ecran.get(), &CreateBcClientScreen::bonCommandeCree, this,
            [&rendu](const QString& id) { rendu = id; });
    emit enfant<SearchSelectField>(*ecran, "choixClient")->idChoisi(QStringLiteral("c1"));
    enregistrer(*ecran);
    // An order made from a request is reported through the signal and the editor then closes,
    // instead of opening the order's detail page as the other new orders do.
    QTRY_COMPARE(rendu, ecran->bcId());
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/devis"));
    QCOMPARE(ecran->findChildren<QLabel*>(QStringLiteral("avertissement")).size(), 5);
}

void TestEditeursDevis::clientStockeGarde()
{
    AppBonCommandeClient bc;
    bc.id = QStringLiteral("bcc-inactif");
    bc.clientId = QStringLiteral("c3");
    bc.lignes = {AppLigneBonCommandeClient{"a1", "Riz", "R-a1", 1, 1000, 0, "physique", 0}};
    attendre(m_conteneur->lire(bonCommandeClientRepositoryProvider)
                 ->creerBonCommandeClient(m_env->uid(), false, m_boutique, bc.clientId, 0, std::nullopt,
                                          bc.id, bc.lignes, QStringLiteral("ht"), std::nullopt, 0));
    auto ecran = ouvrirBc(bc);
    // c3 is inactive and therefore not among the clients offered, so the selector has no name to
    // display. The id is still held by the editor, and saving without touching the selector must
    // write it back.
    QCOMPARE(enfant<SearchSelectField>(*ecran, "choixClient")->texteAffiche(),
             QStringLiteral("Rechercher..."));
    QCOMPARE(ecran->clientId(), std::optional<QString>("c3"));
    enregistrer(*ecran);
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/devis"));
    QCOMPARE(
        document(QStringLiteral("bons_commande_clients/bcc-inactif"))->valeur(QStringLiteral("client_id")),
        Valeur("c3"));
}

// A stored line rate outside 0..100: no totals card, and saving reports the failure.
void TestEditeursDevis::totauxIndisponibles()
{
    definirTva(true, QStringLiteral("ht"));
    AppDevis devis;
    devis.id = QStringLiteral("d-taux");
    devis.clientId = QStringLiteral("c1");
    devis.avecTva = true;
    // The last value is the VAT rate: 150 lies above the upper bound of 100.
    devis.lignes = {AppLigneDevis{"a1", "Riz", "R-a1", 1, 1000, 0, "physique", 150}};
    auto ecran = ouvrirDevis(devis);
    QLabel* indisponibles = enfant<QLabel>(*ecran, "totauxIndisponibles");
    QTRY_VERIFY(indisponibles->isVisible());
    QCOMPARE(indisponibles->text(),
             QStringLiteral("Totaux indisponibles : Le taux de TVA d'une ligne est invalide."));
    // The message takes the place of the totals card, so that no figure computed from an invalid
    // rate is displayed.
    QVERIFY(!enfant<QWidget>(*ecran, "resumeTotaux")->isVisible());
    enregistrer(*ecran);
    QTRY_COMPARE(texteErreur(*ecran), QStringLiteral("Erreur : Le taux de TVA d'une ligne est invalide."));
}

// Generates the main function, with the QApplication that widgets need. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditeursDevis)
#include "test_editeurs_devis.moc"
