/*
 * Opens the sectors screen on a signed-in session and works it through clicks and typed text,
 * finding its widgets by object name. A test first prepares the account and the stored documents,
 * then calls ouvrirEcran, because what the screen does on opening depends on both: it seeds an
 * empty referential when the account may write. Cards are looked up again at each step through
 * cartes and carte, as the list changes after a save. Results arrive through the event loop, so
 * the checks that depend on the backend use the QTRY macros, while those on the immediate state do
 * not wait.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/presentation/screens/reference/dialogue_secteur_activite.h"
#include "app/presentation/screens/reference/secteurs_activite_screen.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/state/conteneur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"

// The activity-sectors administration screen against the real backend, driven as a user would.
class TestSecteursActiviteScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ouvertureSurReferentielVide();
    void creationEtEdition();
    void echecDEnregistrementAffiche();
    void sansUtilisateurRienNeSeModifie();

private:
    void ouvrirEcran();
    QList<QPushButton*> cartes() const;
    QStringList nomsCartes() const;
    QString badgeDe(const QString& nom) const;
    QPushButton* carte(const QString& nom) const;
    bool estVisible(const QString& nom) const;
    void cliquer(QWidget* bouton) { QTest::mouseClick(bouton, Qt::LeftButton); }

    // The order of these three members matters: they are destroyed from last to first, so the
    // screen goes before the container it refers to, and the container before the session.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<SecteursActiviteScreen> m_ecran;
};

// The screen is not opened here, since each test has to choose its account and documents before
// that.
void TestSecteursActiviteScreen::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("appareil-essai"));
    m_session = std::make_unique<SessionBackend>();
    m_conteneur = std::make_unique<Conteneur>();
}

void TestSecteursActiviteScreen::cleanup()
{
    // Released in the reverse order of their use: the screen was built on a reference to the
    // container.
    m_ecran.reset();
    m_conteneur.reset();
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestSecteursActiviteScreen::ouvrirEcran()
{
    m_ecran = std::make_unique<SecteursActiviteScreen>(*m_conteneur);
    m_ecran->resize(480, 800);
    // A widget counts as visible only when its window has been shown, so estVisible depends on
    // this call.
    m_ecran->show();
}

QList<QPushButton*> TestSecteursActiviteScreen::cartes() const
{
    return m_ecran->findChildren<QPushButton*>(QStringLiteral("carteSecteur"));
}

QStringList TestSecteursActiviteScreen::nomsCartes() const
{
    QStringList noms;
    for (QPushButton* c : cartes())
        noms << c->findChild<QLabel*>(QStringLiteral("nomSecteur"))->text();
    return noms;
}

QPushButton* TestSecteursActiviteScreen::carte(const QString& nom) const
{
    // Gives the first card with that name, or null when there is none; callers that use the result
    // directly rely on the card being there.
    for (QPushButton* c : cartes())
        if (c->findChild<QLabel*>(QStringLiteral("nomSecteur"))->text() == nom)
            return c;
    return nullptr;
}

QString TestSecteursActiviteScreen::badgeDe(const QString& nom) const
{
    QPushButton* c = carte(nom);
    // A missing card gives an empty text instead of a crash, so QTRY_COMPARE can poll this method
    // until the card appears.
    return c ? c->findChild<QLabel*>(QStringLiteral("badgeStatut"))->text() : QString();
}

bool TestSecteursActiviteScreen::estVisible(const QString& nom) const
{
    QWidget* w = m_ecran->findChild<QWidget*>(nom);
    // False for a widget that does not exist as well as for a hidden one.
    return w && w->isVisible();
}

void TestSecteursActiviteScreen::ouvertureSurReferentielVide()
{
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrirEcran();
    // Checked without waiting: the event loop has not yet had the time to bring the list.
    QVERIFY(estVisible(QStringLiteral("chargement")));
    // The test stored no sector, so these twelve come from the screen's own seeding.
    QTRY_COMPARE(cartes().size(), 12);
    QVERIFY(!estVisible(QStringLiteral("chargement")));
    QVERIFY(!estVisible(QStringLiteral("enregistrementEnCours")));
    QVERIFY(nomsCartes().contains(QStringLiteral("Beauté & bien-être")));
    QCOMPARE(badgeDe(QStringLiteral("Santé")), QStringLiteral("Actif"));
}

void TestSecteursActiviteScreen::creationEtEdition()
{
    m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_session->semer(QStringLiteral("secteurs_activite/s-commerce"), Carte{{"nom", "Commerce général"}});
    // An empty document has no name, and its card shows the id "s-vide" instead.
    m_session->semer(QStringLiteral("secteurs_activite/s-vide"), Carte{});
    ouvrirEcran();
    // Just the two stored sectors: a referential that already holds some is not seeded.
    QTRY_COMPARE(nomsCartes(), (QStringList{"Commerce général", "s-vide"}));

    auto* ajouter = m_ecran->findChild<QPushButton*>(QStringLiteral("ajouter"));
    QVERIFY(ajouter->isEnabled());
    cliquer(ajouter);
    // The click has returned although the dialog is open, so the dialog does not block its caller
    // and the test can go on to drive it.
    DialogueSecteurActivite* dialogue = m_ecran->dialogue();
    QVERIFY(dialogue);
    QTRY_VERIFY(dialogue->isVisible());
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Nouveau secteur"));
    auto* valider = dialogue->findChild<BoutonApp*>(QStringLiteral("valider"));
    QCOMPARE(valider->text(), QStringLiteral("Créer"));
    // "nom" is a composite widget; the line edit that takes the text is its descendant named
    // "saisie".
    auto* nom =
        dialogue->findChild<QWidget*>(QStringLiteral("nom"))->findChild<QLineEdit*>(QStringLiteral("saisie"));
    QCOMPARE(nom->placeholderText(), QStringLiteral("Ex : Commerce général"));
    // Three spaces are typed because the field is then not empty, yet has to be refused like an
    // empty one.
    QTest::keyClicks(nom, QStringLiteral("   "));
    cliquer(valider);
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Le nom est requis."));
    QVERIFY(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->isVisible());
    // A refused entry leaves the dialog open, so the text can be corrected.
    QVERIFY(dialogue->isVisible());

    // The spaces around the name have to be trimmed on saving: the card is looked for as "Pêche"
    // below.
    nom->setText(QStringLiteral("  Pêche "));
    auto* statut = dialogue->findChild<QComboBox*>(QStringLiteral("statut"));
    QCOMPARE(statut->currentText(), QStringLiteral("Actif"));
    // The entry is found by its stored value "inactif", not by the label that is displayed.
    statut->setCurrentIndex(statut->findData(QStringLiteral("inactif")));
    cliquer(valider);
    // Once the screen has let go of the dialog, the pointers to it and to its fields must not be
    // used again; they are fetched anew for each opening.
    QTRY_VERIFY(!m_ecran->dialogue());
    QTRY_COMPARE(badgeDe(QStringLiteral("Pêche")), QStringLiteral("Inactif"));
    QTRY_VERIFY(!estVisible(QStringLiteral("enregistrementEnCours")));

    // Edition: the dialog starts from the sector; "Annuler" saves nothing.
    cliquer(carte(QStringLiteral("Pêche")));
    dialogue = m_ecran->dialogue();
    QTRY_VERIFY(dialogue && dialogue->isVisible());
    QCOMPARE(dialogue->windowTitle(), QStringLiteral("Modifier le secteur"));
    QCOMPARE(dialogue->findChild<BoutonApp*>(QStringLiteral("valider"))->text(),
             QStringLiteral("Enregistrer"));
    nom =
        dialogue->findChild<QWidget*>(QStringLiteral("nom"))->findChild<QLineEdit*>(QStringLiteral("saisie"));
    QCOMPARE(nom->text(), QStringLiteral("Pêche"));
    QCOMPARE(dialogue->findChild<QComboBox*>(QStringLiteral("statut"))->currentData().toString(),
             QStringLiteral("inactif"));
    // A change is typed before cancelling, so that the card still named "Pêche" proves that the
    // text was dropped.
    nom->setText(QStringLiteral("Pêche et aquaculture"));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("annuler")));
    QTRY_VERIFY(!m_ecran->dialogue());
    QVERIFY(carte(QStringLiteral("Pêche")));

    cliquer(carte(QStringLiteral("Pêche")));
    dialogue = m_ecran->dialogue();
    QTRY_VERIFY(dialogue && dialogue->isVisible());
    statut = dialogue->findChild<QComboBox*>(QStringLiteral("statut"));
    statut->setCurrentIndex(statut->findData(QStringLiteral("actif")));
    dialogue->findChild<QWidget*>(QStringLiteral("nom"))
        ->findChild<QLineEdit*>(QStringLiteral("saisie"))
        ->setText(QStringLiteral(" Pêche et aquaculture "));
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_COMPARE(badgeDe(QStringLiteral("Pêche et aquaculture")), QStringLiteral("Actif"));
    // Two stored sectors and the one created: the edition renamed a card and did not add a fourth.
    QCOMPARE(cartes().size(), 3);
    QVERIFY(!carte(QStringLiteral("Pêche")));
}

void TestSecteursActiviteScreen::echecDEnregistrementAffiche()
{
    // A signed-in account without the administrator's right: the seeding fails silently, the save
    // shows its error in place of the list.
    m_session->semer(QStringLiteral("secteurs_activite/s-commerce"), Carte{{"nom", "Commerce général"}});
    m_session->connecterNouveauCompte();
    ouvrirEcran();
    // One card only, since nothing is seeded beside an existing sector, with or without the right
    // to do so.
    QTRY_COMPARE(nomsCartes(), QStringList{"Commerce général"});
    cliquer(carte(QStringLiteral("Commerce général")));
    DialogueSecteurActivite* dialogue = m_ecran->dialogue();
    QTRY_VERIFY(dialogue && dialogue->isVisible());
    // Nothing was changed in the dialog, yet validating it sends a write, which the backend
    // refuses.
    cliquer(dialogue->findChild<BoutonApp*>(QStringLiteral("valider")));
    QTRY_VERIFY(estVisible(QStringLiteral("erreur")));
    QVERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("erreur"))
                ->text()
                .startsWith(QStringLiteral("Erreur : ")));
    // The card still exists and is merely hidden, which is why it can be looked up and
    // dereferenced here.
    QVERIFY(!carte(QStringLiteral("Commerce général"))->isVisible());
    QCOMPARE(m_session->lireStocke(QStringLiteral("secteurs_activite/s-commerce"))->valeur("nom"),
             Valeur("Commerce général"));
    // The name would be the same after a successful save, so it proves little. The repository adds
    // auteur_id when it writes and the stored document had none, so its absence shows that no
    // write landed.
    QVERIFY(!m_session->lireStocke(QStringLiteral("secteurs_activite/s-commerce"))->contient("auteur_id"));
}

void TestSecteursActiviteScreen::sansUtilisateurRienNeSeModifie()
{
    // The account is created and signed out again, so that the same one can sign in later while
    // the screen is open.
    const QString admin = m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_session->deconnecter();
    ouvrirEcran();
    auto* ajouter = m_ecran->findChild<QPushButton*>(QStringLiteral("ajouter"));
    QVERIFY(!ajouter->isEnabled());
    // Without a user the screen stays in its loading state and shows no error.
    QVERIFY(estVisible(QStringLiteral("chargement")));
    // Qt does not deliver mouse clicks to a disabled button, so no dialog may come from this one.
    cliquer(ajouter);
    QVERIFY(!m_ecran->dialogue());

    // Signed in, the screen seeds the empty referential and lists it.
    m_session->connecter(admin);
    // The same button pointer is used after the sign-in: the open screen has to follow the session
    // without being built again.
    QTRY_VERIFY(ajouter->isEnabled());
    QTRY_COMPARE(cartes().size(), 12);
}

// The widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestSecteursActiviteScreen)
#include "test_secteurs_activite_screen.moc"
