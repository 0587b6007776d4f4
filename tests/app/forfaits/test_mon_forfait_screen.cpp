/*
 * Exercises a shop's plan screen from the click to the stored result: choosing a plan, waiting for
 * expiry, renewing and attaching add-ons. Each test starts from the shop and plans seeded by init,
 * overlays the fields it needs with modifierBoutique, then calls ouvrir, which points a new
 * container at the shop and shows the screen. Results come back asynchronously, so a test waits
 * for one visible change before it reads the rest. Payments are checked twice where it matters,
 * through the balance shown and through the number of credit movements.
 */
#include <QCheckBox>
#include <QCoroTask>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/models/forfaits/app_mouvements_boutique.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/mon_forfait_screen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Gives null when the widget is not visible or is not a push button, so tests wait for a non-null
// result before clicking a button that appears late.
QPushButton* bouton(QWidget* racine, const QString& nom)
{
    return qobject_cast<QPushButton*>(visible(racine, nom));
}

// That many seconds from now on the screen's clock (the containers' one, the system's).
Valeur dans(qint64 secondes)
{
    // A negative count gives a past instant: dans(-60) is one minute ago. The nanoseconds are
    // kept, so the distance is exactly the seconds asked for.
    const Horodatage maintenant = Horloge::systeme().maintenant();
    return Horodatage(maintenant.secondes() + secondes, maintenant.nanosecondes());
}

QString dateCourte(const Valeur& instant)
{
    // Uses the local date without leading zeros, so 5 March 2026 reads 5/3/2026.
    return instant.versHorodatage().versQDateTimeLocale().date().toString(u"d/M/yyyy");
}

// The shop's stored fields with these changed.
void modifierBoutique(SessionBackend& s, const QString& id, const Carte& champs)
{
    const QString chemin = QStringLiteral("boutiques/") + id;
    // The whole document is read, overlaid and written back, so fields not named in champs keep
    // their values. The shop must already be stored, since the result of the read is dereferenced
    // at once.
    Carte boutique = *s.lireStocke(chemin);
    for (const auto& [cle, valeur] : champs)
        boutique.inserer(cle, valeur);
    s.semer(chemin, boutique);
}

// A refusal that carries no message.
void refuserSansMessage(SessionBackend& s, const QString& fonction)
{
    // Registers a handler under the name of the real function, so later calls in the same test
    // meet the refusal. It lasts until cleanup discards the environment. The empty message is what
    // forces the screen to use its own fallback text.
    s.backend().serveur().executer([fonction](ServeurBackend& b) {
        b.services().fonctions().enregistrer(fonction, [](ContexteFonction&, const Valeur&) -> Valeur {
            throw ErreurFonction(CodeStatut::PreconditionEchouee, QString());
        });
    });
}

} // namespace

// The shop's own plan view, on the real backend and its plan functions.
class TestMonForfaitScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void boutiqueSansForfait();
    void choixPayeParLeCredit();
    void forfaitEnAttente();
    void expiration_data();
    void expiration();
    void complements();

private:
    void ouvrir();
    qsizetype mouvementsCredit();

    // The screen refers to the container, and the container comes from the environment, so these
    // are declared in creation order and destroyed in reverse.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre as its Qt parent; it is valid from ouvrir until cleanup resets the
    // window.
    MonForfaitScreen* m_ecran = nullptr;
    QString m_boutique;
};

void TestMonForfaitScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = m_env->session();
    // The shared price for the sums in the tests: a choice or a renewal of this plan costs 60, so
    // a balance of 100 pays for one and leaves 40.
    s.semer(QStringLiteral("forfaits/pro"), Carte{{"nom", "Pro"}, {"tarif_mensuel_enc", 60}});
    s.semer(QStringLiteral("forfaits/zsn"),
            Carte{{"nom", "Sénégal"},
                  {"tarif_mensuel_enc", 10},
                  {"ciblage", Carte{{"pays_inclus", listeTextes({QStringLiteral("SN")})}}}});
    s.semer(QStringLiteral("forfaits/libre"), Carte{{"nom", "Libre"}, {"est_freemium", true}});
}

void TestMonForfaitScreen::cleanup()
{
    // The screen holds a reference to the container, so the window has to go first.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

void TestMonForfaitScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    // Written before the screen is built, so that the screen finds its shop from the first read.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new MonForfaitScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
    // The balance label marks the point where the shop has loaded. Plans and add-ons can still be
    // on their way, which is why tests wait for those separately.
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("soldeCredit")), 15000);
}

// Reads the first list the repository's stream delivers, running the event loop until it comes. It
// goes through m_conteneur, so ouvrir must have been called. Comparing the count before and after
// a refusal shows that nothing was debited.
qsizetype TestMonForfaitScreen::mouvementsCredit()
{
    auto depot = m_conteneur->lire(forfaitRepositoryProvider);
    return QCoro::waitFor(depot->ecouterMouvementsCreditsTalvo(m_boutique).premier()).size();
}

// No plan field: no credit, no plan, renewal off and unavailable; the offered plans leave out the freemium
// plan and a plan targeted elsewhere. A decimal balance is rounded, an unknown plan shown by its id.
void TestMonForfaitScreen::boutiqueSansForfait()
{
    ouvrir();
    QCOMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("0 Talvo"));
    QCOMPARE(texte(m_ecran, QStringLiteral("aucunForfait")), QStringLiteral("Aucun forfait actif."));
    QVERIFY(!qobject_cast<QCheckBox*>(visible(m_ecran, QStringLiteral("renouvellementAuto")))->isChecked());
    QVERIFY(!bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))->isEnabled());
    QCOMPARE(texte(m_ecran, QStringLiteral("explicationRenouvellement")),
             QStringLiteral("Disponible uniquement après expiration du forfait actuel."));
    // Waiting for the plan that must appear comes first: while the list is still loading, the two
    // absence checks below would pass without proving anything.
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("forfait_pro")));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("forfait_pro")), QStringLiteral("tarif")),
             QStringLiteral("Tarif : 60 Talvo"));
    QVERIFY(!visible(m_ecran, QStringLiteral("forfait_zsn")));
    QVERIFY(!visible(m_ecran, QStringLiteral("forfait_libre")));
    capturerEcran(m_fenetre.get(), QStringLiteral("mon_forfait_sans_forfait"));

    // The screen is not reopened, so these checks also cover live updates: 123.6 becomes 124, and
    // disparu has no seeded plan to take a name from.
    modifierBoutique(m_env->session(), m_boutique,
                     Carte{{"solde_credits_talvo_enc", 123.6}, {"forfait_id", "disparu"}});
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("124 Talvo"));
    QCOMPARE(texte(m_ecran, QStringLiteral("nomForfaitActuel")), QStringLiteral("disparu"));
    QVERIFY(!visible(m_ecran, QStringLiteral("aucunForfait")));
}

// "Choisir" is paid from the credit; while it runs the offers lose their buttons and the renewal box still
// writes; a second choice without enough credit shows the backend's refusal and debits nothing.
void TestMonForfaitScreen::choixPayeParLeCredit()
{
    modifierBoutique(m_env->session(), m_boutique, Carte{{"solde_credits_talvo_enc", 100}});
    ouvrir();
    QTRY_VERIFY(bouton(m_ecran, QStringLiteral("choisir_pro")));
    bouton(m_ecran, QStringLiteral("choisir_pro"))->click();
    // Checked without waiting: the busy state must be set by the click itself, and running the
    // event loop here could let the call finish and bring the buttons back.
    QVERIFY(visible(m_ecran, QStringLiteral("indicateurOccupe")));
    QVERIFY(!visible(m_ecran, QStringLiteral("choisir_pro")));
    QVERIFY(!visible(m_ecran, QStringLiteral("renouvelerMaintenant")));
    // Clicked while the plan is still being applied, so the two changes to the shop overlap; the
    // checks below require both to survive.
    qobject_cast<QCheckBox*>(visible(m_ecran, QStringLiteral("renouvellementAuto")))->click();

    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("succesForfait")),
                              QStringLiteral("Forfait appliqué avec succès."), 10000);
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("40 Talvo"));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("nomForfaitActuel")), QStringLiteral("Pro"));
    // The box is written independently of the plan, so its arrival in the store gets its own wait.
    // Testing the type first avoids reading a boolean from a field that is not there yet.
    QTRY_VERIFY(m_env->session()
                    .lireStocke(QStringLiteral("boutiques/") + m_boutique)
                    ->valeur(QStringLiteral("renouvellement_auto"))
                    .estBooleen());
    const Carte stocke = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    QCOMPARE(stocke.valeur(QStringLiteral("renouvellement_auto")).versBooleen(), true);
    QVERIFY(stocke.valeur(QStringLiteral("auteur_id")).estTexte());
    QTRY_VERIFY(
        qobject_cast<QCheckBox*>(visible(m_ecran, QStringLiteral("renouvellementAuto")))->isChecked());
    QCOMPARE(mouvementsCredit(), 1);
    capturerEcran(m_fenetre.get(), QStringLiteral("mon_forfait_choisi"));

    // The same plan is still on offer, but the 40 left cannot pay 60.
    bouton(m_ecran, QStringLiteral("choisir_pro"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurForfait")),
                              QStringLiteral("Crédit Talvo insuffisant : ce forfait coûte 60 Talvo."), 10000);
    // The success text of the first choice must be gone, so that the two outcomes never show
    // together.
    QVERIFY(texte(m_ecran, QStringLiteral("succesForfait")).isEmpty());
    QCOMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("40 Talvo"));
    QCOMPARE(mouvementsCredit(), 1);
}

// Another plan while one runs waits for the expiry; choosing again, even the current plan, is then refused
// before any debit and the pending plan stays.
void TestMonForfaitScreen::forfaitEnAttente()
{
    // Priced at 20 so that the balance left later can pay for it, which rules out lack of credit
    // as the reason for the refusal.
    m_env->session().semer(QStringLiteral("forfaits/base"),
                           Carte{{"nom", "Base"}, {"tarif_mensuel_enc", 20}});
    modifierBoutique(
        m_env->session(), m_boutique,
        Carte{{"solde_credits_talvo_enc", 200}, {"forfait_id", "base"}, {"forfait_expire_le", dans(86400)}});
    ouvrir();
    QTRY_VERIFY(bouton(m_ecran, QStringLiteral("choisir_pro")));
    bouton(m_ecran, QStringLiteral("choisir_pro"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("nomForfaitSuivant")),
                              QStringLiteral("Pro (prendra le relais à l'expiration)"), 10000);
    // The waiting plan is paid when chosen, not when it takes over: 200 less 60 is 140 while Base
    // is still the current plan.
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("140 Talvo"));
    QCOMPARE(texte(m_ecran, QStringLiteral("nomForfaitActuel")), QStringLiteral("Base"));
    capturerEcran(m_fenetre.get(), QStringLiteral("mon_forfait_en_attente"));

    // The buttons are hidden while a call runs, so this waits for the first choice to finish
    // completely.
    QTRY_VERIFY(bouton(m_ecran, QStringLiteral("choisir_base")));
    bouton(m_ecran, QStringLiteral("choisir_base"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurForfait")),
                              QStringLiteral("Un forfait est déjà en attente pour cette boutique."), 10000);
    QCOMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("140 Talvo"));
    QCOMPARE(texte(m_ecran, QStringLiteral("nomForfaitSuivant")),
             QStringLiteral("Pro (prendra le relais à l'expiration)"));
    QCOMPARE(mouvementsCredit(), 1);
}

void TestMonForfaitScreen::expiration_data()
{
    QTest::addColumn<qint64>("decalage");
    QTest::addColumn<bool>("expire");
    // A minute on each side leaves time to load the screen without the coming date passing during
    // the test.
    QTest::newRow("une minute passée") << qint64(-60) << true;
    QTest::newRow("une minute à venir") << qint64(60) << false;
}

// The end date in d/M/yyyy, red once past; renewing is offered only then, debits and runs from now. A renewal
// refused without message shows its fallback.
void TestMonForfaitScreen::expiration()
{
    QFETCH(qint64, decalage);
    QFETCH(bool, expire);
    // Computed once and used for both the stored field and the expected text, so the two cannot
    // differ by the time spent loading.
    const Valeur fin = dans(decalage);
    modifierBoutique(
        m_env->session(), m_boutique,
        Carte{{"solde_credits_talvo_enc", 100}, {"forfait_id", "pro"}, {"forfait_expire_le", fin}});
    ouvrir();
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("nomForfaitActuel")), QStringLiteral("Pro"));
    auto* date = qobject_cast<QLabel*>(visible(m_ecran, QStringLiteral("expirationForfait")));
    QCOMPARE(date->text(),
             (expire ? QStringLiteral("Expiré le ") : QStringLiteral("Expire le ")) + dateCourte(fin));
    // The comparison is itself compared with expire, so the row to come also checks that the date
    // is not in the error colour.
    QCOMPARE(date->palette().color(QPalette::WindowText) == QColor::fromRgb(CouleursApp::erreur), expire);
    QCOMPARE(bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))->isEnabled(), expire);
    QCOMPARE(visible(m_ecran, QStringLiteral("explicationRenouvellement")) != nullptr, !expire);
    // The rest needs an enabled renewal button, which exists only in the expired row.
    if (!expire)
        return;
    capturerEcran(m_fenetre.get(), QStringLiteral("mon_forfait_expire"));

    bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("40 Talvo"),
                              10000);
    // The text going from Expiré to Expire shows that the new end lies in the future, not just
    // that the credit fell from 100 to 40.
    QTRY_VERIFY(texte(m_ecran, QStringLiteral("expirationForfait")).startsWith(QStringLiteral("Expire le ")));
    // Looked up from the window and not from the screen, since the message bar need not be a child
    // of the screen.
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    QVERIFY(barre);
    QCOMPARE(barre->texte(), QStringLiteral("Vérification effectuée."));
    QVERIFY(!bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))->isEnabled());

    // The renewal has just moved the end forward and disabled the button, so the date is put back
    // in the past to allow a second attempt.
    modifierBoutique(m_env->session(), m_boutique, Carte{{"forfait_expire_le", dans(-60)}});
    refuserSansMessage(m_env->session(), QStringLiteral("renouvelerForfaitManuel"));
    // The stored date reaches the screen later, and clicking a disabled button does nothing, so
    // the click has to wait for this.
    QTRY_VERIFY(estActif(bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))));
    bouton(m_ecran, QStringLiteral("renouvelerMaintenant"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurForfait")),
                              QStringLiteral("Erreur lors du renouvellement."), 10000);
}

// Only active add-ons other than the welcome one are offered; "Ajouter" attaches the three-key element; a
// refusal without message shows the fallback.
void TestMonForfaitScreen::complements()
{
    SessionBackend& s = m_env->session();
    // Has no statut field and is still expected among the offers, so a missing status counts as
    // active.
    s.semer(QStringLiteral("addons_forfait/stock"),
            Carte{{"nom", "Stock"}, {"tarif_mensuel_enc", 15}, {"duree_jours", 10}});
    s.semer(QStringLiteral("addons_forfait/vieux"), Carte{{"nom", "Vieux"}, {"statut", "inactif"}});
    s.semer(QStringLiteral("addons_forfait/cadeau"), Carte{{"nom", "Cadeau"}, {"est_bienvenue", true}});
    modifierBoutique(s, m_boutique, Carte{{"solde_credits_talvo_enc", 50}});
    ouvrir();
    // As with the plans, the add-on that must appear is awaited first so that the absence of the
    // other two means something.
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("addon_stock")));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("addon_stock")), QStringLiteral("tarif")),
             QStringLiteral("Tarif : 15 Talvo"));
    QVERIFY(!visible(m_ecran, QStringLiteral("addon_vieux")));
    QVERIFY(!visible(m_ecran, QStringLiteral("addon_cadeau")));

    bouton(m_ecran, QStringLiteral("ajouter_stock"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("succesForfait")),
                              QStringLiteral("Complément ajouté avec succès."), 10000);
    const Carte stocke = *s.lireStocke(QStringLiteral("boutiques/") + m_boutique);
    const Liste addons = stocke.valeur(QStringLiteral("addons_actifs")).liste();
    QCOMPARE(addons.size(), size_t(1));
    const Carte element = addons.front().carte();
    QCOMPARE(element.taille(), 3);
    QCOMPARE(element.valeur(QStringLiteral("addon_id")).versTexte(), QStringLiteral("stock"));
    const Horodatage debut = element.valeur(QStringLiteral("date_debut")).versHorodatage();
    const Horodatage fin = element.valeur(QStringLiteral("date_fin")).versHorodatage();
    // The duration in days becomes seconds: 10 days of 86400 make 864000 between start and end.
    QCOMPARE(fin.secondes() - debut.secondes(), qint64(10 * 86400));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeCredit")), QStringLiteral("35 Talvo"));

    // The 35 left would cover another 15, so the refusal can come only from the replaced function
    // and not from the balance.
    refuserSansMessage(s, QStringLiteral("choisirAddonBoutique"));
    bouton(m_ecran, QStringLiteral("ajouter_stock"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurForfait")),
                              QStringLiteral("Erreur lors de l'ajout du complément."), 10000);
    QVERIFY(texte(m_ecran, QStringLiteral("succesForfait")).isEmpty());
}

// Widgets need a QApplication, which this macro creates. The moc include must stay, because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMonForfaitScreen)
#include "test_mon_forfait_screen.moc"
