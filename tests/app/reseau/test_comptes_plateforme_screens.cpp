/*
 * Checks the super-administrator and fees account screens by placing them directly in a window,
 * without a router, and reading their labels. ouvrir() signs in with the given claims, then builds
 * the container, the window and the screen in that order. Documents may be seeded before the
 * opening, to test how a history is laid out, or after it, to test that the screen follows changes
 * by itself. cleanup() destroys the window before waiting for background tasks, and the container
 * and environment after that.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/presentation/screens/reseau/compte_administration_screen.h"
#include "app/presentation/screens/reseau/compte_supra_admin_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Clears the field before typing, since one test enters several amounts in a row and keys would
// otherwise add to the previous text. Real key events are sent, so any input restriction on the
// field applies. The field must exist under the given dialog.
void saisir(QWidget* dialogue, const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

} // namespace

// The super-administrator and fees accounts on the real backend: live balances, money creation and its
// checks, and the histories read only while open.
class TestComptesPlateformeScreens final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init() { m_env = std::make_unique<EnvironnementBoutique>(); }
    void cleanup();
    void creationDeMonnaie();
    void creationRefuseeAuDelegue();
    void lignesDeLHistorique();
    void compteDesFrais();
    void accesRestreint();

private:
    // The account is signed in before the container and the screen exist, so the screen starts
    // with those claims. The returned pointer is not owned by the caller: the window is its parent
    // and deletes it in cleanup().
    template <typename Ecran> Ecran* ouvrir(const Carte& revendications)
    {
        m_env->session().connecterNouveauCompte(revendications);
        m_conteneur = m_env->nouveauConteneur();
        m_fenetre = std::make_unique<QWidget>();
        m_fenetre->resize(1366, 768);
        auto* ecran = new Ecran(*m_conteneur, m_fenetre.get());
        // No layout fills the window, so the screen is given its size by hand, and it is created
        // before show() so that it appears along with the window.
        ecran->resize(m_fenetre->size());
        m_fenetre->show();
        return ecran;
    }
    QWidget* dialogueCreation(QWidget* ecran);

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
};

void TestComptesPlateformeScreens::cleanup()
{
    // Destroying the window first takes the screens down, so the wait that follows is for work
    // still running after them. The container is kept until that count reaches 0 because such work
    // may still use it.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

QWidget* TestComptesPlateformeScreens::dialogueCreation(QWidget* ecran)
{
    // Returns null when the button is missing or has no action, and also when the dialog does not
    // appear within 5 seconds. The helper returns a value, which does not suit QVERIFY, so callers
    // check the pointer themselves.
    auto* bouton = qobject_cast<BoutonApp*>(visible(ecran, QStringLiteral("creerMonnaie")));
    if (!bouton || !bouton->aUneAction())
        return nullptr;
    QTest::mouseClick(bouton, Qt::LeftButton);
    QWidget* d = nullptr;
    // d is assigned by the polled condition itself, so when the wait succeeds it already points to
    // the visible dialog.
    const bool ouvert = QTest::qWaitFor(
        [&] { return (d = visible(ecran, QStringLiteral("dialogueCreerMonnaie"))) != nullptr; }, 5000);
    return ouvert ? d : nullptr;
}

// No account: 0 and 0 with the button enabled; the checks in order; a creation shows live in the
// balance and, once open, in the history.
void TestComptesPlateformeScreens::creationDeMonnaie()
{
    auto* ecran = ouvrir<CompteSupraAdminScreen>(Carte{{"supra_admin", true}});
    // No account document has been stored, and both balances must read 0 instead of staying absent
    // or showing an error.
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("soldeCredits")), 15000);
    QCOMPARE(texte(ecran, QStringLiteral("soldeCredits")), QStringLiteral("0"));
    QCOMPARE(texte(ecran, QStringLiteral("soldeWallet")), QStringLiteral("0"));
    QWidget* d = dialogueCreation(ecran);
    QVERIFY(d);
    // The amount is checked before the note. The note is blank during all four attempts, yet the
    // first three report the amount; 100000 is the first valid one and lets the note's error
    // through.
    const QList<std::pair<QString, QString>> etapes{{"0", "Saisissez un montant valide."},
                                                    {"-5", "Saisissez un montant valide."},
                                                    {"abc", "Saisissez un montant valide."},
                                                    {"100000", "Une note est obligatoire."}};
    // Three spaces must count as no note at all.
    saisir(d, QStringLiteral("champNote"), QStringLiteral("   "));
    for (const auto& [montant, attendu] : etapes) {
        saisir(d, QStringLiteral("champMontant"), montant);
        QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
        // The comparison follows the click without waiting, so these checks have to answer at
        // once. The dialog stays open between attempts, which is why d is reused.
        QCOMPARE(texte(d, QStringLiteral("erreurDialogue")), attendu);
    }
    // The amount field still holds 100000 from the last attempt; supplying the note is enough to
    // make the dialog valid.
    saisir(d, QStringLiteral("champNote"), QStringLiteral("Virement recu"));
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
    // The credit balance goes from 0 to 100000 without the screen being reopened, and the wallet
    // balance is left untouched.
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("soldeCredits")), QStringLiteral("100000"), 10000);
    QCOMPARE(texte(ecran, QStringLiteral("soldeWallet")), QStringLiteral("0"));
    QTRY_COMPARE(m_fenetre->findChild<BarreMessage*>()->texte(),
                 QStringLiteral("Monnaie créée avec succès."));

    // While the history is closed, even its empty-list text must be absent; the rows are looked
    // for after the button has been clicked.
    QVERIFY(!visible(ecran, QStringLiteral("aucunMouvement")));
    qobject_cast<QToolButton*>(visible(ecran, QStringLiteral("historique")))->click();
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("listeMouvements")), 10000);
    QWidget* ligne = nullptr;
    QTRY_VERIFY((ligne = visible(ecran, QStringLiteral("typeMouvement"))));
    QCOMPARE(texte(ecran, QStringLiteral("typeMouvement")), QStringLiteral("Création de monnaie"));
    auto* montant = qobject_cast<QLabel*>(visible(ecran, QStringLiteral("montantMouvement")));
    QCOMPARE(montant->text(), QStringLiteral("+100000"));
    // The integer form of QColor ignores the top byte, so the expected colour is red 22, green
    // 163, blue 74: the green given to an incoming amount.
    QCOMPARE(montant->palette().color(QPalette::WindowText), QColor(0xFF16A34A));
    capturerEcran(m_fenetre.get(), QStringLiteral("compte_supra_admin"));
    // The same button closes the history, and both the list and its rows must be gone at once.
    qobject_cast<QToolButton*>(visible(ecran, QStringLiteral("historique")))->click();
    QVERIFY(!visible(ecran, QStringLiteral("listeMouvements")));
    QVERIFY(!visible(ecran, QStringLiteral("typeMouvement")));
}

void TestComptesPlateformeScreens::creationRefuseeAuDelegue()
{
    // A delegate gets the button and can fill in the dialog; the refusal comes after submission
    // and is shown by the screen itself, not in the dialog.
    auto* ecran = ouvrir<CompteSupraAdminScreen>(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("soldeCredits")), 15000);
    QWidget* d = dialogueCreation(ecran);
    QVERIFY(d);
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("500"));
    saisir(d, QStringLiteral("champNote"), QStringLiteral("Essai"));
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("erreurCompte")),
                              QStringLiteral("Opération réservée au super-administrateur."), 10000);
    QCOMPARE(texte(ecran, QStringLiteral("soldeCredits")), QStringLiteral("0"));
    // Reading the stored document confirms that the refusal left no account behind, which a
    // balance of 0 on screen could not prove alone.
    QVERIFY(!m_env->session().lireStocke(QStringLiteral("plateforme/compte_supra_admin")));
}

// The second line's parts and the sign of the amount; 100 movements at most, newest first.
void TestComptesPlateformeScreens::lignesDeLHistorique()
{
    SessionBackend& s = m_env->session();
    const QString mouvements = QStringLiteral("plateforme/compte_supra_admin/mouvements/");
    // These 99 movements and the two below make 101, one more than is shown. Their dates run from
    // 1000 to 1098 seconds, and padding gives names such as m007; m000 is the oldest and must be
    // the one dropped.
    for (int n = 0; n < 99; ++n)
        s.semer(mouvements + QStringLiteral("m%1").arg(n, 3, 10, QLatin1Char('0')),
                Carte{{"type", "distribution_credit_talvo"},
                      {"montant_enc", -1},
                      {"date", Horodatage(1000 + n, 0)}});
    s.semer(mouvements + QStringLiteral("nu"), Carte{{"type", "distribution_bonus_wallet"},
                                                     {"solde_concerne", "wallet"},
                                                     {"montant_enc", 0},
                                                     {"date", Horodatage(5000, 0)}});
    // An unknown type, a target, a note and a fractional amount are put on one row. The date is
    // midnight UTC on 1 January 2026, the newest of all, so this row is within the 100 kept.
    s.semer(mouvements + QStringLiteral("complet"), Carte{{"type", "autre_chose"},
                                                          {"cible_id", "b1"},
                                                          {"notes", "Prime"},
                                                          {"montant_enc", -250.6},
                                                          {"date", Horodatage(1767225600, 0)}});
    auto* ecran = ouvrir<CompteSupraAdminScreen>(Carte{{"supra_admin", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("historique")), 15000);
    qobject_cast<QToolButton*>(visible(ecran, QStringLiteral("historique")))->click();
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("mouvement_complet")), 10000);
    QWidget* complet = visible(ecran, QStringLiteral("mouvement_complet"));
    // A type without a label of its own is shown as stored. The balance concerned is not given
    // either, and the second line falls back to the credit label.
    QCOMPARE(texte(complet, QStringLiteral("typeMouvement")), QStringLiteral("autre_chose"));
    QCOMPARE(texte(complet, QStringLiteral("detailMouvement")),
             QStringLiteral("Crédit Talvo — b1 — Prime — 1/1/2026"));
    // -250.6 is rounded to the nearest unit, giving -251, and keeps its sign.
    QCOMPARE(texte(complet, QStringLiteral("montantMouvement")), QStringLiteral("-251"));
    // The second line is built by a static function, so bare records can be passed straight to it.
    // With no target, note or date, just the balance label remains, without stray separators.
    AppMouvementCompteSupraAdmin nu;
    nu.soldeConcerne = QStringLiteral("wallet");
    QCOMPARE(CompteSupraAdminScreen::secondeLigne(nu), QStringLiteral("Ovami"));
    QCOMPARE(CompteSupraAdminScreen::secondeLigne(AppMouvementCompteSupraAdmin{}),
             QStringLiteral("Crédit Talvo"));
    QStringList lignes;
    // Rows are named after their movement's id with this prefix. isVisibleTo() also counts rows
    // scrolled out of view, as long as they are not hidden.
    for (QWidget* w : ecran->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"mouvement_") && w->isVisibleTo(ecran))
            lignes.append(w->objectName());
    QCOMPARE(lignes.size(), 100);
    QVERIFY(!lignes.contains(QStringLiteral("mouvement_m000")));
}

// No fees document: 0 and the empty text; a fee without payer and an unknown kind.
void TestComptesPlateformeScreens::compteDesFrais()
{
    // The claim of a delegate is enough to read this account, even though creating money is
    // refused to it.
    auto* ecran = ouvrir<CompteAdministrationScreen>(Carte{{"admin_delegue", true}});
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("soldeFrais")), 15000);
    QCOMPARE(texte(ecran, QStringLiteral("soldeFrais")), QStringLiteral("0"));
    qobject_cast<QToolButton*>(visible(ecran, QStringLiteral("historique")))->click();
    QTRY_VERIFY(visible(ecran, QStringLiteral("aucunFrais")));
    QCOMPARE(texte(ecran, QStringLiteral("aucunFrais")),
             QStringLiteral("Aucun frais collecté pour le moment."));

    // The documents are written while the screen and its history are open, so the labels below can
    // change only if the screen listens for updates.
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("compte_administration/solde"), Carte{{"solde_frais_collectes_enc", 12.5}});
    s.semer(QStringLiteral("compte_administration/solde/mouvements/f1"),
            Carte{{"type", "frais_retrait_wallet"}, {"montant_enc", 12.5}, {"date", Horodatage(1000, 0)}});
    s.semer(QStringLiteral("compte_administration/solde/mouvements/f2"),
            Carte{{"type", "frais_special"},
                  {"acteur_source_id", "d1"},
                  {"montant_enc", 3},
                  {"date", Horodatage(2000, 0)}});
    // The balance comes from its own document and is not summed from the movements: 12.5 is shown
    // as 13, whereas 12.5 + 3 = 15.5 would have given 16.
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("soldeFrais")), QStringLiteral("13"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("frais_f1")), 10000);
    QWidget* f1 = visible(ecran, QStringLiteral("frais_f1"));
    QCOMPARE(texte(f1, QStringLiteral("typeFrais")), QStringLiteral("Frais de retrait"));
    // f1 has no payer, so nothing stands between the colon and the dash and the two spaces meet.
    // The date that follows is left out of the comparison.
    QVERIFY(texte(f1, QStringLiteral("detailFrais")).startsWith(u"Acteur :  — "));
    QCOMPARE(texte(f1, QStringLiteral("montantFrais")), QStringLiteral("+13"));
    // As in the other history, a kind without a label of its own is shown as stored.
    QCOMPARE(texte(visible(ecran, QStringLiteral("frais_f2")), QStringLiteral("typeFrais")),
             QStringLiteral("frais_special"));
}

void TestComptesPlateformeScreens::accesRestreint()
{
    // The signed-in user owns a shop and holds neither claim used above. ouvrir() is not used
    // because both screens share one window and one container here.
    m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    auto* supra = new CompteSupraAdminScreen(*m_conteneur, m_fenetre.get());
    auto* frais = new CompteAdministrationScreen(*m_conteneur, m_fenetre.get());
    // The second screen is moved down 400 pixels in a window 800 high, so that it does not lie on
    // top of the first. Both must reach the refusal independently.
    frais->move(0, 400);
    m_fenetre->resize(800, 800);
    m_fenetre->show();
    QTRY_COMPARE_WITH_TIMEOUT(texte(supra, QStringLiteral("etatCompte")),
                              QStringLiteral("— Accès restreint —"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(texte(frais, QStringLiteral("etatCompte")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

// The test class is defined in a .cpp, so the moc output it needs is included after main() is
// generated.
QTEST_MAIN(TestComptesPlateformeScreens)
#include "test_comptes_plateforme_screens.moc"
