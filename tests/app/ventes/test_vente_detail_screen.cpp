/*
 * Drives a real VenteDetailScreen through Qt Test and checks both what it displays and what its
 * actions leave in the backend, the local queue and the printed or stored PDF files. The cases
 * seed documents straight into the backend or the local database, open the screen on an id, click
 * buttons found by object name, then compare label texts and stored documents. Setup builds a
 * fresh environment, router and container for every case, and teardown drops them in dependency
 * order once the case's detached tasks have ended. Confirmations, print targets and save paths are
 * planned before the click that needs them, because nobody is there to answer. Screen updates are
 * asynchronous, so most checks poll, while an immediate comparison relies on an earlier wait or on
 * a synchronous result.
 */
#include <memory>

#include <QAbstractButton>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/impression_providers.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/ventes/app_ligne_forfait_disponible.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/ventes/vente_detail_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/connectivite.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/ui/surface_signature.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_texte.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Builds one sale line as the backend stores it. The name also serves as the article id, which is
// why the booking case later expects an articleId of "Cure" and the adjustment case matches the
// stock document "riz".
Valeur ligne(const char* nom, int qte, int prix, int remise, Carte autres = {})
{
    Carte l{{"article_id", nom},
            {"nom_article", nom},
            {"qte", qte},
            {"prix_unitaire", prix},
            {"remise_ligne", remise}};
    // Extra keys turn a plain line into a service, a rental or a package, for example {"type",
    // "service"}.
    for (const auto& [cle, valeur] : autres)
        l.inserer(cle, valeur);
    return Valeur(l);
}

} // namespace

// The sale detail over the real backend: what it shows of stored and queued sales, and its actions.
class TestVenteDetailScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every case, and also around every row of a
    // data-driven case, so no row sees the documents or the screen of the row before.
    void init();
    void cleanup();

    void venteAvecTva();
    void identifiantsParticuliers();
    void conflits();
    void annulationDirecteEtRefus();
    void livraisonLocationEtPrestation();
    void reserverUneSeance();
    // A slot ending in _data is not a case of its own: Qt Test runs it first to fill the rows that
    // the slot of the same name then fetches.
    void ajustementDesQuantites_data();
    void ajustementDesQuantites();
    void choixDuCaissier();
    void clientRequisCreeSurPlace();
    void creationDeClientSelonLeDroit_data();
    void creationDeClientSelonLeDroit();
    void documentsStockes();
    void partageSansSignature();
    void reimpression();
    void venteEnAttente();
    void signature();

private:
    void ouvrir(const QString& venteId);
    // Writes the sale directly into the backend, as another device would, without passing through
    // the screen or its repository. No number, stock movement or total is computed here, so a case
    // must give every field it relies on.
    void vente(const QString& id, Carte champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/ventes/%2").arg(m_boutique, id), champs);
    }
    QStringList textes(const QString& nom) const;
    QString message() const;
    void cliquer(const QString& nom);
    // The stored file's bytes, none when there is no such file.
    std::optional<QByteArray> fichierStocke(const QString& nom);
    void clientEnCache(const QString& id, const QString& nom, bool divers, std::optional<QString> email = {});
    void attendreFin();
    // Sale v1, walk-in and paid 100 in cash, in a shop whose cancellations require a client.
    void venteDiversExigeantUnClient();
    void choisirImprimante(const QString& fichier);

    // The screen keeps a reference to the container, and the container is built from the
    // environment, so these members are declared from the most basic to the most dependent.
    // Implicit destruction, which runs in reverse, therefore also removes the screen first.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<VenteDetailScreen> m_ecran;
    int m_tachesAuDebut = 0; // detached tasks already running when the case starts
    QString m_boutique;
};

void TestVenteDetailScreen::init()
{
    // Counted before anything in this case can start a task. Both attendreFin and cleanup wait for
    // the count to come back to this figure rather than to zero.
    m_tachesAuDebut = tachesDetacheesEnCours();
    AppTheme::appliquer();
    RegistreListesRest::reinitialiserTout();
    // Planned answers live outside this object, so one left unused by a case that stopped early
    // could otherwise answer a dialog of this case.
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // The routes show empty widgets because the cases only compare the location and the extra data
    // handed over, never the target pages. A route that the screen learns to open must be added
    // here before a case can check it.
    m_routeur = std::make_shared<Routeur>(
        std::vector<Route>{
            {QStringLiteral("/ventes"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/prestations/:id"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/prestations/:id/analyse"), [](const EtatNavigation&) { return new QWidget; }},
            {QStringLiteral("/rdv/nouveau"), [](const EtatNavigation&) { return new QWidget; }}},
        QStringLiteral("/ventes"));
    m_routeur->demarrer();
    // Replacing the router provider makes the screen navigate on m_routeur, where the cases can
    // read the location back.
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    // The active shop belongs to the container, so any case that builds another container has to
    // set it again.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestVenteDetailScreen::cleanup()
{
    // Each case ends with its own tasks: one still waiting on the backend below would never end once the
    // teardown has closed its connection.
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), m_tachesAuDebut, 20000);
    // The screen goes first because it still refers to the container, and the environment goes
    // last because the container and its providers were built on it.
    m_ecran.reset();
    m_c.reset();
    m_routeur.reset();
    m_env.reset();
    // Cleared again after the container is gone, so that no list registered during this case
    // outlives it.
    RegistreListesRest::reinitialiserTout();
}

// Replaces the current screen with one on the given sale and returns before its data has arrived,
// so callers must poll for the first thing they check. The previous screen is destroyed only after
// the new one has been constructed. Showing it is required, since the text and button helpers
// ignore hidden widgets.
void TestVenteDetailScreen::ouvrir(const QString& venteId)
{
    m_ecran = std::make_unique<VenteDetailScreen>(*m_c, venteId);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Collects the texts of the labels with this object name, in the order findChildren gives. Hidden
// labels are skipped, so an empty list means that nothing is on view, whereas a list holding one
// empty string means a visible label without text.
QStringList TestVenteDetailScreen::textes(const QString& nom) const
{
    QStringList t;
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

// Returns an empty string both when there is no message bar and when its text is empty. Callers
// that need a particular message have to poll for it.
QString TestVenteDetailScreen::message() const
{
    auto* barre = m_ecran->findChild<BarreMessage*>();
    return barre ? barre->texte() : QString();
}

// Waits for the named button to exist and be visible, then clicks it. A failed wait returns from
// this helper only: the test is marked as failed, but the calling case goes on to its next line.
void TestVenteDetailScreen::cliquer(const QString& nom)
{
    QAbstractButton* bouton = nullptr;
    // The lookup is repeated at every poll, because the screen may create or rebuild its buttons
    // while loading and a pointer taken earlier could be stale.
    QTRY_VERIFY((bouton = m_ecran->findChild<QAbstractButton*>(nom)) && bouton->isVisible());
    // QAbstractButton::click does nothing on a disabled button, so a click without effect can also
    // mean that the button was not enabled.
    bouton->click();
}

std::optional<QByteArray> TestVenteDetailScreen::fichierStocke(const QString& nom)
{
    return m_env->fichierStocke(QStringLiteral("boutiques/%1/%2").arg(m_boutique, nom));
}

// Puts a client in the local database only, not in the backend, and blocks until the row is
// written. It must therefore run before the screen that should find the client is opened.
void TestVenteDetailScreen::clientEnCache(const QString& id,
                                          const QString& nom,
                                          bool divers,
                                          std::optional<QString> email)
{
    ClientsTableCompanion c;
    c.id = id;
    c.boutiqueId = m_boutique;
    c.nom = nom;
    c.email = email;
    c.statut = QStringLiteral("actif");
    c.estClientDivers = divers;
    c.pointsFidelite = 0.0;
    attendre(m_c->lire(appDatabaseProvider)->clientsDao().upsertClient(c));
}

void TestVenteDetailScreen::attendreFin()
{
    // The tasks of this case, not those an earlier case left waiting.
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), m_tachesAuDebut, 20000);
    // A task may end by queuing events for the screen. They are delivered here so that callers can
    // compare labels right away.
    QCoreApplication::processEvents();
}

void TestVenteDetailScreen::venteDiversExigeantUnClient()
{
    // The shop document is read back and stored again as a whole, so that adding the till setting
    // does not lose the fields written when the owner was created.
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.inserer("config_caisse", Carte{{"mode_annulation_client_divers", "exiger_client"}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"total_ttc", 100},
                      {"client_est_divers", true},
                      {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 100}}}},
                      {"lignes", Liste{}}});
}

// Selects a "printer" that is a plain file, marked by the "fichier:" prefix, so that the bytes
// sent can be read back. Cases that call this remove the choice before they end.
void TestVenteDetailScreen::choisirImprimante(const QString& fichier)
{
    attendre(m_c->lire(imprimanteLocaleServiceProvider)
                 ->definir(m_boutique, QStringLiteral("fichier:") + fichier, std::nullopt, std::nullopt));
}

void TestVenteDetailScreen::venteAvecTva()
{
    // No client "absent" exists, which gives "Client inconnu" rather than the walk-in label. The
    // amounts add up: 1000 before tax, plus 55 at 5.5 %, plus 192.50 at 19.25 %, makes 1247.50.
    // The zero rate is there to show that it gets no line of its own.
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"client_id", "absent"},
                      {"avec_tva", true},
                      {"base_ht", 1000},
                      {"montant_tva", 247.5},
                      {"total_ttc", 1247.5},
                      {"tva_par_taux", Liste{Carte{{"taux", 5.5}, {"montant_tva", 55}},
                                             Carte{{"taux", 19.25}, {"montant_tva", 192.5}},
                                             Carte{{"taux", 0}, {"montant_tva", 0}}}},
                      {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 1000}}}},
                      {"notes", "Livrer le matin"},
                      {"afficher_notes_facture", false},
                      {"lignes", Liste{ligne("Savon", 2, 150, 0), ligne("Huile", 2, 150, 10)}}});
    ouvrir(QStringLiteral("v1"));
    // Only the title is polled for. The comparisons after it expect the rest of the sale's text to
    // appear together with it.
    QTRY_COMPARE(textes(QStringLiteral("titreVente")), QStringList{QStringLiteral("FAC-2026-000001")});
    QCOMPARE(textes(QStringLiteral("clientVente")), QStringList{QStringLiteral("Client inconnu")});
    QCOMPARE(textes(QStringLiteral("ligneTotal")),
             (QStringList{"Total HT : 1000.00", "TVA 5,5 % : 55.00", "TVA 19,25 % : 192.50",
                          "Total à payer TTC : 1247.50", "Payé : 1000.00"}));
    // The discount applies once to the line and not to each unit: 2 × 150 is 300, and with a
    // discount of 10 it is 290, not 280.
    QCOMPARE(textes(QStringLiteral("detailLigne")), (QStringList{"2 × 150", "2 × 150 − 10"}));
    QCOMPARE(textes(QStringLiteral("sousTotalLigne")), (QStringList{"300.00", "290.00"}));
    QCOMPARE(textes(QStringLiteral("notesCachees")),
             QStringList{QStringLiteral("(non affichées sur la facture)")});
    // The cancel button is polled for separately from the texts. The delivery button must be
    // absent because this sale carries no statut_livraison.
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonConfirmerLivraison")));
    capturerEcran(m_ecran.get(), QStringLiteral("detail_vente_tva"));

    // VAT off: "Total : " only; one non-zero rate: "TVA : ".
    vente("v2", Carte{{"statut", "validee"}, {"total_ttc", 500}, {"lignes", Liste{}}});
    ouvrir(QStringLiteral("v2"));
    QTRY_COMPARE(textes(QStringLiteral("ligneTotal")), (QStringList{"Total : 500.00", "Payé : 0.00"}));
    QCOMPARE(textes(QStringLiteral("clientVente")), QStringList{QStringLiteral("Client Divers")});
    // Two rates are stored but only one is not zero, so the tax line drops the percentage and
    // reads "TVA : 18.00". Without base_ht the line before tax shows total_ttc, hence 118.00 and
    // not 118 − 18 = 100.
    vente("v3", Carte{{"statut", "validee"},
                      {"avec_tva", true},
                      {"total_ttc", 118},
                      {"montant_tva", 18},
                      {"tva_par_taux", Liste{Carte{{"taux", 18}, {"montant_tva", 18}}, Carte{{"taux", 0}}}}});
    ouvrir(QStringLiteral("v3"));
    QTRY_COMPARE(
        textes(QStringLiteral("ligneTotal")),
        (QStringList{"Total HT : 118.00", "TVA : 18.00", "Total à payer TTC : 118.00", "Payé : 0.00"}));
}

// Covers ids that do not lead to a stored sale: an absent one, two that cannot be used as a
// document name, one naming a queued row and one with the queue prefix but no number.
void TestVenteDetailScreen::identifiantsParticuliers()
{
    ouvrir(QStringLiteral("absente"));
    QTRY_COMPARE(textes(QStringLiteral("erreurVente")), QStringList{QStringLiteral("Élément introuvable.")});
    // The error colour is read from a dynamic property of the label, so styling it some other way
    // would break this check even if it looked the same.
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("erreurVente"))->property("couleur").toString(),
             QStringLiteral("#dc2626"));
    for (const QString& id : {QStringLiteral(".."), QStringLiteral("a/b")}) {
        // There is no polling here: these ids must be refused while the screen is being built,
        // before any answer from the backend. An id such as "a/b" would otherwise add a level to
        // the path boutiques/…/ventes/….
        ouvrir(id);
        QCOMPARE(textes(QStringLiteral("erreurVente")), QStringList{QStringLiteral("Élément introuvable.")});
    }

    // The sale is marked "reserve_paye" on purpose. A stored sale in that state offers the
    // delivery button, and this one must not, because it is still in the queue.
    const Carte payload{{"num_facture_provisoire", "PROV-abcd-1"},
                        {"total_ttc", 700},
                        {"statut_livraison", "reserve_paye"},
                        {"lignes", Liste{ligne("Riz", 1, 700, 0)}},
                        {"paiements", Liste{}}};
    OperationsEnAttenteDao& dao = m_c->lire(appDatabaseProvider)->operationsEnAttenteDao();
    // The queue keeps the sale as JSON text. The row id returned here is what follows "attente-"
    // in the id given to the screen.
    const qint64 id = attendre(dao.ajouterOperation(QStringLiteral("appareil"), m_boutique,
                                                    QString::fromUtf8(versJsonTexte(Valeur(payload))),
                                                    TypeOperationEnAttente::creationVente));
    ouvrir(QStringLiteral("attente-%1").arg(id));
    QTRY_VERIFY(!textes(QStringLiteral("bandeauAttente")).isEmpty());
    // Only the end of the banner is compared, so whatever precedes this sentence is left free.
    QVERIFY(textes(QStringLiteral("bandeauAttente"))
                .front()
                .endsWith(QStringLiteral("Vente en attente de synchronisation — le numéro définitif sera "
                                         "attribué une fois la connexion "
                                         "rétablie.")));
    // The title label is visible but empty: the provisional number in the payload is not shown
    // there as if it were an invoice number.
    QCOMPARE(textes(QStringLiteral("titreVente")), QStringList{QString()});
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonConfirmerLivraison")));
    // With no stored sale to read again, the refresh control is left out as well as the actions.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("actualiserVente")));

    ouvrir(QStringLiteral("attente-abc"));
    // The screen is expected to keep loading, so there is no change to poll for. The fixed wait
    // gives a wrongly shown sale time to appear before its absence is checked.
    QTest::qWait(200);
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("indicateurChargement")));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("blocsVente")));
}

void TestVenteDetailScreen::conflits()
{
    // Seven were asked for and six are available. The figures shown come from lignes_en_conflit,
    // since the sale's own line holds only the requested quantity.
    vente("c1", Carte{{"statut", "conflit_stock"},
                      {"motif_conflit", "stock"},
                      {"num_facture", ""},
                      {"lignes_en_conflit", Liste{Carte{{"article_id", "riz"},
                                                        {"nom_article", "Riz"},
                                                        {"quantite_demandee", 7},
                                                        {"quantite_disponible", 6}}}},
                      {"lignes", Liste{ligne("riz", 7, 100, 0)}}});
    ouvrir(QStringLiteral("c1"));
    QTRY_COMPARE(textes(QStringLiteral("ligneConflit")),
                 QStringList{QStringLiteral("Riz — demandé : 7, disponible : 6")});
    QCOMPARE(textes(QStringLiteral("titreConflit")).front(), QStringLiteral("⚠ Stock insuffisant"));
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAjuster")));
    // A sale in conflict has its own cancel button, boutonAnnulerConflit. The ordinary one
    // restores stock and refunds, so it must not be offered beside it.
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    capturerEcran(m_ecran.get(), QStringLiteral("detail_vente_conflit"));

    // Cancelled as a conflict: "Vente annulée." and only the status changed.
    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonAnnulerConflit"));
    QTRY_COMPARE(message(), QStringLiteral("Vente annulée."));
    const Carte annulee =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/ventes/c1").arg(m_boutique));
    QCOMPARE(annulee.valeur("statut"), Valeur("annulee"));
    // No refund entry may appear: this cancellation takes another path than that of a validated
    // sale, which does record a "remboursement".
    QVERIFY(!annulee.contient("remboursement"));

    // A conflict over a credit balance has no quantity to correct. The label that otherwise lists
    // articles then carries the explanation, and the adjust button is absent.
    vente("c2", Carte{{"statut", "conflit_stock"}, {"motif_conflit", "avoir"}, {"lignes", Liste{}}});
    ouvrir(QStringLiteral("c2"));
    QTRY_VERIFY(!textes(QStringLiteral("titreConflit")).isEmpty());
    QCOMPARE(textes(QStringLiteral("titreConflit")).front(), QStringLiteral("⚠ Solde d'avoir insuffisant"));
    QCOMPARE(textes(QStringLiteral("ligneConflit")),
             QStringList{QStringLiteral(
                 "Le paiement en avoir dépasse le solde disponible du client — action manuelle "
                 "requise (non couverte par cet écran).")});
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAjuster")));
}

// The default mode refunds directly with no question; a sale cancelled meanwhile is refused.
void TestVenteDetailScreen::annulationDirecteEtRefus()
{
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"total_ttc", 1000},
                      {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 1000}}}},
                      {"lignes", Liste{}}});
    ouvrir(QStringLiteral("v1"));
    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonAnnulerVente"));
    QTRY_COMPARE(message(), QStringLiteral("Vente annulée, stock restauré."));
    const Carte annulee =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique));
    // The refund type separates money given back from a credit note. With "direct" no credit note
    // exists, which is why boutonVoirAvoir is checked to be absent below.
    QCOMPARE(annulee.valeur("remboursement").carte().valeur("type"), Valeur("direct"));
    // The success message can come before the sale has been read again, so the new status is
    // polled for. Once it shows, the cancel button must have gone with it.
    QTRY_COMPARE(textes(QStringLiteral("statutVente")), QStringList{QStringLiteral("annulee")});
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirAvoir")));

    vente("v2", Carte{{"num_facture", "FAC-2026-000002"},
                      {"statut", "validee"},
                      {"total_ttc", 500},
                      {"lignes", Liste{}}});
    ouvrir(QStringLiteral("v2"));
    // The screen must have loaded the sale as "validee" before the stored copy is changed.
    // Otherwise it would open on a cancelled sale and offer no button to click.
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    Carte ailleurs = *m_env->session().lireStocke(QStringLiteral("boutiques/%1/ventes/v2").arg(m_boutique));
    // Only the status differs from the stored document, as if another till had cancelled the sale
    // in the meantime. The cancellation has to look at the stored status, not at the one the
    // screen loaded.
    ailleurs["statut"] = "annulee";
    vente("v2", ailleurs);
    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonAnnulerVente"));
    QTRY_COMPARE(textes(QStringLiteral("erreurAction")),
                 QStringList{QStringLiteral("Erreur : Exception: Cette vente est déjà annulée.")});

    // A credit note of 500 for a cancelled sale.
    m_env->session().semer(QStringLiteral("boutiques/%1/avoirs/a1").arg(m_boutique),
                           Carte{{"vente_id_origine", "v3"}, {"client_id", "c1"}, {"montant_enc", 500}});
    vente("v3", Carte{{"statut", "annulee"}, {"total_ttc", 500}, {"lignes", Liste{}}});
    ouvrir(QStringLiteral("v3"));
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirAvoir")));
    QCOMPARE(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirAvoir"))->text(),
             QStringLiteral("Voir l'avoir (500)"));
}

// Follows one sale through delivery, the end of a rental and the launch of a service job. The
// steps share the same screen and build on each other, so their order matters.
void TestVenteDetailScreen::livraisonLocationEtPrestation()
{
    m_env->session().semer(QStringLiteral("boutiques/%1/stocks/velo").arg(m_boutique),
                           Carte{{"qte_totale", 5}, {"qte_disponible", 5}});
    // The rental is a "combinaison" line whose single component takes one unit of the article
    // "velo". That component is not a service, so it is the part that moves stock.
    const Carte location{{"type", "combinaison"},
                         {"statut_location", "en_cours"},
                         {"composants_repartition", Liste{Carte{{"article_composant_id", "velo"},
                                                                {"quantite_totale", 1},
                                                                {"est_service", false},
                                                                {"repartition", Liste{}}}}}};
    // The lines have indexes 0, 1 and 2, and the job launched from "Coupe" is later expected to
    // record index 2.
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"statut_livraison", "reserve_paye"},
                      {"total_ttc", 300},
                      {"lignes", Liste{ligne("Riz", 1, 100, 0), ligne("Location", 1, 100, 0, location),
                                       ligne("Coupe", 1, 100, 0, Carte{{"type", "service"}})}}});
    ouvrir(QStringLiteral("v1"));
    QTRY_COMPARE(textes(QStringLiteral("locationLigne")), QStringList{QStringLiteral("Location en cours")});

    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonConfirmerLivraison"));
    QTRY_COMPARE(message(), QStringLiteral("Livraison confirmée, stock sorti."));
    // The button must disappear after the delivery, so that the same goods cannot be handed over a
    // second time from this screen.
    QTRY_VERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonConfirmerLivraison")));

    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonTerminerLocation"));
    QTRY_COMPARE(message(), QStringLiteral("Location terminée, stock restitué."));
    // Set aside by the sale, handed over on delivery, back at the rental's end.
    const Carte velo =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/stocks/velo").arg(m_boutique));
    // Both figures have to be back at the seeded 5, so delivering the one unit and taking it back
    // must cancel out exactly.
    QCOMPARE(velo.valeur("qte_totale"), Valeur(5));
    QCOMPARE(velo.valeur("qte_disponible"), Valeur(5));
    // The object name belongs to a wrapper widget, so the actual button is looked up inside it.
    // The rental's new label is checked after this explicit refresh.
    m_ecran->findChild<QWidget*>(QStringLiteral("actualiserVente"))->findChild<QAbstractButton*>()->click();
    QTRY_COMPARE(textes(QStringLiteral("locationLigne")), QStringList{QStringLiteral("Location terminée")});

    cliquer(QStringLiteral("boutonLancerPrestation"));
    QTRY_COMPARE(message(), QStringLiteral("Prestation lancée."));
    // The job's id is generated at launch, so the case learns it from the route that the screen
    // opens and uses it to read the stored job.
    QTRY_VERIFY(m_routeur->emplacement().startsWith(QStringLiteral("/prestations/")));
    const QString id = m_routeur->emplacement().mid(QStringLiteral("/prestations/").size());
    const Carte prestation =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/prestations/%2").arg(m_boutique, id));
    // The job is tied to its line by zero-based position in the sale, here the third line.
    // Reordering the lines of a stored sale would break that link.
    QCOMPARE(prestation.valeur("ligne_vente_id"), Valeur(2));
    QCOMPARE(prestation.valeur("statut"), Valeur("en_cours"));
    QVERIFY(prestation.valeur("date_fin").estNul());

    // The line's job opens from the line, its analysis once it is finished.
    m_routeur->pop();
    cliquer(QStringLiteral("boutonVoirPrestation"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/prestations/") + id);
    Carte terminee = prestation;
    terminee["statut"] = "terminee";
    // No refresh is clicked after this write. The screen must notice the job's new status by
    // itself, within the time that the next click waits for its button.
    m_env->session().semer(QStringLiteral("boutiques/%1/prestations/%2").arg(m_boutique, id), terminee);
    cliquer(QStringLiteral("boutonVoirAnalyse"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/prestations/") + id + QStringLiteral("/analyse"));
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirPrestation")));
}

// A package line books its next session through the appointment form, handed the line.
void TestVenteDetailScreen::reserverUneSeance()
{
    // Four sessions bought and one used leave 4 − 1 = 3, the figure handed to the appointment
    // form. The ordinary "Riz" line placed first gives the package index 1, so a form that was
    // always handed index 0 would be noticed.
    const Carte forfait{{"type", "combinaison"}, {"nombre_seances", 4}, {"quantite_consommee", 1}};
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"client_id", "c1"},
                      {"total_ttc", 400},
                      {"lignes", Liste{ligne("Riz", 1, 100, 0), ligne("Cure", 1, 300, 0, forfait)}}});
    ouvrir(QStringLiteral("v1"));
    QTRY_COMPARE(textes(QStringLiteral("seancesLigne")),
                 QStringList{QStringLiteral("1/4 séances utilisées")});
    cliquer(QStringLiteral("boutonReserverSeance"));
    QTRY_COMPARE(m_routeur->emplacement(), QStringLiteral("/rdv/nouveau"));
    // The extra data is fetched by type, so a null pointer here means that the form was opened
    // without a package line or with another kind of object.
    const auto* ligneForfait = m_routeur->etatCourant()->extraDe<AppLigneForfaitDisponible>();
    QVERIFY(ligneForfait);
    QCOMPARE(ligneForfait->venteId, QStringLiteral("v1"));
    QCOMPARE(ligneForfait->ligneIndex, qint64(1));
    QCOMPARE(ligneForfait->nomArticle, QStringLiteral("Cure"));
    QCOMPARE(ligneForfait->articleId, QStringLiteral("Cure"));
    QCOMPARE(ligneForfait->clientId, std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(ligneForfait->nombreSeances, Nombre(4));
    QCOMPARE(ligneForfait->seancesRestantes, Nombre(3));
}

// The second column is the number of lines left in the stored sale. "abc" and "2,5" both count as
// 0 and leave one line, while "2.5" is accepted and keeps two.
void TestVenteDetailScreen::ajustementDesQuantites_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<int>("lignes");
    QTest::newRow("lettres") << "abc" << 1;
    QTest::newRow("virgule") << "2,5" << 1;
    QTest::newRow("point") << "2.5" << 2;
}

// The typed quantity: an integer, else a decimal with a point, else 0 (the line removed).
void TestVenteDetailScreen::ajustementDesQuantites()
{
    QFETCH(QString, saisie);
    QFETCH(int, lignes);
    // One unit is available, so 2.5 is still too much and the sale stays in conflict, while a
    // typed 0 removes the line that caused it.
    m_env->session().semer(QStringLiteral("boutiques/%1/stocks/riz").arg(m_boutique),
                           Carte{{"qte_disponible", 1}});
    // The second line is a service and has no stock document. It keeps the sale from becoming
    // empty when the "riz" line is removed, so that it can still be validated.
    vente("c1", Carte{{"statut", "conflit_stock"},
                      {"motif_conflit", "stock"},
                      {"num_facture", ""},
                      {"total_ttc", 800},
                      {"lignes_en_conflit", Liste{Carte{{"article_id", "riz"},
                                                        {"nom_article", "Riz"},
                                                        {"quantite_demandee", 7},
                                                        {"quantite_disponible", 1}}}},
                      {"lignes",
                       Liste{ligne("riz", 7, 100, 0), ligne("the", 1, 100, 0, Carte{{"type", "service"}})}}});
    ouvrir(QStringLiteral("c1"));
    cliquer(QStringLiteral("boutonAjuster"));
    QDialog* dialogue = nullptr;
    // The dialog is found after the click has returned, so it must open without blocking its
    // caller. A dialog run with a nested exec would stop the case here.
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueAjusterQuantites"))));
    auto* champ = dialogue->findChild<AppTextField*>(QStringLiteral("champNouvelleQuantite"));
    // The field starts from the available quantity, 1, and not from the 7 that were requested.
    QCOMPARE(champ->texte(), QStringLiteral("1"));
    champ->definirTexte(saisie);
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!message().isEmpty());
    // The sale had an empty number and receives its first one on validation. The year is taken
    // from the backend's clock, the one used for numbering, so that the check does not depend on
    // the computer's date.
    QCOMPARE(message(), lignes == 1
                            ? QStringLiteral("Vente revalidée avec succès (FAC-%1-000001).")
                                  .arg(m_env->session().backend().horlogeDocuments().aujourdhui().year())
                            : QStringLiteral("Le stock est toujours insuffisant — ajustez à nouveau."));
    // The stored sale is read without polling as soon as a message is shown, so the message may
    // only appear once the write is finished.
    const Carte stockee =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/ventes/c1").arg(m_boutique));
    QCOMPARE(int(stockee.valeur("lignes").liste().size()), lignes);
    // The conflict shown is a fresh one: it asks for 2.5 instead of 7, and the name reads "riz" as
    // on the sale line, no longer "Riz" as in the seeded conflict.
    if (lignes == 2)
        QTRY_COMPARE(textes(QStringLiteral("ligneConflit")),
                     QStringList{QStringLiteral("riz — demandé : 2.5, disponible : 1")});
}

// "choix_caissier": a walk-in sale offers "Rattacher un client", then "Client requis" whose "Continuer"
// waits for a choice; "Annuler" there leaves the sale untouched.
void TestVenteDetailScreen::choixDuCaissier()
{
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.inserer("config_caisse", Carte{{"mode_annulation_client_divers", "choix_caissier"}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    vente("v1", Carte{{"num_facture", "FAC-2026-000001"},
                      {"statut", "validee"},
                      {"total_ttc", 100},
                      {"client_est_divers", true},
                      {"lignes", Liste{}}});
    ouvrir(QStringLiteral("v1"));
    // The planned answer covers the plain yes or no question only. The two dialogs that follow are
    // real widgets which the case operates itself.
    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonAnnulerVente"));
    QDialog* mode = nullptr;
    QTRY_VERIFY((mode = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueModeRemboursement"))));
    QCOMPARE(mode->findChild<QAbstractButton*>(QStringLiteral("boutonRemboursementAvoir"))->text(),
             QStringLiteral("Rattacher un client"));
    mode->findChild<QAbstractButton*>(QStringLiteral("boutonRemboursementAvoir"))->click();
    QDialog* client = nullptr;
    QTRY_VERIFY((client = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueClientRequis"))));
    QVERIFY(!client->findChild<QAbstractButton*>(QStringLiteral("valider"))->isEnabled());
    client->findChild<QAbstractButton*>(QStringLiteral("annuler"))->click();
    // Giving up must have no effect, so there is nothing to poll for. The wait leaves time for an
    // unwanted cancellation to reach the backend before the status is read.
    QTest::qWait(200);
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique))
                 ->valeur("statut"),
             Valeur("validee"));
    // Closing the dialog is a choice and not a failure, so neither an error nor a success message
    // may be shown.
    QVERIFY(textes(QStringLiteral("erreurAction")).isEmpty());
    QVERIFY(message().isEmpty());
}

// A walk-in sale cancelled under "exiger_client": the client created from "Client requis" becomes the
// choice at once and receives the credit note.
void TestVenteDetailScreen::clientRequisCreeSurPlace()
{
    venteDiversExigeantUnClient();
    ouvrir(QStringLiteral("v1"));
    prevoirReponseConfirmation(true);
    cliquer(QStringLiteral("boutonAnnulerVente"));
    QDialog* requis = nullptr;
    // Under "exiger_client" this dialog comes straight after the confirmation, with no choice of
    // refund mode in between.
    QTRY_VERIFY((requis = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueClientRequis"))));
    auto* continuer = requis->findChild<QAbstractButton*>(QStringLiteral("valider"));
    QVERIFY(!continuer->isEnabled());
    requis->findChild<QAbstractButton*>(QStringLiteral("boutonCreerClient"))->click();
    QDialog* rapide = nullptr;
    // The quick creation dialog is searched for under "Client requis", which stays open beneath
    // it. That is why the pointer to its button can still be used after the creation.
    QTRY_VERIFY((rapide = requis->findChild<QDialog*>(QStringLiteral("dialogueClientRapide"))));
    QVERIFY(!rapide->findChild<QWidget*>(QStringLiteral("explicationClient")));
    auto* nom = rapide->findChild<AppTextField*>(QStringLiteral("champNom"));
    QCOMPARE(nom->texte(), QString());
    nom->saisie()->setText(QStringLiteral("Moussa"));
    rapide->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // The button becomes enabled only once the new client has been saved and selected, hence a
    // longer wait than for a purely local change.
    QTRY_VERIFY_WITH_TIMEOUT(continuer->isEnabled(), 10000);
    QCOMPARE(requis->findChild<SearchSelectField*>(QStringLiteral("champClientRequis"))->texteAffiche(),
             QStringLiteral("Moussa"));
    capturerEcran(requis, QStringLiteral("detail_client_requis_cree"));
    continuer->click();

    const QString chemin = QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique);
    // The stored document is read again at every poll, since the screen writes the cancellation
    // some time after the click.
    QTRY_COMPARE_WITH_TIMEOUT(m_env->session().lireStocke(chemin)->valeur("statut"), Valeur("annulee"),
                              10000);
    // The chain is followed from one document to the next: the refund gives avoir_id, the credit
    // note gives client_id, and that client must be "Moussa". This shows that the credit went to
    // the client just created.
    const Carte remboursement = m_env->session().lireStocke(chemin)->valeur("remboursement").carte();
    QCOMPARE(remboursement.valeur("type"), Valeur("avoir"));
    const std::optional<Carte> avoir =
        m_env->session().lireStocke(QStringLiteral("boutiques/%1/avoirs/%2")
                                        .arg(m_boutique, remboursement.valeur("avoir_id").versTexte()));
    QVERIFY(avoir);
    const std::optional<Carte> client = m_env->session().lireStocke(
        QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, avoir->valeur("client_id").versTexte()));
    QVERIFY(client);
    QCOMPARE(client->valeur("nom"), Valeur("Moussa"));
    // The sale is stored as cancelled before the screen has read it back: the action ends after it.
    QTRY_COMPARE(message(), QStringLiteral("Vente annulée, stock restauré."));
    attendreFin();
}

void TestVenteDetailScreen::creationDeClientSelonLeDroit_data()
{
    QTest::addColumn<bool>("creerClient");
    QTest::newRow("sans le droit de créer un client") << false;
    QTest::newRow("avec le droit de créer un client") << true;
}

// "Client requis" offers "Créer un nouveau client" to an employee who may cancel the sale only when he
// may also create a client file.
void TestVenteDetailScreen::creationDeClientSelonLeDroit()
{
    QFETCH(bool, creerClient);
    venteDiversExigeantUnClient();
    // The employee may cancel sales in both rows, so the right to create a client is the only
    // thing that differs between them.
    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"annuler_rembourser_vente", true}}},
                                           {"clients", Carte{{"creer_modifier_client", creerClient}}}});
    // The container made in init was built for the owner. A new one is needed for the screen to
    // work with the employee's rights, and it reuses the same router.
    m_c = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ouvrir(QStringLiteral("v1"));
    prevoirReponseConfirmation(true);
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAnnulerVente")));
    cliquer(QStringLiteral("boutonAnnulerVente"));
    QDialog* requis = nullptr;
    QTRY_VERIFY((requis = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueClientRequis"))));
    // The button exists in both rows and is only hidden without the right. isHidden reads that
    // explicit state and does not depend on whether the dialog around it is already on view.
    QCOMPARE(!requis->findChild<QAbstractButton*>(QStringLiteral("boutonCreerClient"))->isHidden(),
             creerClient);
    // The cancellation is waiting for this dialog, so it has to be closed for the task to end
    // before teardown.
    requis->findChild<QAbstractButton*>(QStringLiteral("annuler"))->click();
    attendreFin();
}

// The default receipt then the invoice, each stored under the sale with pdf_url following the last one,
// and opened in the print dialog; a walk-in sale's documents; a shop without nom_enc is "Boutique".
void TestVenteDetailScreen::documentsStockes()
{
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    // Without nom_enc the documents must fall back on the word "Boutique".
    boutique.retirer("nom_enc");
    boutique.inserer("config_impression", Carte{{"document_par_defaut", "ticket"}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    // The walk-in client has a name and an email in the cache so that the case can show they are
    // not used: the invoice prints "Client de passage" and leaves out the address.
    clientEnCache(QStringLiteral("divers"), QStringLiteral("Passage"), true,
                  QStringLiteral("divers@essai.fr"));
    vente("v1", Carte{{"num_facture", "FAC-2026-000007"},
                      {"statut", "validee"},
                      {"client_id", "divers"},
                      {"client_est_divers", true},
                      {"total_ttc", 300},
                      {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 300}}}},
                      {"lignes", Liste{ligne("Savon", 2, 150, 0)}}});
    ouvrir(QStringLiteral("v1"));
    QTRY_COMPARE(textes(QStringLiteral("clientVente")), QStringList{QStringLiteral("Client Divers")});
    QTemporaryDir dossier;
    const QString imprime = dossier.filePath(QStringLiteral("imprime.pdf"));
    // Printing is sent to a file in a temporary folder, so no system dialog opens. The folder
    // object must stay alive until the tasks using it have ended.
    prevoirImprimanteFichier(imprime);
    cliquer(QStringLiteral("boutonVoirDocument"));
    attendreFin();
    // Read after the tasks have ended and before the files are checked, so that a failed
    // generation reports the screen's own error text.
    QVERIFY2(textes(QStringLiteral("erreurAction")).isEmpty(), qPrintable(textes("erreurAction").join(' ')));
    QTRY_VERIFY(QFile::exists(imprime));
    QTRY_VERIFY(fichierStocke(QStringLiteral("ventes/v1/ticket.pdf")));
    const std::optional<QByteArray> recu = fichierStocke(QStringLiteral("ventes/v1/ticket.pdf"));
    QVERIFY(recu);
    QCOMPARE(pagesFichierPdf(*recu), 1);
    const QString texteRecu = texteFichierPdf(*recu);
    QVERIFY2(texteRecu.contains(QStringLiteral("Client Divers")), qPrintable(texteRecu));
    QVERIFY(texteRecu.contains(QStringLiteral("Boutique")));
    const QString chemin = QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique);
    // The address is written after the upload ends.
    const auto urlStockee = [&] {
        return m_env->session().lireStocke(chemin)->valeur("pdf_url").versTexte();
    };
    QTRY_VERIFY2(urlStockee().contains(QStringLiteral("ticket.pdf")), qPrintable(urlStockee()));

    // The print target is planned again for the second document, since a plan is made for one
    // print.
    prevoirImprimanteFichier(imprime);
    cliquer(QStringLiteral("boutonVoirFacture"));
    attendreFin();
    QTRY_VERIFY(fichierStocke(QStringLiteral("ventes/v1/facture.pdf")));
    const std::optional<QByteArray> facture = fichierStocke(QStringLiteral("ventes/v1/facture.pdf"));
    QVERIFY(facture);
    const QString texteFacture = texteFichierPdf(*facture);
    QVERIFY2(texteFacture.contains(QStringLiteral("Client de passage")), qPrintable(texteFacture));
    QVERIFY(!texteFacture.contains(QStringLiteral("divers@essai.fr")));
    QVERIFY(texteFacture.contains(QStringLiteral("FAC-2026-000007")));
    QTRY_VERIFY2(urlStockee().contains(QStringLiteral("facture.pdf")), qPrintable(urlStockee()));
    // The invoice is stored next to the receipt and does not replace it: only pdf_url moves on to
    // the latest document.
    QVERIFY(fichierStocke(QStringLiteral("ventes/v1/ticket.pdf")));
    // Opening a document in the print dialog does not count as printing the receipt, so the
    // "imprime" marker is not even created.
    QVERIFY(!m_env->session().lireStocke(chemin)->contient("imprime"));
}

// "Partager" gives the default invoice without the signature of a signed sale and writes nothing.
void TestVenteDetailScreen::partageSansSignature()
{
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.inserer("nom_enc", "Chez Awa");
    boutique.inserer("config_impression", Carte{{"document_par_defaut", "facture"}});
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
    clientEnCache(QStringLiteral("awa"), QStringLiteral("Awa Diallo"), false, QStringLiteral("awa@essai.fr"));
    // A small blank image is enough, because the check looks for the words printed with the
    // signature and not for the drawing.
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    {
        // The inner block closes the buffer before the bytes are used, so the PNG data is complete
        // when it is uploaded.
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, "PNG");
    }
    StockageCloud& stockage = m_env->session().kit().stockage();
    const QString signature = QStringLiteral("boutiques/%1/ventes/v1/signature.png").arg(m_boutique);
    attendre(stockage.televerser(signature, png, QStringLiteral("image/png")));
    // The signature is uploaded for real and its address taken from the storage, because the
    // invoice has to fetch the image when it is viewed further down.
    const QString adresse = attendre(stockage.adresseTelechargement(signature)).toString();
    vente("v1", Carte{{"num_facture", "FAC-2026-000009"},
                      {"statut", "validee"},
                      {"client_id", "awa"},
                      {"total_ttc", 300},
                      {"signature_url", adresse},
                      {"signature_date", Horodatage(1709622240, 0)},
                      {"pdf_url", "ancienne"},
                      {"lignes", Liste{ligne("Savon", 2, 150, 0)}}});
    ouvrir(QStringLiteral("v1"));
    QTRY_COMPARE(textes(QStringLiteral("signeVente")), QStringList{QStringLiteral("✓ Signé")});
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAjouterSignature")));

    QTemporaryDir dossier;
    const QString cible = dossier.filePath(QStringLiteral("partage.pdf"));
    prevoirCheminEnregistrement(cible);
    // Sharing opens the folder of the saved file. An opener that does nothing keeps a file manager
    // from appearing while the tests run, and the default is put back after the tasks have ended,
    // since one of them may call it.
    definirOuvreurDossier([](const QString&) {});
    cliquer(QStringLiteral("boutonPartager"));
    attendreFin();
    definirOuvreurDossier({});
    QFile fichier(cible);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    const QString texte = texteFichierPdf(fichier.readAll());
    QVERIFY2(texte.contains(QStringLiteral("Awa Diallo")), qPrintable(texte));
    QVERIFY(texte.contains(QStringLiteral("awa@essai.fr")));
    QVERIFY(texte.contains(QStringLiteral("Chez Awa")));
    QVERIFY(!texte.contains(QStringLiteral("Signé le")));
    // The shared invoice differs from the one kept with the sale, so it must not be stored in its
    // place. The file appears only after the viewing step below.
    QVERIFY(!fichierStocke(QStringLiteral("ventes/v1/facture.pdf")));
    const QString chemin = QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique);
    QCOMPARE(m_env->session().lireStocke(chemin)->valeur("pdf_url"), Valeur("ancienne"));

    // Viewed, the same invoice carries the signature.
    prevoirImprimanteFichier(dossier.filePath(QStringLiteral("imprime.pdf")));
    cliquer(QStringLiteral("boutonVoirDocument"));
    attendreFin();
    QTRY_VERIFY(fichierStocke(QStringLiteral("ventes/v1/facture.pdf")));
    const std::optional<QByteArray> facture = fichierStocke(QStringLiteral("ventes/v1/facture.pdf"));
    QVERIFY(facture);
    QVERIFY(texteFichierPdf(*facture).contains(QStringLiteral("Signé le 05/03/2024")));
}

// The reprint: no printer on this computer is the error and no marker; with one, the bytes reach it and
// the sale is marked printed; a screen closed before the print setting is read prints nothing.
void TestVenteDetailScreen::reimpression()
{
    // The marker starts as an explicit false, which lets the case tell "left alone" from "set"
    // after the failed attempt.
    vente("v1", Carte{{"num_facture", "FAC-2026-000003"},
                      {"statut", "validee"},
                      {"total_ttc", 300},
                      {"imprime", false},
                      {"lignes", Liste{ligne("Savon", 2, 150, 0)}}});
    const QString chemin = QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique);
    ouvrir(QStringLiteral("v1"));
    cliquer(QStringLiteral("boutonImprimer"));
    attendreFin();
    QCOMPARE(textes(QStringLiteral("erreurAction")),
             QStringList{QStringLiteral("Aucune imprimante thermique configurée sur cet appareil.")});
    QCOMPARE(m_env->session().lireStocke(chemin)->valeur("imprime"), Valeur(false));

    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("tickets.bin"));
    choisirImprimante(fichier);
    // The screen is not opened again after the printer is chosen, so the setting has to be read at
    // the moment of the click. The earlier error must also be cleared by this attempt.
    cliquer(QStringLiteral("boutonImprimer"));
    attendreFin();
    QCOMPARE(message(), QStringLiteral("Impression envoyée."));
    QVERIFY(textes(QStringLiteral("erreurAction")).isEmpty());
    QCOMPARE(m_env->session().lireStocke(chemin)->valeur("imprime"), Valeur(true));
    QFile recu(fichier);
    QVERIFY(recu.open(QIODevice::ReadOnly));
    // The size after the successful print is the reference against which the interrupted one is
    // compared.
    const qint64 taille = recu.size();
    QVERIFY(recu.readAll().contains("Savon"));

    cliquer(QStringLiteral("boutonImprimer"));
    // The screen is destroyed right after the click, before the event loop has run again. The
    // pending task must then stop without touching the screen and without sending anything to the
    // printer file.
    m_ecran.reset();
    attendreFin();
    QCOMPARE(QFileInfo(fichier).size(), taille);
    attendre(m_c->lire(imprimanteLocaleServiceProvider)->retirer(m_boutique));
}

// A queued sale's documents go under its "attente-" id; nothing is written on a sale document.
void TestVenteDetailScreen::venteEnAttente()
{
    const Carte payload{{"num_facture_provisoire", "PROV-abcd-1"},
                        {"total_ttc", 700},
                        {"lignes", Liste{ligne("Riz", 1, 700, 0)}},
                        {"paiements", Liste{}}};
    OperationsEnAttenteDao& dao = m_c->lire(appDatabaseProvider)->operationsEnAttenteDao();
    const qint64 id = attendre(dao.ajouterOperation(QStringLiteral("appareil"), m_boutique,
                                                    QString::fromUtf8(versJsonTexte(Valeur(payload))),
                                                    TypeOperationEnAttente::creationVente));
    const QString venteId = QStringLiteral("attente-%1").arg(id);
    ouvrir(venteId);
    QTRY_VERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonVoirDocument")));
    // A signature is stored on a sale document, which a queued sale does not have yet, so neither
    // the button nor the signed label may appear.
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("boutonAjouterSignature")));
    QVERIFY(!m_ecran->findChild<QLabel*>(QStringLiteral("signeVente")));
    QTemporaryDir dossier;
    prevoirImprimanteFichier(dossier.filePath(QStringLiteral("imprime.pdf")));
    cliquer(QStringLiteral("boutonVoirDocument"));
    attendreFin();
    QVERIFY2(textes(QStringLiteral("erreurAction")).isEmpty(), qPrintable(textes("erreurAction").join(' ')));
    // The receipt is filed under the queue id, the only identity the sale has at this stage. This
    // case sets no default document, and the receipt is the one produced.
    const std::optional<QByteArray> recu = fichierStocke(QStringLiteral("ventes/%1/ticket.pdf").arg(venteId));
    QVERIFY(recu);
    QVERIFY(texteFichierPdf(*recu).contains(QStringLiteral("Riz")));

    const QString fichier = dossier.filePath(QStringLiteral("tickets.bin"));
    choisirImprimante(fichier);
    cliquer(QStringLiteral("boutonImprimer"));
    attendreFin();
    QCOMPARE(message(), QStringLiteral("Impression envoyée."));
    QVERIFY(QFileInfo(fichier).size() > 0);
    // Printing would normally set "imprime" on the sale. Here that write must be skipped, as it
    // would create a sale document under the temporary id.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("boutiques/%1/ventes/%2").arg(m_boutique, venteId)));
    attendre(m_c->lire(imprimanteLocaleServiceProvider)->retirer(m_boutique));

    // Replayed while open: the row leaves the queue once the sale is stored, and the screen shows the
    // stored sale instead of waiting for the row for ever.
    const std::optional<OperationsEnAttenteTableData> file =
        attendre(dao.ecouterOperationParId(id).premier());
    QVERIFY(file);
    // The sale is stored under the id that the replay would give it, since the screen computes the
    // same id to find it. Storing comes before deleting: in the other order the screen could lose
    // the row and find no sale yet.
    vente(VenteRepository::idVenteRejouee(IdentifiantsRejeu::idOperation(*file)),
          Carte{{"num_facture", "FAC-2026-000007"},
                {"statut", "validee"},
                {"total_ttc", 700},
                {"lignes", Liste{ligne("Riz", 1, 700, 0)}}});
    attendre(dao.supprimerOperation(id));
    QTRY_COMPARE(textes(QStringLiteral("titreVente")), QStringList{QStringLiteral("FAC-2026-000007")});
}

// "Ajouter une signature": online the sale shows "Signé" once read again; offline the drawing is queued.
void TestVenteDetailScreen::signature()
{
    // One sale is signed online and the other offline, because a signed sale no longer offers the
    // button.
    for (const QString& id : {QStringLiteral("v1"), QStringLiteral("v2")})
        vente(id, Carte{{"num_facture", "FAC-" + id},
                        {"statut", "validee"},
                        {"total_ttc", 10},
                        {"lignes", Liste{}}});
    // Opens the signature dialog, draws and validates. A failed check leaves only the lambda, so
    // the case carries on and will usually fail again at its next wait.
    const auto signer = [this] {
        cliquer(QStringLiteral("boutonAjouterSignature"));
        QDialog* dialogue = nullptr;
        QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueSignature"))));
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Signature"));
        auto* surface = dialogue->findChild<SurfaceSignature*>(QStringLiteral("surfaceSignature"));
        // A press and a release at two distant points stand for the stroke, sent to the drawing
        // surface itself and not to the dialog.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(110, 40));
        dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    };
    ouvrir(QStringLiteral("v1"));
    signer();
    // The wait is longer because the image has to be uploaded, the sale updated and the screen
    // refreshed before the label changes.
    QTRY_COMPARE_WITH_TIMEOUT(textes(QStringLiteral("signeVente")), QStringList{QStringLiteral("✓ Signé")},
                              15000);
    QVERIFY(!m_ecran->findChild<QDialog*>(QStringLiteral("dialogueSignature")));
    QVERIFY(m_env->session()
                .lireStocke(QStringLiteral("boutiques/%1/ventes/v1").arg(m_boutique))
                ->contient("signature_url"));

    ouvrir(QStringLiteral("v2"));
    // Only the reported connection changes, while the test backend keeps running. The sale can
    // thus still be loaded after this line, and the signature takes the offline path because of
    // the signal alone.
    m_env->session().connectivite().signaler({TypeConnexion::Aucune});
    signer();
    attendreFin();
    // Takes the first list given by the stream of visible operations. It is read before the
    // connection is signalled back, so a replay started by the return to Wi-Fi cannot empty the
    // queue first.
    const auto file = attendre(m_c->lire(appDatabaseProvider)
                                   ->operationsEnAttenteDao()
                                   .ecouterOperationsVisibles(m_boutique)
                                   .premier());
    m_env->session().connectivite().signaler({TypeConnexion::Wifi});
    // Exactly one row is expected, the signature itself, so signing offline must not queue any
    // other change to the sale.
    QCOMPARE(file.size(), 1);
    QCOMPARE(file.front().type, QStringLiteral("ajout_signature"));
}

// Supplies the main function that creates the application and runs the slots. The generated moc
// file is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestVenteDetailScreen)
#include "test_vente_detail_screen.moc"
