/*
 * Drives the inventory gaps screen as a user would and checks both sides: the widgets, found by
 * object name, and the documents the server holds. A test makes its inventory through the
 * repository (creer, then compter) or writes the document directly, opens the screen with ouvrir,
 * then validates, exports or shares. The screen's waits run on the fixture's fixed clock, so they
 * end only when a test moves it, which lets a test look at the state during the wait before going
 * on. Offline tests queue the validation and then run the queue by hand with rejouer.
 */
#include <memory>

#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/sync/rejeu_operations.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/stock/ecarts_inventaire_screen.h"
#include "app/presentation/screens/stock/mouvements_stock_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "fixture_operations_stock.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/json_texte.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// A line not yet counted, as the theoretical quantity is the only one set. The name is the id in
// capitals: a1 is shown as A1.
AppLigneInventaire ligne(const char* article, int theorique, std::optional<QList<AppLotCompte>> lots = {})
{
    AppLigneInventaire l;
    l.articleId = QString::fromLatin1(article);
    l.nomArticle = QString::fromLatin1(article).toUpper();
    l.quantiteTheorique = Nombre(theorique);
    l.lotsComptes = std::move(lots);
    return l;
}

// The whole quantity is available and sits in one location, so the total and the per-location map
// agree before an adjustment and can be compared after it.
Carte parEmplacement(const char* emplacement, int qte)
{
    return {{QStringLiteral("qte_totale"), qte},
            {QStringLiteral("qte_disponible"), qte},
            {QStringLiteral("par_emplacement"), Carte{{QString::fromLatin1(emplacement), qte}}}};
}

const QString texteRefus =
    QStringLiteral("La validation a été rejetée : ") + RejeuOperations::texteStockChangeDepuisCreation;
} // namespace

// The gaps screen against the real backend and its inventory trigger: a1 (10 at A, cost price 12.5),
// a2 (5 at A), a3 (2 at A), in an inventory made by the repository as the counting screen makes it.
class TestEcartsInventaire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validationEnLigne();
    void validationSansComptage();
    void refusParLeServeur();
    void fermetureDurantLAttente();
    void horsLigne();
    void rejeuRefuse();
    void visibilite_data();
    void visibilite();
    void rapport_data();
    void rapport();
    void partageEtEchecs();

private:
    // Read again at each call, since every test has a new container and a repository kept from the
    // last one would belong to a closed one.
    InventaireRepository& depot() { return *m_f->conteneur().lire(inventaireRepositoryProvider); }
    QString creer(QList<AppLigneInventaire> lignes);
    void compter(const QString& id, const char* article, Nombre prix, Nombre quantite);
    void ouvrir(const QString& id);
    void validerAvecConfirmation();
    QString texte(const char* nom);
    bool visible(const char* nom);
    QList<Carte> mouvements();
    // The status on the server, so a validation still queued on the device reads as en_cours.
    QString statut(const QString& id)
    {
        return m_f->lireServeur(QStringLiteral("inventaires/") + id)
            .valeur(QStringLiteral("statut"))
            .versTexte();
    }
    void rejouer();
    void avancerJusqua(const std::function<bool()>& condition);

    std::unique_ptr<FixtureOperationsStock> m_f;
    // Held as a plain QWidget so that texte and visible also work on the movements screen that
    // validationEnLigne puts here.
    std::unique_ptr<QWidget> m_ecran;
};

void TestEcartsInventaire::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

// Qt Test runs this before each test and each data row, so none of them sees another's stocks,
// movements or inventories.
void TestEcartsInventaire::init()
{
    m_f->nouvelleBoutique();
    m_f->emplacement(QStringLiteral("A"));
    m_f->ecrire(QStringLiteral("stocks/a1"), parEmplacement("A", 10));
    m_f->ecrire(QStringLiteral("stocks/a2"), parEmplacement("A", 5));
    m_f->ecrire(QStringLiteral("stocks/a3"), parEmplacement("A", 2));
}

// The screen was built on the container that terminer destroys, so it has to go first.
void TestEcartsInventaire::cleanup()
{
    m_ecran.reset();
    m_f->terminer();
}

QString TestEcartsInventaire::creer(QList<AppLigneInventaire> lignes)
{
    return attendre(depot().creerInventaire(m_f->env().uid(), m_f->boutique(), std::nullopt, lignes,
                                            QStringLiteral("complet")));
}

// The price values the gap: 7 counted for 10 at 12.5 gives -3 × 12.5 = -37.50.
void TestEcartsInventaire::compter(const QString& id, const char* article, Nombre prix, Nombre quantite)
{
    attendre(depot().saisirQuantiteComptee(QString::fromLatin1(article), m_f->env().uid(), m_f->boutique(),
                                           id, prix, quantite));
}

// Shown for real, because texte and visible pass over widgets that are not visible.
void TestEcartsInventaire::ouvrir(const QString& id)
{
    m_ecran = std::make_unique<EcartsInventaireScreen>(m_f->conteneur(), id);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Waits for the button, as the inventory loads asynchronously, and sets the answer before the
// click that asks for it. A failed wait returns from this helper only, not from the test that
// called it.
void TestEcartsInventaire::validerAvecConfirmation()
{
    BoutonApp* bouton = nullptr;
    QTRY_VERIFY((bouton = m_ecran->findChild<BoutonApp*>(QStringLiteral("validerInventaire"))) &&
                bouton->isVisible());
    prevoirReponseConfirmation(true);
    bouton->click();
}

// Lines repeat the same object names, so this gives the first visible one, and an empty string
// when none is visible. A hidden label therefore reads the same as a missing one.
QString TestEcartsInventaire::texte(const char* nom)
{
    for (QLabel* l : m_ecran->findChildren<QLabel*>(QString::fromLatin1(nom)))
        if (l->isVisible())
            return l->text();
    return QString();
}

bool TestEcartsInventaire::visible(const char* nom)
{
    for (QWidget* w : m_ecran->findChildren<QWidget*>(QString::fromLatin1(nom)))
        if (w->isVisible())
            return true;
    return false;
}

QList<Carte> TestEcartsInventaire::mouvements()
{
    BaseDocuments& d = m_f->env().autreClient().documents();
    const auto lus = attendre(d.lire(
        RequeteCloud(d.collection(m_f->chemin(QStringLiteral("mouvements_stock")))), SourceLecture::Serveur));
    QList<Carte> liste;
    for (const InstantaneDocument& doc : lus.documents)
        liste.append(doc.donnees());
    return liste;
}

// Brings the device back online and runs the queue once with a service of its own. It returns only
// when the run is over, so the local service outlives its task.
void TestEcartsInventaire::rejouer()
{
    m_f->env().definirEnLigne(m_f->conteneur(), true);
    const QString uid = m_f->env().uid();
    // The lambda stays in the database after this function returns, hence the copy of the uid.
    m_f->db().definirLireUidCourant([uid] { return std::optional<QString>(uid); });
    auto service = std::make_shared<RetryQueueService>(m_f->env().database(m_f->conteneur()),
                                                       m_f->env().kit().stockage(), m_f->horloge(),
                                                       GestionnairesRejeu{});
    QCoro::Task<> run = service->traiterFile(m_f->boutique(), uid);
    // The run waits on the fixed clock, so the clock is moved until the task is ready; attendre
    // then finishes it.
    avancerJusqua([&run] { return run.isReady(); });
    attendre(std::move(run));
}

// Each poll moves the clock first and tests the condition second, so the clock goes on by 3
// seconds at least once, even if the condition already holds. How far it ends up depends on the
// number of polls, so no test should rely on the exact time afterwards.
void TestEcartsInventaire::avancerJusqua(const std::function<bool()>& condition)
{
    // The clock moves on until the 3-second wait under way (once it has begun) is over.
    QTRY_VERIFY((m_f->horloge().avancerMillisecondes(3000), condition()));
}

// One line of each kind: a1 counted short (7 for 10), a2 counted right (5 for 5), a3 not counted.
// That gives 2 lines counted out of 3, one gap and a total of -3 × 12.5 = -37.50.
void TestEcartsInventaire::validationEnLigne()
{
    const QString id = creer({ligne("a1", 10), ligne("a2", 5), ligne("a3", 2)});
    compter(id, "a1", Nombre(12.5), Nombre(7));
    compter(id, "a2", Nombre(12.5), Nombre(5));
    ouvrir(id);
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("carteLigne")).size(), 3);
    QTRY_COMPARE(texte("quantitesLigne"), QStringLiteral("Théorique : 10 • Compté : 7"));
    validerAvecConfirmation();

    // The backend posts the adjustment within a second, well inside the screen's wait.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(7), 1000);
    // Validated: the box at once, the report buttons once the wait and the re-read are over.
    QTRY_VERIFY(visible("boiteValidee") && visible("rapportOccupe"));
    // Up to here the clock has stood still, which is what kept the report in its busy state.
    avancerJusqua([this] { return visible("exporterRapport"); });
    QVERIFY(visible("boiteValidee"));
    QCOMPARE(texte("lignesComptees"), QStringLiteral("Lignes comptées : 2 / 3"));
    QCOMPARE(texte("nombreEcarts"), QStringLiteral("Nombre d'écarts : 1"));
    QCOMPARE(texte("valorisationTotale"), QStringLiteral("Valorisation totale des écarts : -37.50"));
    // Red goes with a loss; a zero gap or a zero total is green.
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("valorisationTotale"))
                ->styleSheet()
                .contains(QStringLiteral("#dc2626")));
    QVERIFY(!visible("validerInventaire"));
    QVERIFY(!visible("erreur"));
    // Hidden labels are in this list too, in the order of the lines: a3, not counted, has a gap
    // label at index 2 that stays hidden.
    const QList<QLabel*> ecarts = m_ecran->findChildren<QLabel*>(QStringLiteral("ecartLigne"));
    QCOMPARE(ecarts[0]->text(), QStringLiteral("Écart : -3 (-37.50)"));
    QCOMPARE(ecarts[1]->text(), QStringLiteral("Écart : 0 (0.00)"));
    QVERIFY(ecarts[1]->styleSheet().contains(QStringLiteral("#16a34a")));
    QVERIFY(!ecarts[2]->isVisible());
    capturerEcran(m_ecran.get(), QStringLiteral("ecarts_inventaire_valide"));

    const Carte stock = m_f->lireServeur(QStringLiteral("stocks/a1"));
    // The adjustment reaches the location as well as the total, so the two still agree at 7.
    QCOMPARE(stock.valeur(QStringLiteral("par_emplacement")), Valeur(Carte{{QStringLiteral("A"), 7}}));
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a2")).valeur(QStringLiteral("qte_totale")), Valeur(5));
    const QList<Carte> m = mouvements();
    // Only the line with a gap gets a movement; a2 was counted without a gap and a3 not at all.
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].valeur(QStringLiteral("type")), Valeur(QStringLiteral("ajustement")));
    QCOMPARE(m[0].valeur(QStringLiteral("qte")), Valeur(-3));
    // The movement carries the inventory's id, which links the adjustment to its cause.
    QCOMPARE(m[0].valeur(QStringLiteral("document_lie_id")), Valeur(id));
    QCOMPARE(m[0].valeur(QStringLiteral("emplacement_src_id")), Valeur(QStringLiteral("A")));

    // The new screen is built before the old one is destroyed, on the same container, and must
    // find the movement the validation posted.
    m_ecran =
        std::make_unique<MouvementsStockScreen>(m_f->conteneur(), QStringLiteral("a1"), QStringLiteral("A1"));
    m_ecran->show();
    QTRY_COMPARE(texte("libelleMouvement"), QStringLiteral("Ajustement (inventaire)"));
}

// An inventory without a single count can still be validated. A missing count is not a zero: taken
// as zero, a1 alone would show a gap of -10 and a movement, where none is expected.
void TestEcartsInventaire::validationSansComptage()
{
    const QString id = creer({ligne("a1", 10), ligne("a2", 5), ligne("a3", 2)});
    ouvrir(id);
    validerAvecConfirmation();
    avancerJusqua([this] { return visible("exporterRapport"); });
    QCOMPARE(texte("lignesComptees"), QStringLiteral("Lignes comptées : 0 / 3"));
    QCOMPARE(texte("nombreEcarts"), QStringLiteral("Nombre d'écarts : 0"));
    QCOMPARE(texte("valorisationTotale"), QStringLiteral("Valorisation totale des écarts : 0.00"));
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("valorisationTotale"))
                ->styleSheet()
                .contains(QStringLiteral("#16a34a")));
    QCOMPARE(texte("quantitesLigne"), QStringLiteral("Théorique : 10 • Compté : —"));
    QVERIFY(mouvements().isEmpty());
}

// The server refuses a validation when the stock of a counted article moved after the inventory
// was made. Nothing is applied, and the screen goes back to offering the validation.
void TestEcartsInventaire::refusParLeServeur()
{
    const QString id = creer({ligne("a1", 10), ligne("a2", 5)});
    compter(id, "a1", Nombre(12.5), Nombre(7));
    // A quick entry on a1 after the inventory was made.
    const Valeur creation =
        m_f->lireServeur(QStringLiteral("inventaires/") + id).valeur(QStringLiteral("date_creation"));
    // Dated from the inventory's own creation date plus 1 ms, so it is later by the smallest step
    // whatever the clocks say.
    m_f->ecrire(QStringLiteral("mouvements_stock/m1"),
                {{QStringLiteral("type"), QStringLiteral("entree_rapide")},
                 {QStringLiteral("article_id"), QStringLiteral("a1")},
                 {QStringLiteral("qte"), 1},
                 {QStringLiteral("horodatage"),
                  Horodatage::depuisMillisecondes(creation.versHorodatage().millisecondes() + 1)}});
    ouvrir(id);
    validerAvecConfirmation();
    // The busy state is checked before the clock moves, since moving it is what lets the screen's
    // wait end.
    QTRY_VERIFY(visible("validationOccupee"));
    avancerJusqua([this] { return !visible("validationOccupee"); });
    QCOMPARE(texte("erreur"), texteRefus);
    QVERIFY(visible("validerInventaire"));
    QVERIFY(!visible("boiteValidee"));
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(10));
    // The single movement is m1, written above: the refused validation added none, and a1 is still
    // at 10.
    QCOMPARE(mouvements().size(), 1);
}

void TestEcartsInventaire::fermetureDurantLAttente()
{
    const QString id = creer({ligne("a1", 10)});
    compter(id, "a1", Nombre(12.5), Nombre(7));
    ouvrir(id);
    validerAvecConfirmation();
    // The server is done while the screen is still waiting, because nothing has moved the clock
    // yet.
    QTRY_COMPARE(statut(id), QStringLiteral("valide"));
    // Closed during the wait: the re-read is skipped, and nothing is left to show anything.
    m_ecran.reset();
    // Five steps of 3 seconds, each followed by 20 ms of event loop, give whatever was still
    // waiting the chance to resume without its screen.
    for (int i = 0; i < 5; ++i) {
        m_f->horloge().avancerMillisecondes(3000);
        QTest::qWait(20);
    }
    QCOMPARE(statut(id), QStringLiteral("valide"));
}

// Validating offline leaves the server untouched and queues a single operation; the replay then
// applies it while the screen stays open.
void TestEcartsInventaire::horsLigne()
{
    const QString id = creer({ligne("a1", 10), ligne("a2", 5)});
    compter(id, "a1", Nombre(0.1), Nombre(7));
    compter(id, "a2", Nombre(0.2), Nombre(4));
    ouvrir(id);
    // The lines must be loaded before the connection is cut.
    QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("carteLigne")).size(), 2);
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    validerAvecConfirmation();
    QTRY_VERIFY(visible("bandeauAttente"));
    QCOMPARE(texte("bandeauAttente"),
             QStringLiteral(
                 "⟳ Validation en attente de synchronisation — sera appliquée dès le retour de connexion."));
    QVERIFY(!visible("validerInventaire"));
    QCOMPARE(statut(id), QStringLiteral("en_cours"));
    // The queue is read for this shop and this user, first in, first out.
    const auto file =
        attendre(m_f->db().operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->env().uid()));
    QCOMPARE(file.size(), 1);
    QCOMPARE(file[0].type, TypeOperationEnAttente::validationInventaire);
    const Valeur payload = depuisJsonTexte(file[0].payloadJson.toUtf8());
    // The exact list of keys is compared, so a key added to or dropped from the queued payload
    // fails here.
    QCOMPARE(payload.carte().cles(),
             (QStringList{QStringLiteral("inventaire_id"), QStringLiteral("appareil_id"),
                          QStringLiteral("auteur_id"), QStringLiteral("total_ecart_valorise_estime")}));
    QCOMPARE(payload[QStringLiteral("inventaire_id")], Valeur(id));
    QCOMPARE(payload[QStringLiteral("appareil_id")],
             Valeur(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211")));
    QCOMPARE(payload[QStringLiteral("auteur_id")], Valeur(m_f->env().uid()));
    // -3 × 0.1 + -1 × 0.2, unrounded.
    QCOMPARE(payload[QStringLiteral("total_ecart_valorise_estime")], Valeur(-3 * 0.1 + -1 * 0.2));

    rejouer();
    // The screen is not reopened: it has to follow the queue and the inventory by itself, dropping
    // the banner and then showing the validated box.
    QTRY_VERIFY(!visible("bandeauAttente"));
    QTRY_VERIFY(visible("boiteValidee"));
    QCOMPARE(m_f->lireServeur(QStringLiteral("stocks/a1")).valeur(QStringLiteral("qte_totale")), Valeur(7));
}

// The same conflict as in refusParLeServeur, met only when the queue is replayed. At the time of
// the click the screen can do no more than queue the validation.
void TestEcartsInventaire::rejeuRefuse()
{
    const QString id = creer({ligne("a1", 10)});
    compter(id, "a1", Nombre(12.5), Nombre(7));
    const Valeur creation =
        m_f->lireServeur(QStringLiteral("inventaires/") + id).valeur(QStringLiteral("date_creation"));
    // No type and no quantity this time: the article and a later timestamp are enough for a
    // refusal.
    m_f->ecrire(QStringLiteral("mouvements_stock/m1"),
                {{QStringLiteral("article_id"), QStringLiteral("a1")},
                 {QStringLiteral("horodatage"),
                  Horodatage::depuisMillisecondes(creation.versHorodatage().millisecondes() + 1)}});
    ouvrir(id);
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    validerAvecConfirmation();
    QTRY_VERIFY(visible("bandeauAttente"));

    rejouer();
    // The failure box takes the banner's place, and the button comes back so that the user can
    // validate again.
    QTRY_VERIFY(visible("boiteEchec"));
    QCOMPARE(texte("titreEchec"), QStringLiteral("La synchronisation de cette validation a échoué"));
    QVERIFY2(texte("messageEchec").contains(RejeuOperations::texteValidationRejetee),
             qPrintable(texte("messageEchec")));
    QVERIFY(!visible("bandeauAttente"));
    QTRY_VERIFY(visible("validerInventaire"));
    // A refused replay leaves the inventory open on the server.
    QCOMPARE(statut(id), QStringLiteral("en_cours"));
}

// A row with a texteCentre expects that message in place of the lines; an empty one expects the
// line's card. The last column tells whether the validation button shows.
void TestEcartsInventaire::visibilite_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<Carte>("permissions"); // empty: the owner
    QTest::addColumn<bool>("inconnu");
    QTest::addColumn<QString>("texteCentre");
    QTest::addColumn<bool>("bouton");
    const Carte voir{{QStringLiteral("voir_ecarts_inventaire"), true}};
    Carte voirEtValider = voir;
    voirEtValider.inserer(QStringLiteral("valider_inventaire"), true);
    QTest::newRow("ouvert, propriétaire") << "en_cours" << Carte() << false << QString() << true;
    // Kept on purpose: a cancelled inventory offers no validation, where it would be shown like an open one.
    QTest::newRow("annulé : jamais validable") << "annule" << Carte() << false << QString() << false;
    QTest::newRow("employé avec les deux droits")
        << "en_cours" << voirEtValider << false << QString() << true;
    QTest::newRow("sans valider_inventaire") << "en_cours" << voir << false << QString() << false;
    // The right to validate does not stand in for the right to view: without the latter the screen
    // gives only the restricted message.
    QTest::newRow("sans voir_ecarts_inventaire")
        << "en_cours" << Carte{{QStringLiteral("valider_inventaire"), true}} << false
        << QStringLiteral("— Accès restreint —") << false;
    QTest::newRow("identifiant inconnu")
        << "en_cours" << Carte() << true << QStringLiteral("Inventaire introuvable.") << false;
}

void TestEcartsInventaire::visibilite()
{
    QFETCH(QString, statut);
    QFETCH(Carte, permissions);
    QFETCH(bool, inconnu);
    QFETCH(QString, texteCentre);
    QFETCH(bool, bouton);
    // The rights are stored under the inventaire module, not under the helper's default, stock.
    // Without permissions the user stays the owner that init made.
    if (!permissions.estVide())
        m_f->devenirEmploye(permissions, QStringLiteral("inventaire"));
    // Written directly, because a row may need a status such as annule that creer does not take.
    m_f->ecrire(QStringLiteral("inventaires/inv1"),
                {{QStringLiteral("statut"), statut},
                 {QStringLiteral("lignes"), Liste{ligne("a1", 10).versFirestore()}}});
    // No document is written as inv9, so this row meets an inventory that does not exist.
    ouvrir(inconnu ? QStringLiteral("inv9") : QStringLiteral("inv1"));
    if (!texteCentre.isEmpty()) {
        // The first letter picks the label: "Inventaire introuvable." starts with I, the
        // restricted message with a dash. A new message in the table has to fit this test.
        QTRY_COMPARE(texte(texteCentre.startsWith(QLatin1Char('I')) ? "introuvable" : "accesRestreint"),
                     texteCentre);
    } else {
        // Waiting for the card means the inventory is loaded, so the button can be checked at once
        // below.
        QTRY_COMPARE(m_ecran->findChildren<QWidget*>(QStringLiteral("carteLigne")).size(), 1);
    }
    QCOMPARE(visible("validerInventaire"), bouton);
}

// The name expected in the report: a fixed word without an author, the employee's name when a
// document exists for the id, and the owner's label for u-proprio, which has no employee document.
void TestEcartsInventaire::rapport_data()
{
    QTest::addColumn<std::optional<QString>>("auteur");
    QTest::addColumn<QString>("nom");
    QTest::newRow("sans auteur") << std::optional<QString>() << QStringLiteral("Inconnu");
    QTest::newRow("un employé") << std::optional<QString>(QStringLiteral("e1"))
                                << QStringLiteral("Awa Ndiaye");
    QTest::newRow("le propriétaire") << std::optional<QString>(QStringLiteral("u-proprio"))
                                     << QStringLiteral("Propriétaire");
}

void TestEcartsInventaire::rapport()
{
    QFETCH(std::optional<QString>, auteur);
    QFETCH(QString, nom);
    m_f->ecrire(QStringLiteral("employes/e1"), {{QStringLiteral("uid"), QStringLiteral("e1")},
                                                {QStringLiteral("nom"), QStringLiteral("Awa Ndiaye")}});
    AppLigneInventaire l = ligne("a1", 10);
    // Set by hand to agree with each other and with the total below: 7 - 10 = -3, and -3 × 12.5 =
    // -37.5.
    l.quantiteComptee = Nombre(7);
    l.ecart = Nombre(-3);
    l.ecartValoriseEnc = Nombre(-37.5);
    Carte champs{{QStringLiteral("type"), QStringLiteral("complet")},
                 {QStringLiteral("statut"), QStringLiteral("valide")},
                 {QStringLiteral("total_ecart_valorise_enc"), -37.5},
                 {QStringLiteral("lignes"), Liste{l.versFirestore()}}};
    // Without an author the key is left out altogether rather than written as null.
    if (auteur)
        champs.inserer(QStringLiteral("auteur_id"), *auteur);
    m_f->ecrire(QStringLiteral("inventaires/inv1"), champs);
    ouvrir(QStringLiteral("inv1"));
    QTRY_VERIFY(visible("exporterRapport"));

    QTemporaryDir dossier;
    // Where the report is expected in storage; both exports must lead to this same path.
    const QString chemin = QStringLiteral("boutiques/%1/inventaires/inv1/rapport.pdf").arg(m_f->boutique());
    QNetworkAccessManager reseau;
    for (int fois = 0; fois < 2; ++fois) {
        // A second export stores the report and its address again.
        if (fois == 1) {
            Carte ancien = champs;
            ancien.inserer(QStringLiteral("pdf_url"), QStringLiteral("http://ancien"));
            m_f->ecrire(QStringLiteral("inventaires/inv1"), ancien);
        }
        // One file per round, or the first round's file would satisfy the second round's wait at
        // once.
        const QString imprime = dossier.filePath(QStringLiteral("imprime%1.pdf").arg(fois));
        // The printer's answer must be ready before the click, like the confirmation in
        // validerAvecConfirmation.
        prevoirImprimanteFichier(imprime);
        m_ecran->findChild<BoutonApp*>(QStringLiteral("exporterRapport"))->click();
        // The button is hidden while the export runs, so the file and the button together mean
        // that printing and storing are over.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(imprime) && visible("exporterRapport"), 15000);
        QVERIFY2(!visible("erreur"), qPrintable(texte("erreur")));
        const QString adresse = m_f->lireServeur(QStringLiteral("inventaires/inv1"))
                                    .valeur(QStringLiteral("pdf_url"))
                                    .versTexte();
        // In the second round the inventory held an old address, so equality here shows that it
        // was replaced.
        QCOMPARE(adresse, attendre(m_f->env().kit().stockage().adresseTelechargement(chemin)).toString());
        // Fetched over plain HTTP with nothing but the stored address, as any reader of the report
        // would.
        std::unique_ptr<QNetworkReply> reponse(reseau.get(QNetworkRequest(QUrl(adresse))));
        QTRY_VERIFY(reponse->isFinished());
        QCOMPARE(reponse->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/pdf"));
        const QByteArray stocke = reponse->readAll();
        QFile fichier(imprime);
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        // Printed and stored reports are compared by number of pages, not byte by byte; the
        // author's name is then looked for in the stored one.
        QCOMPARE(pagesFichierPdf(fichier.readAll()), pagesFichierPdf(stocke));
        const QString texteRapport = texteFichierPdf(stocke);
        QVERIFY2(texteRapport.contains(nom), qPrintable(texteRapport));
    }
}

// Sharing saves the report where the user chooses. It works on an inventory that already has a
// report address and must leave that address as it was.
void TestEcartsInventaire::partageEtEchecs()
{
    m_f->ecrire(QStringLiteral("inventaires/inv1"),
                {{QStringLiteral("statut"), QStringLiteral("valide")},
                 {QStringLiteral("pdf_url"), QStringLiteral("http://ancien")},
                 {QStringLiteral("lignes"), Liste{ligne("a1", 10).versFirestore()}}});
    ouvrir(QStringLiteral("inv1"));
    QTRY_VERIFY(visible("partagerRapport"));
    QCOMPARE(m_ecran->findChild<QToolButton*>(QStringLiteral("partagerRapport"))->toolTip(),
             QStringLiteral("Partager"));

    QTemporaryDir dossier;
    const QString cible = dossier.filePath(QStringLiteral("partage.pdf"));
    // Does nothing in place of opening a folder on the machine that runs the tests.
    definirOuvreurDossier([](const QString&) {});
    prevoirCheminEnregistrement(cible);
    m_ecran->findChild<QToolButton*>(QStringLiteral("partagerRapport"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cible) && visible("partagerRapport"), 15000);
    QFile fichier(cible);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    // At least one page shows that the saved file is a readable PDF and not just an existing file.
    QVERIFY(pagesFichierPdf(fichier.readAll()) >= 1);
    QCOMPARE(m_f->lireServeur(QStringLiteral("inventaires/inv1")).valeur(QStringLiteral("pdf_url")),
             Valeur(QStringLiteral("http://ancien")));

    // The folder "absent" is not created, so the file cannot be written and the error has to reach
    // the screen.
    prevoirCheminEnregistrement(dossier.filePath(QStringLiteral("absent/partage.pdf")));
    m_ecran->findChild<QToolButton*>(QStringLiteral("partagerRapport"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(texte("erreur").startsWith(QStringLiteral("Erreur lors du partage : ")), 15000);
    // The opener is set outside the fixture, and terminer does not touch it, so it is cleared
    // here.
    definirOuvreurDossier({});
}

// Supplies main() and runs the slots. The moc file is included because the Q_OBJECT class is
// declared in this source and not in a header.
QTEST_MAIN(TestEcartsInventaire)
#include "test_ecarts_inventaire.moc"
