/*
 * Drives the sponsorship screen of a shop as a user would, by typing, clicking and reading the
 * labels, while documents and functions go through an embedded backend. Each test registers the
 * sponsor's name, seeds the shop, then calls ouvrir(), because the screen starts reading as soon
 * as it is open. Answers arrive later, so results are awaited with the QTRY macros. init() builds
 * a new environment for each test and cleanup() takes it down from the window to the backend.
 */
#include <atomic>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/reseau/parrainage_boutique_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Starts with a space because it is appended directly to the sentence that names the sponsor.
const QString finParrain = QStringLiteral(" Le parrainage ne peut être modifié que par le support Talvo.");

} // namespace

// The shop's sponsorship view on the real backend; the sponsor's name comes from a counted stand-in of
// resoudreNomParrain.
class TestParrainageBoutiqueScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void associationParCode();
    void parraineParUneBoutique();

private:
    void ouvrir();
    void nommerParrain(const QString& nom, const QString& type);
    Carte boutique(Carte champs) const;

    // cleanup() releases these explicitly because it must wait for running tasks in between, which
    // plain destruction would not do.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre, its Qt parent; it dangles once the window is reset, until ouvrir() sets
    // it again.
    ParrainageBoutiqueScreen* m_ecran = nullptr;
    QString m_boutique;
    // Shared with the function registered in the backend, which keeps its own reference. It is
    // atomic so that the function may count on another thread than the one reading here.
    std::shared_ptr<std::atomic<int>> m_appelsNom = std::make_shared<std::atomic<int>>(0);
};

void TestParrainageBoutiqueScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    // This actor owns the code DEAL77, which associationParCode() types in.
    m_env->session().semer(QStringLiteral("reseau/dealer-1"),
                           Carte{{"nom", "Dealer Un"}, {"code_parrain", "DEAL77"}, {"statut", "actif"}});
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Chez Awa"));
    *m_appelsNom = 0;
}

void TestParrainageBoutiqueScreen::cleanup()
{
    // The window goes first because its screen was built on the container. Tasks already started
    // may still be running, so their count must fall to 0 before the container and the backend
    // under them are destroyed.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

Carte TestParrainageBoutiqueScreen::boutique(Carte champs) const
{
    // Starts from the shop as stored now and replaces the given fields alone. A seed made after
    // the association therefore keeps what the backend wrote, including the sponsor. The shop must
    // exist, which init() ensures.
    Carte c = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    for (const auto& [cle, valeur] : champs)
        c.inserer(cle, valeur);
    return c;
}

void TestParrainageBoutiqueScreen::nommerParrain(const QString& nom, const QString& type)
{
    // The captures are copies, since the function outlives this call. It gives the same name and
    // type whatever its argument, and counts each call.
    m_env->session().backend().serveur().executer([nom, type, appels = m_appelsNom](ServeurBackend& b) {
        b.services().fonctions().enregistrer(
            QStringLiteral("resoudreNomParrain"),
            [nom, type, appels](ContexteFonction&, const Valeur&) -> Valeur {
                ++*appels;
                return Carte{{QStringLiteral("nom"), nom}, {QStringLiteral("type"), type}};
            });
    });
}

void TestParrainageBoutiqueScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    // The active shop is set before the screen is built, so its first read already finds one.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new ParrainageBoutiqueScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

// The wallet rounded, no code card without a code; blank code does nothing, an unknown code shows the
// backend's message and stays typed, a known one associates the shop and the card replaces the form. Each
// change of the shop reads the wallet again and names the sponsor again.
void TestParrainageBoutiqueScreen::associationParCode()
{
    nommerParrain(QStringLiteral("Dealer Un"), QStringLiteral("dealer"));
    // 125.6 must show as "126": the wallet is rounded to the nearest unit, not cut to 125.
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique(Carte{{"wallet_enc", 125.6}}));
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("126"), 15000);
    QVERIFY(!visible(m_ecran, QStringLiteral("carteCode")));
    QCOMPARE(texte(m_ecran, QStringLiteral("identifiantBoutique")), m_boutique);

    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(QStringLiteral("champCode"))->saisie();
    QTest::keyClicks(saisie, QStringLiteral("   "));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("associer")), Qt::LeftButton);
    // Neither message appears, so a code made of spaces alone is not treated as an unknown code.
    QVERIFY(!visible(m_ecran, QStringLiteral("erreurParrainage")) &&
            !visible(m_ecran, QStringLiteral("succesParrainage")));

    // keyClicks adds to the text already there, so the spaces of the previous step must go first.
    saisie->clear();
    QTest::keyClicks(saisie, QStringLiteral("ZZZ"));
    // The Return key submits the code as the button does; the next attempt uses the button.
    QTest::keyClick(saisie, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurParrainage")),
                              QStringLiteral("Code de parrainage inconnu."), 10000);
    QCOMPARE(saisie->text(), QStringLiteral("ZZZ"));

    saisie->clear();
    QTest::keyClicks(saisie, QStringLiteral("DEAL77"));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("associer")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        texte(m_ecran, QStringLiteral("texteParrain")),
        QStringLiteral("Cette boutique est parrainée par le dealer Dealer Un.") + finParrain, 10000);
    // findChild reaches the label by its object name even when it is hidden, so this checks its
    // text and not whether it shows.
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("succesParrainage"))->text(),
             QStringLiteral("Boutique associée à Dealer Un."));
    QVERIFY(!visible(m_ecran, QStringLiteral("formulaireParrainage")));
    QVERIFY(saisie->text().isEmpty());
    capturerEcran(m_fenetre.get(), QStringLiteral("parrainage_boutique_parrainee"));

    // The count is noted only after a first call has been seen, then must rise above that mark
    // once the shop changes. Comparing with a fixed number would tie the test to how many calls
    // the opening makes.
    QTRY_VERIFY(m_appelsNom->load() >= 1);
    const int appels = m_appelsNom->load();
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique(Carte{{"wallet_enc", 300}}));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("300"));
    QTRY_VERIFY(m_appelsNom->load() > appels);
    QCOMPARE(texte(m_ecran, QStringLiteral("texteParrain")),
             QStringLiteral("Cette boutique est parrainée par le dealer Dealer Un.") + finParrain);
}

// A shop sponsored by another shop: "la boutique" and its name; the code card copies the code.
void TestParrainageBoutiqueScreen::parraineParUneBoutique()
{
    nommerParrain(QStringLiteral("La Marraine"), QStringLiteral("boutique"));
    // No document is seeded for the sponsoring shop: its name comes from the registered function,
    // whose type "boutique" selects the wording.
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique,
                           boutique(Carte{{"parrain_boutique_id", "marraine"}, {"code_parrain", "AB2CD9"}}));
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(
        texte(m_ecran, QStringLiteral("texteParrain")),
        QStringLiteral("Cette boutique est parrainée par la boutique La Marraine.") + finParrain, 15000);
    QCOMPARE(texte(m_ecran, QStringLiteral("codeParrain")), QStringLiteral("AB2CD9"));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("copierCode")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AB2CD9"));
}

// The widgets, the clipboard and the QTRY waits need the application object that this macro
// creates.
QTEST_MAIN(TestParrainageBoutiqueScreen)
#include "test_parrainage_boutique_screen.moc"
