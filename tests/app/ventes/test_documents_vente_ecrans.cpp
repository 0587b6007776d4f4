/*
 * Shows the quote list and the quote and client-order detail screens on a test backend, and checks
 * what they offer and what their buttons do. A case first prepares an account, then writes a
 * document to the server, opens the screen and waits for it to fill. It then compares the badge
 * and the visible actions by object name, or clicks and reads the server's copy back. The
 * environment is built once, and its state is freed after each case, so preparer has to run before
 * anything else in a case.
 */
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/ventes/bc_client_detail_screen.h"
#include "app/presentation/screens/ventes/devis_detail_screen.h"
#include "app/presentation/screens/ventes/devis_list_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/ui/impression_pdf.h"
#include "platform/ui/surface_signature.h"
#include "tests/app/documents/outils_pdf_essai.h"
#include "tests/app/ventes/environnement_caisse.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// 2 × 1500 − 100 = 2900, the amount that document() stores as total and base. A change here has to
// be carried over there by hand.
const Carte ligneRiz{{"article_id", "a1"},  {"nom_article", "Riz"}, {"qte", 2},     {"prix_unitaire", 1500},
                     {"remise_ligne", 100}, {"type", "physique"},   {"taux_tva", 0}};

// Created three days ago and, when jours is given, expiring at the start of that day from today, on the
// containers' clock (the system's).
Carte document(const QString& statut, const QString& auteur, int jours = 0)
{
    const QDateTime maintenant = Horloge::systeme().maintenantDateTime();
    // Holds both a quote number and an order number, so the same map can be stored in either
    // collection.
    Carte d{{"numero_devis", "DEV-2026-0042"},
            {"numero_bc_client", "BCC-2026-0042"},
            {"client_id", "c1"},
            {"statut", statut},
            {"date_creation", Horodatage::depuisQDateTime(maintenant.addDays(-3))},
            {"lignes", Liste{Valeur(ligneRiz)}},
            {"remise_globale", 0},
            {"total_ttc", 2900},
            {"base_ht", 2900},
            {"auteur_id", auteur}};
    // As 0 means no expiry date, a quote expiring today cannot be asked for. With −1 the date is
    // the start of yesterday, so the quote has expired; 5 or 10 leave it valid.
    if (jours != 0)
        d.inserer("date_expiration",
                  Horodatage::depuisQDateTime(maintenant.date().addDays(jours).startOfDay()));
    return d;
}

// Lists the object names of the actions the user can see. The result is empty both when the panel
// does not exist yet and when it shows nothing, so a caller expecting an empty list must first
// wait for some other sign that the document is loaded.
QStringList actionsVisibles(QWidget& ecran)
{
    QStringList noms;
    QWidget* actions = ecran.findChild<QWidget*>(QStringLiteral("actions"));
    if (!actions)
        return noms;
    // The search goes through all descendants, so it keeps just the buttons and the two named
    // notes that take a button's place. Hidden widgets are skipped, because a screen may hold a
    // button without offering it. Callers compare the names in order.
    for (QWidget* w : actions->findChildren<QWidget*>())
        if (w->isVisible() &&
            (qobject_cast<BoutonApp*>(w) || qobject_cast<QToolButton*>(w) ||
             w->objectName() == QLatin1String("signe") || w->objectName() == QLatin1String("noteConversion")))
            noms << w->objectName();
    return noms;
}
} // namespace

// The quote and client-order lists and details over the real backend and cache.
class TestDocumentsVenteEcrans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void filtreAuteur();
    void actionsDevis_data();
    void actionsDevis();
    void actionsBcClient_data();
    void actionsBcClient();
    void brouillonEnvoye();
    void sansPermission();
    void pdfStocke();
    void partageSansStockage();
    void signature();
    void conversionEnVente();
    void documentAbsentOuIllisible();

private:
    // Without permissions the account is prepared with none stated, as for the owner; an empty map
    // is an employee who has been granted nothing.
    void preparer(AppTypeCompte type, std::optional<Carte> permissions = std::nullopt);
    void ecrire(const QString& relatif, const Carte& champs) { m_env->documentServeur(relatif, champs); }
    // Reads the server's own copy, not the local cache, so a match proves that a change has really
    // arrived there. Empty when the document does not exist.
    std::optional<Carte> lire(const QString& relatif);
    template <typename E> std::unique_ptr<E> ouvrir(const QString& id);

    std::unique_ptr<EnvironnementCaisse> m_env;
};

void TestDocumentsVenteEcrans::initTestCase()
{
    m_env = std::make_unique<EnvironnementCaisse>();
}

void TestDocumentsVenteEcrans::cleanup()
{
    // Runs after failed cases too, so the next preparer starts from a freed environment.
    m_env->liberer();
}

void TestDocumentsVenteEcrans::preparer(AppTypeCompte type, std::optional<Carte> permissions)
{
    m_env->preparer(type, std::move(permissions));
    // The documents refer to client c1; without this record the list would have no name to show
    // for them.
    m_env->client(QStringLiteral("c1"), QStringLiteral("Amina"));
}

std::optional<Carte> TestDocumentsVenteEcrans::lire(const QString& relatif)
{
    std::optional<Carte> champs;
    BackendTestCloud& backend = m_env->sync().backend();
    const QString projet = backend.options().projet;
    const QString chemin = QStringLiteral("boutiques/%1/%2").arg(m_env->boutique(), relatif);
    // The store is read inside the server's executer call. The lambda fills champs by reference,
    // so the function counts on executer having finished before it returns.
    backend.serveur().executer([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

// Works for a screen built from a container and a document id whose loaded state holds a widget
// named "actions".
template <typename E> std::unique_ptr<E> TestDocumentsVenteEcrans::ouvrir(const QString& id)
{
    auto ecran = std::make_unique<E>(m_env->conteneur(), id);
    ecran->resize(1366, 768);
    ecran->show();
    // A timeout gives just a warning and the screen is returned all the same; the caller's own
    // checks then fail with a more telling message.
    if (!QTest::qWaitFor(
            [&] { return ecran->template findChild<QWidget*>(QStringLiteral("actions")) != nullptr; }))
        qWarning("Le détail ne s'est pas affiché.");
    return ecran;
}

// An employee sees the quotes last written by them; the owner sees all of them, with the picker.
void TestDocumentsVenteEcrans::filtreAuteur()
{
    // The employee may create quotes, which opens the list to them, but not other people's quotes.
    preparer(AppTypeCompte::employe, Carte{{"caisse", Carte{{"creer_devis", true}}}});
    const QString moi = m_env->sync().uid();
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("envoye"), moi));
    ecrire(QStringLiteral("devis/d2"), document(QStringLiteral("envoye"), QStringLiteral("collegue")));
    {
        DevisListScreen liste(m_env->conteneur());
        liste.resize(1366, 768);
        liste.show();
        // Two quotes are on the server, and the colleague's must stay out. The wait is needed
        // because the rows arrive after the screen is shown.
        QTRY_COMPARE(liste.findChildren<QWidget*>(QStringLiteral("ligneDocument")).size(), 1);
        QVERIFY(!liste.findChild<QWidget*>(QStringLiteral("selecteurCollaborateur")));
        QCOMPARE(liste.findChild<QLabel*>(QStringLiteral("clientDocument"))->text(), QStringLiteral("Amina"));
        QCOMPARE(liste.findChild<QLabel*>(QStringLiteral("statutDocument"))->text(),
                 QStringLiteral("Envoyé"));
        QCOMPARE(liste.findChild<QLabel*>(QStringLiteral("montantDocument"))->text(), QStringLiteral("2900"));
        capturerEcran(&liste, QStringLiteral("liste_devis"));
        // Changing the status also changes auteur_id, so the quote now belongs to someone else's
        // work and has to leave the open list without a reload, although it still exists.
        attendre(m_env->conteneur()
                     .lire(devisRepositoryProvider)
                     ->changerStatut(QStringLiteral("proprietaire"), m_env->boutique(), QStringLiteral("d1"),
                                     QStringLiteral("accepte")));
        QTRY_VERIFY(liste.findChild<QLabel*>(QStringLiteral("aucunDocument")));
        QCOMPARE(liste.findChild<QLabel*>(QStringLiteral("aucunDocument"))->text(),
                 QStringLiteral("Aucun devis."));
    }
    // The inner block has ended, so the employee's list is destroyed before the environment it was
    // built on is freed and prepared again for the owner.
    m_env->liberer();
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("envoye"), moi));
    ecrire(QStringLiteral("devis/d2"), document(QStringLiteral("envoye"), QStringLiteral("collegue")));
    DevisListScreen liste(m_env->conteneur());
    liste.show();
    QTRY_COMPARE(liste.findChildren<QWidget*>(QStringLiteral("ligneDocument")).size(), 2);
    QVERIFY(liste.findChild<QWidget*>(QStringLiteral("selecteurCollaborateur")));
}

void TestDocumentsVenteEcrans::actionsDevis_data()
{
    QTest::addColumn<Carte>("champs");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QStringList>("actions");
    const QStringList communes{"voirPdf", "partagerPdf", "ajouterSignature"};
    // A converted quote keeps the status "accepte", so its badge does not change; it is
    // converti_en that replaces the two conversion buttons with a note.
    Carte converti = document("accepte", "x");
    converti.inserer("converti_en", Carte{{"type", "vente"}, {"id", "v1"}});
    // With a signature address stored, the "signe" mark takes the place of the button for adding
    // one, even on a refused quote.
    Carte signe = document("refuse", "x");
    signe.inserer("signature_url", "https://x/signature.png");
    // The expiry hides the stored status in the badge, but a draft can still be edited and sent.
    QTest::newRow("brouillon expiré")
        << document("brouillon", "x", -1) << "Expiré" << communes + QStringList{"modifier", "envoyer"};
    QTest::newRow("envoyé") << document("envoye", "x", 5) << "Envoyé"
                            << communes + QStringList{"marquerAccepte", "marquerRefuse"};
    // A sent quote past its date can no longer be accepted or refused, unlike the valid one in the
    // row above.
    QTest::newRow("envoyé expiré") << document("envoye", "x", -1) << "Expiré" << communes;
    QTest::newRow("accepté") << document("accepte", "x") << "Accepté"
                             << communes + QStringList{"convertirEnBcClient", "convertirEnVente"};
    QTest::newRow("converti") << converti << "Accepté" << communes + QStringList{"noteConversion"};
    QTest::newRow("refusé signé") << signe << "Refusé" << QStringList{"voirPdf", "partagerPdf", "signe"};
}

void TestDocumentsVenteEcrans::actionsDevis()
{
    QFETCH(Carte, champs);
    QFETCH(QString, badge);
    QFETCH(QStringList, actions);
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("devis/d1"), champs);
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    // The panel follows the loaded document, so the list is polled until it matches, names and
    // order included. The badge needs no wait of its own after that.
    QTRY_COMPARE(actionsVisibles(*ecran), actions);
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("statutDocument"))->text(), badge);
    // The text comes from the type stored in converti_en, here "vente"; the other rows have no
    // such label to look up.
    if (actions.contains(QStringLiteral("noteConversion")))
        QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("noteConversion"))->text(),
                 QStringLiteral("Converti en vente."));
}

void TestDocumentsVenteEcrans::actionsBcClient_data()
{
    QTest::addColumn<Carte>("champs");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QStringList>("actions");
    const QStringList communes{"voirPdf", "partagerPdf", "ajouterSignature"};
    // Still "confirme" but with a sale id: the order can be neither converted a second time nor
    // cancelled.
    Carte vendu = document("confirme", "x");
    vendu.inserer("converti_en_vente_id", "v1");
    QTest::newRow("brouillon") << document("brouillon", "x") << "Brouillon"
                               << communes + QStringList{"modifier", "confirmer", "annulerBc"};
    QTest::newRow("confirmé") << document("confirme", "x") << "Confirmé"
                              << communes + QStringList{"convertirEnVente", "annulerBc"};
    QTest::newRow("confirmé et vendu") << vendu << "Confirmé" << communes + QStringList{"noteConversion"};
    QTest::newRow("annulé") << document("annule", "x") << "Annulé" << communes;
    // The status alone closes the order here. No sale id is stored in this row, so no conversion
    // note is expected.
    QTest::newRow("converti") << document("converti", "x") << "Converti" << communes;
}

void TestDocumentsVenteEcrans::actionsBcClient()
{
    QFETCH(Carte, champs);
    QFETCH(QString, badge);
    QFETCH(QStringList, actions);
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("bons_commande_clients/b1"), champs);
    auto ecran = ouvrir<BcClientDetailScreen>(QStringLiteral("b1"));
    QTRY_COMPARE(actionsVisibles(*ecran), actions);
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("statutDocument"))->text(), badge);
}

// After "Envoyer", an expired draft offers nothing but the PDF, the share and the signature.
void TestDocumentsVenteEcrans::brouillonEnvoye()
{
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("brouillon"), QStringLiteral("x"), -1));
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    QTRY_VERIFY(actionsVisibles(*ecran).contains(QStringLiteral("envoyer")));
    // The badge carries its colour as a property; this is the one expected for the expired state
    // that the draft shows.
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("statutDocument"))->property("couleur").toString(),
             QStringLiteral("#ea580c"));
    capturerEcran(ecran.get(), QStringLiteral("detail_devis"));
    ecran->findChild<BoutonApp*>(QStringLiteral("envoyer"))->click();
    // The server is checked before the screen, so the shorter list of actions below is known to
    // follow from a stored status and not just from the click.
    QTRY_COMPARE(lire(QStringLiteral("devis/d1"))->valeur("statut"), Valeur("envoye"));
    QTRY_COMPARE(actionsVisibles(*ecran), (QStringList{"voirPdf", "partagerPdf", "ajouterSignature"}));
    // The quote was written with author "x"; sending it makes the signed-in account the last
    // author.
    QCOMPARE(lire(QStringLiteral("devis/d1"))->valeur("auteur_id"), Valeur(m_env->sync().uid()));
}

void TestDocumentsVenteEcrans::sansPermission()
{
    preparer(AppTypeCompte::employe, Carte{});
    // The quote is the employee's own, so what is missing from the screen is due to the
    // permissions and not to the author.
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("brouillon"), m_env->sync().uid()));
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    // Waits for an article line first. An empty list of actions would also be found on a screen
    // that is still loading, and the check below would then prove nothing.
    QTRY_VERIFY(ecran->findChild<QWidget*>(QStringLiteral("ligneArticle")));
    QCOMPARE(actionsVisibles(*ecran), QStringList());
    DevisListScreen liste(m_env->conteneur());
    liste.show();
    QTRY_VERIFY(liste.findChild<QLabel*>(QStringLiteral("accesRestreint")));
}

// "Voir le PDF" prints the PDF and stores it; a second run stores it again.
void TestDocumentsVenteEcrans::pdfStocke()
{
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("envoye"), QStringLiteral("x"), 10));
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    // The expected text is built from the date read back from the server and turned into local
    // time, so it holds on whatever day and in whatever zone the test runs.
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("validite"))->text(),
             QStringLiteral("Valable jusqu'au ") + lire(QStringLiteral("devis/d1"))
                                                       ->valeur("date_expiration")
                                                       .versHorodatage()
                                                       .versQDateTimeLocale()
                                                       .toString(QStringLiteral("d/M/yyyy")));
    QTemporaryDir dossier;
    for (int fois = 0; fois < 2; ++fois) {
        const QString fichier = dossier.filePath(QStringLiteral("imprime%1.pdf").arg(fois));
        // Has to be set before the click, as it sends the coming print to a file. Each round has
        // its own file name, so the file of the first cannot pass for that of the second.
        prevoirImprimanteFichier(fichier);
        // Replaces the whole document and so removes the pdf_url of the round before; without this
        // the second round would find the old address and pass without storing anything.
        ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("envoye"), QStringLiteral("x"), 10));
        QTRY_VERIFY(ecran->findChild<BoutonApp*>(QStringLiteral("voirPdf")));
        QTRY_VERIFY(!actionsVisibles(*ecran).isEmpty());
        ecran->findChild<BoutonApp*>(QStringLiteral("voirPdf"))->click();
        // Waits for both the file and the end of the work, with a longer limit than usual, since
        // the PDF has to be built, printed and uploaded.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fichier) && !ecran->occupe(), 20000);
        QTRY_VERIFY(lire(QStringLiteral("devis/d1"))->valeur("pdf_url").estTexte());
        // The stored object, read back through its download address.
        QNetworkAccessManager reseau;
        QNetworkReply* reponse = reseau.get(
            QNetworkRequest(QUrl(lire(QStringLiteral("devis/d1"))->valeur("pdf_url").versTexte())));
        QTRY_VERIFY_WITH_TIMEOUT(reponse->isFinished(), 10000);
        QCOMPARE(reponse->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/pdf"));
        const QString texte = texteFichierPdf(reponse->readAll());
        reponse->deleteLater();
        // The extracted text is passed as the message, so a failure shows what the PDF did
        // contain.
        QVERIFY2(texte.contains(QStringLiteral("DEVIS")), qPrintable(texte));
        QVERIFY(texte.contains(QStringLiteral("DEV-2026-0042")));
        QVERIFY(texte.contains(QStringLiteral("Valable jusqu'au : ")));
        QVERIFY(texte.contains(QStringLiteral("Ce document n'est pas une facture")));
    }
    // The error label exists on the screen even without an error, so its visibility is what
    // counts.
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("erreur"))->isVisible());
}

// Sharing builds the PDF without storing it: pdf_url stays unset.
void TestDocumentsVenteEcrans::partageSansStockage()
{
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("envoye"), QStringLiteral("x")));
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    QTRY_VERIFY(actionsVisibles(*ecran).contains(QStringLiteral("partagerPdf")));
    auto* partager = ecran->findChild<QToolButton*>(QStringLiteral("partagerPdf"));
    QCOMPARE(partager->toolTip(), QStringLiteral("Partager"));
    partager->click();
    QFileDialog* enregistrement = nullptr;
    // The dialog appears once the PDF is built, which is why the wait is up to 15 seconds. The
    // assignment inside the condition keeps the pointer for the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT(
        (enregistrement = ecran->findChild<QFileDialog*>(QStringLiteral("dialoguePartage"))), 15000);
    // The suggested file name is the quote's number with ".pdf" added.
    QVERIFY(enregistrement->selectedFiles().value(0).endsWith(QStringLiteral("/DEV-2026-0042.pdf")));
    // QFileDialog makes done protected, so it is called through QDialog, where it is public.
    // Rejecting the dialog stands for a user who cancels.
    static_cast<QDialog*>(enregistrement)->done(QDialog::Rejected);
    QTRY_VERIFY(!ecran->occupe());
    // Checks that the key is missing, not merely null: document() does not write it, so its
    // presence would mean that sharing had stored something.
    QVERIFY(!lire(QStringLiteral("devis/d1"))->contient(QStringLiteral("pdf_url")));
}

// Online: the image stored and "Signé" shown; offline: queued, nothing written.
void TestDocumentsVenteEcrans::signature()
{
    preparer(AppTypeCompte::proprietaire);
    ecrire(QStringLiteral("bons_commande_clients/b1"),
           document(QStringLiteral("confirme"), QStringLiteral("x")));
    auto ecran = ouvrir<BcClientDetailScreen>(QStringLiteral("b1"));
    for (const bool enLigne : {true, false}) {
        m_env->sync().definirEnLigne(m_env->conteneur(), enLigne);
        // In the second round the button has to come back first, as the order has just been
        // replaced by one without a signature.
        QTRY_VERIFY(actionsVisibles(*ecran).contains(QStringLiteral("ajouterSignature")));
        ecran->findChild<BoutonApp*>(QStringLiteral("ajouterSignature"))->click();
        QDialog* dialogue = nullptr;
        QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QStringLiteral("dialogueSignature"))) &&
                    dialogue->isVisible());
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Signature"));
        auto* pad = dialogue->findChild<SignaturePadWidget*>();
        // A stroke needs the press, the move and the release; without one the pad would have no
        // drawing to validate.
        QTest::mousePress(pad->surface(), Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseMove(pad->surface(), QPoint(60, 50));
        QTest::mouseRelease(pad->surface(), Qt::LeftButton, {}, QPoint(120, 40));
        attendre(pad->valider());
        // Accepts a dialog that has been deleted as well as one that is just hidden, since either
        // means it is closed for the user.
        QTRY_VERIFY(!ecran->findChild<QDialog*>(QStringLiteral("dialogueSignature")) ||
                    !ecran->findChild<QDialog*>(QStringLiteral("dialogueSignature"))->isVisible());
        if (enLigne) {
            QTRY_VERIFY(actionsVisibles(*ecran).contains(QStringLiteral("signe")));
            QVERIFY(lire(QStringLiteral("bons_commande_clients/b1"))->valeur("signature_url").estTexte());
            QVERIFY(
                lire(QStringLiteral("bons_commande_clients/b1"))->valeur("signature_date").estHorodatage());
            // Signed again offline below, on a fresh order.
            ecrire(QStringLiteral("bons_commande_clients/b1"),
                   document(QStringLiteral("confirme"), QStringLiteral("x")));
        } else {
            // Offline the signature must wait in the local queue, listed for this shop and this
            // account. Exactly one entry is expected, so the signature made online must not have
            // left one behind.
            const auto file = attendre(m_env->sync()
                                           .database(m_env->conteneur())
                                           ->operationsEnAttenteDao()
                                           .listerEnAttenteFifo(m_env->boutique(), m_env->sync().uid()));
            QCOMPARE(file.size(), 1);
            QCOMPARE(file.first().type, QStringLiteral("ajout_signature"));
            // The order was rewritten without a signature at the end of the online round, so a key
            // found here could come only from the offline one.
            QVERIFY(
                !lire(QStringLiteral("bons_commande_clients/b1"))->contient(QStringLiteral("signature_url")));
        }
    }
}

void TestDocumentsVenteEcrans::conversionEnVente()
{
    preparer(AppTypeCompte::proprietaire);
    // The article named by the quote's line, at the line's price of 1500, so that the sale screen
    // can find it.
    m_env->article(QStringLiteral("a1"), QStringLiteral("Riz"), QStringLiteral("physique"), 1500);
    ecrire(QStringLiteral("devis/d1"), document(QStringLiteral("accepte"), QStringLiteral("x")));
    auto ecran = ouvrir<DevisDetailScreen>(QStringLiteral("d1"));
    QTRY_VERIFY(actionsVisibles(*ecran).contains(QStringLiteral("convertirEnVente")));
    ecran->findChild<BoutonApp*>(QStringLiteral("convertirEnVente"))->click();
    // The click leads to the form for a new sale, and the case ends there: it does not check for a
    // stored sale or for converti_en on the quote.
    QTRY_COMPARE(m_env->routeur().emplacement(), QStringLiteral("/vente/nouvelle"));
    QTRY_VERIFY(qobject_cast<CreateVenteScreen*>(m_env->routeur().ecranCourant()));
}

void TestDocumentsVenteEcrans::documentAbsentOuIllisible()
{
    preparer(AppTypeCompte::proprietaire);
    Carte illisible = document(QStringLiteral("brouillon"), QStringLiteral("x"));
    // A text where document() writes a number, which makes the order unreadable for the app
    // although it exists on the server.
    illisible.inserer("remise_globale", "10");
    ecrire(QStringLiteral("bons_commande_clients/b2"), illisible);
    for (const char* id : {"absent", "b2"}) {
        // Built directly rather than with ouvrir, which would wait for the very panel that must
        // not appear.
        BcClientDetailScreen ecran(m_env->conteneur(), QString::fromLatin1(id));
        ecran.show();
        // There is no event to wait for when nothing should happen, so a fixed 300 ms gives the
        // panel time to show up wrongly before the checks.
        QTest::qWait(300);
        QVERIFY(ecran.findChild<QWidget*>(QStringLiteral("chargement")));
        QVERIFY(!ecran.findChild<QWidget*>(QStringLiteral("actions")));
    }
}

// The screens are widgets, so this test needs the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestDocumentsVenteEcrans)
#include "test_documents_vente_ecrans.moc"
