/*
 * Tests the screen where a shop owner adds and revokes tablets, each identified by a token,
 * against the backend's on-site functions. A test seeds the mode and any tokens, opens the screen
 * with ouvrir(), then acts either through its buttons or directly through SurPlaceRepository,
 * which reaches the backend's own rules without the screen's disabled buttons in the way. Screen
 * results are polled, while repository calls are waited for on the spot. The fixture is rebuilt
 * for every test and taken down from window to container to environment.
 */
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/demandes/sur_place_repository.h"
#include "app/presentation/screens/demandes/commande_sur_place_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

void cliquerBouton(QWidget* racine, const QString& nom)
{
    QAbstractButton* b = nullptr;
    // The assignment inside the condition renews the search at each poll, so the click goes to the
    // button as it stands once visible and enabled.
    QTRY_VERIFY2((b = visible<QAbstractButton>(racine, nom)) && b->isEnabled(), qPrintable(nom));
    b->click();
}

QString etat(QWidget* racine, const QString& nom)
{
    QAbstractButton* b = visible<QAbstractButton>(racine, nom);
    // A hidden or missing button reads "absent", so "off" means that the button is shown but
    // disabled.
    return !b ? QStringLiteral("absent") : b->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

// The owner's tablets over the real backend's on-site functions.
class TestCommandeSurPlaceScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modeInactif();
    void creationEtFenetre();
    void limiteEtRevocation();

private:
    QWidget* ouvrir();
    void activerMode(bool actif);
    void semerJeton(const QString& id, bool actif);
    int jetonsStockes();

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_boutique;
};

void TestCommandeSurPlaceScreen::init()
{
    AppTheme::appliquer();
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
}

void TestCommandeSurPlaceScreen::cleanup()
{
    m_fenetre.reset();
    m_c.reset();
    m_env.reset();
}

QWidget* TestCommandeSurPlaceScreen::ouvrir()
{
    // The old screen refers to the old container, so it is destroyed before m_c is replaced. A
    // test that calls this twice must take the new pointer and drop the first.
    m_fenetre.reset();
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    auto* ecran = new CommandeSurPlaceScreen(*m_c, m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

void TestCommandeSurPlaceScreen::activerMode(bool actif)
{
    m_env->session().semer(QStringLiteral("boutiques/%1/catalogue_public/sur_place").arg(m_boutique),
                           Carte{{"actif", actif}});
}

void TestCommandeSurPlaceScreen::semerJeton(const QString& id, bool actif)
{
    // The label is built from the id, and tokens seeded here share one creation date, so tests
    // should not count on an order by date among them.
    m_env->session().semer(QStringLiteral("jetons_sur_place/") + id,
                           Carte{{"boutique_id", m_boutique},
                                 {"libelle", QStringLiteral("Tablette ") + id},
                                 {"actif", actif},
                                 {"date_creation", Horodatage(1'700'000'000, 0)},
                                 {"nb_utilisations", 2}});
}

int TestCommandeSurPlaceScreen::jetonsStockes()
{
    SurPlaceRepository depot;
    // Counts through the repository, not the cards on screen, and blocks until the list has
    // arrived.
    return static_cast<int>(QCoro::waitFor(depot.lister(m_boutique)).size());
}

void TestCommandeSurPlaceScreen::modeInactif()
{
    auto* ecran = ouvrir();
    // Nothing has been seeded for the on-site mode, so a shop without that document is treated as
    // inactive.
    QTRY_VERIFY(visible(ecran, QStringLiteral("modeInactif")));
    QVERIFY(!visible(ecran, QStringLiteral("ajouterTablette")));
    // The backend refuses a creation too.
    SurPlaceRepository depot;
    // erreurDe turns the failure of the asynchronous call into a value, and relancer throws it
    // again where the macro can catch it. "Salle" is a label accepted elsewhere, so the label is
    // not the cause of the refusal.
    QVERIFY_THROWS_EXCEPTION(
        SurPlaceException,
        relancer(QCoro::waitFor(erreurDe(depot.creer(m_boutique, QStringLiteral("Salle"))))));
}

// Labels out of bounds keep the dialog open; without a catalogue link the window shows the bare token,
// copies it, closes by "Fermer" only, and the list reloads after it.
void TestCommandeSurPlaceScreen::creationEtFenetre()
{
    activerMode(true);
    auto* ecran = ouvrir();
    QTRY_VERIFY(visible(ecran, QStringLiteral("aucuneTablette")));
    cliquerBouton(ecran, QStringLiteral("ajouterTablette"));
    QDialog* dialogue = nullptr;
    // The click returns while the dialog stays open, so the test can go on and fill it in. The
    // dialog is searched for under the screen, which must therefore be its parent.
    QTRY_VERIFY((dialogue = ecran->findChild<QDialog*>(QStringLiteral("dialogueLibelleTablette"))));
    auto* champ = dialogue->findChild<AppTextField*>(QStringLiteral("champLibelleTablette"));
    // " a " has three characters but only one once trimmed, which is too short; 41 letters are too
    // long. "Salle", with 5 after trimming, is accepted below.
    for (const QString& libelle : {QStringLiteral(" a "), QString(41, QLatin1Char('x'))}) {
        champ->definirTexte(libelle);
        cliquerBouton(dialogue, QStringLiteral("creerLibelle"));
        QVERIFY(dialogue->isVisible());
    }
    champ->definirTexte(QStringLiteral("  Salle  "));
    cliquerBouton(dialogue, QStringLiteral("creerLibelle"));

    QDialog* fenetre = nullptr;
    QTRY_VERIFY((fenetre = ecran->findChild<QDialog*>(QStringLiteral("fenetreJetonCree"))) &&
                fenetre->isVisible());
    QVERIFY(visible(fenetre, QStringLiteral("sansLienCatalogue")));
    const QString jeton = fenetre->findChild<QLineEdit*>(QStringLiteral("texteJeton"))->text();
    QVERIFY(jeton.size() >= 40);
    // A slash would mean that an address is shown; with no catalogue link saved, the text must be
    // the token alone.
    QVERIFY(!jeton.contains(QLatin1Char('/')));
    cliquerBouton(fenetre, QStringLiteral("copierJeton"));
    QCOMPARE(QGuiApplication::clipboard()->text(), jeton);
    QTRY_VERIFY(visible(fenetre, QStringLiteral("jetonCopie")));
    capturerEcran(fenetre, QStringLiteral("fenetre_jeton_cree"));
    // Escape and close() are both ignored. The short wait lets a delayed closing take effect, so
    // the visibility check after it means something.
    QTest::keyClick(fenetre, Qt::Key_Escape);
    fenetre->close();
    QTest::qWait(50);
    QVERIFY(fenetre->isVisible());
    // The token already exists in the backend, yet the list behind still says there is none: it is
    // reloaded only when the window is closed.
    QVERIFY(visible(ecran, QStringLiteral("aucuneTablette")));
    cliquerBouton(fenetre, QStringLiteral("fermerJeton"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("libelleJeton")), QStringLiteral("Salle"));
    QCOMPARE(jetonsStockes(), 1);
    // Only a hash of the secret is stored.
    const QString stocke =
        QString::fromUtf8(Valeur(*m_env->session().lireStocke(
                                     QStringLiteral("jetons_sur_place/") +
                                     QCoro::waitFor(SurPlaceRepository().lister(m_boutique)).first().jetonId))
                              .carte()
                              .valeur(QStringLiteral("empreinte"))
                              .versTexte()
                              .toUtf8());
    // The first condition is needed for the second: an empty text would not contain the token
    // either, and the check would pass without proving anything.
    QVERIFY(!stocke.isEmpty() && !stocke.contains(jeton));
}

// Four active and a revoked token leave the addition open, five close it; the backend refuses a sixth;
// a revocation asks, then the card reads "Révoqué".
void TestCommandeSurPlaceScreen::limiteEtRevocation()
{
    activerMode(true);
    for (const char* id : {"j1", "j2", "j3", "j4"})
        semerJeton(QString::fromLatin1(id), true);
    semerJeton(QStringLiteral("j0"), false);
    auto* ecran = ouvrir();
    // Five cards are shown, but only j1 to j4 are active. The limit counts active tokens, so 4 out
    // of 5 leaves the button enabled.
    QTRY_COMPARE(ecran->findChildren<QFrame*>(QStringLiteral("carteJeton")).size(), 5);
    QTRY_COMPARE(etat(ecran, QStringLiteral("ajouterTablette")), QStringLiteral("on"));
    QVERIFY(!visible(ecran, QStringLiteral("maximumTablettes")));

    SurPlaceRepository depot;
    // Added through the repository, this is the fifth active token; the next creation is the one
    // that must fail.
    QCoro::waitFor(depot.creer(m_boutique, QStringLiteral("Comptoir")));
    const ErreurCapturee sixieme =
        QCoro::waitFor(erreurDe(depot.creer(m_boutique, QStringLiteral("Terrasse"))));
    QVERIFY(sixieme.exception);
    // The exception is thrown again to reach its typed message, as the test compares the exact
    // text and not just the type.
    try {
        std::rethrow_exception(sixieme.exception);
    } catch (const SurPlaceException& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Maximum 5 tablettes actives. Révoquez-en une pour en ajouter une nouvelle."));
    }

    // Reopening gives a screen that loads the five active tokens from the start. The earlier
    // pointer is dead, hence the new assignment.
    ecran = ouvrir();
    QTRY_VERIFY(visible(ecran, QStringLiteral("maximumTablettes")));
    QCOMPARE(etat(ecran, QStringLiteral("ajouterTablette")), QStringLiteral("off"));
    // The yes is planned first, then one revocation brings the active tokens from 5 down to 4,
    // which enables the addition again.
    prevoirReponseConfirmation(true);
    cliquerBouton(ecran, QStringLiteral("revoquerJeton"));
    QTRY_COMPARE(etat(ecran, QStringLiteral("ajouterTablette")), QStringLiteral("on"));
    QStringList etats;
    // Hidden labels are skipped, so that only the states the owner can see are counted.
    for (QLabel* l : ecran->findChildren<QLabel*>(QStringLiteral("etatJeton")))
        if (l->isVisible())
            etats << l->text();
    // One is j0, seeded as revoked, and the other is the token just revoked by the button.
    QCOMPARE(etats.count(QStringLiteral("Révoqué")), 2);
    capturerEcran(m_fenetre.get(), QStringLiteral("commande_sur_place"));

    // An unknown token is refused, a revoked one again is unchanged.
    QVERIFY_THROWS_EXCEPTION(
        SurPlaceException,
        relancer(QCoro::waitFor(erreurDe(depot.revoquer(m_boutique, QStringLiteral("inconnu"))))));
    // j0 is already inactive. There is no comparison: waitFor would let an exception out and fail
    // the test, so returning normally is the result checked.
    QCoro::waitFor(depot.revoquer(m_boutique, QStringLiteral("j0")));
}

QTEST_MAIN(TestCommandeSurPlaceScreen)
#include "test_commande_sur_place_screen.moc"
