/*
 * Drives the countries administration screen and its data layer through Qt Test against an
 * embedded backend, covering starter data, creation and editing, access by account type, and the
 * migration that writes pays_code on boutiques and reseau documents. A test usually seeds
 * documents, signs in with chosen claims, opens the screen, then clicks widgets found by object
 * name and compares both the displayed text and the stored documents. Some tests skip the screen
 * and call PaysRepository directly. The session, the provider container and the screen are rebuilt
 * around each test and must be released in reverse order, since each borrows from the one before.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "app/core/repositories/reference/pays_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/reference/migration_pays.h"
#include "app/domain/pays/saisie_pays.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/screens/reference/pays_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "backend/functions/administration/fonctions_pays.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The countries administration screen and the country-code migration against the real backend.
class TestPaysScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each of the test slots below, so no account,
    // document or widget carries over from one test to the next.
    void init();
    void cleanup();

    void semisEtDialogue();
    void creationDevanceeParUnAutre();
    void sansUtilisateurNiMigrationPourDelegue();
    void ecrituresDuReferentielSelonLeCompte();
    void migrationDeBoutEnBout();
    void migrationPlafonneeEtBaseChangee();
    void fonctionsReserveesAuSupraAdmin();

private:
    // These helpers are plain methods, not slots, so Qt Test does not run them as tests.
    void ouvrirEcran();
    QStringList titres() const;
    QPushButton* ligne(const QString& titre) const;
    // Returns null when no such button exists, whereas texte dereferences its result at once and
    // so needs a label that is already there.
    QPushButton* bouton(const QString& nom) const { return m_ecran->findChild<QPushButton*>(nom); }
    QString texte(const QString& nom) const { return m_ecran->findChild<QLabel*>(nom)->text(); }
    bool visible(const QString& nom) const;
    static QLineEdit* saisie(QWidget* dialogue, const QString& nom);
    static QStringList textes(QWidget* dialogue);
    static void cliquer(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    void semerMigration();
    void regler(ParametresMigrationPays parametres);

    // Declaration order matters: members are destroyed from last to first, so the screen goes
    // before the container and the container before the session, as in cleanup.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<PaysScreen> m_ecran;
};

void TestPaysScreen::init()
{
    // A fixed device id keeps the tests independent of the machine; cleanup withdraws it.
    AppareilIdService::definirPourTests(QStringLiteral("appareil-essai"));
    m_session = std::make_unique<SessionBackend>();
    // The project and the root URL come from the backend just started, so the session has to exist
    // before the REST configuration is filled in.
    QSettings().setValue(QStringLiteral("rest/projet"), m_session->backend().options().projet);
    ConfigurationRest::definirRacine(m_session->backend().options().urlBackend);
    KitCloud* kit = &m_session->kit();
    // REST calls ask for the token each time through this function, so they follow sign-ins and
    // sign-outs made during a test. It holds a raw pointer into m_session and must be removed
    // before the session is destroyed.
    ConfigurationRest::definirSourceJeton(
        [kit]() -> QCoro::Task<QString> { co_return co_await kit->auth().jetonId(); });
    m_conteneur = std::make_unique<Conteneur>();
}

void TestPaysScreen::cleanup()
{
    // The screen was built on a reference to the container, so it goes first. The token source is
    // cleared before the session because its lambda points at the session's kit.
    m_ecran.reset();
    m_conteneur.reset();
    ConfigurationRest::definirSourceJeton({});
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestPaysScreen::ouvrirEcran()
{
    // Tests call this after seeding and, where an account is needed, after signing in, so the
    // screen starts with that state. It must be shown, because visible() relies on isVisible(),
    // which is false for the children of a hidden window.
    m_ecran = std::make_unique<PaysScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

QStringList TestPaysScreen::titres() const
{
    // Titles come in the order of the widget tree, which is what titres().first() compares, not in
    // an order computed from positions on screen.
    QStringList t;
    for (QPushButton* l : m_ecran->findChildren<QPushButton*>(QStringLiteral("lignePays")))
        t << l->findChild<QLabel*>(QStringLiteral("titrePays"))->text();
    return t;
}

QPushButton* TestPaysScreen::ligne(const QString& titre) const
{
    // Matches the full "code · name" title and gives null when no row has it, so the result can
    // serve directly as the condition of a QTRY_VERIFY. Rows should be looked up again after a
    // list update instead of being kept.
    for (QPushButton* l : m_ecran->findChildren<QPushButton*>(QStringLiteral("lignePays")))
        if (l->findChild<QLabel*>(QStringLiteral("titrePays"))->text() == titre)
            return l;
    return nullptr;
}

bool TestPaysScreen::visible(const QString& nom) const
{
    // A missing widget and a hidden one both count as not visible, so a negative check passes in
    // either case.
    QWidget* w = m_ecran->findChild<QWidget*>(nom);
    return w && w->isVisible();
}

QLineEdit* TestPaysScreen::saisie(QWidget* dialogue, const QString& nom)
{
    // The object name belongs to the field's outer widget; the editable line inside it is called
    // "saisie" in each field. Both must exist, since neither lookup is checked for null.
    return dialogue->findChild<QWidget*>(nom)->findChild<QLineEdit*>(QStringLiteral("saisie"));
}

QStringList TestPaysScreen::textes(QWidget* dialogue)
{
    // findChildren also returns hidden widgets, so the text of folded sections is included. Button
    // texts are added because some of the wording, such as section headings, may be carried by
    // buttons rather than labels.
    QStringList t;
    for (QLabel* l : dialogue->findChildren<QLabel*>())
        t << l->text();
    for (QAbstractButton* b : dialogue->findChildren<QAbstractButton*>())
        t << b->text();
    return t;
}

void TestPaysScreen::regler(ParametresMigrationPays parametres)
{
    // Registers the country functions again with other limits, replacing those in place, and does
    // so through executer so that the registry is touched in the server's own context. The lambda
    // borrows parametres by reference, so it has to have run before this method returns.
    m_session->backend().serveur().executer(
        [&](ServeurBackend& s) { enregistrerFonctionsPays(s.services().fonctions(), parametres); });
}

void TestPaysScreen::semisEtDialogue()
{
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    // Only these two currencies exist, which is why the dialog's list later holds exactly
    // "Aucune", XAF and XOF, and why Cameroun can show XAF.
    m_session->semer(QStringLiteral("devises/XAF"), Carte{{"nom", "Franc CFA (BEAC)"}});
    m_session->semer(QStringLiteral("devises/XOF"), Carte{{"nom", "Franc CFA (BCEAO)"}});
    ouvrirEcran();
    QTRY_VERIFY(visible(QStringLiteral("aucunPays")));

    cliquer(bouton(QStringLiteral("initialiser")));
    // The writes and the list refresh arrive asynchronously, so QTRY macros keep the event loop
    // turning until the value matches or the time runs out. A plain QCOMPARE here would read the
    // screen too early.
    QTRY_COMPARE(texte(QStringLiteral("information")), QStringLiteral("17 pays créé(s)."));
    QTRY_COMPARE(titres().size(), 17);
    QCOMPARE(titres().first(), QStringLiteral("BF · Burkina Faso"));
    QCOMPARE(
        ligne(QStringLiteral("CM · Cameroun"))->findChild<QLabel*>(QStringLiteral("sousTitreCarte"))->text(),
        QStringLiteral("+237 · XAF"));
    QCOMPARE(
        ligne(QStringLiteral("CD · RD Congo"))->findChild<QLabel*>(QStringLiteral("sousTitreCarte"))->text(),
        QStringLiteral("+243 · sans devise"));
    capturerEcran(m_ecran.get(), QStringLiteral("pays_screen"));
    // Seeding twice must be harmless: the second run finds the 17 countries present and creates
    // none.
    cliquer(bouton(QStringLiteral("initialiser")));
    QTRY_COMPARE(texte(QStringLiteral("information")),
                 QStringLiteral("Aucun pays à créer : les 17 pays de départ existent déjà."));

    // Creation: the code is upper-cased; a listed code is refused in the dialog.
    cliquer(bouton(QStringLiteral("ajouter")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QDialog* dialogue = m_ecran->dialogue();
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Nouveau pays"));
    QCOMPARE(saisie(dialogue, QStringLiteral("langue"))->text(), QStringLiteral("fr"));
    // The leading space and lower case are deliberate: " cm" has to be normalised to CM before it
    // can collide with the listed country.
    QTest::keyClicks(saisie(dialogue, QStringLiteral("code")), QStringLiteral(" cm"));
    QTest::keyClicks(saisie(dialogue, QStringLiteral("nom")), QStringLiteral("Cameroun bis"));
    QTest::keyClicks(saisie(dialogue, QStringLiteral("indicatif")), QStringLiteral("+237"));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    // No waiting is needed, because the dialog refuses the code itself during the click. It stays
    // open, so the same fields are then refilled.
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Ce code existe déjà dans le référentiel."));
    // Spaces around the code and the name must be dropped: "za " is stored under pays/ZA and the
    // row reads "ZA · Afrique du Sud".
    saisie(dialogue, QStringLiteral("code"))->setText(QStringLiteral("za "));
    saisie(dialogue, QStringLiteral("nom"))->setText(QStringLiteral(" Afrique du Sud "));
    saisie(dialogue, QStringLiteral("indicatif"))->setText(QStringLiteral("+27"));
    auto* devise = dialogue->findChild<QComboBox*>(QStringLiteral("devise"));
    QCOMPARE(devise->itemText(0), QStringLiteral("Aucune"));
    QCOMPARE(devise->itemText(1), QStringLiteral("XAF"));
    QCOMPARE(devise->itemText(2), QStringLiteral("XOF"));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_VERIFY(ligne(QStringLiteral("ZA · Afrique du Sud")));
    const Carte za = *m_session->lireStocke(QStringLiteral("pays/ZA"));
    QCOMPARE(za.valeur("code"), Valeur("ZA"));
    QCOMPARE(za.valeur("langue_defaut"), Valeur("fr"));
    // Optional values left unset are absent from the document, not stored as empty strings. The
    // currency was left on "Aucune", so it has no field either.
    QVERIFY(!za.contient("drapeau"));
    QVERIFY(!za.contient("devise_code_defaut"));

    // A country whose currency is gone opens on "Aucune"; saving deletes its currency.
    m_session->effacer(QStringLiteral("devises/XAF"));
    // Waits until the row accepts clicks, since a click on a disabled widget would be ignored and
    // no dialog would open.
    QTRY_VERIFY(estActif(ligne(QStringLiteral("CM · Cameroun"))));
    cliquer(ligne(QStringLiteral("CM · Cameroun")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    // Fetched again because this is a new dialog; the pointer from the creation step must not be
    // reused.
    dialogue = m_ecran->dialogue();
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Modifier le pays"));
    // The code is also the document id, pays/CM, so it is locked when editing.
    QVERIFY(!saisie(dialogue, QStringLiteral("code"))->isEnabled());
    QCOMPARE(dialogue->findChild<QComboBox*>(QStringLiteral("devise"))->currentText(),
             QStringLiteral("Aucune"));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_COMPARE(
        ligne(QStringLiteral("CM · Cameroun"))->findChild<QLabel*>(QStringLiteral("sousTitreCarte"))->text(),
        QStringLiteral("+237 · sans devise"));
    QTRY_VERIFY(!m_session->lireStocke(QStringLiteral("pays/CM"))->contient("devise_code_defaut"));
    // Saving must leave fields the form was not asked to change: the flag written by the starter
    // data survives while the currency field is deleted.
    QCOMPARE(m_session->lireStocke(QStringLiteral("pays/CM"))->valeur("drapeau"),
             Valeur(QStringLiteral("🇨🇲")));
}

void TestPaysScreen::creationDevanceeParUnAutre()
{
    m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    m_session->semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"indicatif", "+237"}});
    ouvrirEcran();
    QTRY_VERIFY(ligne(QStringLiteral("CM · Cameroun")));
    cliquer(bouton(QStringLiteral("ajouter")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QDialog* dialogue = m_ecran->dialogue();
    QTest::keyClicks(saisie(dialogue, QStringLiteral("code")), QStringLiteral("TT"));
    QTest::keyClicks(saisie(dialogue, QStringLiteral("nom")), QStringLiteral("Terre"));
    QTest::keyClicks(saisie(dialogue, QStringLiteral("indicatif")), QStringLiteral("+99"));
    // The other country is stored once the form is already open and filled, just before
    // validation. The refusal therefore comes from the write and appears on the screen after the
    // dialog has closed, unlike the duplicate caught inside the dialog in semisEtDialogue. The
    // stored name must remain "Autre".
    m_session->semer(QStringLiteral("pays/TT"), Carte{{"nom", "Autre"}, {"indicatif", "+98"}});
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_COMPARE(texte(QStringLiteral("erreurEcran")),
                 QStringLiteral("Ce code existe déjà : aucun pays créé."));
    QVERIFY(!m_ecran->dialogue());
    QCOMPARE(m_session->lireStocke(QStringLiteral("pays/TT"))->valeur("nom"), Valeur("Autre"));
}

void TestPaysScreen::sansUtilisateurNiMigrationPourDelegue()
{
    m_session->semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"indicatif", "+237"}});
    m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    ouvrirEcran();
    QTRY_VERIFY(ligne(QStringLiteral("CM · Cameroun")));
    QTRY_VERIFY(estActif(bouton(QStringLiteral("ajouter"))));
    // The row and the active button are awaited first, so these absences are checked on a loaded
    // screen and not on one still starting up.
    for (const char* nom :
         {"simuler", "voirResultat", "appliquer", "erreurSimulation", "reessayer", "erreurApplication"})
        QVERIFY2(!visible(QString::fromLatin1(nom)), nom);

    // Signed out meanwhile: the list stays, nothing can be changed.
    m_session->deconnecter();
    QTRY_VERIFY(!bouton(QStringLiteral("ajouter"))->isEnabled());
    QVERIFY(ligne(QStringLiteral("CM · Cameroun")));
    QVERIFY(!bouton(QStringLiteral("ajouter"))->isEnabled());
    QVERIFY(!bouton(QStringLiteral("initialiser"))->isEnabled());
    QVERIFY(!ligne(QStringLiteral("CM · Cameroun"))->isEnabled());
    // Checks the effect as well as the disabled state: a click must not open the dialog.
    cliquer(bouton(QStringLiteral("ajouter")));
    QVERIFY(!m_ecran->dialogue());
}

void TestPaysScreen::ecrituresDuReferentielSelonLeCompte()
{
    PaysRepository depot(m_session->kit().documents());
    SaisiePays saisie{QStringLiteral("ZA"),
                      QStringLiteral("Afrique du Sud"),
                      QStringLiteral("+27"),
                      QStringLiteral("en"),
                      std::nullopt,
                      false,
                      true};
    // Turns a failed task into true and a successful one into false. Only Erreur is caught, so an
    // exception of another type escapes and fails the test instead of passing for a refusal.
    const auto refuse = [](auto tache) {
        try {
            attendre(std::move(tache));
        } catch (const Erreur& e) {
            return e.what() != nullptr;
        }
        return false;
    };
    const RefDocument rand = m_session->kit().documents().document(QStringLiteral("devises/ZAR"));
    m_session->connecterNouveauCompte();
    // An account without claims is refused for both collections. The stored state is read
    // afterwards to prove that nothing was written despite the error.
    QVERIFY(refuse(depot.creerPays(QStringLiteral("x"), saisie)));
    QVERIFY(refuse(m_session->kit().documents().definir(rand, Carte{{"nom", "Rand"}})));
    QVERIFY(!m_session->lireStocke(QStringLiteral("pays/ZA")));
    QVERIFY(!m_session->lireStocke(QStringLiteral("devises/ZAR")));
    m_session->deconnecter();

    const QString delegue = m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    QVERIFY(attendre(depot.creerPays(delegue, saisie)));
    // A second creation of the same code is not an error: it returns false and leaves the first
    // document alone, which lets the caller tell "already exists" from a failure.
    QVERIFY(!attendre(depot.creerPays(delegue, saisie)));
    QCOMPARE(m_session->lireStocke(QStringLiteral("pays/ZA"))->valeur("auteur_id"), Valeur(delegue));
    attendre(m_session->kit().documents().definir(rand, Carte{{"nom", "Rand"}}));
    // The currency document holds only a name, so the code ZAR can come only from its id.
    QCOMPARE(attendre(depot.lireCodesDevises()), QSet<QString>{QStringLiteral("ZAR")});
}

void TestPaysScreen::semerMigration()
{
    // A fixed past timestamp shows later whether the migration touches modif_timestamp.
    const Horodatage avant(1700000000, 0);
    // Boutiques: b1 and b2 convert by name (CM, CI), b3 by a correction (CD), b4 because its
    // country is empty (CM), and b5 already has its code. That makes four to write and one to
    // skip.
    m_session->semer(QStringLiteral("boutiques/b1"),
                     Carte{{"nom_enc", "Chez Paul"}, {"pays", "Cameroun"}, {"modif_timestamp", avant}});
    m_session->semer(QStringLiteral("boutiques/b2"),
                     Carte{{"nom_enc", "Bazar"}, {"pays", "CÔTE D’IVOIRE"}, {"modif_timestamp", avant}});
    m_session->semer(QStringLiteral("boutiques/b3"),
                     Carte{{"nom_enc", "Kin"}, {"pays", "RDC"}, {"modif_timestamp", avant}});
    m_session->semer(QStringLiteral("boutiques/b4"),
                     Carte{{"nom_enc", "Vide"}, {"pays", ""}, {"modif_timestamp", avant}});
    m_session->semer(QStringLiteral("boutiques/b5"),
                     Carte{{"nom_enc", "Déjà"}, {"pays", "Gabon"}, {"pays_code", "GA"}});
    // Reseau: a1 is ambiguous, a2 unknown, a3 has a number instead of text, and a4 has no country
    // at all. Only a4 converts, to CM; the number in a3 is displayed as "(vide)" yet counted as
    // unknown, so a wrong type is not treated like a missing value.
    m_session->semer(QStringLiteral("reseau/a1"),
                     Carte{{"nom", "Dealer"}, {"pays", "Congo"}, {"type", "dealer"}});
    m_session->semer(QStringLiteral("reseau/a2"),
                     Carte{{"nom", "Perdu"}, {"pays", "Atlantide"}, {"type", "agent"}});
    m_session->semer(QStringLiteral("reseau/a3"), Carte{{"nom", "Chiffre"}, {"pays", 5}, {"type", "agent"}});
    m_session->semer(QStringLiteral("reseau/a4"), Carte{{"nom", "Sans pays"}, {"type", "agent"}});
}

void TestPaysScreen::migrationDeBoutEnBout()
{
    semerMigration();
    // Only CM exists in the reference list here, yet CI and CD are written too: the conversion
    // does not depend on the pays documents.
    m_session->semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"indicatif", "+237"}});
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrirEcran();
    QTRY_VERIFY(visible(QStringLiteral("simuler")));
    QVERIFY(!visible(QStringLiteral("appliquer")));
    cliquer(bouton(QStringLiteral("simuler")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QDialog* dialogue = m_ecran->dialogue();
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Simulation de la migration"));
    const QStringList t = textes(dialogue);
    // The counts follow from semerMigration: 5 boutiques and 4 reseau documents read, one
    // ambiguous (a1), two unknown (a2 and a3).
    for (const QString& attendu :
         {QStringLiteral("Simulation : rien n'a été modifié."), QStringLiteral("5 document(s) lu(s)"),
          QStringLiteral("4 document(s) lu(s)"), QStringLiteral("Convertis (table officielle)"),
          QStringLiteral("Corrigés (corrections / pays vide)"), QStringLiteral("Total à convertir"),
          QStringLiteral("« RDC » → CD : 1"), QStringLiteral("«  » → CM : 1"),
          QStringLiteral("a1 · Dealer · pays : Congo · dealer"),
          QStringLiteral("a3 · Chiffre · pays : (vide) · agent"), QStringLiteral("Atlantide : 1"),
          QStringLiteral("Ambigus (1)"), QStringLiteral("Inconnus (2)")})
        QVERIFY2(t.contains(attendu), qPrintable(attendu));
    QVERIFY(!t.contains(QStringLiteral("Lecture limitée aux 1000 premiers documents : il en reste à lire.")));
    // Unfolds the sections for the screenshot only; the texts were already checked while folded.
    // Processing events lets the layout settle before the capture.
    for (QAbstractButton* bloc : dialogue->findChildren<QAbstractButton*>(QStringLiteral("bloc")))
        bloc->setChecked(true);
    dialogue->resize(800, 760);
    QCoreApplication::processEvents();
    capturerEcran(dialogue, QStringLiteral("pays_simulation"));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("fermer")));
    QTRY_VERIFY(!m_ecran->dialogue());
    QTRY_VERIFY(visible(QStringLiteral("appliquer")));
    QVERIFY(visible(QStringLiteral("voirResultat")));

    // The typed confirmation: "Appliquer" follows every keystroke; the text goes with the dialog.
    cliquer(bouton(QStringLiteral("appliquer")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    dialogue = m_ecran->dialogue();
    QCOMPARE(
        dialogue->findChild<QLabel*>(QStringLiteral("resumeEcritures"))->text(),
        QStringLiteral("Le champ pays_code va être écrit sur :\n• 4 boutique(s)\n• 1 acteur(s) du réseau"));
    auto* appliquer = dialogue->findChild<BoutonApp*>(QStringLiteral("valider"));
    QLineEdit* confirmation = saisie(dialogue, QStringLiteral("confirmation"));
    QVERIFY(!appliquer->isEnabled());
    // The button needs the exact word: "MIGRE" is too short, "MIGRER" enables it and "MIGRER."
    // disables it again. Outer spaces are tolerated, as the second attempt with " MIGRER " shows.
    QTest::keyClicks(confirmation, QStringLiteral("MIGRE"));
    QVERIFY(!appliquer->isEnabled());
    QTest::keyClicks(confirmation, QStringLiteral("R"));
    QVERIFY(appliquer->isEnabled());
    QTest::keyClicks(confirmation, QStringLiteral("."));
    QVERIFY(!appliquer->isEnabled());
    QTest::keyClick(confirmation, Qt::Key_Escape);
    QTRY_VERIFY(!m_ecran->dialogue());
    cliquer(bouton(QStringLiteral("appliquer")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    dialogue = m_ecran->dialogue();
    QCOMPARE(saisie(dialogue, QStringLiteral("confirmation"))->text(), QString());
    QTest::keyClicks(saisie(dialogue, QStringLiteral("confirmation")), QStringLiteral(" MIGRER "));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    // Checks the object name because the confirmation dialog may still be the current one;
    // visibility alone could match it before the result arrives.
    QTRY_VERIFY(m_ecran->dialogue() &&
                m_ecran->dialogue()->objectName() == QStringLiteral("dialogueResultat"));
    dialogue = m_ecran->dialogue();
    QVERIFY(textes(dialogue).contains(QStringLiteral("Écrits : 4")));
    QVERIFY(textes(dialogue).contains(QStringLiteral("Sautés : 1")));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("conclusion"))->text(),
             QStringLiteral("Migration terminée. Relancez la simulation pour le vérifier : « Total à "
                            "convertir » doit être à 0."));
    // An application uses up the dry run it was based on, so another cannot start without a fresh
    // simulation.
    QVERIFY(!visible(QStringLiteral("appliquer")));

    // Only pays_code was written.
    const Carte b2 = *m_session->lireStocke(QStringLiteral("boutiques/b2"));
    // Comparing the whole document, not just the new field, makes an extra or altered field fail
    // the test, including a refreshed timestamp.
    QCOMPARE(b2, (Carte{{"nom_enc", "Bazar"},
                        {"pays", "CÔTE D’IVOIRE"},
                        {"modif_timestamp", Horodatage(1700000000, 0)},
                        {"pays_code", "CI"}}));
    QCOMPARE(m_session->lireStocke(QStringLiteral("boutiques/b3"))->valeur("pays_code"), Valeur("CD"));
    QCOMPARE(m_session->lireStocke(QStringLiteral("boutiques/b4"))->valeur("pays_code"), Valeur("CM"));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/a4"))->valeur("pays_code"), Valeur("CM"));
    // b5 keeps the code it had, and the ambiguous a1 is left without one instead of receiving a
    // guess.
    QCOMPARE(m_session->lireStocke(QStringLiteral("boutiques/b5"))->valeur("pays_code"), Valeur("GA"));
    QVERIFY(!m_session->lireStocke(QStringLiteral("reseau/a1"))->contient("pays_code"));

    // "Relancer la simulation": nothing left to write, so no application offered.
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("relancer")));
    QTRY_VERIFY(m_ecran->dialogue() &&
                m_ecran->dialogue()->objectName() == QStringLiteral("dialogueSimulation"));
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("fermer")));
    QTRY_VERIFY(visible(QStringLiteral("voirResultat")));
    QVERIFY(!visible(QStringLiteral("appliquer")));
}

void TestPaysScreen::migrationPlafonneeEtBaseChangee()
{
    semerMigration();
    m_session->semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"indicatif", "+237"}});
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    // The first value is the read limit, which the dialog repeats as "aux 2 premiers documents".
    // The dry run thus counts b1 and b2 only.
    regler({2, 100, 500});
    ouvrirEcran();
    QTRY_VERIFY(visible(QStringLiteral("simuler")));
    cliquer(bouton(QStringLiteral("simuler")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QVERIFY(textes(m_ecran->dialogue())
                .contains(QStringLiteral("Lecture limitée aux 2 premiers documents : il en reste à lire.")));
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("fermer")));
    QTRY_VERIFY(!m_ecran->dialogue());

    // The database changed since the dry run: refused, nothing written, a new dry run asked for.
    m_session->semer(QStringLiteral("boutiques/a0"), Carte{{"pays", "Atlantide"}});
    QTRY_VERIFY(visible(QStringLiteral("appliquer")));
    cliquer(bouton(QStringLiteral("appliquer")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QTest::keyClicks(saisie(m_ecran->dialogue(), QStringLiteral("confirmation")), QStringLiteral("MIGRER"));
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_VERIFY(visible(QStringLiteral("erreurApplication")));
    QVERIFY(
        texte(QStringLiteral("erreurApplication")).startsWith(QStringLiteral("L'application a échoué : ")));
    QVERIFY(texte(QStringLiteral("erreurApplication"))
                .endsWith(QStringLiteral("\nRelancez la simulation pour voir où en est la base.")));
    // The refusal discards the dry run as well, so neither applying it nor viewing it is offered
    // until another is made.
    QVERIFY(!visible(QStringLiteral("appliquer")));
    QVERIFY(!visible(QStringLiteral("voirResultat")));
    QVERIFY(!m_session->lireStocke(QStringLiteral("boutiques/a0"))->contient("pays_code"));

    // One write per call: each run reaches the documents still to code, until none is left.
    regler({3, 100, 1});
    PaysRepository depot(m_session->kit().documents());
    int appels = 0;
    for (;; ++appels) {
        // Stops the loop if the calls make no progress, instead of letting the test run forever.
        QVERIFY(appels < 20);
        const SimulationMigrationPays s = attendre(depot.simulerMigration());
        if (s.boutiques.aConvertir() + s.reseau.aConvertir() == 0)
            break;
        // The counts just simulated are sent back as the expected ones; the server refuses when
        // they no longer match, so each application needs its own dry run.
        const ResultatApplicationPays r =
            attendre(depot.appliquerMigration(s.boutiques.aConvertir(), s.reseau.aConvertir()));
        QCOMPARE(r.boutiques.ecrits + r.reseau.ecrits, 1);
        if (s.boutiques.aConvertir() + s.reseau.aConvertir() > 1)
            QVERIFY(r.resteAFaire);
    }
    // Four single writes code b1 to b4. Coded documents make room for later ones, so the reads go
    // a0 b1 b2, then a0 b2 b3, and so on. In reseau, a1 to a3 cannot be converted and fill the
    // three places, so a4 is not counted and the loop ends without it.
    QCOMPARE(appels, 4);
    for (const char* chemin : {"boutiques/b1", "boutiques/b2", "boutiques/b3", "boutiques/b4"})
        QVERIFY2(m_session->lireStocke(QString::fromLatin1(chemin))->contient("pays_code"), chemin);

    // The screen's report of a capped call.
    m_session->semer(QStringLiteral("boutiques/c1"), Carte{{"pays", "Togo"}});
    m_session->semer(QStringLiteral("boutiques/c2"), Carte{{"pays", "Niger"}});
    cliquer(bouton(QStringLiteral("simuler")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("fermer")));
    QTRY_VERIFY(visible(QStringLiteral("appliquer")));
    cliquer(bouton(QStringLiteral("appliquer")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    QTest::keyClicks(saisie(m_ecran->dialogue(), QStringLiteral("confirmation")), QStringLiteral("MIGRER"));
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_VERIFY(m_ecran->dialogue() &&
                m_ecran->dialogue()->objectName() == QStringLiteral("dialogueResultat"));
    QVERIFY(textes(m_ecran->dialogue()).contains(QStringLiteral("Restants : 1")));
    QVERIFY(m_ecran->dialogue()
                ->findChild<QLabel*>(QStringLiteral("conclusion"))
                ->text()
                .startsWith(QStringLiteral(
                    "Tout n'a pas été traité. Relancez la simulation, puis appliquez de nouveau")));
}

void TestPaysScreen::fonctionsReserveesAuSupraAdmin()
{
    PaysRepository depot(m_session->kit().documents());
    m_session->connecterNouveauCompte();
    // Both calls must be refused with the same status. The counts 0 and 0 do not matter, because
    // the permission is checked before they could be of use.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                attendre(depot.simulerMigration());
            else
                attendre(depot.appliquerMigration(0, 0));
            QFAIL("accepted");
        } catch (const CloudFunctionRestException& e) {
            QCOMPARE(e.statut(), QStringLiteral("PERMISSION_DENIED"));
        }
    }

    // The arguments as the server receives them.
    Valeur recu;
    m_session->backend().serveur().executer([&](ServeurBackend& s) {
        // Takes the place of the real function under the same name. It makes no permission check,
        // which is why the ordinary account still signed in gets through.
        s.services().fonctions().enregistrer(QStringLiteral("appliquerMigrationPays"),
                                             [&recu](ContexteFonction&, const Valeur& donnees) {
                                                 recu = donnees;
                                                 return Valeur(Carte());
                                             });
    });
    // Two different numbers reveal swapped arguments. The empty reply also shows that a missing
    // "remaining" indication is read as false.
    const ResultatApplicationPays r = attendre(depot.appliquerMigration(12, 3));
    QVERIFY(!r.resteAFaire);
    QCOMPARE(recu, Valeur(Carte{{"attendu", Carte{{"boutiques", 12}, {"reseau", 3}}}}));
}

// QTEST_MAIN supplies the application object that widgets need. The .moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp; without it the test would not link.
QTEST_MAIN(TestPaysScreen)
#include "test_pays_screen.moc"
