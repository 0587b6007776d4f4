/*
 * Drives the credit-note detail screen against documents seeded in a test backend and checks what
 * the user sees, where the buttons lead and what the PDF actions store. The setup before each test
 * builds an environment, a shop, a small router, a provider container and one cached client, and
 * the teardown releases them again. A test seeds its note first, then opens the screen and finds
 * labels and buttons by object name. The screen loads asynchronously, so tests wait before they
 * compare, and the plain comparisons further down rely on that earlier wait.
 */
#include <memory>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/ventes/avoir_detail_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

// The credit-note detail over the real backend: its view, its consumptions and its PDF.
class TestAvoirDetailScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void avoirDisponible();
    void consommations();
    void consommeAvantLeSuivi();
    void introuvable_data();
    void introuvable();
    void pdfImprimeEtPartage();

private:
    void ouvrir(const QString& avoirId);
    // Writes the note under the shop that init created, so m_boutique must already be set. Tests
    // call it before ouvrir, so the screen finds the note on its first load.
    void avoir(const QString& id, const Carte& champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/avoirs/%2").arg(m_boutique, id), champs);
    }
    QStringList textes(const QString& nom) const;
    std::optional<QByteArray> fichierStocke(const QString& nom);
    void attendreFin();

    // Implicit destruction runs from the last member up, so the screen goes before the container
    // it was built from, and the environment goes last.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<AvoirDetailScreen> m_ecran;
    QString m_boutique;
};

// Qt Test runs this before each test function and before each data row, so no document or location
// carries over through these members.
void TestAvoirDetailScreen::init()
{
    AppTheme::appliquer();
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    // The two routes build blank widgets, because the tests look only at the location.
    // "/vente/:id" lets a click on a sale button end at, for example, "/vente/v1".
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{{QStringLiteral("/ventes"), [](const EtatNavigation&) { return new QWidget; }},
                           {QStringLiteral("/vente/:id"), [](const EtatNavigation&) { return new QWidget; }}},
        QStringLiteral("/ventes"));
    m_routeur->demarrer();
    // The router is put in place of the app's own one, so that navigation started by the screen
    // shows up in m_routeur->emplacement().
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    // The client goes into the local database, not into the seeded documents. A note with
    // client_id "awa" therefore shows "Awa Diallo", while one with "inconnu" finds no row and gets
    // the fallback text.
    ClientsTableCompanion c;
    c.id = QStringLiteral("awa");
    c.boutiqueId = m_boutique;
    c.nom = QStringLiteral("Awa Diallo");
    c.email = QStringLiteral("awa@essai.fr");
    c.statut = QStringLiteral("actif");
    c.estClientDivers = false;
    c.pointsFidelite = 0.0;
    attendre(m_c->lire(appDatabaseProvider)->clientsDao().upsertClient(c));
}

void TestAvoirDetailScreen::cleanup()
{
    // The screen goes first so that it can start nothing more. Detached tasks must then drain to
    // zero before the container and the environment, which they may still be using, are destroyed.
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_routeur.reset();
    m_env.reset();
}

// Returns without waiting for the data. The widget has to be shown, because textes keeps visible
// labels only and would return an empty list for a hidden screen.
void TestAvoirDetailScreen::ouvrir(const QString& avoirId)
{
    m_ecran = std::make_unique<AvoirDetailScreen>(*m_c, avoirId);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Several labels can share an object name, one per consumption row for instance. Comparing the
// whole list thus checks the number and order of rows as well as their text, and an empty list
// means that none is visible.
QStringList TestAvoirDetailScreen::textes(const QString& nom) const
{
    QStringList t;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

std::optional<QByteArray> TestAvoirDetailScreen::fichierStocke(const QString& nom)
{
    return m_env->fichierStocke(QStringLiteral("boutiques/%1/%2").arg(m_boutique, nom));
}

// PDF work runs in detached tasks, so this waits up to 20 seconds for their count to reach zero.
// The extra event round then delivers updates already queued for the widgets.
void TestAvoirDetailScreen::attendreFin()
{
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    QCoreApplication::processEvents();
}

// "Montant : 500.00", "Disponible" in green, no usage button, no consumption; the origin sale opens.
void TestAvoirDetailScreen::avoirDisponible()
{
    avoir("a1", Carte{{"vente_id_origine", "v1"},
                      {"client_id", "awa"},
                      {"montant_enc", 500},
                      {"statut", "disponible"}});
    ouvrir(QStringLiteral("a1"));
    // The empty-list text and the client name are polled because they arrive after opening. Once
    // both are there, the amount and status can be compared directly.
    QTRY_COMPARE(textes(QStringLiteral("aucuneConsommation")),
                 QStringList{QStringLiteral("Aucune consommation pour le moment.")});
    QTRY_COMPARE(textes(QStringLiteral("clientAvoir")), QStringList{QStringLiteral("Awa Diallo")});
    QCOMPARE(textes(QStringLiteral("montantAvoir")), QStringList{QStringLiteral("Montant : 500.00")});
    QCOMPARE(textes(QStringLiteral("statutAvoir")), QStringList{QStringLiteral("Disponible")});
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("statutAvoir"))->property("couleur").toString(),
             QStringLiteral("#16a34a"));
    // findChild also returns hidden widgets, so this proves that the button was not created at
    // all. The seeded note has no utilise_sur_vente_id.
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVenteUtilisation")));
    capturerEcran(m_ecran.get(), QStringLiteral("detail_avoir"));
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVenteOrigine"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/vente/v1"));
}

// Oldest first, "05/03/2025", an empty date for one without; each opens its sale.
void TestAvoirDetailScreen::consommations()
{
    avoir("a1", Carte{{"vente_id_origine", "v1"},
                      {"client_id", "inconnu"},
                      {"montant_enc", 500},
                      {"statut", "utilise"},
                      {"utilise_sur_vente_id", "v3"}});
    const QString chemin = QStringLiteral("boutiques/%1/avoirs/a1/consommations/").arg(m_boutique);
    // Both dates are built at ten in the morning local time, well away from midnight, so the
    // calendar day is not at the edge of a change.
    const Horodatage mars(QDateTime(QDate(2025, 3, 5), QTime(10, 0)).toSecsSinceEpoch(), 0);
    const Horodatage avril(QDateTime(QDate(2025, 4, 1), QTime(10, 0)).toSecsSinceEpoch(), 0);
    // The April document is seeded before the March one, and the undated one comes last. The
    // expected order c3, c2, c1 therefore follows neither the ids nor the order of writing. The
    // amounts 300, 150.5 and 49.5 add up to the 500 of the note.
    m_env->session().semer(chemin + "c1",
                           Carte{{"vente_id", "v3"}, {"montant_utilise_enc", 300}, {"date", avril}});
    m_env->session().semer(chemin + "c2",
                           Carte{{"vente_id", "v2"}, {"montant_utilise_enc", 150.5}, {"date", mars}});
    m_env->session().semer(
        chemin + "c3", Carte{{"vente_id", "v4"}, {"montant_utilise_enc", 49.5}, {"date", Valeur(nullptr)}});
    ouvrir(QStringLiteral("a1"));
    QTRY_COMPARE(textes(QStringLiteral("montantConsommation")), (QStringList{"49.50", "150.50", "300.00"}));
    QCOMPARE(textes(QStringLiteral("dateConsommation")), (QStringList{"", "05/03/2025", "01/04/2025"}));
    QCOMPARE(textes(QStringLiteral("clientAvoir")), QStringList{QStringLiteral("Client inconnu")});
    QCOMPARE(textes(QStringLiteral("statutAvoir")), QStringList{QStringLiteral("Utilisé")});
    QVERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVenteUtilisation")));
    // Index 1 is the second row shown, the March consumption c2, whose vente_id is "v2".
    m_ecran->findChildren<QAbstractButton*>(QStringLiteral("boutonVoirVenteConsommation")).at(1)->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/vente/v2"));
}

// The note is marked as used but has no consumption documents. The screen then makes one row from
// the note itself: the full 500.00, with a button to the sale in utilise_sur_vente_id, "v3".
void TestAvoirDetailScreen::consommeAvantLeSuivi()
{
    avoir("a1", Carte{{"vente_id_origine", "v1"},
                      {"client_id", "awa"},
                      {"montant_enc", 500},
                      {"statut", "utilise"},
                      {"utilise_sur_vente_id", "v3"}});
    ouvrir(QStringLiteral("a1"));
    QTRY_COMPARE(textes(QStringLiteral("titreConsommation")),
                 QStringList{QStringLiteral("Consommé (détail antérieur au suivi précis)")});
    QCOMPARE(textes(QStringLiteral("montantConsommation")), QStringList{QStringLiteral("500.00")});
    QVERIFY(textes(QStringLiteral("aucuneConsommation")).isEmpty());
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirVenteConsommation"))->click();
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/vente/v3"));
}

void TestAvoirDetailScreen::introuvable_data()
{
    QTest::addColumn<QString>("id");
    // The first id is well formed but has no document. The second starts with "a1", a note that
    // introuvable does seed, so showing that note for it would fail the test.
    QTest::newRow("absent") << "absent";
    QTest::newRow("deux segments") << "a1/x";
    QTest::newRow("point point") << "..";
}

// A missing note, or an id that is not one segment, stays on the progress indicator.
void TestAvoirDetailScreen::introuvable()
{
    QFETCH(QString, id);
    avoir("a1", Carte{{"vente_id_origine", "v1"}, {"client_id", "awa"}, {"montant_enc", 500}});
    ouvrir(id);
    // Nothing is expected to change, so there is no condition to poll. The fixed pause gives a
    // wrongly loaded view time to appear before the checks.
    QTest::qWait(300);
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("indicateurChargement")));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("vueAvoir")));
}

// Printed twice: one avoir.pdf replaced and pdf_url set again; the origin sale's id when it is gone,
// "Client" without a cached client; shared: the file only, nothing written.
void TestAvoirDetailScreen::pdfImprimeEtPartage()
{
    // Only v3 exists as a sale. The PDF must therefore print its invoice number for the usage, but
    // the bare id "vente-supprimee" for the origin.
    m_env->session().semer(QStringLiteral("boutiques/%1/ventes/v3").arg(m_boutique),
                           Carte{{"num_facture", "FAC-2025-000003"}, {"statut", "validee"}});
    avoir("a1", Carte{{"vente_id_origine", "vente-supprimee"},
                      {"client_id", "inconnu"},
                      {"montant_enc", 500},
                      {"statut", "utilise"},
                      {"utilise_sur_vente_id", "v3"}});
    ouvrir(QStringLiteral("a1"));
    QAbstractButton* imprimer = nullptr;
    // The assignment inside the macro is evaluated again on each poll, until the view is loaded
    // and the button exists.
    QTRY_VERIFY((imprimer = m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPdfAvoir"))));
    QTemporaryDir dossier;
    const QString chemin = QStringLiteral("boutiques/%1/avoirs/a1").arg(m_boutique);
    QStringList adresses;
    for (int fois = 0; fois < 2; ++fois) {
        prevoirImprimanteFichier(dossier.filePath(QStringLiteral("imprime.pdf")));
        m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPdfAvoir"))->click();
        attendreFin();
        QVERIFY2(textes(QStringLiteral("erreurAvoir")).isEmpty(),
                 qPrintable(textes("erreurAvoir").join(' ')));
        QVERIFY(QFile::exists(dossier.filePath(QStringLiteral("imprime.pdf"))));
        adresses << m_env->session().lireStocke(chemin)->valeur("pdf_url").versTexte();
        // Removing the printed file makes the existence check of the second round prove a second
        // print.
        QFile::remove(dossier.filePath(QStringLiteral("imprime.pdf")));
    }
    QVERIFY2(adresses.front().contains(QStringLiteral("avoir.pdf")), qPrintable(adresses.front()));
    QCOMPARE(adresses.back(), adresses.front());
    const std::optional<QByteArray> pdf = fichierStocke(QStringLiteral("avoirs/a1/avoir.pdf"));
    QVERIFY(pdf);
    QCOMPARE(pagesFichierPdf(*pdf), 1);
    const QString texte = texteFichierPdf(*pdf);
    QVERIFY2(texte.contains(QStringLiteral("vente-supprimee")), qPrintable(texte));
    QVERIFY(texte.contains(QStringLiteral("FAC-2025-000003")));
    QVERIFY(texte.contains(QStringLiteral("Client")));
    // The PDF falls back to plain "Client", unlike the screen, which shows "Client inconnu" for
    // the same missing row.
    QVERIFY(!texte.contains(QStringLiteral("Client inconnu")));
    QVERIFY(texte.contains(QStringLiteral("Chez Awa")));

    // This copy of the note, pdf_url included, is compared after sharing to show that the document
    // did not change.
    const Carte avant = *m_env->session().lireStocke(chemin);
    const QString cible = dossier.filePath(QStringLiteral("avoir_a1.pdf"));
    prevoirCheminEnregistrement(cible);
    // An opener that does nothing is installed for the duration of the share, and the empty
    // function passed afterwards takes it out again.
    definirOuvreurDossier([](const QString&) {});
    m_ecran->findChild<QToolButton*>(QStringLiteral("boutonPartagerAvoir"))->click();
    attendreFin();
    definirOuvreurDossier({});
    QVERIFY(QFile::exists(cible));
    QCOMPARE(*m_env->session().lireStocke(chemin), avant);
}

// Supplies main with a QApplication. The class with Q_OBJECT lives in a .cpp, so its moc output
// has to be included below it.
QTEST_MAIN(TestAvoirDetailScreen)
#include "test_avoir_detail_screen.moc"
