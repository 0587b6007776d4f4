/*
 * Drives the till screen through its own widgets, then checks what it shows and what the server
 * has stored. A test prepares the environment, seeds settings, clients, articles and stock, opens
 * the screen, fills the cart and payments, and validates; the sales are then read back from the
 * server. The environment in m_caisse is created once and shared, with its contents released after
 * each run. Adding an article and validating start detached tasks, so the helpers wait for these
 * to end before a test looks at the result.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/impression_providers.h"
#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/utils/ventes/regles_client_vente.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/ventes/app_devis.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"
#include "app/presentation/widgets/ventes/dialogue_client_rapide.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "tests/app/ventes/environnement_caisse.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Expected word for word both from the rule function and from the error box of the screen.
const QString messageMasque =
    QStringLiteral("Choisissez le client concerné pour enregistrer un crédit ou utiliser un "
                   "avoir (la vente ne peut pas être faite au nom de « Client divers »).");
// This computer has no thermal printer unless a test chooses one.
const QString sansImprimante =
    QStringLiteral("Vente enregistrée. Aucune imprimante thermique configurée sur cet appareil.");
} // namespace

// The till's payments, client rules and validation over the real backend, online and offline.
class TestValidationVente : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void reglesClient_data();
    void reglesClient();
    void especesAvecRendu();
    void carteEtEspeces();
    void depassement_data();
    void depassement();
    void lignesDePaiement();
    void creditAuClientDivers();
    void remiseSaisieAppliquee();
    void choixClientMasque();
    void scanClient();
    void verificationsDeValidation();
    void sessionDeCaisse_data();
    void sessionDeCaisse();
    void venteDepuisDevis();
    void refusPuisNouvelEssai();
    void stockPrisParUneAutreCaisse();
    void horsLigne();
    void impressionALaValidation_data();
    void impressionALaValidation();
    void forfaitGardeSesSeances();
    void quantiteSaisieJamaisPerdue();
    void devisAvecLocationEtForfait();
    void clientRapide_data();
    void clientRapide();

private:
    void base(const Carte& caisse = {});
    // Asked of the environment at each call rather than kept: some tests open the screen more than
    // once, and a validated sale moves on to another route.
    CreateVenteScreen* ecran() { return m_caisse->ecran(); }
    void ajouter(const QString& id);
    QList<QWidget*> visibles(const QString& nom);
    QString texte(const QString& nom, int rang = 0);
    void montant(int rang, const QString& texte);
    void mode(int rang, const QString& valeur);
    void ajouterLignePaiement();
    void valider();
    QString erreur();
    QString message();
    QList<InstantaneDocument> ventes();
    BaseDocuments& documents() { return m_caisse->sync().kit().documents(); }

    std::unique_ptr<EnvironnementCaisse> m_caisse;
};

// Runs once before the first test. The theme is applied before any screen is opened, and the
// environment made here serves every later test.
void TestValidationVente::initTestCase()
{
    AppTheme::appliquer();
    m_caisse = std::make_unique<EnvironnementCaisse>();
}

// Runs after each test and after each data row, even a failed one, so that the next one prepares
// the shared environment again from a released state.
void TestValidationVente::cleanup()
{
    m_caisse->liberer();
}

// The common starting point. Settings and data are all written before the screen opens, so that it
// starts with them. With an empty map no config_caisse is written, and the test then runs on the
// till's default settings. A test that needs other articles or a quote adds them afterwards and
// opens the screen again.
void TestValidationVente::base(const Carte& caisse)
{
    m_caisse->preparer(AppTypeCompte::proprietaire);
    if (!caisse.estVide())
        m_caisse->reglage("config_caisse", caisse);
    m_caisse->client("divers", "Client Divers", true);
    m_caisse->client("awa", "Awa");
    // Written as a server document too, with the code that scanClient presents.
    m_caisse->documentServeur("clients/awa",
                              Carte{{"nom", "Awa"}, {"qr_code", "QR-AWA"}, {"solde_creance_enc", 0}});
    m_caisse->documentServeur("clients/divers", Carte{{"nom", "Client Divers"}, {"est_client_divers", true}});
    // The two prices behind most sums in the tests: 75 for a service, which needs no stock, and
    // 1000 for an article with stock.
    m_caisse->article("p75", "Repas", "service", 75);
    m_caisse->article("riz", "Riz", "physique", 1000);
    // 5 units at E1, of which 1 is in lot L1. The other 4 have no lot, so a manual split offers
    // two sources, and asking for more than 5 is refused.
    m_caisse->stock("riz",
                    Carte{{"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "E1"}, {"qte", 1}}}},
                          {"par_emplacement", Carte{{"E1", 5}}},
                          {"qte_disponible", 5}});
    QVERIFY(m_caisse->ouvrir());
}

// Emits the selection signal of the article field directly, without going through its search
// dialogue. The article is added by a detached task, so the cart can be read only once no such
// task is left and the pending events have been handled.
void TestValidationVente::ajouter(const QString& id)
{
    emit ecran()->findChild<SearchSelectField*>(QStringLiteral("choixArticle"))->idChoisi(id);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCoreApplication::processEvents();
}

// findChildren also returns hidden widgets, and a widget inside a hidden parent is not visible
// either. Filtering on isVisible lets a test treat "not created" and "not shown" alike, and the
// ranks used by the other helpers count only what is on screen.
QList<QWidget*> TestValidationVente::visibles(const QString& nom)
{
    QList<QWidget*> trouves;
    for (QWidget* w : ecran()->findChildren<QWidget*>(nom))
        if (w->isVisible())
            trouves << w;
    return trouves;
}

// Gives an empty text when fewer than rang + 1 such widgets are shown, so a missing label makes
// the comparison fail instead of stopping the run. The name has to be that of a QLabel.
QString TestValidationVente::texte(const QString& nom, int rang)
{
    const QList<QWidget*> w = visibles(nom);
    return rang < w.size() ? qobject_cast<QLabel*>(w.at(rang))->text() : QString();
}

// Replaces the whole amount of one payment card, without key events. The rank must be that of a
// visible card.
void TestValidationVente::montant(int rang, const QString& t)
{
    visibles("cartePaiement").at(rang)->findChild<AppTextField*>("champMontant")->saisie()->setText(t);
}

// The value is the one stored with the entry ("cb"), not its label ("Carte bancaire"). Changing
// the index from code does not emit activated, which Qt keeps for a choice made by the user, so it
// is emitted by hand.
void TestValidationVente::mode(int rang, const QString& valeur)
{
    auto* choix = visibles("cartePaiement").at(rang)->findChild<QComboBox*>("modePaiement");
    choix->setCurrentIndex(choix->findData(valeur));
    emit choix->activated(choix->currentIndex());
    QCoreApplication::processEvents();
}

void TestValidationVente::ajouterLignePaiement()
{
    QTest::mouseClick(ecran()->findChild<SecondaryButton*>("ajouterPaiement"), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Clicks the button as a cashier would, then waits up to 20 seconds for the detached work to
// finish. Both outcomes are final on return: either an error is shown, or the sale is stored and
// the route has changed.
void TestValidationVente::valider()
{
    QTest::mouseClick(ecran()->findChild<PrimaryButton*>("validerVente"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 20000);
    QCoreApplication::processEvents();
}

// Empty when there is no screen, no error box or a hidden one, so a test can ask for it at any
// time, including after a sale has closed the till.
QString TestValidationVente::erreur()
{
    if (!ecran())
        return {};
    auto* boite = ecran()->findChild<QWidget*>(QStringLiteral("boiteErreur"));
    return boite && boite->isVisible() ? ecran()->findChild<QLabel*>(QStringLiteral("texteErreur"))->text()
                                       : QString();
}

// Searched from the window that hosts the router, not from the till screen: the message of a
// successful sale has to be found after the route has moved to the sale's detail.
QString TestValidationVente::message()
{
    auto* barre = m_caisse->routeur().hote()->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->texte() : QString();
}

// Reads from the server explicitly, so a sale kept only on this device is not taken for a stored
// one. The query asks for no order; tests that look inside a sale therefore work with a single
// one.
QList<InstantaneDocument> TestValidationVente::ventes()
{
    const InstantaneRequete r = attendre(documents().lire(
        RequeteCloud(documents().collection(QStringLiteral("boutiques/%1/ventes").arg(m_caisse->boutique()))),
        SourceLecture::Serveur));
    return QList<InstantaneDocument>(r.documents.begin(), r.documents.end());
}

// The rows follow two rules. The client choice is visible as soon as one of the four inputs calls
// for it: a credit note, the setting, a balance or a real client. The refusal needs a credit note
// or a balance, with the choice hidden by the setting and no real client. With a balance of 25,
// for example, "Client divers" is refused and a real client is accepted.
void TestValidationVente::reglesClient_data()
{
    QTest::addColumn<bool>("avoir");
    QTest::addColumn<bool>("choixAffiche");
    QTest::addColumn<int>("solde");
    QTest::addColumn<bool>("vraiClient");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("refus");
    QTest::newRow("rien, choix masqué") << false << false << 0 << false << false << false;
    QTest::newRow("choix affiché") << false << true << 0 << false << true << false;
    QTest::newRow("vrai client") << false << false << 0 << true << true << false;
    QTest::newRow("solde, client divers") << false << false << 25 << false << true << true;
    QTest::newRow("avoir, client divers") << true << false << 0 << false << true << true;
    QTest::newRow("solde, vrai client") << false << false << 25 << true << true << false;
    QTest::newRow("avoir, choix affiché") << true << true << 0 << false << true << false;
    QTest::newRow("solde et avoir, choix affiché, vrai client")
        << true << true << 25 << true << true << false;
}

void TestValidationVente::reglesClient()
{
    QFETCH(bool, avoir);
    QFETCH(bool, choixAffiche);
    QFETCH(int, solde);
    QFETCH(bool, vraiClient);
    QFETCH(bool, visible);
    QFETCH(bool, refus);
    QCOMPARE(choixClientVisible(avoir, choixAffiche, Nombre(solde), vraiClient), visible);
    // Given the same inputs as the visibility rule, so that a refusal occurs only in rows where
    // the user can see the choice and correct it. The text is compared only when there is one.
    const std::optional<QString> erreur = erreurClientMasque(avoir, choixAffiche, Nombre(solde), vraiClient);
    QCOMPARE(erreur.has_value(), refus);
    if (erreur)
        QCOMPARE(*erreur, messageMasque);
}

// 100 in cash for a price of 75: the screen shows 75 kept and 25 given back, and the stored
// payment is 75, not the 100 handed over. The route then ends with the id of the stored sale.
void TestValidationVente::especesAvecRendu()
{
    base();
    ajouter("p75");
    montant(0, "100");
    QCOMPARE(texte("montantEncaisse"), QStringLiteral("Montant encaissé : 75"));
    QCOMPARE(texte("renduClient"), QStringLiteral("Rendu au client : 25"));
    QCOMPARE(texte("renduMonnaie"), QStringLiteral("Rendu de monnaie (espèces) : 25.00"));
    QVERIFY(visibles("soldeRestant").isEmpty());
    valider();
    const QList<InstantaneDocument> stockees = ventes();
    QCOMPARE(stockees.size(), 1);
    const Carte paiement = stockees.front().donnees().valeur("paiements").liste().front().carte();
    QCOMPARE(paiement.valeur("mode"), Valeur("especes"));
    QCOMPARE(paiement.valeur("montant"), Valeur(75));
    QCOMPARE(m_caisse->routeur().emplacement(), QStringLiteral("/vente/") + stockees.front().id());
    QCOMPARE(message(), sansImprimante);
}

void TestValidationVente::carteEtEspeces()
{
    base();
    ajouter("p75");
    ajouterLignePaiement();
    mode(0, "cb");
    montant(0, "50");
    montant(1, "50");
    QVERIFY(visibles("erreurDepassement").isEmpty());
    QCOMPARE(texte("montantEncaisse"), QStringLiteral("Montant encaissé : 25"));
    QCOMPARE(texte("renduClient"), QStringLiteral("Rendu au client : 25"));
    QCOMPARE(texte("renduMonnaie"), QStringLiteral("Rendu de monnaie (espèces) : 25.00"));
    // Scrolled to the end first, so that the capture shows the bottom of the column.
    auto* zone = ecran()->findChild<QScrollArea*>("colonneVente");
    zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
    capturerEcran(m_caisse->routeur().hote()->window(), "vente_deux_paiements");
}

void TestValidationVente::depassement_data()
{
    QTest::addColumn<bool>("bloque");
    QTest::newRow("bloqué") << true;
    QTest::newRow("permis") << false;
}

// 100 by card for a price of 75. When blocked, the same sentence appears next to the payment and
// again on validation, and nothing is stored. When allowed, the payment is stored at its full 100,
// unlike cash, which is stored net of the change.
void TestValidationVente::depassement()
{
    QFETCH(bool, bloque);
    base(Carte{{"bloquer_depassement_paiement", bloque}});
    ajouter("p75");
    mode(0, "cb");
    montant(0, "100");
    if (bloque) {
        const QString attendu = QStringLiteral("Le montant dépasse le solde restant à payer (75).");
        QCOMPARE(texte("erreurDepassement"), attendu);
        valider();
        QCOMPARE(erreur(), attendu);
        QVERIFY(ventes().isEmpty());
        return;
    }
    QVERIFY(visibles("erreurDepassement").isEmpty());
    QCOMPARE(texte("renduMonnaie"), QStringLiteral("Rendu de monnaie (espèces) : 25.00"));
    valider();
    const Carte paiement = ventes().front().donnees().valeur("paiements").liste().front().carte();
    QCOMPARE(paiement.valeur("mode"), Valeur("cb"));
    QCOMPARE(paiement.valeur("montant"), Valeur(100));
}

// A single payment line has no delete button, so the last one can't be removed; with two lines,
// both have one.
void TestValidationVente::lignesDePaiement()
{
    base();
    QCOMPARE(visibles("cartePaiement").size(), 1);
    QVERIFY(visibles("supprimerPaiement").isEmpty());
    QCOMPARE(
        visibles("cartePaiement").front()->findChild<QComboBox*>("modePaiement")->currentData().toString(),
        QStringLiteral("especes"));
    ajouterLignePaiement();
    QCOMPARE(visibles("supprimerPaiement").size(), 2);
    mode(0, "avoir");
    mode(1, "cb");
    // findChild also finds hidden children, so a null result means that the credit note card has
    // no reference field at all, where the card payment does.
    QVERIFY(!visibles("cartePaiement").at(0)->findChild<AppTextField*>("champReference"));
    QVERIFY(visibles("cartePaiement").at(1)->findChild<AppTextField*>("champReference"));
    QStringList modes;
    auto* choix = visibles("cartePaiement").at(0)->findChild<QComboBox*>("modePaiement");
    for (int i = 0; i < choix->count(); ++i)
        modes << choix->itemText(i);
    // Compared in order: these are the labels shown, while mode() selects by the value stored
    // behind them.
    QCOMPARE(modes, (QStringList{"Espèces", "Mobile Money", "Virement", "Chèque", "Carte bancaire",
                                 "Avoir client"}));
    // The lines were given different modes so that the one left can be told apart: removing the
    // first must keep the "cb" line. The card may take a turn of the event loop to go, hence the
    // retry.
    QTest::mouseClick(visibles("supprimerPaiement").at(0), Qt::LeftButton);
    QTRY_COMPARE(visibles("cartePaiement").size(), 1);
    QCOMPARE(
        visibles("cartePaiement").front()->findChild<QComboBox*>("modePaiement")->currentData().toString(),
        QStringLiteral("cb"));
}

// 75 - 50 leaves 25 owed. The client choice is on screen under the default settings, so a credit
// in the name of "Client Divers" is accepted: the label turns to mandatory, but the preselected
// client satisfies it. choixClientMasque shows the opposite case.
void TestValidationVente::creditAuClientDivers()
{
    base();
    ajouter("p75");
    montant(0, "50");
    QCOMPARE(texte("soldeRestant"), QStringLiteral("Solde restant (créance) : 25.00"));
    auto* client = ecran()->findChild<SearchSelectField*>("choixClient");
    QVERIFY(client->isVisible());
    QCOMPARE(client->texteAffiche(), QStringLiteral("Client Divers"));
    QStringList libelles;
    for (QLabel* l : client->findChildren<QLabel*>())
        libelles << l->text();
    QVERIFY(libelles.contains(QStringLiteral("Client (obligatoire)")));
    valider();
    QCOMPARE(ventes().size(), 1);
    QCOMPARE(ventes().front().donnees().valeur("solde_restant"), Valeur(25));
}

// A line discount typed and not applied by "Appliquer prix/remise" is applied at validation: the sale is
// saved at the price the cart shows, with nothing left owed.
void TestValidationVente::remiseSaisieAppliquee()
{
    base();
    ajouter("p75");
    QLineEdit* remise = visibles("champRemiseLigne").front()->findChild<QLineEdit*>();
    // Selects the prefilled discount, so that the typed 25 replaces it instead of being added to
    // its digits.
    remise->selectAll();
    QTest::keyClicks(remise, QStringLiteral("25"));
    // 75 - 25 = 50, the exact price after the discount. If the discount were dropped at
    // validation, 25 would stay owed and the checks below would fail.
    montant(0, "50");
    valider();
    QCOMPARE(ventes().size(), 1);
    const Carte vente = ventes().front().donnees();
    QCOMPARE(vente.valeur("lignes").liste().front().carte().valeur("remise_ligne"), Valeur(25));
    QCOMPARE(Nombre::depuisValeur(vente.valeur("total_ttc")), Nombre(50));
    QCOMPARE(vente.valeur("solde_restant"), Valeur(0));
}

// With the choice hidden by the setting, the client block appears only when the sale needs a
// client. Paid in full in cash, it is absent; a credit note brings it up, and so does the 25 owed
// after paying 50 in cash.
void TestValidationVente::choixClientMasque()
{
    base(Carte{{"afficher_choix_client", false}});
    ajouter("p75");
    montant(0, "75");
    QVERIFY(visibles("blocClient").isEmpty());
    mode(0, "avoir");
    QCOMPARE(visibles("blocClient").size(), 1);
    mode(0, "especes");
    montant(0, "50");
    QCOMPARE(visibles("blocClient").size(), 1);
    // Still in the name of the default client, so the hidden-choice rule refuses it. Once "awa" is
    // chosen, the same cart and payment go through.
    valider();
    QCOMPARE(erreur(), messageMasque);
    QVERIFY(ventes().isEmpty());
    emit ecran()->findChild<SearchSelectField*>("choixClient")->idChoisi("awa");
    valider();
    QCOMPARE(ventes().size(), 1);
    QCOMPARE(ventes().front().donnees().valeur("client_id"), Valeur("awa"));
}

// An unknown code reports that nothing was found and leaves the selected client as it was; a known
// one selects its client. The messages are awaited because the lookup answers later than the
// signal.
void TestValidationVente::scanClient()
{
    base();
    auto* scan = ecran()->findChild<BarcodeScanButton*>("scanClient");
    QTRY_VERIFY(scan->isVisible());
    emit scan->codeScanne("INCONNU");
    QTRY_COMPARE(message(), QStringLiteral("Aucun client trouvé pour ce code."));
    QCOMPARE(ecran()->clientSelectionneId(), QStringLiteral("divers"));
    emit scan->codeScanne("QR-AWA");
    QTRY_COMPARE(message(), QStringLiteral("Client sélectionné : Awa"));
    QCOMPARE(ecran()->clientSelectionneId(), QStringLiteral("awa"));
    // Changed while the screen is open: with both means of identification off, the scan button
    // must vanish without reopening the till.
    m_caisse->reglage("config_identification_client", Carte{{"qr_actif", false}, {"carte_active", false}});
    QTRY_VERIFY(!scan->isVisible());
}

// Goes through the checks in the order a cashier would meet them: an empty cart, then a manual
// split that does not add up, then a correct one. Adding an article also clears the first error.
void TestValidationVente::verificationsDeValidation()
{
    base(Carte{{"afficher_choix_client", true}});
    valider();
    QCOMPARE(erreur(), QStringLiteral("Ajoutez au moins un article au panier."));
    ajouter("riz");
    QVERIFY(erreur().isEmpty());
    QWidget* carte = visibles("carteLigne").front();
    carte->findChild<AppTextField*>("champQte")->saisie()->setText("2");
    QTest::mouseClick(carte->findChild<SecondaryButton*>("majQuantite"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCoreApplication::processEvents();
    // The card is looked up again after the quantity change rather than kept from above, so the
    // test does not depend on the same widget outliving a cart update.
    visibles("carteLigne").front()->findChild<QCheckBox*>("caseManuelle")->setChecked(true);
    QCoreApplication::processEvents();
    const QList<AppTextField*> champs =
        visibles("carteLigne").front()->findChildren<AppTextField*>("champPrelever");
    // The first field draws from lot L1, the second from the units without a lot. An empty field
    // counts as 0, so the split gives 1 for a quantity of 2.
    champs.at(0)->saisie()->setText("1");
    champs.at(1)->saisie()->setText("");
    // The full price of two units, so that the split is the only thing left to refuse.
    montant(0, "2000");
    valider();
    QCOMPARE(erreur(),
             QStringLiteral(
                 "La répartition entre lots de \"Riz\" (1) ne correspond pas à la quantité demandée (2)."));
    QVERIFY(ventes().isEmpty());
    visibles("carteLigne")
        .front()
        ->findChildren<AppTextField*>("champPrelever")
        .at(1)
        ->saisie()
        ->setText("1");
    // Now 1 + 1 = 2. The sale stores one share per source, and the one without a lot has a null
    // num_lot.
    valider();
    QCOMPARE(ventes().size(), 1);
    const Liste parts =
        ventes().front().donnees().valeur("lignes").liste().front().carte().valeur("repartition").liste();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).carte().valeur("num_lot"), Valeur("L1"));
    QVERIFY(parts.at(1).carte().valeur("num_lot").estNul());
}

void TestValidationVente::sessionDeCaisse_data()
{
    QTest::addColumn<QString>("modeCaisse");
    QTest::addColumn<bool>("session");
    QTest::newRow("session_employe sans session") << "session_employe" << false;
    QTest::newRow("session_employe avec session") << "session_employe" << true;
    QTest::newRow("libre") << "libre" << false;
}

// In "session_employe" mode a sale needs an open session belonging to the current user; in "libre"
// mode it needs none. The session's id is stored with the sale when there is one.
void TestValidationVente::sessionDeCaisse()
{
    QFETCH(QString, modeCaisse);
    QFETCH(bool, session);
    base();
    // The mode is read afresh at validation.
    m_caisse->reglage("config_caisse", Carte{{"mode", modeCaisse}});
    // The session carries the uid of the signed-in user, so that it is found as this cashier's
    // own.
    if (session)
        m_caisse->documentServeur("sessions_caisse/s1",
                                  Carte{{"employe_id", m_caisse->sync().uid()}, {"statut", "ouverte"}});
    ajouter("p75");
    montant(0, "75");
    valider();
    if (modeCaisse != QLatin1String("libre") && !session) {
        QCOMPARE(erreur(),
                 QStringLiteral(
                     "Aucune session de caisse ouverte. Ouvrez une session avant d'enregistrer une vente."));
        QVERIFY(ventes().isEmpty());
        // The till must have left its validating state after a refusal, or the cashier could not
        // try again.
        QVERIFY(!ecran()->validation());
        return;
    }
    QCOMPARE(ventes().size(), 1);
    QCOMPARE(ventes().front().donnees().valeur("session_caisse_id"), session ? Valeur("s1") : Valeur());
}

// Seeds its own data instead of calling base(), since the screen has to open on the quote, and
// uses stock without lots. The quote's 2 units at 1000 make 2000. Validating must store a numbered
// sale, mark the quote as converted into it and take the 2 units from stock.
void TestValidationVente::venteDepuisDevis()
{
    m_caisse->preparer(AppTypeCompte::proprietaire);
    m_caisse->client("divers", "Client Divers", true);
    m_caisse->client("awa", "Awa");
    m_caisse->article("riz", "Riz", "physique", 1000);
    m_caisse->stock("riz",
                    Carte{{"lots", Liste{}}, {"par_emplacement", Carte{{"E1", 5}}}, {"qte_disponible", 5}});
    const Carte donnees{{"client_id", "awa"},
                        {"statut", "accepte"},
                        {"lignes", Liste{Carte{{"article_id", "riz"},
                                               {"nom_article", "Riz"},
                                               {"qte", 2},
                                               {"prix_unitaire", 1000},
                                               {"type", "physique"}}}}};
    m_caisse->documentServeur("devis/d1", donnees);
    QVERIFY(m_caisse->ouvrir(AppDevis::depuisFirestore("d1", donnees)));
    montant(0, "2000");
    valider();
    const QList<InstantaneDocument> stockees = ventes();
    QCOMPARE(stockees.size(), 1);
    const Carte vente = stockees.front().donnees();
    QCOMPARE(vente.valeur("statut"), Valeur("validee"));
    QVERIFY(vente.valeur("num_facture").versTexte().startsWith("FAC-"));
    QCOMPARE(message(), sansImprimante);
    QCOMPARE(m_caisse->routeur().emplacement(), QStringLiteral("/vente/") + stockees.front().id());
    // Reads one document of the shop from the server by its relative path, bypassing what the till
    // may hold locally.
    const auto lire = [this](const QString& chemin) {
        return attendre(
                   documents().lire(documents().document(
                                        QStringLiteral("boutiques/%1/%2").arg(m_caisse->boutique(), chemin)),
                                    SourceLecture::Serveur))
            .donnees();
    };
    QCOMPARE(lire("devis/d1").valeur("converti_en"),
             Valeur(Carte{{"type", "vente"}, {"id", stockees.front().id()}}));
    // 5 - 2 = 3. The expression is evaluated again on each retry, so every attempt is a new read
    // from the server and a decrease that arrives late is still seen.
    QTRY_COMPARE(lire("stocks/riz").valeur("qte_disponible").versReel(), 3.0);

    // A quote that is not on the server: its marking fails and is ignored.
    QVERIFY(m_caisse->ouvrir(AppDevis::depuisFirestore("absent", donnees)));
    // The same lines again: the 3 units left cover the 2 needed, so the only difference from the
    // first sale is the quote itself.
    montant(0, "2000");
    valider();
    QCOMPARE(ventes().size(), 2);
    QCOMPARE(message(), sansImprimante);
}

// A credit note with the default client passes the rule of the screen, as the choice is displayed,
// and is refused further down by the repository. The till must show that refusal, store nothing
// and become usable again. Switching to cash is then enough: the amount of 75 is still in its
// field.
void TestValidationVente::refusPuisNouvelEssai()
{
    base();
    ajouter("p75");
    mode(0, "avoir");
    montant(0, "75");
    valider();
    // The repository's refusal as it renders itself.
    QCOMPARE(erreur(),
             QStringLiteral("Erreur : Exception: Un client doit être rattaché pour utiliser un avoir."));
    QVERIFY(ventes().isEmpty());
    QVERIFY(!ecran()->validation());
    mode(0, "especes");
    valider();
    QCOMPARE(ventes().size(), 1);
}

// The last unit sold by another till between the cart and the validation: the backend refuses the sale
// in the till's words, the cart stays for the cashier.
void TestValidationVente::stockPrisParUneAutreCaisse()
{
    base();
    ajouter("riz");
    QCOMPARE(ecran()->nombreLignes(), 1);
    // Written after the article has entered the cart, so the till's earlier stock check has
    // already passed and only the check made when the sale is stored can refuse it.
    m_caisse->stock("riz",
                    Carte{{"lots", Liste{Carte{{"num_lot", "L1"}, {"emplacement_id", "E1"}, {"qte", 0}}}},
                          {"par_emplacement", Carte{{"E1", 0}}},
                          {"qte_disponible", 0}});
    montant(0, "1000");
    valider();
    // The "Erreur : " prefix tells this refusal from the till's own stock check, whose sentence
    // has no prefix in quantiteSaisieJamaisPerdue.
    QCOMPARE(erreur(), QStringLiteral("Erreur : Stock insuffisant pour 1 unité(s) de \"Riz\"."));
    QVERIFY(ventes().isEmpty());
    QVERIFY(!ecran()->validation());
    QCOMPARE(ecran()->nombreLignes(), 1);
}

// The screen opens online on a quote for a real client, then loses the connection before
// validation. Offline, a surplus can't be turned into a credit note, the sale gets a provisional
// number and a waiting route, and the quote is not marked as converted.
void TestValidationVente::horsLigne()
{
    m_caisse->preparer(AppTypeCompte::proprietaire);
    m_caisse->reglage("config_caisse", Carte{{"autoriser_surplus_vers_avoir", true}});
    m_caisse->client("divers", "Client Divers", true);
    m_caisse->client("awa", "Awa");
    m_caisse->article("p75", "Repas", "service", 75);
    const Carte donnees{{"client_id", "awa"},
                        {"statut", "accepte"},
                        {"lignes", Liste{Carte{{"article_id", "p75"},
                                               {"nom_article", "Repas"},
                                               {"qte", 1},
                                               {"prix_unitaire", 75},
                                               {"type", "service"}}}}};
    m_caisse->documentServeur("devis/d1", donnees);
    QVERIFY(m_caisse->ouvrir(AppDevis::depuisFirestore("d1", donnees)));
    // 100 for 75 leaves a surplus of 25, which the setting allows to become a credit note while
    // online, so its box is shown.
    montant(0, "100");
    QTRY_COMPARE(visibles("caseSurplus").size(), 1);
    m_caisse->sync().definirEnLigne(m_caisse->conteneur(), false);
    // A different amount from before, so that the field reports a change and the payment area is
    // worked out again, now offline.
    montant(0, "101");
    QVERIFY(visibles("caseSurplus").isEmpty());
    valider();
    QVERIFY2(message().startsWith(QStringLiteral("Vente enregistrée hors ligne (PROV-")),
             qPrintable(message()));
    QVERIFY(message().endsWith(QStringLiteral("), sera synchronisée dès le retour de connexion.")));
    QVERIFY(m_caisse->routeur().emplacement().startsWith(QStringLiteral("/vente/attente-")));
    // Back online only after the offline results are checked, because the quote is read from the
    // server.
    m_caisse->sync().definirEnLigne(m_caisse->conteneur(), true);
    const Carte devis =
        attendre(documents().lire(
                     documents().document(QStringLiteral("boutiques/%1/devis/d1").arg(m_caisse->boutique())),
                     SourceLecture::Serveur))
            .donnees();
    QVERIFY(!devis.contient("converti_en"));
}

// "attendu" is the start of the message, as an offline sale ends it with a number that varies.
// "ticket" tells whether a receipt must be printed. When the box is hidden, its unticked state is
// ignored and the receipt is printed.
void TestValidationVente::impressionALaValidation_data()
{
    QTest::addColumn<bool>("imprimante");
    QTest::addColumn<bool>("caseAffichee");
    QTest::addColumn<bool>("coche");
    QTest::addColumn<bool>("enLigne");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<bool>("ticket");
    const QString succes = QStringLiteral("Vente enregistrée avec succès.");
    QTest::newRow("aucune imprimante")
        << false << true << true << true
        << "Vente enregistrée. Aucune imprimante thermique configurée sur cet appareil." << false;
    QTest::newRow("imprimante choisie") << true << true << true << true << succes << true;
    QTest::newRow("case décochée") << true << true << false << true << succes << false;
    QTest::newRow("case masquée par la caisse") << true << false << false << true << succes << true;
    QTest::newRow("hors ligne") << true << true << true << false << "Vente enregistrée hors ligne (PROV-"
                                << true;
}

// The receipt after the sale is stored: printed unless the box is shown and unticked; marked printed on
// a sale stored online; reported in the message online only.
void TestValidationVente::impressionALaValidation()
{
    QFETCH(bool, imprimante);
    QFETCH(bool, caseAffichee);
    QFETCH(bool, coche);
    QFETCH(bool, enLigne);
    QFETCH(QString, attendu);
    QFETCH(bool, ticket);
    m_caisse->preparer(AppTypeCompte::proprietaire);
    m_caisse->reglage("config_caisse", Carte{{"afficher_option_impression", caseAffichee}});
    m_caisse->article("p75", "Repas", "service", 75);
    // The chosen printer is a file in this folder, so what is printed can be read back. The folder
    // is removed with its contents at the end of each row.
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("ticket.bin"));
    if (imprimante)
        attendre(m_caisse->conteneur()
                     .lire(imprimanteLocaleServiceProvider)
                     ->definir(m_caisse->boutique(), QStringLiteral("fichier:") + fichier, std::nullopt,
                               std::nullopt));
    QVERIFY(m_caisse->ouvrir());
    ajouter("p75");
    montant(0, "75");
    // Found without the visibility filter, because one row hides the box and still sets its state
    // to prove that it has no effect there.
    auto* caseImprimer = ecran()->findChild<QCheckBox*>(QStringLiteral("caseImprimer"));
    QCOMPARE(caseImprimer->isVisible(), caseAffichee);
    caseImprimer->setChecked(coche);
    // The connection is cut only once the cart and the payment are ready, so the row tests the
    // validation alone.
    if (!enLigne)
        m_caisse->sync().definirEnLigne(m_caisse->conteneur(), false);
    valider();
    QVERIFY2(message().startsWith(attendu), qPrintable(message()));
    QFile recu(fichier);
    // With no receipt the file does not exist and can't be opened, which gives false. A printed
    // one must contain the name of the article sold.
    QCOMPARE(recu.open(QIODevice::ReadOnly) && recu.readAll().contains("Repas"), ticket);
    m_caisse->sync().definirEnLigne(m_caisse->conteneur(), true);
    if (enLigne) {
        QCOMPARE(ventes().size(), 1);
        // The stored mark has to follow what was really printed, not the state of the box: without
        // a printer the box is ticked and the mark stays false.
        QCOMPARE(ventes().front().donnees().valeur("imprime"), Valeur(ticket));
    }
    // The choice of printer is withdrawn explicitly, so that a later test does not inherit one.
    attendre(m_caisse->conteneur().lire(imprimanteLocaleServiceProvider)->retirer(m_caisse->boutique()));
}

// A package keeps its number of sessions through a quantity change, up to the stored line.
void TestValidationVente::forfaitGardeSesSeances()
{
    base();
    m_caisse->article("abo", "Abonnement", "combinaison", 75,
                      QStringLiteral(R"([{"article_id":"p75","quantite":4}])"));
    // The server's articles, whose type and components a sale's lines are checked against.
    m_caisse->documentServeur("articles/p75", Carte{{"type", "service"}});
    m_caisse->documentServeur("articles/abo",
                              Carte{{"type", "combinaison"},
                                    {"composants", Liste{Carte{{"article_id", "p75"}, {"quantite", 4}}}},
                                    {"est_forfait", true}});
    // Opened a second time, since base() opened the screen before the package existed.
    QVERIFY(m_caisse->ouvrir());
    ajouter("abo");
    QCOMPARE(ecran()->nombreLignes(), 1);
    QWidget* carte = visibles("carteLigne").front();
    carte->findChild<AppTextField*>("champQte")->saisie()->setText("2");
    QTest::mouseClick(carte->findChild<SecondaryButton*>("majQuantite"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    QCoreApplication::processEvents();
    // 2 packages at 75.
    montant(0, "150");
    valider();
    QCOMPARE(ventes().size(), 1);
    const Carte ligne = ventes().front().donnees().valeur("lignes").liste().front().carte();
    QCOMPARE(ligne.valeur("qte"), Valeur(2));
    QCOMPARE(ligne.valeur("quantite_consommee"), Valeur(0));
    // The number of sessions is that of one package, taken from its component's quantity: it stays
    // 4 for a quantity of 2 and is not multiplied to 8.
    QCOMPARE(ligne.valeur("nombre_seances"), Valeur(4));
}

// A quantity typed in "Qté" is never dropped (a click selects the prefilled one): Enter applies it, adding a
// line or validating first applies what is still typed (refused by the stock check, it stays typed and
// nothing is sold); the sale detail replaces the till, so going back returns to the till's caller.
void TestValidationVente::quantiteSaisieJamaisPerdue()
{
    base();
    // Types over the current quantity with real key events. Without Enter the text stays pending,
    // which is the state the later steps start from; the wait covers the tasks that Enter may
    // start.
    const auto taper = [this](int rang, const QString& t, bool entree) {
        QLineEdit* saisie = visibles("champQte").at(rang)->findChild<QLineEdit*>();
        saisie->selectAll();
        QTest::keyClicks(saisie, t);
        if (entree)
            QTest::keyClick(saisie, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
        QCoreApplication::processEvents();
    };
    const auto qteAffichee = [this](int rang) {
        return visibles("champQte").at(rang)->findChild<QLineEdit*>()->text();
    };
    ajouter("riz");
    // A click in the prefilled "1" selects it, so that typing 2 gives 2, not 12.
    ecran()->window()->activateWindow();
    // Focus and the selection made by the click depend on the window being active, so this is
    // awaited before clicking.
    QVERIFY(QTest::qWaitForWindowActive(ecran()->window()));
    QLineEdit* premiere = visibles("champQte").at(0)->findChild<QLineEdit*>();
    QTest::mouseClick(premiere, Qt::LeftButton);
    QTRY_COMPARE(premiere->selectedText(), QStringLiteral("1"));
    taper(0, "2", true);
    QCOMPARE(qteAffichee(0), QStringLiteral("2"));
    QCOMPARE(ecran()->totaux()->totalTtc, Nombre(2000));
    // Left without Enter: adding the next article has to apply it first. The total then is 3 x
    // 1000 + 75 = 3075; with the quantity dropped it would be 2075.
    taper(0, "3", false);
    ajouter("p75");
    QCOMPARE(ecran()->nombreLignes(), 2);
    QCOMPARE(qteAffichee(0), QStringLiteral("3"));
    QCOMPARE(ecran()->totaux()->totalTtc, Nombre(3075));

    // 9 units exceed the 5 in stock. The payment matches the price they would have, 9 x 1000 + 75,
    // so the stock is the only reason to refuse.
    taper(0, "9", false);
    montant(0, "9075");
    valider();
    QCOMPARE(erreur(), QStringLiteral("Stock insuffisant pour 9 unité(s) de \"Riz\"."));
    QCOMPARE(message(), erreur()); // also where the user is, at the bottom of the window
    QCOMPARE(qteAffichee(0), QStringLiteral("9"));
    QVERIFY(ventes().isEmpty());
    capturerEcran(ecran(), QStringLiteral("caisse_quantite_refusee"));

    // Still without Enter: this time validation itself applies the 2, and the sale is stored at 2
    // x 1000 + 75 = 2075.
    taper(0, "2", false);
    montant(0, "2075");
    valider();
    QCOMPARE(ventes().size(), 1);
    const Carte vente = ventes().front().donnees();
    QCOMPARE(vente.valeur("lignes").liste().front().carte().valeur("qte"), Valeur(2));
    QCOMPARE(Nombre::depuisValeur(vente.valeur("total_ttc")), Nombre(2075));
    QCOMPARE(m_caisse->routeur().emplacement(), QStringLiteral("/vente/") + ventes().front().id());
    // Going back must lead to the dashboard: landing on the till again would mean that the detail
    // had been put on top of it instead of taking its place.
    QVERIFY(m_caisse->routeur().peutRevenir());
    m_caisse->routeur().pop();
    QCOMPARE(m_caisse->routeur().emplacement(), QStringLiteral("/dashboard"));
}

// A quote's rental and package lines are made as at the till: the rental carries its status, the
// package its sessions and the sale its package flag.
void TestValidationVente::devisAvecLocationEtForfait()
{
    base();
    // A rental built on one unit of "riz", which base() has in stock, next to a package of 4
    // sessions of the service.
    m_caisse->article("velo", "Vélo", "combinaison", 500,
                      QStringLiteral(R"([{"article_id":"riz","quantite":1}])"));
    m_caisse->article("abo", "Abonnement", "combinaison", 75,
                      QStringLiteral(R"([{"article_id":"p75","quantite":4}])"));
    // The server's articles, whose type and components a sale's lines are checked against.
    m_caisse->documentServeur("articles/riz", Carte{{"type", "physique"}});
    m_caisse->documentServeur("articles/p75", Carte{{"type", "service"}});
    m_caisse->documentServeur("articles/velo",
                              Carte{{"type", "combinaison"},
                                    {"composants", Liste{Carte{{"article_id", "riz"}, {"quantite", 1}}}},
                                    {"est_location", true}});
    m_caisse->documentServeur("articles/abo",
                              Carte{{"type", "combinaison"},
                                    {"composants", Liste{Carte{{"article_id", "p75"}, {"quantite", 4}}}},
                                    {"est_forfait", true}});
    const Carte donnees{{"client_id", "awa"},
                        {"statut", "accepte"},
                        {"lignes", Liste{Carte{{"article_id", "velo"},
                                               {"nom_article", "Vélo"},
                                               {"qte", 1},
                                               {"prix_unitaire", 500},
                                               {"type", "combinaison"}},
                                         Carte{{"article_id", "abo"},
                                               {"nom_article", "Abonnement"},
                                               {"qte", 1},
                                               {"prix_unitaire", 75},
                                               {"type", "combinaison"}}}}};
    m_caisse->documentServeur("devis/d1", donnees);
    // Opened again on the quote, once all its articles exist. Its lines give only article, name,
    // quantity, price and type, so what marks a rental or a package has to come from the articles.
    QVERIFY(m_caisse->ouvrir(AppDevis::depuisFirestore("d1", donnees)));
    QCOMPARE(ecran()->nombreLignes(), 2);
    QCOMPARE(texte("badgeLigne", 0), QStringLiteral("Location"));
    // 500 for the rental + 75 for the package.
    montant(0, "575");
    valider();
    QCOMPARE(ventes().size(), 1);
    const Carte vente = ventes().front().donnees();
    QCOMPARE(vente.valeur("contient_forfait"), Valeur(true));
    const Liste lignes = vente.valeur("lignes").liste();
    QCOMPARE(lignes.at(0).carte().valeur("statut_location"), Valeur("en_cours"));
    // The rental status belongs to the rental line alone, though both lines have the type
    // "combinaison".
    QVERIFY(!lignes.at(1).carte().contient("statut_location"));
    QCOMPARE(lignes.at(1).carte().valeur("nombre_seances"), Valeur(4));
}

void TestValidationVente::clientRapide_data()
{
    QTest::addColumn<bool>("qrActif");
    QTest::newRow("QR actif") << true;
    QTest::newRow("QR inactif") << false;
}

// Creates a client from the till's search dialogue, starting from the text typed there. The name
// is carried over without its outer spaces, a blank one is refused with the dialogue still open,
// and the new client becomes the selected one.
void TestValidationVente::clientRapide()
{
    QFETCH(bool, qrActif);
    base();
    m_caisse->reglage("config_identification_client", Carte{{"qr_actif", qrActif}});
    auto* champ = ecran()->findChild<SearchSelectField*>("choixClient");
    QTest::mouseClick(champ->findChild<QPushButton*>("boite"), Qt::LeftButton);
    QTRY_VERIFY(champ->dialogue());
    QTest::keyClicks(champ->dialogue()->findChild<QLineEdit*>("recherche"), "  Moussa  ");
    auto* creer = champ->dialogue()->findChild<QPushButton*>("creation");
    QCOMPARE(creer->text(), QStringLiteral("+ Créer un nouveau client"));
    QTest::mouseClick(creer, Qt::LeftButton);
    DialogueClientRapide* dialogue = nullptr;
    // The assignment is part of the awaited condition: the search is repeated until the dialogue
    // exists, and the pointer is then ready for use.
    QTRY_VERIFY((dialogue = ecran()->findChild<DialogueClientRapide*>()));
    QVERIFY(dialogue->findChild<QLabel*>("explicationClient"));
    QCOMPARE(dialogue->findChild<AppPhoneField*>()->paysSelectionne().indicatif, QStringLiteral("+237"));
    auto* nom = dialogue->findChild<AppTextField*>("champNom");
    QCOMPARE(nom->texte(), QStringLiteral("Moussa"));
    // Spaces only, to show that the name is trimmed before it is checked for being empty.
    nom->saisie()->setText("   ");
    QTest::mouseClick(dialogue->findChild<PrimaryButton*>("valider"), Qt::LeftButton);
    QCOMPARE(dialogue->findChild<QLabel*>("erreurDialogue")->text(),
             QStringLiteral("Le nom est obligatoire."));
    QVERIFY(dialogue->isVisible());
    nom->saisie()->setText(" Moussa ");
    QTest::mouseClick(dialogue->findChild<PrimaryButton*>("valider"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tachesDetacheesEnCours(), 0, 10000);
    // Selection follows the creation of the client, so its id can be read only once "divers" is no
    // longer selected.
    QTRY_VERIFY(ecran()->clientSelectionneId() != QStringLiteral("divers"));
    const QString id = *ecran()->clientSelectionneId();
    QCOMPARE(champ->texteAffiche(), QStringLiteral("Moussa"));
    const Carte cree =
        attendre(
            documents().lire(
                documents().document(QStringLiteral("boutiques/%1/clients/%2").arg(m_caisse->boutique(), id)),
                SourceLecture::Serveur))
            .donnees();
    QCOMPARE(cree.valeur("nom"), Valeur("Moussa"));
    QVERIFY(cree.valeur("prenom").estNul());
    // Fields left blank are stored as null, not as empty texts, even though the phone field
    // already shows a country code.
    QVERIFY(cree.valeur("telephone").estNul());
    // The code is built from the shop and the client's own id, and only when the setting is on;
    // otherwise the value is null.
    QCOMPARE(cree.valeur("qr_code"),
             qrActif ? Valeur(QStringLiteral("TALVO-CLIENT-%1-%2").arg(m_caisse->boutique(), id)) : Valeur());
    QCOMPARE(cree.valeur("statut"), Valeur("actif"));
}

// A full application object is needed here, as the tests show and click real widgets.
QTEST_MAIN(TestValidationVente)
#include "test_validation_vente.moc"
