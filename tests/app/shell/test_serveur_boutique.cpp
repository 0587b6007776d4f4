#include <csignal>
#include <sys/prctl.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/echec_reseau.h"
#include "app/core/services/ecriture_kit.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/agenda/app_contrat.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/demarrage/demarrage_application.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/contrat_detail_screen.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "app/presentation/widgets/reference/catalogue_racine_field.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/dossiers.h"
#include "platform/system/stockage_securise.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/surface_signature.h"
#include "tests/app/shell/proprietaire_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

using namespace Qt::StringLiterals;

namespace
{

constexpr int delaiDetectionMs = 30000;

// A secure storage whose content outlives each start of the application (the kept session).
class StockagePartage final : public StockageSecurise
{
public:
    explicit StockagePartage(QHash<QString, QString>& valeurs)
        : m_valeurs(valeurs)
    {
    }
    QCoro::Task<std::optional<QString>> lire(QString cle) override
    {
        co_return m_valeurs.contains(cle) ? std::optional<QString>(m_valeurs.value(cle)) : std::nullopt;
    }
    QCoro::Task<> ecrire(QString cle, QString valeur) override
    {
        m_valeurs.insert(cle, valeur);
        co_return;
    }
    QCoro::Task<> supprimer(QString cle) override
    {
        m_valeurs.remove(cle);
        co_return;
    }

private:
    QHash<QString, QString>& m_valeurs;
};

} // namespace

// The application against a shared talvo-serveur process that the test starts and stops: a fresh data
// folder is seeded and takes a shop; the online state follows the server; a kept session survives a
// start with the server down.
class TestServeurBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serveurArreteEtRepris();
    void demarrageServeurArrete();
    void connexionApresRetourDuServeur();
    void ecritureEnAttenteNeBloquePas();
    void creationPendantUnePanne();
    void contratSigneHorsLigne();

private:
    void demarrerServeur();
    void arreterServeur();
    void demarrerApplication();
    bool enLigne() { return m_demarrage->conteneur()->lire(estEnLigneProvider); }
    Routeur& routeur() { return *m_demarrage->conteneur()->lire(appRouterProvider); }
    QWidget* banniere() { return m_demarrage->fenetre()->findChild<QWidget*>(u"offlineBanner"_s); }

    QTemporaryDir m_dossier;
    QProcess m_serveur;
    quint16 m_port = 0;
    QHash<QString, QString> m_stockage;
    std::unique_ptr<DemarrageApplication> m_demarrage;
};

void TestServeurBoutique::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(u"talvo-test-serveur-boutique"_s);
    definirDossierDocuments(m_dossier.filePath(u"documents"_s));
    QSettings().clear();
    // Short enough for a frozen server to be seen within delaiDetectionMs, long enough for a loaded machine's
    // slowest answer (more than 10 s was seen at a load of 30).
    QSettings().setValue(u"backend/delai_reponse_ms"_s, 20000);
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestServeurBoutique::cleanup()
{
    m_demarrage.reset();
    arreterServeur();
}

void TestServeurBoutique::demarrerServeur()
{
    QStringList arguments{u"serve"_s, u"--data"_s, m_dossier.filePath(u"serveur"_s), u"--port"_s,
                          QString::number(m_port)};
    m_serveur.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave the server behind (it would hold the test runner's output open).
    m_serveur.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_serveur.start(QStringLiteral(TALVO_BINARY_DIR "/backend/talvo-serveur"), arguments);
    QVERIFY(m_serveur.waitForStarted());
    static const QRegularExpression ecoute(u"à l'écoute sur http://127\\.0\\.0\\.1:(\\d+)"_s);
    QString sortie;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sortie += QString::fromUtf8(m_serveur.readAllStandardOutput()), ecoute.match(sortie).hasMatch()),
        20000);
    m_port = static_cast<quint16>(ecoute.match(sortie).captured(1).toUInt());
}

void TestServeurBoutique::arreterServeur()
{
    if (m_serveur.state() == QProcess::NotRunning)
        return;
    m_serveur.terminate();
    QVERIFY(m_serveur.waitForFinished(10000));
}

void TestServeurBoutique::demarrerApplication()
{
    OptionsDemarrage o;
    o.urlBackend = u"http://127.0.0.1:%1"_s.arg(m_port);
    o.creerStockage = [this] { return std::unique_ptr<StockageSecurise>(new StockagePartage(m_stockage)); };
    o.creerConnectivite = [] { return std::unique_ptr<SourceConnectivite>(new SourceConnectiviteManuelle); };
    m_demarrage = std::make_unique<DemarrageApplication>(o);
    attendre(m_demarrage->demarrer());
    QCOMPARE(m_demarrage->fenetre()->objectName(), u"myApp"_s);
}

// Fresh folder: seeded at start, a shop is created on it; stopping the server takes the application
// offline (banner, online-only screens say so at once), starting it again brings it back.
void TestServeurBoutique::serveurArreteEtRepris()
{
    demarrerServeur();
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    KitCloud* kit = contexteApplication().kit;
    Conteneur& c = *m_demarrage->conteneur();
    creerProprietaireEtBoutique(c, *kit, u"patron@essai.fr"_s, u"Patron"_s, u"Chez Patron"_s);
    for (const QString& collection : {u"devises"_s, u"secteurs_activite"_s, u"pays"_s})
        QVERIFY2(attendre(kit->documents().compter(RequeteCloud(kit->documents().collection(collection)))) >
                     0,
                 qPrintable(collection));
    routeur().go(u"/dashboard"_s);
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        routeur().ecranCourant()->findChild<QWidget*>(u"dashboardScreen"_s) &&
            routeur().ecranCourant()->findChild<QWidget*>(u"dashboardScreen"_s)->isVisible(),
        20000);
    QVERIFY(enLigne());
    QVERIFY(banniere() && !banniere()->isVisible());

    arreterServeur();
    QTRY_VERIFY_WITH_TIMEOUT(!enLigne(), delaiDetectionMs);
    QTRY_VERIFY(banniere()->isVisible());
    QVERIFY(!capturerEcran(m_demarrage->fenetre(), u"dashboard_hors_ligne"_s).isEmpty());

    // An online-only operation says so at once and leaves the form usable.
    routeur().push(u"/mon-profil"_s);
    QWidget* profil = routeur().ecranCourant();
    for (const QString& champ : {u"champAncien"_s, u"champNouveau"_s, u"champConfirmation"_s}) {
        QWidget* conteneurChamp = profil->findChild<QWidget*>(champ);
        QVERIFY2(conteneurChamp, qPrintable(champ));
        QTest::keyClicks(conteneurChamp->findChild<QLineEdit*>(u"saisie"_s), u"secret2"_s);
    }
    QWidget* bouton = profil->findChild<QWidget*>(u"boutonPrincipal"_s);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QLabel* erreur = nullptr;
    for (QLabel* ligne : profil->findChildren<QLabel*>(u"erreur"_s)) {
        if (!qobject_cast<AppTextField*>(ligne->parentWidget()))
            erreur = ligne;
    }
    QVERIFY(erreur && erreur->isVisible());
    QCOMPARE(erreur->text(), messageServeurInjoignable);
    QVERIFY(bouton->isVisible() && bouton->isEnabled());
    routeur().pop();

    demarrerServeur();
    QTRY_VERIFY_WITH_TIMEOUT(enLigne(), delaiDetectionMs);
    QTRY_VERIFY(!banniere()->isVisible());
}

// A kept session with the server down: the dashboard with the banner, not the sign-in; once the
// server answers, the session goes on without signing in again.
void TestServeurBoutique::demarrageServeurArrete()
{
    QVERIFY2(!m_stockage.isEmpty(), "la session du test précédent est gardée");
    QVERIFY(m_port != 0);
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, delaiDetectionMs);
    QTRY_VERIFY(banniere() && banniere()->isVisible());
    QVERIFY(!enLigne());
    QVERIFY(!capturerEcran(m_demarrage->fenetre(), u"demarrage_hors_ligne"_s).isEmpty());

    demarrerServeur();
    QTRY_VERIFY_WITH_TIMEOUT(enLigne(), delaiDetectionMs);
    QTRY_VERIFY(!banniere()->isVisible());
    KitCloud* kit = contexteApplication().kit;
    QVERIFY(!attendre(kit->auth().jetonId()).isEmpty());
    const RequeteCloud miennes =
        RequeteCloud(kit->documents().collection(u"boutiques"_s))
            .filtrer(u"proprietaire_uid"_s, OperateurFiltre::Egal, kit->auth().utilisateurActuel()->uid);
    QCOMPARE(attendre(kit->documents().compter(miennes)), qint64(1));
    QCOMPARE(routeur().emplacement(), u"/dashboard"_s);
}

// Signed out with the server down: the sign-in says the server cannot be reached; once it answers, the
// first sign-in reaches the dashboard.
void TestServeurBoutique::connexionApresRetourDuServeur()
{
    m_stockage.clear();
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(routeur().emplacement(), u"/login"_s);
    QWidget* connexion = routeur().ecranCourant();
    QTest::keyClicks(connexion->findChild<QWidget*>(u"champEmail"_s)->findChild<QLineEdit*>(u"saisie"_s),
                     u"patron@essai.fr"_s);
    QLineEdit* motDePasse =
        connexion->findChild<QWidget*>(u"champMotDePasse"_s)->findChild<QLineEdit*>(u"saisie"_s);
    QTest::keyClicks(motDePasse, u"secret1"_s);
    QLabel* erreur = nullptr;
    for (QLabel* ligne : connexion->findChildren<QLabel*>(u"erreur"_s)) {
        if (!qobject_cast<AppTextField*>(ligne->parentWidget()))
            erreur = ligne;
    }
    QVERIFY(erreur);
    // Nothing has told yet that the server is down: the attempt finds it out.
    QTest::keyClick(motDePasse, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(erreur->text(), messageServeurInjoignable, delaiDetectionMs);
    QTRY_VERIFY(connexion->findChild<QWidget*>(u"boutonPrincipal"_s)->isVisible());
    QVERIFY(!enLigne());

    demarrerServeur();
    QTRY_VERIFY_WITH_TIMEOUT(enLigne(), delaiDetectionMs);
    QTest::keyClick(motDePasse, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, delaiDetectionMs);
}

// A write that the kit keeps because the server stopped answering ends the wait at once (the kit
// learns it from the attempt) and lands by itself when the server is back; a confirmed write says so.
void TestServeurBoutique::ecritureEnAttenteNeBloquePas()
{
    QVERIFY2(!m_stockage.isEmpty(), "la session du test précédent est gardée");
    demarrerServeur();
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, delaiDetectionMs);
    KitCloud* kit = contexteApplication().kit;
    BaseDocuments& documents = kit->documents();
    const RefDocument profil = documents.document(u"utilisateurs/"_s + kit->auth().utilisateurActuel()->uid);
    const auto telephone = [&](const QString& numero) {
        return attendreEcritureKit(*kit, documents.fusionner(profil, Carte{{u"telephone"_s, numero}}));
    };
    QCOMPARE(attendre(telephone(u"+237600000001"_s)), IssueEcritureKit::Confirmee);

    arreterServeur();
    QVERIFY(enLigne());
    QCOMPARE(attendre(telephone(u"+237600000002"_s)), IssueEcritureKit::EnAttente);
    QVERIFY(!documents.enLigne());

    demarrerServeur();
    const auto numeroServeur = [&] {
        try {
            const InstantaneDocument lu = attendre(documents.lire(profil, SourceLecture::Serveur));
            const Valeur* numero = lu.donnees().trouver(u"telephone"_s);
            return numero ? numero->versTexte() : QString();
        } catch (const ErreurCloud&) {
            return QString();
        }
    };
    QTRY_COMPARE_WITH_TIMEOUT(numeroServeur(), u"+237600000002"_s, delaiDetectionMs);
}

// The server stops answering while a shop is being created: the screen says that the creation is kept
// and will end once the server answers; when it does, the new shop lands and the screen moves on.
void TestServeurBoutique::creationPendantUnePanne()
{
    QVERIFY2(!m_stockage.isEmpty(), "la session du test précédent est gardée");
    demarrerServeur();
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, delaiDetectionMs);
    KitCloud* kit = contexteApplication().kit;
    const QString uid = kit->auth().utilisateurActuel()->uid;
    const InstantaneRequete secteurs =
        attendre(kit->documents().lire(RequeteCloud(kit->documents().collection(u"secteurs_activite"_s))));
    QVERIFY(!secteurs.documents.empty());
    routeur().push(u"/boutiques/nouvelle"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/boutiques/nouvelle"_s);
    QWidget* creation = routeur().ecranCourant();
    QTest::keyClicks(creation->findChild<QWidget*>(u"champNom"_s)->findChild<QLineEdit*>(u"saisie"_s),
                     u"Seconde boutique"_s);
    emit creation->findChild<CatalogueRacineField*>(u"champSecteur"_s)
        ->secteurChoisi(secteurs.documents.front().reference().id());

    // Frozen, the server takes the request and never answers it.
    QVERIFY(::kill(static_cast<pid_t>(m_serveur.processId()), SIGSTOP) == 0);
    QTest::mouseClick(creation->findChild<QWidget*>(u"boutonPrincipal"_s), Qt::LeftButton);
    QLabel* erreur = nullptr;
    for (QLabel* ligne : creation->findChildren<QLabel*>(u"erreur"_s)) {
        if (!qobject_cast<AppTextField*>(ligne->parentWidget()))
            erreur = ligne;
    }
    QVERIFY(erreur);
    QTRY_VERIFY_WITH_TIMEOUT(erreur->isVisible() && erreur->text().contains(u"la création est gardée"_s),
                             delaiDetectionMs);

    QVERIFY(::kill(static_cast<pid_t>(m_serveur.processId()), SIGCONT) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(routeur().emplacement(), u"/dashboard"_s, 30000);
    const RequeteCloud miennes = RequeteCloud(kit->documents().collection(u"boutiques"_s))
                                     .filtrer(u"proprietaire_uid"_s, OperateurFiltre::Egal, uid);
    QCOMPARE(attendre(kit->documents().compter(miennes)), qint64(2));
}

// A contract signed on the device while the server is down: the pad opens at once and the confirmation
// shows on the contract, which stays.
void TestServeurBoutique::contratSigneHorsLigne()
{
    QVERIFY2(!m_stockage.isEmpty(), "la session du test précédent est gardée");
    demarrerServeur();
    demarrerApplication();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(enLigne(), delaiDetectionMs);
    KitCloud* kit = contexteApplication().kit;
    Conteneur& c = *m_demarrage->conteneur();
    const QString uid = kit->auth().utilisateurActuel()->uid;
    const InstantaneRequete boutiques =
        attendre(kit->documents().lire(RequeteCloud(kit->documents().collection(u"boutiques"_s))
                                           .filtrer(u"proprietaire_uid"_s, OperateurFiltre::Egal, uid)));
    QVERIFY(!boutiques.documents.empty());
    const QString boutique = boutiques.documents.front().id();
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    AppSignataire cliente;
    cliente.type = u"client"_s;
    cliente.personneId = u"c1"_s;
    cliente.nomAffiche = u"Binta"_s;
    cliente.niveauSignature = 1;
    const QString contrat = attendre(c.lire(contratRepositoryProvider)
                                         ->creerContrat(uid, boutique, u"La cliente accepte."_s,
                                                        u"Contrat de coiffure"_s, std::nullopt, {cliente}));
    // As the owner does: the contracts list (behind the shop gate, which starts the replay), then one.
    routeur().go(u"/contrats"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/contrats"_s);
    routeur().push(u"/contrats/"_s + contrat);
    ContratDetailScreen* ecran = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ecran = m_demarrage->fenetre()->findChild<ContratDetailScreen*>()), 20000);
    const auto boutonSigner = [ecran] {
        QAbstractButton* b = ecran->findChild<QAbstractButton*>(u"signer"_s);
        return b && b->isVisible() ? b : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(boutonSigner(), 20000);

    arreterServeur();
    QTRY_VERIFY_WITH_TIMEOUT(!enLigne(), delaiDetectionMs);
    // The body is made again when the online state changes: the button is looked up afresh.
    QTRY_VERIFY(boutonSigner());
    boutonSigner()->click();
    QTRY_VERIFY(ecran->dialogueSignature() && ecran->dialogueSignature()->isVisible());
    auto* pad = ecran->dialogueSignature()->findChild<SignaturePadWidget*>();
    QTest::mousePress(pad->surface(), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(pad->surface(), QPoint(60, 50));
    QTest::mouseRelease(pad->surface(), Qt::LeftButton, {}, QPoint(120, 40));
    ecran->dialogueSignature()->findChild<QAbstractButton*>(u"valider"_s)->click();
    QTRY_VERIFY(!ecran->dialogueSignature());
    auto* barre = m_demarrage->fenetre()->findChild<BarreMessage*>();
    QVERIFY(barre && barre->isVisible());
    QCOMPARE(barre->texte(), u"Signature enregistrée, sera synchronisée dès le retour de connexion."_s);
    QCOMPARE(routeur().emplacement(), u"/contrats/"_s + contrat);
    // The signatory waits for the queue: no second signature can be queued for him meanwhile.
    QTRY_VERIFY(!boutonSigner());
    QCOMPARE(ecran->findChild<QLabel*>(u"etatSignataire"_s)->text(),
             u"Signature en attente de synchronisation"_s);
    // The owner goes back to the list: the replay itself has the contract signed.
    routeur().pop();
    QTRY_COMPARE(routeur().emplacement(), u"/contrats"_s);

    // Once the server answers, the queued signature is replayed: the image is uploaded and the contract
    // records the signer, the contract's screen closed.
    demarrerServeur();
    QTRY_VERIFY_WITH_TIMEOUT(enLigne(), delaiDetectionMs);
    const auto signe = [&] {
        try {
            BaseDocuments& d = kit->documents();
            const QString chemin = u"boutiques/%1/contrats/%2"_s.arg(boutique, contrat);
            return AppContrat::depuisFirestore(
                       contrat, attendre(d.lire(d.document(chemin), SourceLecture::Serveur)).donnees())
                .signataires.value(0)
                .estSigne();
        } catch (const ErreurCloud&) {
            return false;
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT(signe(), 2 * delaiDetectionMs);
}

QTEST_MAIN(TestServeurBoutique)
#include "test_serveur_boutique.moc"
