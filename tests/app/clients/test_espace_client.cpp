/*
 * Drives the client screens with clicks, typed PINs and a drawn signature, then checks both the
 * texts shown and what the backend stored. One environment serves the whole run, so documents, the
 * signed-in account and the PIN pass from one test to the next, and the order of the slots
 * matters. Each test gets a fresh container, router and device clock; it usually writes its
 * documents straight to the server, opens a screen on the container and waits for the result. The
 * device clock is separate from the backend's, which lets a test make the two disagree.
 */
#include <memory>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/services/appel_fonction_client.h"
#include "app/data/local/appareil_id_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/clients/espace_client_screen.h"
#include "app/presentation/screens/clients/mes_rdv_client_screen.h"
#include "app/presentation/screens/clients/reserver_rdv_client_screen.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/storage/stockage_fichiers.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/surface_signature.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"
#include "tests/support/saisie_clavier.h"

namespace
{

const QString motDePasse = QStringLiteral("motdepasse");

Carte fiche(const QString& boutique, const QString& client)
{
    return {{QStringLiteral("boutique_id"), boutique}, {QStringLiteral("client_id"), client}};
}

// Builds one entry of a contract's signataires list as it stands before a signature: no image
// address, PIN not validated. Only the person and the status vary, so the same entry serves a
// waiting signer and one marked signe.
Valeur signataire(const QString& client, const QString& statut)
{
    return Carte{
        {QStringLiteral("type"), QStringLiteral("client")}, {QStringLiteral("personne_id"), client},
        {QStringLiteral("niveau_signature"), qint64(2)},    {QStringLiteral("statut"), statut},
        {QStringLiteral("signature_url"), Valeur()},        {QStringLiteral("signature_pin_validee"), false}};
}

// Awa's files in a named shop and in an unnamed one.
Liste liens()
{
    // The list order gives the tiles their index: salon-a is 0 and sans-nom is 1 in names such as
    // nomBoutique/1. The client id differs from shop to shop, so the test documents in salon-a
    // that belong to this account carry awa.
    return Liste{Valeur(fiche(QStringLiteral("salon-a"), QStringLiteral("awa"))),
                 Valeur(fiche(QStringLiteral("sans-nom"), QStringLiteral("awa2")))};
}

} // namespace

// The client space, its appointments and the booking, driven offscreen against the real backend as a
// client account.
class TestEspaceClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slots in the order they are declared here. This one must stay first: it
    // relies on the account the environment starts with, and once connecterClient() has run the
    // client stays signed in.
    void profilNonClient();
    void boutiquesLiees();
    // Creates the PIN 1234 that contratDejaSigne() types later, and expects the account to have no
    // PIN yet.
    void premiereSignature();
    // Declared before essaisPinBloques() on purpose: it needs the PIN 1234 to be accepted, and the
    // lock reached in that test lasts longer than the run.
    void contratDejaSigne();
    void essaisPinBloques();
    void rendezVousEtAnnulation();
    void reservation();

private:
    void connecterClient();
    void ouvrirEspace();
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lire(const QString& chemin);
    // The message bar's text in the screen's window (the client space's by default).
    QString message(QWidget* ecran = nullptr) const;
    QDialog* dialogue(const QString& nom) const;
    // The shown button of that name (a rebuilt list hides the old ones before deleting them).
    QAbstractButton* bouton(QWidget* ecran, const QString& nom) const;
    // Types the PIN into the open dialog and confirms it.
    void saisirPin(const QString& nomDialogue, const QString& pin);
    void signerSurLePad();

    // Lives for the whole run and is declared first, so it is destroyed after the container,
    // router and screen below.
    std::unique_ptr<EnvironnementSync> m_env;
    HorlogeFixe m_horloge{Horodatage()}; // the device's, set in init()
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<EspaceClientScreen> m_ecran;
    QString m_client;
    QString m_emailClient;
    // The drawing as exported from the pad by signerSurLePad(); premiereSignature() compares it
    // with the file the backend stored.
    QByteArray m_pngDessine;
};

// Runs once. It signs the client up, then writes the shops, the service, the employee and the
// account's links that the tests build on.
void TestEspaceClient::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
    m_emailClient = QStringLiteral("awa.espace@essai.fr");
    // Declared before the kit that uses it, so it is destroyed after it. The sign-up goes through
    // this separate kit to leave the session of the environment's own kit alone, which
    // profilNonClient() depends on.
    StockageSecuriseMemoire stockage;
    const std::unique_ptr<KitCloud> kit = m_env->backend().nouveauKit(stockage);
    m_client = attendre(kit->auth().inscrire(m_emailClient, motDePasse)).uid;
    ecrire(QStringLiteral("boutiques/salon-a"), {{QStringLiteral("nom_enc"), QStringLiteral("Salon A")}});
    // No nom_enc here, so the screen has no name to show and must fall back on the shop's id.
    ecrire(QStringLiteral("boutiques/sans-nom"), {{QStringLiteral("proprietaire_uid"), QStringLiteral("x")}});
    ecrire(QStringLiteral("boutiques/salon-a/articles/coupe"),
           {{QStringLiteral("type"), QStringLiteral("service")},
            {QStringLiteral("infos_generales"), Carte{{QStringLiteral("nom"), QStringLiteral("Coupe")}}}});
    ecrire(QStringLiteral("boutiques/salon-a/employes/e1"),
           {{QStringLiteral("nom"), QStringLiteral("Eric")}});
    ecrire(QStringLiteral("comptes_clients/") + m_client, {{QStringLiteral("fiches_liees"), liens()}});
}

// Rebuilds before each test what must not carry over: planned dialog answers, clock, router and
// container. The documents on the server are left as they are.
void TestEspaceClient::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    // An answer planned by an earlier test but never used would otherwise reply to a confirmation
    // in this one.
    oublierReponsesPrevues();
    // The device starts in agreement with the backend; a test that wants a gap moves this clock
    // itself.
    m_horloge.fixer(m_env->backend().horlogeDocuments().maintenant());
    std::vector<Route> routes;
    // The pages are empty labels: the router only needs somewhere to go, as the tests build the
    // real screens themselves.
    for (const char* motif : {"/client/login", "/espace-client", "/mentions-legales"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/espace-client"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    // The container gets the address of the clock, so a later m_horloge.fixer() also changes the
    // time seen by screens built on it. The clock is a member of the test object and outlives each
    // container.
    surcharges.push_back(horlogeProvider.surchargerParValeur(&m_horloge));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
}

// The order matters. The screen goes first because it was built on the container, then the
// detached tasks must drain since they may still use it, and only then can the container and the
// router be released.
void TestEspaceClient::cleanup()
{
    m_ecran.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_routeur.reset();
}

// Signs in only when needed, since the session survives from test to test. The uid is compared
// because another account, such as the one used by profilNonClient(), may be the one signed in.
void TestEspaceClient::connecterClient()
{
    AuthentificationCloud& auth = m_env->kit().auth();
    if (auth.utilisateurActuel() && auth.utilisateurActuel()->uid == m_client)
        return;
    attendre(auth.connecter(m_emailClient, motDePasse));
}

void TestEspaceClient::ouvrirEspace()
{
    m_ecran = std::make_unique<EspaceClientScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

void TestEspaceClient::ecrire(const QString& chemin, const Carte& champs)
{
    m_env->ecrireSurServeur(chemin, champs);
}

// Reads a document straight from the server's store, so the result is what the backend holds and
// not what the device has cached. It is empty when the path does not exist; callers use it without
// a check, so they must pass a path already written.
std::optional<Carte> TestEspaceClient::lire(const QString& chemin)
{
    std::optional<Carte> champs;
    const QString projet = m_env->backend().options().projet;
    // The lambda runs against the server object and fills the local by reference, so it must have
    // finished by the time executer() returns.
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        if (const std::optional<DocumentStocke> d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

// Gives an empty string when there is no bar or it is hidden, so a waiting comparison can keep
// asking until the text appears. With no argument, m_ecran must be open.
QString TestEspaceClient::message(QWidget* ecran) const
{
    auto* barre = (ecran ? ecran : m_ecran.get())->window()->findChild<BarreMessage*>();
    return barre && barre->isVisible() ? barre->texte() : QString();
}

QAbstractButton* TestEspaceClient::bouton(QWidget* ecran, const QString& nom) const
{
    QCoreApplication::sendPostedEvents(); // lays out, and so shows, the buttons just added
    for (QAbstractButton* b : ecran->findChildren<QAbstractButton*>(nom))
        if (b->isVisible())
            return b;
    return nullptr;
}

// Skips hidden dialogs: one that has been closed may still be a child of the screen, and a plain
// findChild could return it instead of the one on display.
QDialog* TestEspaceClient::dialogue(const QString& nom) const
{
    for (QDialog* d : m_ecran->findChildren<QDialog*>(nom))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Waits for the dialog, which may only open after a reply from the backend. The field is cleared
// first because a refused PIN leaves the same dialog open with the old text in it.
void TestEspaceClient::saisirPin(const QString& nomDialogue, const QString& pin)
{
    QTRY_VERIFY_WITH_TIMEOUT(dialogue(nomDialogue), 15000);
    QLineEdit* saisie = dialogue(nomDialogue)->findChild<AppTextField*>(QStringLiteral("champPin"))->saisie();
    saisie->clear();
    saisirTexte(saisie, pin);
    dialogue(nomDialogue)->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
}

// Draws a short stroke through three points, keeps its image, confirms and waits until the dialog
// has gone.
void TestEspaceClient::signerSurLePad()
{
    QTRY_VERIFY_WITH_TIMEOUT(dialogue(QStringLiteral("dialogueSignature")), 15000);
    auto* pad = dialogue(QStringLiteral("dialogueSignature"))->findChild<SignaturePadWidget*>();
    QTest::mousePress(pad->surface(), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(pad->surface(), QPoint(60, 50));
    QTest::mouseRelease(pad->surface(), Qt::LeftButton, {}, QPoint(120, 40));
    // Must be taken before the click below, which closes the dialog and the pad with it.
    m_pngDessine = pad->surface()->exporterPng();
    pad->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!dialogue(QStringLiteral("dialogueSignature")));
}

// A signed-in shop owner on the client route sees only the refusal.
void TestEspaceClient::profilNonClient()
{
    ouvrirEspace();
    QTRY_VERIFY_WITH_TIMEOUT(!texte(m_ecran.get(), QStringLiteral("accesRefuse")).isEmpty(), 15000);
    QCOMPARE(texte(m_ecran.get(), QStringLiteral("accesRefuse")), QStringLiteral("Accès non autorisé."));
    // The button exists but is hidden, so the check is on visibility and not on a missing child.
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("mesRendezVous"))->isVisible());
}

// The tiles follow the account's links: none, then a named shop and one the names do not list.
void TestEspaceClient::boutiquesLiees()
{
    // Starts from an account with no links; the list written in initTestCase() is put back further
    // down, and the later tests need it.
    ecrire(QStringLiteral("comptes_clients/") + m_client, {{QStringLiteral("fiches_liees"), Liste{}}});
    connecterClient();
    ouvrirEspace();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran.get(), QStringLiteral("aucuneFiche")),
                              QStringLiteral("Aucune fiche client trouvée pour votre numéro."), 15000);
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("reserver/0")));
    // The screen stays open while the links change on the server: the tiles have to appear through
    // its live update, without reopening it.
    ecrire(QStringLiteral("comptes_clients/") + m_client, {{QStringLiteral("fiches_liees"), liens()}});
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran.get(), QStringLiteral("nomBoutique/0")),
                              QStringLiteral("Salon A"), 15000);
    // The shop without a name shows its id in both labels.
    QTRY_COMPARE(texte(m_ecran.get(), QStringLiteral("nomBoutique/1")), QStringLiteral("sans-nom"));
    QCOMPARE(texte(m_ecran.get(), QStringLiteral("idBoutique/1")), QStringLiteral("sans-nom"));
    QVERIFY(m_ecran->findChild<QAbstractButton*>(QStringLiteral("reserver/1")));
    capturerEcran(m_ecran.get(), QStringLiteral("espace_client"));
}

// PIN creation (a bad PIN refused on the device), PIN entry, signature; a wrong PIN asks again and the
// same drawing is sent with the right one.
void TestEspaceClient::premiereSignature()
{
    ecrire(QStringLiteral("boutiques/salon-a/contrats/k1"),
           {{QStringLiteral("modele_nom"), QStringLiteral("Bail commercial")},
            {QStringLiteral("statut"), QStringLiteral("brouillon")},
            {QStringLiteral("signataires"),
             Liste{signataire(QStringLiteral("awa"), QStringLiteral("en_attente"))}}});
    connecterClient();
    ouvrirEspace();
    QTRY_VERIFY_WITH_TIMEOUT(m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k1")), 15000);
    QTRY_COMPARE(texte(m_ecran.get(), QStringLiteral("modeleContrat")), QStringLiteral("Bail commercial"));
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k1"))->click();
    // One case for each way to fail: three digits, seven digits, and four characters with a letter
    // among them. The error is compared without waiting, as the device decides alone.
    for (const QString& mauvais :
         {QStringLiteral("123"), QStringLiteral("1234567"), QStringLiteral("12a4")}) {
        saisirPin(QStringLiteral("dialogueDefinitionPin"), mauvais);
        QCOMPARE(texte(dialogue(QStringLiteral("dialogueDefinitionPin")), QStringLiteral("erreurPin")),
                 QStringLiteral("Le code doit contenir 4 à 6 chiffres."));
    }
    // Still null on the server, which proves that none of the refused codes was sent.
    QVERIFY(lire(QStringLiteral("comptes_clients/") + m_client)->valeur(QStringLiteral("pin_hash")).estNul());
    // The spaces around the code are dropped: the same PIN typed as 1234 is accepted further down.
    saisirPin(QStringLiteral("dialogueDefinitionPin"), QStringLiteral(" 1234 "));
    QTRY_VERIFY_WITH_TIMEOUT(!dialogue(QStringLiteral("dialogueDefinitionPin")), 15000);
    // The account document holds only the word defini, a marker that a PIN exists and not anything
    // derived from it.
    QCOMPARE(lire(QStringLiteral("comptes_clients/") + m_client)->valeur(QStringLiteral("pin_hash")),
             Valeur(QStringLiteral("defini")));
    // The PIN is asked before the drawing but judged only once both are sent, so the refusal of
    // 9999 comes after the signature.
    saisirPin(QStringLiteral("dialogueSaisiePin"), QStringLiteral("9999"));
    signerSurLePad();
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Code PIN incorrect. Réessayez."), 15000);
    saisirPin(QStringLiteral("dialogueSaisiePin"), QStringLiteral("1234"));
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Contrat signé avec succès."), 15000);
    QTRY_VERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k1")));
    // Only the PIN was asked again. Had the pad reopened, the image stored below could not be the
    // first drawing.
    QVERIFY(!dialogue(QStringLiteral("dialogueSignature")));

    const Carte s = lire(QStringLiteral("boutiques/salon-a/contrats/k1"))
                        ->valeur(QStringLiteral("signataires"))
                        .liste()
                        .front()
                        .carte();
    QCOMPARE(s.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("signe")));
    QVERIFY(s.valeur(QStringLiteral("signature_url"))
                .versTexte()
                .contains(QLatin1String("signature_client.png")));
    // Stays empty if the file is not found, and the comparison with the drawn image then fails.
    QByteArray stocke;
    m_env->backend().serveur().executer([&](ServeurBackend& serveur) {
        StockageFichiers& fichiers = serveur.services().stockage();
        const auto objet =
            fichiers.lire(m_env->backend().options().bucket,
                          QStringLiteral("boutiques/salon-a/contrats/k1/signature_client.png"));
        if (objet)
            stocke = fichiers.contenu(*objet);
    });
    // Compares byte for byte: the image must reach the storage unchanged, after one refused
    // attempt and one accepted.
    QCOMPARE(stocke, m_pngDessine);
}

// The sixth wrong PIN in a row meets the backend's lock: the view shows it and stops asking.
void TestEspaceClient::essaisPinBloques()
{
    ecrire(QStringLiteral("boutiques/salon-a/contrats/k2"),
           {{QStringLiteral("modele_nom"), QStringLiteral("Avenant")},
            {QStringLiteral("signataires"),
             Liste{signataire(QStringLiteral("awa"), QStringLiteral("en_attente"))}}});
    connecterClient();
    ouvrirEspace();
    QTRY_VERIFY_WITH_TIMEOUT(m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k2")), 15000);
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k2"))->click();
    // First attempt, with the signature. The loop below adds attempts 2 to 6, so 0000 is sent six
    // times: the first five are answered as incorrect and the sixth by the lock.
    saisirPin(QStringLiteral("dialogueSaisiePin"), QStringLiteral("0000"));
    signerSurLePad();
    for (int essai = 2; essai <= 6; ++essai) {
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Code PIN incorrect. Réessayez."), 15000);
        // Only the PIN is typed again, as the drawing is kept from the first attempt.
        saisirPin(QStringLiteral("dialogueSaisiePin"), QStringLiteral("0000"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        message(), QStringLiteral("Erreur : Trop d'essais de code PIN. Réessayez dans 15 minutes."), 15000);
    QVERIFY(!dialogue(QStringLiteral("dialogueSaisiePin")));
    // None of the six attempts may have touched the contract.
    QCOMPARE(lire(QStringLiteral("boutiques/salon-a/contrats/k2"))
                 ->valeur(QStringLiteral("signataires"))
                 .liste()
                 .front()
                 .carte()
                 .valeur(QStringLiteral("statut")),
             Valeur(QStringLiteral("en_attente")));
}

// A contract signed meanwhile answers "already signed" and leaves the list.
void TestEspaceClient::contratDejaSigne()
{
    ecrire(QStringLiteral("boutiques/salon-a/contrats/k3"),
           {{QStringLiteral("modele_nom"), QStringLiteral("Mandat")},
            {QStringLiteral("signataires"),
             Liste{signataire(QStringLiteral("awa"), QStringLiteral("en_attente"))}}});
    connecterClient();
    ouvrirEspace();
    QTRY_VERIFY_WITH_TIMEOUT(m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k3")), 15000);
    // Changes the contract behind the open screen. The click follows with no wait in between,
    // because the button disappears once the list has caught up.
    ecrire(
        QStringLiteral("boutiques/salon-a/contrats/k3"),
        {{QStringLiteral("modele_nom"), QStringLiteral("Mandat")},
         {QStringLiteral("signataires"), Liste{signataire(QStringLiteral("awa"), QStringLiteral("signe"))}}});
    m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k3"))->click();
    // The PIN has to be the right one, so that the answer is about the contract and not about the
    // code.
    saisirPin(QStringLiteral("dialogueSaisiePin"), QStringLiteral("1234"));
    signerSurLePad();
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Ce contrat était déjà signé."), 15000);
    QTRY_VERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("signer/k3")));
}

// Grouped by shop, a shop without appointments absent; a cancellation the device allows, and one its
// clock allows but the backend's refuses.
void TestEspaceClient::rendezVousEtAnnulation()
{
    // All three appointments are placed from the backend's clock, the one that decides in the end.
    const qint64 maintenant = m_env->backend().horlogeDocuments().maintenant().millisecondes();
    const auto rdv = [&](const QString& id, qint64 debut, const QString& statut) {
        ecrire(QStringLiteral("boutiques/salon-a/rdv/") + id,
               {{QStringLiteral("client_id"), QStringLiteral("awa")},
                {QStringLiteral("nom_service"), QStringLiteral("Coupe")},
                {QStringLiteral("employe_id"), QStringLiteral("e1")},
                {QStringLiteral("date_heure"), debut},
                {QStringLiteral("duree_min"), qint64(30)},
                {QStringLiteral("statut"), statut}});
    };
    rdv(QStringLiteral("loin"), maintenant + 48 * 3600 * 1000, QStringLiteral("confirme"));
    // 23 hours ahead for the backend, which refuses the cancellation, and 25 for the device, which
    // still offers it. The time allowed must therefore end between these two values for the test
    // to hold.
    rdv(QStringLiteral("limite"), maintenant + 23 * 3600 * 1000, QStringLiteral("planifie"));
    rdv(QStringLiteral("fait"), maintenant - 24 * 3600 * 1000, QStringLiteral("realise"));
    connecterClient();
    // The device's clock two hours behind: "limite" looks 25 hours ahead to it.
    m_horloge.fixer(Horodatage::depuisMillisecondes(maintenant - 2 * 3600 * 1000));
    // A local object, so it is destroyed at the end of the test, before cleanup() waits for the
    // tasks and releases the container.
    auto ecran = std::make_unique<MesRdvClientScreen>(*m_conteneur);
    ecran->resize(1366, 768);
    ecran->show();
    QTRY_VERIFY_WITH_TIMEOUT(!ecran->occupe(), 15000);
    QVERIFY(ecran->findChild<QLabel*>(QStringLiteral("boutique/salon-a")));
    QVERIFY(!ecran->findChild<QLabel*>(QStringLiteral("boutique/sans-nom")));
    QCOMPARE(texte(ecran.get(), QStringLiteral("boutique/salon-a")), QStringLiteral("Salon A"));
    QCOMPARE(texte(ecran.get(), QStringLiteral("statut/loin")), QStringLiteral("Confirmé"));
    QCOMPARE(texte(ecran.get(), QStringLiteral("employe/loin")), QStringLiteral("Avec Eric"));
    // Expected text and screen both use the machine's local time zone, so the test does not depend
    // on where it runs.
    QCOMPARE(texte(ecran.get(), QStringLiteral("date/loin")),
             QDateTime::fromMSecsSinceEpoch(maintenant + 48 * 3600 * 1000)
                 .toString(QStringLiteral("dd/MM/yyyy à HH:mm")));
    // A past appointment offers no cancel button and shows no notice about the delay either.
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("annuler/fait")));
    QVERIFY(!ecran->findChild<QWidget*>(QStringLiteral("delai/fait")));
    capturerEcran(ecran.get(), QStringLiteral("mes_rdv_client"));

    // The answer has to be planned before the click that opens the confirmation.
    prevoirReponseConfirmation(true);
    ecran->findChild<QAbstractButton*>(QStringLiteral("annuler/limite"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(message(ecran.get()),
                              QStringLiteral("Le délai d'annulation est dépassé : contactez la boutique."),
                              15000);
    // The refusal can show before the screen is free again; the next cancellation must wait for
    // that.
    QTRY_VERIFY(!ecran->occupe());
    prevoirReponseConfirmation(true);
    ecran->findChild<QAbstractButton*>(QStringLiteral("annuler/loin"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(message(ecran.get()), QStringLiteral("Rendez-vous annulé."), 15000);
    QTRY_COMPARE(texte(ecran.get(), QStringLiteral("statut/loin")), QStringLiteral("Annulé"));
    QCOMPARE(lire(QStringLiteral("boutiques/salon-a/rdv/loin"))->valeur(QStringLiteral("annule_par")),
             Valeur(QStringLiteral("client")));
    // The refused cancellation left the status as it was written.
    QCOMPARE(lire(QStringLiteral("boutiques/salon-a/rdv/limite"))->valeur(QStringLiteral("statut")),
             Valeur(QStringLiteral("planifie")));
}

// The device's checks, a past slot the backend refuses, then an occupied slot kept while choosing the
// collaborator (overbooking) and a booking without collaborator.
void TestEspaceClient::reservation()
{
    connecterClient();
    const QDate aujourdhui = m_env->backend().horlogeDocuments().aujourdhui();
    // The device believes it is yesterday at noon. The screen opens with this clock, so a day the
    // backend counts as past is still on offer.
    m_horloge.fixer(Horodatage::depuisQDateTime(QDateTime(aujourdhui.addDays(-1), QTime(12, 0))));
    const QDate jour = aujourdhui.addDays(2);
    // Takes employee e1 from 10:00 to 10:30 two days ahead, for another client.
    ecrire(QStringLiteral("boutiques/salon-a/rdv/occupe"),
           {{QStringLiteral("client_id"), QStringLiteral("paul")},
            {QStringLiteral("employe_id"), QStringLiteral("e1")},
            {QStringLiteral("date_heure"), QDateTime(jour, QTime(10, 0)).toMSecsSinceEpoch()},
            {QStringLiteral("duree_min"), qint64(30)},
            {QStringLiteral("statut"), QStringLiteral("planifie")}});
    auto proprietaire = std::make_unique<ReserverRdvClientScreen>(*m_conteneur, QStringLiteral("salon-a"),
                                                                  QStringLiteral("awa"));
    ReserverRdvClientScreen* ecran = proprietaire.get();
    ecran->resize(1366, 768);
    ecran->show();
    QTRY_VERIFY_WITH_TIMEOUT(!ecran->occupe(), 15000);
    // Presses the main button and waits until the screen is idle, whether the device refused the
    // booking or the backend answered.
    const auto reserver = [&] {
        ecran->findChild<QAbstractButton*>(QStringLiteral("boutonPrincipal"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ecran->occupe(), 15000);
    };
    reserver();
    QCOMPARE(texte(ecran, QStringLiteral("erreurReservation")), QStringLiteral("Sélectionnez un service."));
    auto* service = ecran->findChild<SearchSelectField*>(QStringLiteral("champService"));
    // Emits the field's signal directly, which stands for picking an entry without opening its
    // list.
    emit service->idChoisi(QStringLiteral("coupe"));
    reserver();
    QCOMPARE(texte(ecran, QStringLiteral("erreurReservation")), QStringLiteral("Sélectionnez une heure."));
    // No day has been chosen yet, so this is 09:00 on the day the screen opened with.
    bouton(ecran, QStringLiteral("creneau/09:00"))->click();
    reserver();
    QCOMPARE(texte(ecran, QStringLiteral("erreurReservation")), QStringLiteral("Ce créneau est déjà passé."));

    ecran->choisirJour(jour);
    // With no collaborator chosen, the appointment of e1 does not block 10:00.
    QVERIFY(bouton(ecran, QStringLiteral("creneau/10:00"))->isEnabled());
    bouton(ecran, QStringLiteral("creneau/10:00"))->click();
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champCollaborateur"))
        ->idChoisi(QStringLiteral("e1"));
    // Choosing e1 now makes 10:00 a taken slot, yet it stays enabled because it was already
    // selected. Booking it gives the overbooking message below.
    QVERIFY(bouton(ecran, QStringLiteral("creneau/10:00"))->isEnabled());
    QVERIFY(!bouton(ecran, QStringLiteral("creneau/10:30"))->isChecked());
    capturerEcran(ecran, QStringLiteral("reserver_rdv_client"));
    reserver();
    QCOMPARE(texte(ecran, QStringLiteral("succesReservation")),
             QStringLiteral("Rendez-vous réservé (créneau très demandé, à confirmer par la boutique)."));
    // The service is chosen again for the second booking, this time with no collaborator.
    emit service->idChoisi(QStringLiteral("coupe"));
    bouton(ecran, QStringLiteral("creneau/11:00"))->click();
    reserver();
    QCOMPARE(texte(ecran, QStringLiteral("succesReservation")),
             QStringLiteral("Rendez-vous réservé avec succès."));
    emit ecran->findChild<SearchSelectField*>(QStringLiteral("champCollaborateur"))
        ->idChoisi(QStringLiteral("e1"));
    // Nothing is selected at 10:00 any more, so the slot is blocked for e1. The slots on either
    // side stay open: the appointment ends at 10:30, just as the next one starts.
    QVERIFY(!bouton(ecran, QStringLiteral("creneau/10:00"))->isEnabled());
    QVERIFY(bouton(ecran, QStringLiteral("creneau/09:30"))->isEnabled());
    QVERIFY(bouton(ecran, QStringLiteral("creneau/10:30"))->isEnabled());

    QStringList crees;
    const QString projet = m_env->backend().options().projet;
    m_env->backend().serveur().executer([&](ServeurBackend& s) {
        // Goes through everything under the shop and keeps the documents whose origine is
        // en_ligne. Appointments written directly by the tests have no such field and drop out.
        for (const DocumentStocke& d : s.magasin().descendants(projet, QStringLiteral("boutiques/salon-a")))
            if (d.champs.valeur(QStringLiteral("origine")) == Valeur(QStringLiteral("en_ligne")))
                crees << QStringLiteral("%1 %2 %3")
                             .arg(QDateTime::fromMSecsSinceEpoch(
                                      d.champs.valeur(QStringLiteral("date_heure")).versEntier())
                                      .toString(QStringLiteral("HH:mm")),
                                  d.champs.valeur(QStringLiteral("employe_id")).estNul()
                                      ? QStringLiteral("null")
                                      : d.champs.valeur(QStringLiteral("employe_id")).versTexte(),
                                  d.champs.valeur(QStringLiteral("surbooking")).versBooleen()
                                      ? QStringLiteral("surbooking")
                                      : QStringLiteral("-"));
    });
    // Sorted so that the comparison does not depend on the order of the store. Each line starts
    // with the time, so 10:00 comes before 11:00.
    crees.sort();
    QCOMPARE(crees, (QStringList{"10:00 e1 surbooking", "11:00 null -"}));
}

QTEST_MAIN(TestEspaceClient)
#include "test_espace_client.moc"
