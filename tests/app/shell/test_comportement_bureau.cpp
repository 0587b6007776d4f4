#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/reglages.h"
#include "app/data/repositories/boutique/boutique_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/data/sources/contexte_application.h"
#include "app/main.h"
#include "app/presentation/demarrage/demarrage_application.h"
#include "app/presentation/fenetre/geometrie_fenetre.h"
#include "app/presentation/providers/boutique/boutique_repository_provider.h"
#include "app/presentation/providers/session/user_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/dialogue_mot_de_passe_oublie.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/system/connectivite.h"
#include "platform/system/dossiers.h"
#include "platform/system/stockage_securise.h"
#include "platform/ui/barre_message.h"
#include "tests/app/shell/proprietaire_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

using namespace Qt::StringLiterals;

// What a desktop user expects of the window, through the real start-up, router and embedded backend:
// back navigation, Enter on forms and dialogs, a window that fits the screen.
class TestComportementBureau final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void retourSurPageEmpilee_data();
    void retourSurPageEmpilee();
    void retourSurBarreTardive();
    void entreeConnecte();
    void entreeSurLaCaseInscrit();
    void entreeEnvoieMotDePasseOublie();
    void geometrieOuverture_data();
    void geometrieOuverture();
    void fenetreRestaureeBornee();
    void capturesAuxDeuxTailles();
    void dialoguesQtEnFrancais(); // last: the translations stay installed

private:
    Routeur& routeur() { return *m_demarrage->conteneur()->lire(appRouterProvider); }
    QWidget* fenetre() { return m_demarrage->fenetre(); }

    QTemporaryDir m_dossier;
    std::unique_ptr<DemarrageApplication> m_demarrage;
};

void TestComportementBureau::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(u"talvo-test-comportement-bureau"_s);
    definirDossierDocuments(m_dossier.filePath(u"documents"_s));
    QSettings().clear();
    // No case here waits for a silent server: the limit only has to outlast a loaded machine's password
    // checks (more than 15 s was seen at a load of 30).
    QSettings().setValue(u"backend/delai_reponse_ms"_s, 60000);
    AppareilIdService::definirPourTests(std::nullopt);
    OptionsDemarrage o;
    o.dossierBackend = m_dossier.filePath(u"backend"_s);
    o.creerStockage = [] { return std::unique_ptr<StockageSecurise>(new StockageSecuriseMemoire); };
    o.creerConnectivite = [] { return std::unique_ptr<SourceConnectivite>(new SourceConnectiviteManuelle); };
    m_demarrage = std::make_unique<DemarrageApplication>(o);
    attendre(m_demarrage->demarrer());
    QVERIFY(fenetre());
    fenetre()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre()));
}

void TestComportementBureau::init()
{
    routeur().go(u"/login"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/login"_s);
}

void TestComportementBureau::cleanupTestCase()
{
    m_demarrage.reset();
    QSettings().clear();
}

void TestComportementBureau::retourSurPageEmpilee_data()
{
    QTest::addColumn<QString>("retour");
    QTest::newRow("flèche de la barre") << u"bouton"_s;
    QTest::newRow("Échap") << u"echap"_s;
    QTest::newRow("Alt+Gauche") << u"alt-gauche"_s;
}

// The client sign-in link pushes its screen: its bar has the back arrow, the bottom page has none, and
// each way back pops it.
void TestComportementBureau::retourSurPageEmpilee()
{
    QFETCH(QString, retour);
    QWidget* connexion = routeur().ecranCourant();
    QVERIFY(!connexion->findChild<QWidget*>(u"boutonRetour"_s));

    QTest::mouseClick(connexion->findChild<QWidget*>(u"lienEspaceClient"_s), Qt::LeftButton);
    QTRY_COMPARE(routeur().profondeur(), 2);
    QWidget* cadre = routeur().ecranCourant();
    QCOMPARE(cadre->objectName(), u"clientLoginScreen"_s);
    QWidget* fleche = cadre->findChild<QWidget*>(u"boutonRetour"_s);
    QVERIFY(fleche);
    QTRY_VERIFY(fleche->isVisible());

    if (retour == u"bouton")
        QTest::mouseClick(fleche, Qt::LeftButton);
    else if (retour == u"echap")
        QTest::keyClick(fenetre(), Qt::Key_Escape);
    else
        QTest::keyClick(fenetre(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(routeur().profondeur(), 1);
    QCOMPARE(routeur().emplacement(), u"/login"_s);

    // At the bottom of the stack, Esc does nothing.
    QTest::keyClick(fenetre(), Qt::Key_Escape);
    QCOMPARE(routeur().profondeur(), 1);
}

// A bar the pushed screen shows only later (its page rebuilt once its data arrived) gets the arrow too.
void TestComportementBureau::retourSurBarreTardive()
{
    auto* page = new QWidget;
    auto* disposition = new QVBoxLayout(page);
    routeur().pushPage(page);
    QTRY_COMPARE(routeur().profondeur(), 2);
    auto* barre = new BarreApplication(u"Plus tard"_s, page);
    disposition->addWidget(barre);
    barre->show();
    QWidget* fleche = nullptr;
    QTRY_VERIFY((fleche = barre->findChild<QWidget*>(u"boutonRetour"_s)));
    QTest::mouseClick(fleche, Qt::LeftButton);
    QTRY_COMPARE(routeur().profondeur(), 1);
}

// Enter in the password field signs in: an unknown account gets the sign-in's own refusal.
void TestComportementBureau::entreeConnecte()
{
    QWidget* connexion = routeur().ecranCourant();
    QLineEdit* email = connexion->findChild<QWidget*>(u"champEmail"_s)->findChild<QLineEdit*>(u"saisie"_s);
    QLineEdit* motDePasse =
        connexion->findChild<QWidget*>(u"champMotDePasse"_s)->findChild<QLineEdit*>(u"saisie"_s);
    QTest::keyClicks(email, u"personne@essai.fr"_s);
    QTest::keyClicks(motDePasse, u"secret1"_s);
    QTest::keyClick(motDePasse, Qt::Key_Return);
    QLabel* erreur = nullptr;
    for (QLabel* ligne : connexion->findChildren<QLabel*>(u"erreur"_s)) {
        if (!qobject_cast<AppTextField*>(ligne->parentWidget()))
            erreur = ligne;
    }
    QVERIFY(erreur);
    // The refusal comes after the backend's password check, slow on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(erreur->isVisible(), 30000);
    QVERIFY(!erreur->text().isEmpty());
    QVERIFY(!erreur->text().contains(u"Exception"_s));
}

// On the registration form, whose last field is the box accepting the terms, Enter on the ticked box
// registers: a malformed e-mail gets the registration's own refusal.
void TestComportementBureau::entreeSurLaCaseInscrit()
{
    routeur().go(u"/register"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/register"_s);
    QWidget* inscription = routeur().ecranCourant();
    const auto saisie = [inscription](const QString& champ) {
        return inscription->findChild<QWidget*>(champ)->findChild<QLineEdit*>(u"saisie"_s);
    };
    QTest::keyClicks(saisie(u"champEmail"_s), u"pas-une-adresse"_s);
    QTest::keyClicks(saisie(u"champMotDePasse"_s), u"secret1"_s);
    QTest::keyClicks(saisie(u"champNom"_s), u"Awa"_s);
    auto* caseAcceptation = inscription->findChild<QWidget*>(u"caseAcceptation"_s);
    QTest::keyClick(caseAcceptation, Qt::Key_Space);
    QTest::keyClick(caseAcceptation, Qt::Key_Return);
    QLabel* erreur = nullptr;
    for (QLabel* ligne : inscription->findChildren<QLabel*>(u"erreur"_s)) {
        if (!qobject_cast<AppTextField*>(ligne->parentWidget()))
            erreur = ligne;
    }
    QVERIFY(erreur);
    QTRY_COMPARE(erreur->text(), u"Email invalide."_s);
}

// Enter in the forgotten-password dialog sends (its default button is "Envoyer", not "Annuler").
void TestComportementBureau::entreeEnvoieMotDePasseOublie()
{
    QWidget* connexion = routeur().ecranCourant();
    QTest::mouseClick(connexion->findChild<QWidget*>(u"lienMotDePasseOublie"_s), Qt::LeftButton);
    DialogueMotDePasseOublie* dialogue = nullptr;
    QTRY_VERIFY((dialogue = connexion->findChild<DialogueMotDePasseOublie*>()) && dialogue->isVisible());
    QSignalSpy fini(dialogue, &QDialog::finished);
    QLineEdit* champ = dialogue->findChild<QWidget*>(u"champEmail"_s)->findChild<QLineEdit*>(u"saisie"_s);
    QTest::keyClicks(champ, u"oubli@essai.fr"_s);
    QTest::keyClick(champ, Qt::Key_Return);
    QTRY_COMPARE(fini.size(), 1);
    QCOMPARE(fini.front().front().toInt(), int(QDialog::Accepted));

    // Esc closes it as "Annuler".
    QTest::mouseClick(connexion->findChild<QWidget*>(u"lienMotDePasseOublie"_s), Qt::LeftButton);
    QTRY_VERIFY((dialogue = connexion->findChild<DialogueMotDePasseOublie*>()) && dialogue->isVisible());
    QSignalSpy annule(dialogue, &QDialog::finished);
    QTest::keyClick(dialogue, Qt::Key_Escape);
    QTRY_COMPARE(annule.size(), 1);
    QCOMPARE(annule.front().front().toInt(), int(QDialog::Rejected));
    QCOMPARE(routeur().profondeur(), 1);
}

void TestComportementBureau::geometrieOuverture_data()
{
    QTest::addColumn<QRect>("enregistree");
    QTest::addColumn<QList<QRect>>("ecrans");
    QTest::addColumn<QRect>("attendue");
    const QRect portable(0, 0, 1366, 740); // 1366×768 less a 28-pixel panel
    const QRect second(1366, 0, 1920, 1050);
    QTest::newRow("rien d'enregistré : bornée et centrée")
        << QRect() << QList<QRect>{portable} << QRect(35, 0, 1280, 692);
    QTest::newRow("enregistrée et visible : gardée")
        << QRect(100, 50, 1000, 600) << QList<QRect>{portable} << QRect(100, 50, 1000, 600);
    QTest::newRow("plus grande que l'écran : bornée")
        << QRect(0, 0, 1600, 1000) << QList<QRect>{portable} << QRect(35, 0, 1280, 692);
    QTest::newRow("sur un écran débranché : écran principal")
        << QRect(1500, 100, 1200, 800) << QList<QRect>{portable} << QRect(35, 0, 1280, 692);
    QTest::newRow("sur le second écran branché : gardée")
        << QRect(1500, 100, 1200, 800) << QList<QRect>{portable, second} << QRect(1500, 100, 1200, 800);
    QTest::newRow("petit écran") << QRect() << QList<QRect>{QRect(0, 0, 1024, 600)} << QRect(4, 0, 1008, 552);
    QTest::newRow("rien d'enregistré, grand écran : à (10, 10) en 1280×720")
        << QRect() << QList<QRect>{second} << QRect(1376, 10, 1280, 720);
}

void TestComportementBureau::geometrieOuverture()
{
    QFETCH(QRect, enregistree);
    QFETCH(QList<QRect>, ecrans);
    QFETCH(QRect, attendue);
    const QRect r = ::geometrieOuverture(enregistree, QRect(10, 10, 1280, 720), ecrans);
    QCOMPARE(r.size(), attendue.size());
    if (attendue == enregistree || attendue.topLeft() == ecrans.front().topLeft() + QPoint(10, 10))
        QCOMPARE(r, attendue);
    else
        QCOMPARE(r.center(), ecrans.front().center());
}

// A geometry stored larger than the screen opens clamped to the available area; the one the window has
// when it closes is stored.
void TestComportementBureau::fenetreRestaureeBornee()
{
    ecrireReglage(Reglages::geometrieFenetre, QRect(0, 0, 4000, 3000));
    ecrireReglage(Reglages::fenetreMaximisee, true);
    QWidget fenetreEssai;
    ouvrirFenetrePrincipale(&fenetreEssai);
    const QRect zone = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(!fenetreEssai.isMaximized());
    QVERIFY2(zone.contains(fenetreEssai.geometry()),
             qPrintable(u"%1 hors de %2"_s.arg(QVariant(fenetreEssai.geometry()).toString(),
                                               QVariant(zone).toString())));
    fenetreEssai.setGeometry(QRect(zone.topLeft() + QPoint(10, 10), QSize(300, 200)));
    fenetreEssai.close();
    QCOMPARE(lireReglage(Reglages::geometrieFenetre).size(), QSize(300, 200));
    QCOMPARE(lireReglage(Reglages::fenetreMaximisee), false);
}

namespace
{

// The main button of the screen, scrolled into view when it stands in a scroll area, lies inside the
// window.
bool boutonAtteignable(QWidget* fenetre, QWidget* ecran)
{
    QWidget* bouton = ecran->findChild<QWidget*>(u"boutonPrincipal"_s);
    if (!bouton)
        return true;
    for (QWidget* w = bouton->parentWidget(); w; w = w->parentWidget()) {
        if (auto* zone = qobject_cast<QScrollArea*>(w)) {
            zone->ensureWidgetVisible(bouton);
            break;
        }
    }
    const QRect dans(bouton->mapTo(fenetre, QPoint(0, 0)), bouton->size());
    return fenetre->rect().contains(dans) && bouton->isVisible();
}

// The widget and the named field that holds it.
QString nomDe(QWidget* w)
{
    QString nom = w->objectName();
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(u"qt_"_s))
            return nom + u" de "_s + p->objectName();
    }
    return nom;
}

// The first pair of fields reached by Tab out of visual order (top to bottom, left to right on one
// row), or empty when Tab follows what the user sees.
QString ecartTabulation(QWidget* ecran)
{
    QList<QWidget*> chaine;
    for (QWidget* w = ecran->nextInFocusChain(); w && w != ecran && chaine.size() < 500;
         w = w->nextInFocusChain()) {
        if (ecran->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chaine.append(w);
    }
    const auto cadre = [ecran](QWidget* w) { return QRect(w->mapTo(ecran, QPoint(0, 0)), w->size()); };
    for (qsizetype i = 1; i < chaine.size(); ++i) {
        const QRect a = cadre(chaine.at(i - 1));
        const QRect b = cadre(chaine.at(i));
        const bool memeLigne = qAbs(a.center().y() - b.center().y()) < qMin(a.height(), b.height()) / 2;
        const bool enOrdre = memeLigne ? b.left() > a.left() : b.center().y() > a.center().y();
        if (!enOrdre)
            return u"%1 puis %2"_s.arg(nomDe(chaine.at(i - 1)), nomDe(chaine.at(i)));
    }
    return {};
}

} // namespace

// Sign-in, registration, dashboard, my profile and shop creation at 1366×768 and at 1024×600, saved
// under build/screens/; each form's main button can be reached and Tab goes through the fields in the
// order they are shown.
void TestComportementBureau::capturesAuxDeuxTailles()
{
    const QList<QSize> tailles{QSize(1366, 768), QSize(1024, 600)};
    const auto capturer = [&](const QString& nom) {
        // Before any scrolling, which moves the fields but not the bar.
        const QString ecart = ecartTabulation(routeur().ecranCourant());
        QVERIFY2(ecart.isEmpty(), qPrintable(u"%1 : tabulation %2"_s.arg(nom, ecart)));
        for (const QSize& taille : tailles) {
            fenetre()->resize(taille);
            QTRY_COMPARE(fenetre()->size(), taille);
            QCoreApplication::processEvents();
            QVERIFY2(boutonAtteignable(fenetre(), routeur().ecranCourant()),
                     qPrintable(u"%1 à %2×%3"_s.arg(nom).arg(taille.width()).arg(taille.height())));
            QVERIFY(!capturerEcran(fenetre(), u"%1_%2x%3"_s.arg(nom).arg(taille.width()).arg(taille.height()))
                         .isEmpty());
        }
    };
    capturer(u"connexion"_s);
    routeur().go(u"/register"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/register"_s);
    capturer(u"inscription"_s);
    if (QTest::currentTestFailed())
        return;

    Conteneur& c = *m_demarrage->conteneur();
    KitCloud* kit = contexteApplication().kit;
    creerProprietaireEtBoutique(c, *kit, u"captures@essai.fr"_s, u"Awa Ngono"_s, u"Boutique Awa"_s);
    routeur().go(u"/dashboard"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        routeur().ecranCourant()->findChild<QWidget*>(u"entreesDashboard"_s) &&
            routeur().ecranCourant()->findChild<QWidget*>(u"entreesDashboard"_s)->isVisible(),
        30000);
    capturer(u"tableau_de_bord"_s);
    routeur().push(u"/mon-profil"_s);
    QTRY_COMPARE(routeur().ecranCourant()->objectName(), u"myProfileScreen"_s);
    capturer(u"mon_profil"_s);
    routeur().pop();
    routeur().push(u"/boutiques/nouvelle"_s);
    QTRY_COMPARE(routeur().emplacement(), u"/boutiques/nouvelle"_s);
    capturer(u"creation_boutique"_s);
    routeur().pop();
    attendre(kit->auth().deconnecter());
}

// Qt's own buttons and dialogs speak French once the installed Qt translations are loaded.
void TestComportementBureau::dialoguesQtEnFrancais()
{
    QVERIFY(installerTraductionsQt());
    QDialogButtonBox boutons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(boutons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Annuler"_s);
    QCOMPARE(boutons.button(QDialogButtonBox::Save)->text().remove(u'&'), u"Enregistrer"_s);
}

QTEST_MAIN(TestComportementBureau)
#include "test_comportement_bureau.moc"
