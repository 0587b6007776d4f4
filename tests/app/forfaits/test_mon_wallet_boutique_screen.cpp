/*
 * Drives the shop's wallet screen by object name: seeded documents go in through the session, the
 * screen reads them, and labels, buttons and dialogs are checked as a user would see them. init
 * prepares an environment and a shop for each run, and a test seeds what it needs before ouvrir,
 * so the screen starts from that data. Whatever changes later comes back asynchronously, which is
 * why those checks poll with the QTRY macros while the dialogs' own validation is read at once.
 * The withdrawal test also swaps in a recording handler to see the exact payload sent.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/forfaits/dialogue_conversion_wallet.h"
#include "app/presentation/screens/forfaits/mon_wallet_boutique_screen.h"
#include "app/presentation/screens/reseau/dialogue_ventilation_frais.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// With no visible label of that name the result is an invalid QColor, so the colour comparison
// fails instead of dereferencing null.
QColor couleur(QWidget* racine, const QString& nom)
{
    auto* l = qobject_cast<QLabel*>(visible(racine, nom));
    return l ? l->palette().color(QPalette::WindowText) : QColor();
}

// Null when no visible QPushButton has the name; callers use the result directly, so the screen
// must already show it.
QPushButton* bouton(QWidget* racine, const QString& nom)
{
    return qobject_cast<QPushButton*>(visible(racine, nom));
}

// Overlays champs on the stored shop and seeds the whole document again, so the fields not named
// keep their values. The shop must already exist, since the read is dereferenced unchecked.
void modifierBoutique(SessionBackend& s, const QString& id, const Carte& champs)
{
    const QString chemin = QStringLiteral("boutiques/") + id;
    Carte boutique = *s.lireStocke(chemin);
    for (const auto& [cle, valeur] : champs)
        boutique.inserer(cle, valeur);
    s.semer(chemin, boutique);
}

// 10:00 UTC falls on the same calendar day from UTC-10 to UTC+13, so an expected text such as
// "5/3/2026" for date(5) does not hang on the machine's zone there.
Valeur date(int jour)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, jour), QTime(10, 0), Qt::UTC));
}

// Types key by key after clearing, so the dialog reacts to each edit as it does for a user. Both
// dialogs name their amount field champMontant, which lets one helper serve them.
void saisir(QWidget* dialogue, const QString& valeur)
{
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

void confirmer(QWidget* dialogue)
{
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("valider")), Qt::LeftButton);
}

} // namespace

// The shop's wallet view, its histories and its two dialogs, on the real backend.
class TestMonWalletBoutiqueScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void soldeEtHistoriques();
    void conversion();
    void retraitEnMontantNet_data();
    void retraitEnMontantNet();

private:
    void ouvrir();
    // The transient bar's text, empty while none is shown.
    QString texteBarre() const
    {
        auto* barre = m_fenetre->findChild<BarreMessage*>();
        return barre ? barre->texte() : QString();
    }

    // Members are destroyed in reverse order, so even without cleanup the window goes before the
    // container and the container before the environment.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre through Qt parenting; it dangles once the window is reset, until ouvrir
    // sets it again.
    MonWalletBoutiqueScreen* m_ecran = nullptr;
    // Shop id returned by nouveauProprietaire, used both as the active shop and in document paths.
    QString m_boutique;
};

void TestMonWalletBoutiqueScreen::init()
{
    // Qt Test calls init before each test function and each data row, so no balance or movement
    // carries over from one to the next.
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
}

void TestMonWalletBoutiqueScreen::cleanup()
{
    // The screen was built on the container, and the container came from the environment, so each
    // is released before what it depends on.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

void TestMonWalletBoutiqueScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    // Written before the screen is built, so its first reads already find an active shop.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window has no layout, so the screen is given the window's size by hand.
    m_ecran = new MonWalletBoutiqueScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
    // The balance label marks the end of loading; a test may read the screen only after it has
    // appeared.
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("soldeOvami")), 15000);
}

// No wallet_enc: 0 and both actions off. The histories open closed; their rows carry the label, the status
// or date, and the signed amount in the colour of its sign, dark once rejected; a credit movement reads its
// amount from montant, else total_enc.
void TestMonWalletBoutiqueScreen::soldeEtHistoriques()
{
    SessionBackend& s = m_env->session();
    const QString racine = QStringLiteral("boutiques/%1/").arg(m_boutique);
    // The last path segment names the row: this document becomes mouvement_retrait. Having both a
    // status and a date, it shows that the status wins the subtitle.
    s.semer(racine + QStringLiteral("mouvements_wallet/retrait"),
            Carte{{"type", "retrait"}, {"montant_enc", -5000}, {"statut", "en_attente"}, {"date", date(6)}});
    s.semer(racine + QStringLiteral("mouvements_wallet/commission"),
            Carte{{"type", "commission_parrainage_boutique"}, {"montant_enc", 1500}, {"date", date(5)}});
    // A type the screen has no label for; the row is expected to show it raw.
    s.semer(racine + QStringLiteral("mouvements_wallet/autre"),
            Carte{{"type", "geste_commercial"}, {"montant_enc", 10}, {"date", date(4)}});
    s.semer(racine + QStringLiteral("mouvements_credits_talvo/total"),
            Carte{{"type", "recharge"}, {"total_enc", 20}, {"date", date(5)}});
    // montant and montant_enc disagree on purpose: a row reading the wrong field would show +50
    // instead of -30.
    s.semer(racine + QStringLiteral("mouvements_credits_talvo/montant"),
            Carte{{"type", "achat_forfait"}, {"montant", -30}, {"montant_enc", 50}, {"date", date(4)}});
    ouvrir();
    QCOMPARE(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("0"));
    QVERIFY(!bouton(m_ecran, QStringLiteral("demanderRetrait"))->isEnabled());
    QVERIFY(!bouton(m_ecran, QStringLiteral("convertirCredit"))->isEnabled());
    // findChild also finds hidden widgets while visible does not, so the pair proves that the row
    // is loaded and merely folded away. Without the first check, the second would pass on an empty
    // list.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("mouvement_commission")));
    QVERIFY(!visible(m_ecran, QStringLiteral("mouvement_commission")));

    for (const QString& section : {QStringLiteral("historiqueOvami"), QStringLiteral("historiqueCredit")})
        qobject_cast<QToolButton*>(visible(m_ecran, section))->click();
    QWidget* retrait = visible(m_ecran, QStringLiteral("mouvement_retrait"));
    QVERIFY(retrait);
    QCOMPARE(texte(retrait, QStringLiteral("titre")), QStringLiteral("Retrait"));
    QCOMPARE(texte(retrait, QStringLiteral("sousTitre")), QStringLiteral("En attente de validation"));
    QCOMPARE(texte(retrait, QStringLiteral("montant")), QStringLiteral("-5000"));
    // A QColor built from an RGB number is opaque whatever its top byte, so this equals the opaque
    // palette colour.
    QCOMPARE(couleur(retrait, QStringLiteral("montant")), QColor(0xDC2626));
    QWidget* commission = visible(m_ecran, QStringLiteral("mouvement_commission"));
    QCOMPARE(texte(commission, QStringLiteral("titre")), QStringLiteral("Commission de parrainage"));
    QCOMPARE(texte(commission, QStringLiteral("sousTitre")), QStringLiteral("5/3/2026"));
    QCOMPARE(texte(commission, QStringLiteral("montant")), QStringLiteral("+1500"));
    QCOMPARE(couleur(commission, QStringLiteral("montant")), QColor(0x16A34A));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("mouvement_autre")), QStringLiteral("titre")),
             QStringLiteral("geste_commercial"));
    // The credit history is read apart from the wallet's.
    QTRY_COMPARE(texte(visible(m_ecran, QStringLiteral("mouvement_total")), QStringLiteral("montant")),
                 QStringLiteral("+20"));
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("mouvement_montant")), QStringLiteral("montant")),
             QStringLiteral("-30"));
    capturerEcran(m_fenetre.get(), QStringLiteral("mon_wallet_historiques"));

    // Same document and amount, with only the status changed, while the screen is open: the row
    // must follow by itself, and the dark colour can come only from the rejection.
    s.semer(racine + QStringLiteral("mouvements_wallet/retrait"),
            Carte{{"type", "retrait"}, {"montant_enc", -5000}, {"statut", "rejete"}, {"date", date(6)}});
    modifierBoutique(s, m_boutique, Carte{{"wallet_enc", 2000}});
    // The row is looked up again at each poll rather than through the earlier pointer, as an
    // update may replace the row widgets.
    QTRY_COMPARE(texte(visible(m_ecran, QStringLiteral("mouvement_retrait")), QStringLiteral("sousTitre")),
                 QStringLiteral("Rejeté"));
    QCOMPARE(couleur(visible(m_ecran, QStringLiteral("mouvement_retrait")), QStringLiteral("montant")),
             QColor(0x111827));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("2000"));
    QTRY_VERIFY(bouton(m_ecran, QStringLiteral("demanderRetrait"))->isEnabled());
    QTRY_VERIFY(bouton(m_ecran, QStringLiteral("convertirCredit"))->isEnabled());
}

// The preview follows the field with the bonus rule; invalid and excessive amounts stay in the dialog; the
// backend's answer makes the success text.
void TestMonWalletBoutiqueScreen::conversion()
{
    SessionBackend& s = m_env->session();
    // A 5 % bonus: converting 1000 adds 50, so 1050 is credited while only 1000 leaves the wallet.
    s.semer(QStringLiteral("config/reseau"),
            Carte{{"bonus_conversion_wallet_credit", Carte{{"type", "pourcentage"}, {"valeur", 5}}}});
    modifierBoutique(s, m_boutique, Carte{{"wallet_enc", 2000}});
    ouvrir();
    // ouvrir waits for the balance label alone; the button becomes usable once a positive balance
    // is known, hence this further wait.
    QTRY_VERIFY(estActif(bouton(m_ecran, QStringLiteral("convertirCredit"))));
    bouton(m_ecran, QStringLiteral("convertirCredit"))->click();
    DialogueConversionWallet* dialogue = nullptr;
    // The assignment runs again at each poll and leaves dialogue set once the lookup succeeds; the
    // inner parentheses mark it as intended.
    QTRY_VERIFY((dialogue = m_fenetre->findChild<DialogueConversionWallet*>()));
    QTRY_VERIFY(dialogue->isVisible());
    QCOMPARE(texte(dialogue, QStringLiteral("soldeDisponible")),
             QStringLiteral("Solde Ovami disponible : 2000"));

    saisir(dialogue, QStringLiteral("-5"));
    QVERIFY(!visible(dialogue, QStringLiteral("apercuConversion")));
    confirmer(dialogue);
    QCOMPARE(texte(dialogue, QStringLiteral("erreurDialogue")),
             QStringLiteral("Saisissez un montant valide."));
    // Above the balance of 2000, this gets the second message, distinct from the one for an
    // invalid amount.
    saisir(dialogue, QStringLiteral("3000"));
    confirmer(dialogue);
    QCOMPARE(texte(dialogue, QStringLiteral("erreurDialogue")),
             QStringLiteral("Le montant dépasse votre solde disponible."));
    saisir(dialogue, QStringLiteral("1000"));
    QCOMPARE(texte(dialogue, QStringLiteral("montantDemande")), QStringLiteral("Montant demandé : 1000"));
    QCOMPARE(texte(dialogue, QStringLiteral("bonusConversion")), QStringLiteral("Bonus : +50"));
    QCOMPARE(texte(dialogue, QStringLiteral("totalCredite")), QStringLiteral("Total crédité : 1050 Talvo"));
    capturerEcran(dialogue, QStringLiteral("mon_wallet_conversion"));
    confirmer(dialogue);

    // 2000 - 1000 = 1000: the bonus is not taken from the wallet.
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("soldeOvami")), QStringLiteral("1000"), 10000);
    QTRY_COMPARE(texteBarre(),
                 QStringLiteral("Conversion réussie : 1050 Talvo crédités (dont 50 de bonus)."));
    // The stored shop is read as well, so the credit is proven beyond the texts on screen.
    QCOMPARE(s.lireStocke(QStringLiteral("boutiques/") + m_boutique)
                 ->valeur(QStringLiteral("solde_credits_talvo_enc"))
                 .versReel(),
             1050.0);
}

void TestMonWalletBoutiqueScreen::retraitEnMontantNet_data()
{
    QTest::addColumn<int>("solde");
    QTest::addColumn<bool>("envoye");
    QTest::newRow("solde suffisant") << 1000 << true;
    // 101 covers the 100 to be received but not the 100 / 0.98, about 102.04, to be debited, so
    // this row shows which of the two is compared with the balance.
    QTest::newRow("solde de 101") << 101 << false;
}

// In net mode the breakdown of 100 at 2 % reads 102, 2 and 100, and the unrounded amount debited is what
// the backend receives; with a balance under it the dialog refuses.
void TestMonWalletBoutiqueScreen::retraitEnMontantNet()
{
    QFETCH(int, solde);
    QFETCH(bool, envoye);
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("config/reseau"),
            Carte{{"frais_retrait_wallet", Carte{{"type", "pourcentage"}, {"valeur", 2}}}});
    modifierBoutique(s, m_boutique, Carte{{"wallet_enc", solde}});
    // Shared with the handler, which may outlive this function's frame. It starts null, and that
    // is how the test tells whether a call arrived.
    auto recu = std::make_shared<Valeur>();
    s.backend().serveur().executer([recu](ServeurBackend& b) {
        // The handler records the payload and answers with the waiting status, so the test checks
        // what the screen sends without a real withdrawal.
        b.services().fonctions().enregistrer(
            QStringLiteral("demanderRetrait"), [recu](ContexteFonction&, const Valeur& donnees) -> Valeur {
                *recu = donnees;
                return Carte{{QStringLiteral("statut"), Valeur(QStringLiteral("en_attente"))}};
            });
    });
    ouvrir();
    QTRY_VERIFY(estActif(bouton(m_ecran, QStringLiteral("demanderRetrait"))));
    bouton(m_ecran, QStringLiteral("demanderRetrait"))->click();
    DialogueVentilationFrais* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m_fenetre->findChild<DialogueVentilationFrais*>()));
    QTRY_VERIFY(dialogue->isVisible());
    // The dialog opens in debit mode; net mode has to be chosen before the amount means what is
    // received.
    QVERIFY(qobject_cast<QPushButton*>(visible(dialogue, QStringLiteral("modeDebit")))->isChecked());
    QTest::mouseClick(visible(dialogue, QStringLiteral("modeNet")), Qt::LeftButton);
    QVERIFY(qobject_cast<QPushButton*>(visible(dialogue, QStringLiteral("modeNet")))->isChecked());
    saisir(dialogue, QStringLiteral("100"));
    // 100 / 0.98 = 102.04 and the fee is 2.04; both are rounded for display only.
    QCOMPARE(texte(dialogue, QStringLiteral("montantDebite")), QStringLiteral("Montant débité : 102"));
    QCOMPARE(texte(dialogue, QStringLiteral("fraisRetrait")), QStringLiteral("Frais : 2"));
    QCOMPARE(texte(dialogue, QStringLiteral("montantNetRecu")), QStringLiteral("Montant net reçu : 100"));
    confirmer(dialogue);
    // The refusal is decided in the dialog, so it is read without polling, and the handler must
    // have received nothing.
    if (!envoye) {
        QCOMPARE(texte(dialogue, QStringLiteral("erreurDialogue")),
                 QStringLiteral("Le montant dépasse votre solde disponible."));
        QVERIFY(dialogue->isVisible());
        QVERIFY(recu->estNul());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!recu->estNul(), 10000);
    // QCOMPARE allows doubles a tiny relative difference, far below the gap between 102.04 and the
    // displayed 102, so sending the rounded figure would fail.
    QCOMPARE(recu->carte().valeur(QStringLiteral("montant")).versReel(), 100 / 0.98);
    QCOMPARE(recu->carte().valeur(QStringLiteral("typeEntite")).versTexte(), QStringLiteral("boutique"));
    QCOMPARE(recu->carte().valeur(QStringLiteral("boutiqueId")).versTexte(), m_boutique);
    QTRY_COMPARE(texteBarre(), QStringLiteral("Retrait enregistré, en attente de validation."));
}

// Widgets need the QApplication this macro creates; the moc include follows because the Q_OBJECT
// class is defined in this source.
QTEST_MAIN(TestMonWalletBoutiqueScreen)
#include "test_mon_wallet_boutique_screen.moc"
