/*
 * Checks the currency list and its dialog, from the click down to the document stored under
 * `devises/`. A case seeds and signs in through the session, opens the screen on the container,
 * then finds cards, fields and buttons by object name. The signed-in account decides the outcome:
 * administrators can save, a plain account gets an error, and without an account no dialog opens.
 * When the collection is empty and an administrator is signed in, the screen ends up with four
 * currencies.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/presentation/screens/reference/devises_screen.h"
#include "app/presentation/screens/reference/dialogue_devise.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/state/conteneur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The currencies administration screen against the real backend, driven as a user would.
class TestDevisesScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ouvertureSurReferentielVide();
    void creationEtEdition();
    void decimales_data();
    void decimales();
    void echecDEnregistrementAffiche();
    void sansUtilisateurRienNeSeModifie();

private:
    void ouvrirEcran();
    QList<QPushButton*> cartes() const;
    QPushButton* carte(const QString& titre) const;
    QString sousTitre(const QString& titre) const;
    DialogueDevise* ouvrirCreation();
    static QLineEdit* saisie(QWidget* dialogue, const QString& nom);
    static void cliquer(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // Declared in order of dependence, so that even the default destruction would release the
    // screen first and the session last.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<DevisesScreen> m_ecran;
};

void TestDevisesScreen::init()
{
    // The fixed device id is set before anything is built. cleanup withdraws it with nullopt, so
    // it does not outlast the case.
    AppareilIdService::definirPourTests(QStringLiteral("appareil-essai"));
    m_session = std::make_unique<SessionBackend>();
    m_conteneur = std::make_unique<Conteneur>();
}

void TestDevisesScreen::cleanup()
{
    // The screen goes first because it was built on the container; the backend session goes last.
    m_ecran.reset();
    m_conteneur.reset();
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

// Assigning over an existing screen would build the new one before destroying the old, so a case
// that opens twice resets m_ecran first.
void TestDevisesScreen::ouvrirEcran()
{
    m_ecran = std::make_unique<DevisesScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Searched afresh at each call, so cards added or replaced since the last poll are seen.
QList<QPushButton*> TestDevisesScreen::cartes() const
{
    return m_ecran->findChildren<QPushButton*>(QStringLiteral("carteDevise"));
}

// The title has the form "CODE — Nom". Null when no card bears it, so the result can serve
// directly as a wait condition.
QPushButton* TestDevisesScreen::carte(const QString& titre) const
{
    for (QPushButton* c : cartes())
        if (c->findChild<QLabel*>(QStringLiteral("titreDevise"))->text() == titre)
            return c;
    return nullptr;
}

// Empty when the card is missing, which lets QTRY_COMPARE poll before the card exists.
QString TestDevisesScreen::sousTitre(const QString& titre) const
{
    QPushButton* c = carte(titre);
    return c ? c->findChild<QLabel*>(QStringLiteral("sousTitreCarte"))->text() : QString();
}

// Found in two steps: the inner line edit has the same name `saisie` in each field, so only the
// enclosing widget's name tells them apart.
QLineEdit* TestDevisesScreen::saisie(QWidget* dialogue, const QString& nom)
{
    return dialogue->findChild<QWidget*>(nom)->findChild<QLineEdit*>(QStringLiteral("saisie"));
}

DialogueDevise* TestDevisesScreen::ouvrirCreation()
{
    cliquer(m_ecran->findChild<QPushButton*>(QStringLiteral("ajouter")));
    // The dialog has to exist and be visible before keys are sent to it. Null after the time
    // limit, which callers check.
    if (!QTest::qWaitFor([this] { return m_ecran->dialogue() && m_ecran->dialogue()->isVisible(); }))
        return nullptr;
    return m_ecran->dialogue();
}

void TestDevisesScreen::ouvertureSurReferentielVide()
{
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrirEcran();
    // Checked without waiting: the loading indicator has to be there as soon as the screen is
    // shown, before the event loop delivers the list.
    QVERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("chargement"))->isVisible());
    // The case itself stores no currency, so these four come from opening the screen on an empty
    // collection.
    QTRY_COMPARE(cartes().size(), 4);
    QCOMPARE(sousTitre(QStringLiteral("XAF — Franc CFA (BEAC)")), QStringLiteral("Exemple : 125 450 FCFA"));
    QCOMPARE(carte(QStringLiteral("XAF — Franc CFA (BEAC)"))
                 ->findChild<QLabel*>(QStringLiteral("badgeStatut"))
                 ->text(),
             QStringLiteral("Actif"));
    capturerEcran(m_ecran.get(), QStringLiteral("devises_screen"));
}

void TestDevisesScreen::creationEtEdition()
{
    m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // No position or status is stored for this currency; the edition further down chooses both.
    m_session->semer(
        QStringLiteral("devises/EUR"),
        Carte{{"nom", "Euro"}, {"symbole", "€"}, {"decimales", 2}, {"separateur_milliers", " "}});
    ouvrirEcran();
    QTRY_VERIFY(carte(QStringLiteral("EUR — Euro")));

    DialogueDevise* dialogue = ouvrirCreation();
    QVERIFY(dialogue);
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Nouvelle devise"));
    QCOMPARE(saisie(dialogue, QStringLiteral("decimales"))->text(), QStringLiteral("0"));
    QCOMPARE(saisie(dialogue, QStringLiteral("separateur"))->text(), QStringLiteral(" "));
    QCOMPARE(dialogue->findChild<QComboBox*>(QStringLiteral("position"))->currentData().toString(),
             QStringLiteral("apres"));
    // Blanks are trimmed and letters put in capitals: " xaf " is stored as `devises/XAF`. With the
    // name still empty, the first attempt is refused.
    QTest::keyClicks(saisie(dialogue, QStringLiteral("code")), QStringLiteral(" xaf "));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Code et nom requis."));
    QVERIFY(dialogue->isVisible());
    // The dialog stayed open and kept the code, so only the missing fields are typed before trying
    // again.
    QTest::keyClicks(saisie(dialogue, QStringLiteral("nom")), QStringLiteral(" Franc CFA (BEAC) "));
    QTest::keyClicks(saisie(dialogue, QStringLiteral("symbole")), QStringLiteral(" FCFA"));
    // Return in a field submits the dialog just as the button does.
    QTest::keyClick(saisie(dialogue, QStringLiteral("symbole")), Qt::Key_Return);
    QTRY_COMPARE(sousTitre(QStringLiteral("XAF — Franc CFA (BEAC)")),
                 QStringLiteral("Exemple : 125 450 FCFA"));
    const Carte xaf = *m_session->lireStocke(QStringLiteral("devises/XAF"));
    QCOMPARE(xaf.valeur("nom"), Valeur("Franc CFA (BEAC)"));
    QCOMPARE(xaf.valeur("symbole"), Valeur("FCFA"));
    // The separator is not trimmed like the name and symbol: a single space is a meaningful value
    // here.
    QCOMPARE(xaf.valeur("separateur_milliers"), Valeur(" "));

    // Edition: the code stays, the other fields are saved.
    QTRY_VERIFY(estActif(carte(QStringLiteral("EUR — Euro"))));
    cliquer(carte(QStringLiteral("EUR — Euro")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    dialogue = m_ecran->dialogue();
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Modifier la devise"));
    // The code is the document's key, so it cannot be changed in an edition.
    QVERIFY(!saisie(dialogue, QStringLiteral("code"))->isEnabled());
    QCOMPARE(saisie(dialogue, QStringLiteral("decimales"))->text(), QStringLiteral("2"));
    auto* position = dialogue->findChild<QComboBox*>(QStringLiteral("position"));
    // Chosen by the stored value through findData, so the test does not depend on the displayed
    // label.
    position->setCurrentIndex(position->findData(QStringLiteral("avant")));
    auto* statut = dialogue->findChild<QComboBox*>(QStringLiteral("statut"));
    statut->setCurrentIndex(statut->findData(QStringLiteral("inactif")));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    // The symbol moves in front and the two decimals appear after a comma, where XAF with 0
    // decimals shows "125 450 FCFA".
    QTRY_COMPARE(sousTitre(QStringLiteral("EUR — Euro")), QStringLiteral("Exemple : € 125 450,00"));
    QCOMPARE(carte(QStringLiteral("EUR — Euro"))->findChild<QLabel*>(QStringLiteral("badgeStatut"))->text(),
             QStringLiteral("Inactif"));
}

// `enregistrees` is compared only when the input is accepted; in the refused rows its 0 is not
// used.
void TestDevisesScreen::decimales_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<qint64>("enregistrees");
    QTest::addColumn<bool>("refusee");
    // Text that is not a whole number counts as 0 and is accepted: "2,5" is not cut to 2, and
    // "deux" raises no error.
    QTest::newRow("virgule") << QStringLiteral("2,5") << qint64(0) << false;
    QTest::newRow("lettres") << QStringLiteral("deux") << qint64(0) << false;
    QTest::newRow("blancs autour") << QStringLiteral(" 3 ") << qint64(3) << false;
    // The upper bound is included: 6 is saved, while 7 is refused and not brought down to 6.
    QTest::newRow("six") << QStringLiteral("6") << qint64(6) << false;
    QTest::newRow("sept") << QStringLiteral("7") << qint64(0) << true;
    // Unlike letters, -1 does read as a whole number, so it meets the range check instead of
    // becoming 0.
    QTest::newRow("négatif") << QStringLiteral("-1") << qint64(0) << true;
}

void TestDevisesScreen::decimales()
{
    QFETCH(QString, saisie);
    QFETCH(qint64, enregistrees);
    QFETCH(bool, refusee);
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    // With one currency present the list is not empty, and waiting for its card shows that loading
    // is over.
    m_session->semer(QStringLiteral("devises/USD"), Carte{{"nom", "Dollar"}});
    ouvrirEcran();
    QTRY_VERIFY(carte(QStringLiteral("USD — Dollar")));
    DialogueDevise* dialogue = ouvrirCreation();
    QVERIFY(dialogue);
    // The class name is needed because the local variable `saisie` from QFETCH hides the method.
    QTest::keyClicks(TestDevisesScreen::saisie(dialogue, QStringLiteral("code")), QStringLiteral("TST"));
    QTest::keyClicks(TestDevisesScreen::saisie(dialogue, QStringLiteral("nom")), QStringLiteral("Essai"));
    // The field starts with "0". setText replaces it, whereas typed keys would be added to it.
    TestDevisesScreen::saisie(dialogue, QStringLiteral("decimales"))->setText(saisie);
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    if (refusee) {
        QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
                 QStringLiteral("Les décimales doivent être comprises entre 0 et 6."));
        QVERIFY(dialogue->isVisible());
        // A refused value must leave no document behind, not just show the message.
        QVERIFY(!m_session->lireStocke(QStringLiteral("devises/TST")));
        return;
    }
    QTRY_VERIFY(carte(QStringLiteral("TST — Essai")));
    QCOMPARE(m_session->lireStocke(QStringLiteral("devises/TST"))->valeur("decimales"), Valeur(enregistrees));
}

void TestDevisesScreen::echecDEnregistrementAffiche()
{
    // A shop owner may not write the referential: the save shows its error in place of the list.
    m_session->semer(QStringLiteral("devises/XAF"), Carte{{"nom", "Franc CFA (BEAC)"}, {"symbole", "FCFA"}});
    // This account has no administrator claim: it can read the list and open the dialog, but its
    // write is refused.
    m_session->connecterNouveauCompte();
    ouvrirEcran();
    QTRY_VERIFY(carte(QStringLiteral("XAF — Franc CFA (BEAC)")));
    cliquer(carte(QStringLiteral("XAF — Franc CFA (BEAC)")));
    QTRY_VERIFY(m_ecran->dialogue() && m_ecran->dialogue()->isVisible());
    saisie(m_ecran->dialogue(), QStringLiteral("nom"))->setText(QStringLiteral("Autre nom"));
    cliquer(m_ecran->dialogue()->findChild<BoutonApp*>(QStringLiteral("valider")));
    auto* erreur = m_ecran->findChild<QLabel*>(QStringLiteral("erreur"));
    QTRY_VERIFY(erreur->isVisible());
    QVERIFY(erreur->text().startsWith(QStringLiteral("Erreur : ")));
    // The card still exists but is hidden while the error takes the list's place.
    QVERIFY(!carte(QStringLiteral("XAF — Franc CFA (BEAC)"))->isVisible());
    QCOMPARE(m_session->lireStocke(QStringLiteral("devises/XAF"))->valeur("nom"), Valeur("Franc CFA (BEAC)"));
}

void TestDevisesScreen::sansUtilisateurRienNeSeModifie()
{
    m_session->semer(QStringLiteral("devises/XAF"), Carte{{"nom", "Franc CFA (BEAC)"}, {"symbole", "FCFA"}});
    // The id is kept so that the same administrator can sign in again at the end.
    const QString admin = m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrirEcran();
    QTRY_VERIFY(carte(QStringLiteral("XAF — Franc CFA (BEAC)")));
    m_session->deconnecter();
    auto* ajouter = m_ecran->findChild<QPushButton*>(QStringLiteral("ajouter"));
    // The sign-out may reach the screen a little later, so the click waits until the button is
    // disabled.
    QTRY_VERIFY(!ajouter->isEnabled());
    cliquer(ajouter);
    QVERIFY(!m_ecran->dialogue());
    // Whether the card is still there after the sign-out is left open; if it is, clicking it must
    // open nothing.
    if (QPushButton* c = carte(QStringLiteral("XAF — Franc CFA (BEAC)"))) {
        cliquer(c);
        QVERIFY(!m_ecran->dialogue());
    }

    // Signed out from the start: nothing is seeded.
    m_ecran.reset();
    m_session->effacer(QStringLiteral("devises/XAF"));
    ouvrirEcran();
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("ajouter"))->isEnabled());
    // Signing in while the screen is open is enough to fill the empty collection; it does not have
    // to be reopened.
    m_session->connecter(admin);
    QTRY_COMPARE(cartes().size(), 4);
}

QTEST_MAIN(TestDevisesScreen)
#include "test_devises_screen.moc"
