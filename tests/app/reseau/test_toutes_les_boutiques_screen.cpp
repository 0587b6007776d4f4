/*
 * Drives ToutesLesBoutiquesScreen through simulated input and checks both its filtered data and
 * its visible widgets. Each test seeds shops through the session, then calls ouvrir, which signs
 * in with the given claims, builds a container and shows the screen in a window; lignes then gives
 * the ids that pass the current filters. init builds a new environment before each data row and
 * cleanup takes it down from the window inwards. Loaded results are awaited with the QTRY macros,
 * while filter changes are compared straight after the click or key press, so filtering has to
 * stay synchronous.
 */
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/presentation/screens/reseau/toutes_les_boutiques_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/reseau/interrupteur_sur_place_boutique.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The operators' list of all shops on the real backend: pages of 25 in name order, the filters over what is
// loaded, and the shop's sheet with its on-site switch for the super-administrator only.
class TestToutesLesBoutiquesScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void pages_data();
    void pages();
    void filtresSurLesBoutiquesChargees();
    void nomsEtStatuts();
    void fiche_data();
    void fiche();

private:
    void semerBoutiques(int nombre);
    void ouvrir(const Carte& revendications);
    // The ids of the rows shown, in order.
    QStringList lignes() const;

    // Declared from the longest-lived to the shortest-lived: implicit destruction runs in reverse,
    // which gives the same order as cleanup, window, then container, then environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre through Qt parenting, so it is usable from ouvrir until cleanup resets
    // the window, and must not be deleted separately.
    ToutesLesBoutiquesScreen* m_ecran = nullptr;
};

void TestToutesLesBoutiquesScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    oublierReponsesPrevues();
}

void TestToutesLesBoutiquesScreen::cleanup()
{
    // Deleting the window deletes the screen with it, so no widget is left to start new work while
    // the rest is taken down.
    m_fenetre.reset();
    // Detached tasks are not tied to the screen's lifetime. Waiting for the count to reach zero,
    // with the event loop running, lets them finish before the container and the environment
    // disappear.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

// Shops "Boutique 00".. in name order; every third one "inactif", the others without status.
void TestToutesLesBoutiquesScreen::semerBoutiques(int nombre)
{
    // The number is padded to two digits so that text order equals numeric order: "Boutique 02"
    // sorts before "Boutique 10", which "Boutique 2" would not. This holds up to 100 shops; the
    // largest set used here is 60.
    for (int n = 0; n < nombre; ++n) {
        Carte c{{"nom_enc", QStringLiteral("Boutique %1").arg(n, 2, 10, QLatin1Char('0'))}};
        if (n % 3 == 0)
            c.inserer(QStringLiteral("statut"), Valeur("inactif"));
        m_env->session().semer(QStringLiteral("boutiques/s%1").arg(n, 2, 10, QLatin1Char('0')), c);
    }
}

void TestToutesLesBoutiquesScreen::ouvrir(const Carte& revendications)
{
    // The account is connected before the container and the screen exist, so the screen is built
    // with its claims already in place.
    m_env->session().connecterNouveauCompte(revendications);
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new ToutesLesBoutiquesScreen(*m_conteneur, m_fenetre.get());
    // The window has no layout, so the screen must be given its size by hand.
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

QStringList TestToutesLesBoutiquesScreen::lignes() const
{
    QStringList ids;
    // Reads the screen's filtered list and not the widgets, so it also counts rows scrolled out of
    // sight. Tests that care about what is displayed check visible as well.
    for (const AppBoutiqueMonitoring& b : m_ecran->_boutiquesFiltrees())
        ids.append(b.id);
    return ids;
}

void TestToutesLesBoutiquesScreen::pages_data()
{
    // The two rows sit on either side of the page limit: 24 is the largest incomplete page and 25
    // the smallest full one.
    QTest::addColumn<int>("nombre");
    QTest::newRow("24 boutiques") << 24;
    QTest::newRow("25 boutiques") << 25;
}

// Fewer than a page: no "Charger plus"; a full page offers it, and an empty next page ends the list.
void TestToutesLesBoutiquesScreen::pages()
{
    QFETCH(int, nombre);
    semerBoutiques(nombre);
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("boutique_s00")), 15000);
    QTRY_COMPARE(lignes().size(), nombre);
    // A short page proves that the list is finished. A full page cannot, since 25 shops and 26
    // shops look the same after the first read, so the button stays until one more read comes back
    // empty.
    if (nombre < 25) {
        QVERIFY(!visible(m_ecran, QStringLiteral("chargerPlus")));
        return;
    }
    QTest::mouseClick(visible(m_ecran, QStringLiteral("chargerPlus")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!visible(m_ecran, QStringLiteral("chargementPage")), 10000);
    QVERIFY(!visible(m_ecran, QStringLiteral("chargerPlus")));
    // The empty second page must neither drop nor repeat rows, so the count stays at 25.
    QCOMPARE(lignes().size(), 25);
}

// The status filter and the search narrow only the loaded shops; "Charger plus" reads the next 25 in name
// order whatever the filter; a trailing space is part of the search.
void TestToutesLesBoutiquesScreen::filtresSurLesBoutiquesChargees()
{
    semerBoutiques(60);
    // Gives shop 07 a sponsor id that the search can find. Since 7 is not a multiple of 3 it had
    // no status anyway, so the counts by status below do not change.
    m_env->session().semer(QStringLiteral("boutiques/s07"),
                           Carte{{"nom_enc", "Boutique 07"}, {"dealer_parrain_id", "Dealer-XY"}});
    ouvrir(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("boutique_s00")), 15000);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtreInactif")), Qt::LeftButton);
    // The first page holds 00 to 24, which contains nine multiples of 3. Shop 27 is also inactive
    // but belongs to the next page, so it must not appear yet.
    const QStringList premiers{"s00", "s03", "s06", "s09", "s12", "s15", "s18", "s21", "s24"};
    QCOMPARE(lignes(), premiers);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("chargerPlus")), Qt::LeftButton);
    // Two pages cover 00 to 49, whose multiples of 3 run from 0 to 48: 17 rows. Only 8 of the 25
    // shops just read pass the filter, which shows that the page size counts shops read and not
    // rows displayed.
    QTRY_COMPARE_WITH_TIMEOUT(lignes().size(), 17, 10000);
    QCOMPARE(lignes().back(), QStringLiteral("s48"));
    capturerEcran(m_fenetre.get(), QStringLiteral("toutes_les_boutiques"));

    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtreTous")), Qt::LeftButton);
    QLineEdit* recherche = m_ecran->findChild<AppTextField*>(QStringLiteral("champRecherche"))->saisie();
    // "xy" is found in no shop name, only in the sponsor id "Dealer-XY", so this covers both the
    // second searched field and the indifference to case.
    QTest::keyClicks(recherche, QStringLiteral("xy"));
    QCOMPARE(lignes(), QStringList{QStringLiteral("s07")});
    recherche->clear();
    QTest::keyClicks(recherche, QStringLiteral("BOUTIQUE 4"));
    // Matches 40 to 49 among the 50 loaded shops. "Boutique 04" is left out because a zero stands
    // between the space and the 4.
    QCOMPARE(lignes().size(), 10);
    QTest::keyClicks(recherche, QStringLiteral(" "));
    QVERIFY(lignes().isEmpty());
    QVERIFY(visible(m_ecran, QStringLiteral("aucuneBoutique")));
    // Shops 50 to 59 are still unread, yet the button is hidden along with the list: with no
    // matching row, the empty message replaces both.
    QVERIFY(!visible(m_ecran, QStringLiteral("chargerPlus")));
    QVERIFY(!visible(m_ecran, QStringLiteral("listeBoutiques")));
}

// A shop without statut is "actif"; another status shows only under "Tous" as "Inactif"; a null name
// lists the shop under its id, and a shop without the field is not read at all.
void TestToutesLesBoutiquesScreen::nomsEtStatuts()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/a1"), Carte{{"nom_enc", "Alpha"}});
    s.semer(QStringLiteral("boutiques/a2"), Carte{{"nom_enc", "Beta"}, {"statut", "suspendu"}});
    s.semer(QStringLiteral("boutiques/a3"), Carte{{"nom_enc", Valeur()}});
    s.semer(QStringLiteral("boutiques/a4"), Carte{{"statut", "actif"}});
    ouvrir(Carte{{"supra_admin", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("boutique_a1")), 15000);
    // The null name sorts ahead of the strings, so a3 comes first although it is displayed under
    // its id. a4 has no name field and is missing from the result of a read ordered by name.
    QCOMPARE(lignes(), (QStringList{"a3", "a1", "a2"}));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("boutique_a3")), QStringLiteral("nomBoutique")),
             QStringLiteral("a3"));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("boutique_a1")), QStringLiteral("statutBoutique")),
             QStringLiteral("Actif"));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("boutique_a2")), QStringLiteral("statutBoutique")),
             QStringLiteral("Inactif"));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtreActif")), Qt::LeftButton);
    QCOMPARE(lignes(), (QStringList{"a3", "a1"}));
    QTest::mouseClick(visible(m_ecran, QStringLiteral("filtreInactif")), Qt::LeftButton);
    // a2 is labelled "Inactif" but its stored value is "suspendu", and the filter compares the
    // stored value and not the label.
    QVERIFY(lignes().isEmpty());
}

void TestToutesLesBoutiquesScreen::fiche_data()
{
    QTest::addColumn<QString>("revendication");
    QTest::newRow("super-administrateur") << "supra_admin";
    QTest::newRow("admin délégué") << "admin_delegue";
}

// The sheet's lines; the super-administrator switches the mode on without a question and off after one,
// a delegated administrator has no switch.
void TestToutesLesBoutiquesScreen::fiche()
{
    QFETCH(QString, revendication);
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Épicerie"},
                                                  {"proprietaire_uid", "proprio"},
                                                  {"forfait_id", "pro"},
                                                  {"secteur", "Commerce"}});
    Carte revendications;
    // The claim's name comes from the data row, so the same body runs once for each role.
    revendications.inserer(revendication, true);
    ouvrir(revendications);
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("boutique_b1")), 15000);
    QTest::mouseClick(visible(m_ecran, QStringLiteral("boutique_b1")), Qt::LeftButton);
    QWidget* fiche = nullptr;
    QTRY_VERIFY((fiche = visible(m_ecran, QStringLiteral("detailBoutique"))));
    QCOMPARE(texte(fiche, QStringLiteral("idBoutique")), QStringLiteral("ID : b1"));
    // The seeded shop has no status, so this line shows the default value.
    QCOMPARE(texte(fiche, QStringLiteral("statutFiche")), QStringLiteral("Statut : actif"));
    QCOMPARE(texte(fiche, QStringLiteral("forfaitFiche")), QStringLiteral("Forfait : pro"));
    QCOMPARE(texte(fiche, QStringLiteral("secteurFiche")), QStringLiteral("Secteur : Commerce"));
    // Optional lines without a stored value are left out of the sheet instead of being shown
    // blank.
    QVERIFY(!visible(fiche, QStringLiteral("parrainFiche")));
    QVERIFY(!visible(fiche, QStringLiteral("paysFiche")));
    // The sheet may take at most nine tenths of the window: 768 * 9 / 10 gives 691 pixels in
    // integer arithmetic.
    QVERIFY(fiche->height() <= m_fenetre->height() * 9 / 10);
    if (revendication == u"admin_delegue") {
        // An absence cannot be awaited, so the event loop runs for a moment to give a switch that
        // is created late the time to show up.
        QTest::qWait(200);
        QVERIFY(!visible(fiche, QStringLiteral("interrupteurSurPlaceBoutique")));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(visible(fiche, QStringLiteral("interrupteurSurPlace")), 10000);
    auto* interrupteur = qobject_cast<QCheckBox*>(visible(fiche, QStringLiteral("interrupteurSurPlace")));
    // No on-site document was seeded for this shop, and its absence reads as switched off.
    QVERIFY(!interrupteur->isChecked());
    QCOMPARE(texte(fiche, QStringLiteral("sousTitreSurPlace")),
             QStringLiteral("Désactivé : le propriétaire ne peut pas créer de jeton."));
    interrupteur->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        texte(fiche, QStringLiteral("sousTitreSurPlace")),
        QStringLiteral("Activé : le propriétaire peut créer des jetons pour ses tablettes."), 10000);
    // Read once without retrying: the subtitle may change only after the value has been stored.
    QCOMPARE(s.lireStocke(QStringLiteral("boutiques/b1/catalogue_public/sur_place"))
                 ->valeur(QStringLiteral("actif")),
             Valeur(true));
    capturerEcran(fiche, QStringLiteral("fiche_boutique_admin"));

    // The planned answer has to be in place before the click, because the click is what leads to
    // the question. A refusal must leave the switch on.
    prevoirReponseConfirmation(false);
    interrupteur->click();
    QTest::qWait(200);
    QVERIFY(interrupteur->isChecked());
    prevoirReponseConfirmation(true);
    interrupteur->click();
    QTRY_VERIFY_WITH_TIMEOUT(!interrupteur->isChecked(), 10000);
    // The stored value is polled separately from the checkbox, so the test does not depend on
    // which of the two changes first.
    QTRY_COMPARE_WITH_TIMEOUT(s.lireStocke(QStringLiteral("boutiques/b1/catalogue_public/sur_place"))
                                  ->valeur(QStringLiteral("actif")),
                              Valeur(false), 10000);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestToutesLesBoutiquesScreen)
#include "test_toutes_les_boutiques_screen.moc"
