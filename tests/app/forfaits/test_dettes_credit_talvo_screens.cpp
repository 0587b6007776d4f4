/*
 * Drives the debt list, the debt detail and its repayment dialog by typing and clicking, then
 * checks the texts shown and the documents stored. Each case starts from a newly built environment
 * holding one dealer and one open debt, with a super-administrator signed in. A screen is opened
 * in its own window with a new container and becomes the current screen, on which the dialog
 * helper then works. Data reaches the screens asynchronously, so checks that depend on it poll
 * until the expected text appears. Teardown goes from the window to the container to the
 * environment.
 */
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/presentation/screens/forfaits/detail_dette_credit_talvo_screen.h"
#include "app/presentation/screens/forfaits/dettes_credit_talvo_screen.h"
#include "app/presentation/screens/forfaits/dialogue_remboursement_credit.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Shared by init, which stores the debt under this id, and by the cases that open its detail or
// read it back.
const QString detteAwa = QStringLiteral("3f2b8c1e-9a4d-4e7b-8c2a-1d5e6f7a8b9c");

// Cards that are in the widget tree but hidden are skipped, so the result is what the user can
// see. Titles come in the order findChildren returns the cards, which lets callers check the
// sorting too.
QStringList titresVisibles(QWidget* racine, const QString& nomCarte, const QString& nomTitre)
{
    QStringList titres;
    for (QWidget* carte : racine->findChildren<QWidget*>(nomCarte))
        if (carte->isVisible())
            titres << texte(carte, nomTitre);
    return titres;
}

// The actor id is "awa" whatever the name, so a search for "awa" that leaves Moussa out shows that
// the name is searched and not the id. The rest stays at 500 even for "soldee", so the list filter
// has to go by the status.
Carte dette(const QString& nom, const char* statut, qint64 secondes)
{
    return Carte{{"acteur_id", "awa"},         {"acteur_nom", nom},
                 {"credits_talvo_enc", 100},   {"montant_fcfa_enc", 500},
                 {"reste_fcfa_enc", 500},      {"statut", statut},
                 {"motif", "offre_lancement"}, {"date_creation", Horodatage(secondes, 0)}};
}

} // namespace

// The super-administrator's debt list and detail with its repayment dialog, on the real backend and its
// debt functions.
class TestDettesCreditTalvoScreens final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void listeFiltree();
    void prelevementSurOvami();
    void paiementJusquAuSolde();
    void accesEtAbsence();

private:
    template <typename Ecran, typename... Args> Ecran* ouvrir(Args... arguments);
    DialogueRemboursementCredit* ouvrirDialogue(const QString& bouton);
    void saisir(QWidget* racine, const QString& champ, const QString& valeur);
    void cliquer(QWidget* racine, const QString& nom);

    // The environment, the container and the window are declared in this order so that implicit
    // destruction, which runs in reverse, matches cleanup: the window goes first and the
    // environment last.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre through Qt parenting. It is valid only until that window is reset, and
    // ouvrir sets it again.
    QWidget* m_ecran = nullptr;
};

void TestDettesCreditTalvoScreens::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    // The wallet of 300 is below the rest of 500, so the wallet and not the debt limits a
    // withdrawal.
    s.semer(QStringLiteral("reseau/awa"), Carte{{"nom", "Awa Traoré"},
                                                {"type", "dealer"},
                                                {"statut", "actif"},
                                                {"statut_cycle_vie", "dealer"},
                                                {"wallet_enc", 300}});
    s.semer(QStringLiteral("dettes_credit_talvo/") + detteAwa,
            dette(QStringLiteral("Awa Traoré"), "ouverte", 5000));
    // The screens show their content to this role; accesEtAbsence signs in a delegated
    // administrator instead and gets the restricted text.
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
}

void TestDettesCreditTalvoScreens::cleanup()
{
    // The screen goes first, while the container it was built with still exists. The wait below
    // then runs the event loop so that detached tasks can finish before the container and the
    // environment are dropped.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

template <typename Ecran, typename... Args> Ecran* TestDettesCreditTalvoScreens::ouvrir(Args... arguments)
{
    // This replaces the container that an earlier screen was built on. A case that opens a second
    // screen must therefore reset m_fenetre first, as accesEtAbsence does.
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window is the parent and deletes the screen. No layout is installed on it, so the screen
    // has to be given the window's size by hand.
    auto* ecran = new Ecran(*m_conteneur, arguments..., m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    m_ecran = ecran;
    return ecran;
}

void TestDettesCreditTalvoScreens::saisir(QWidget* racine, const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = racine->findChild<AppTextField*>(champ)->saisie();
    // Typing inserts at the cursor and does not replace. Without clearing, entering 350 and then
    // 200 would leave both numbers in the field.
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

void TestDettesCreditTalvoScreens::cliquer(QWidget* racine, const QString& nom)
{
    QWidget* w = visible(racine, nom);
    // On failure this returns from cliquer only: the failure is recorded, but the calling case
    // goes on to its next step.
    QVERIFY2(w, qPrintable(nom));
    QTest::mouseClick(w, Qt::LeftButton);
}

// The result of both waits is dropped, so a timeout shows up as a null dialog, which callers must
// check. The first wait looks for the empty history text, so this helper suits only a debt without
// repayments.
DialogueRemboursementCredit* TestDettesCreditTalvoScreens::ouvrirDialogue(const QString& bouton)
{
    // The detail is rebuilt as its three streams arrive: the history comes last.
    (void)QTest::qWaitFor(
        [&] {
            return texte(m_ecran, QStringLiteral("etatHistorique")) == QStringLiteral("Aucun remboursement.");
        },
        15000);
    // Clicking earlier could hit a button that the next rebuild of the detail replaces.
    cliquer(m_ecran, bouton);
    DialogueRemboursementCredit* dialogue = nullptr;
    (void)QTest::qWaitFor([&] {
        // Only a visible dialog counts, so one that was closed but not yet deleted is not picked
        // up.
        for (auto* d : m_ecran->findChildren<DialogueRemboursementCredit*>())
            if (d->isVisible())
                dialogue = d;
        return dialogue != nullptr;
    });
    return dialogue;
}

// The search as typed on the debtor's name and the status chips; a debt without creation date is not
// listed.
void TestDettesCreditTalvoScreens::listeFiltree()
{
    SessionBackend& s = m_env->session();
    // With the debt from init at 5000, these dates of 4000 and 3000 give the newest-first order
    // expected below.
    s.semer(QStringLiteral("dettes_credit_talvo/kawanda"), dette(QStringLiteral("Kawanda"), "soldee", 4000));
    s.semer(QStringLiteral("dettes_credit_talvo/moussa"), dette(QStringLiteral("Moussa"), "ouverte", 3000));
    Carte sansDate = dette(QStringLiteral("Sans date"), "ouverte", 0);
    // The field is removed, not set to null or zero, so the debt has no creation date at all.
    sansDate.retirer(QStringLiteral("date_creation"));
    s.semer(QStringLiteral("dettes_credit_talvo/sans-date"), sansDate);
    auto* ecran = ouvrir<DettesCreditTalvoScreen>();
    const QString carte = QStringLiteral("carteDette");
    const QString titre = QStringLiteral("titreDette");
    // The first load gets up to 15 seconds; the filter steps further down use the default wait.
    QTRY_COMPARE_WITH_TIMEOUT(titresVisibles(ecran, carte, titre),
                              (QStringList{"Awa Traoré", "Kawanda", "Moussa"}), 15000);
    QWidget* premiere = visible(ecran, carte);
    QCOMPARE(texte(premiere, QStringLiteral("reste")), QStringLiteral("Reste à payer : 500 FCFA"));
    QCOMPARE(texte(premiere, QStringLiteral("motif")), QStringLiteral("Motif : Offre de lancement"));
    QCOMPARE(texte(premiere, QStringLiteral("badgeStatut")), QStringLiteral("Ouverte"));
    capturerEcran(m_fenetre.get(), QStringLiteral("dettes_credit_talvo_liste"));

    // The match ignores case and may fall inside a word: "awa" finds "Awa Traoré" and "Kawanda".
    saisir(ecran, QStringLiteral("recherche"), QStringLiteral("awa"));
    QTRY_COMPARE(titresVisibles(ecran, carte, titre), (QStringList{"Awa Traoré", "Kawanda"}));
    // The search text stays in force under the chips. Of the two matches only Kawanda is settled,
    // and under the open chip Moussa stays hidden although that debt is open.
    cliquer(ecran, QStringLiteral("filtreSoldees"));
    QTRY_COMPARE(titresVisibles(ecran, carte, titre), QStringList{"Kawanda"});
    cliquer(ecran, QStringLiteral("filtreOuvertes"));
    QTRY_COMPARE(titresVisibles(ecran, carte, titre), QStringList{"Awa Traoré"});
    saisir(ecran, QStringLiteral("recherche"), QStringLiteral("zz"));
    QTRY_COMPARE(texte(ecran, QStringLiteral("etatListe")), QStringLiteral("Aucune dette."));
}

// Rest 500 and a wallet of 300: the maximum is 300, the checks in order, then 200 taken from the wallet.
void TestDettesCreditTalvoScreens::prelevementSurOvami()
{
    auto* ecran = ouvrir<DetailDetteCreditTalvoScreen>(detteAwa);
    // The dialog's maximum depends on the wallet, so its value must have arrived before the dialog
    // is opened: the lower of 500 and 300 is 300.
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("valeurOvami")), QStringLiteral("300"), 15000);
    // A QPointer turns null if the dialog is deleted on closing, which the wait after the
    // confirmation relies on.
    QPointer<DialogueRemboursementCredit> dialogue = ouvrirDialogue(QStringLiteral("prelever"));
    QVERIFY(dialogue);
    QCOMPARE(texte(dialogue, QStringLiteral("montantMaximum")), QStringLiteral("Montant maximum : 300"));
    const QString erreur = QStringLiteral("erreurRemboursement");
    // 350 is under the rest of 500 but over the wallet of 300, so only the wallet limit can refuse
    // it.
    saisir(dialogue, QStringLiteral("champMontant"), QStringLiteral("350"));
    cliquer(dialogue, QStringLiteral("continuer"));
    QCOMPARE(texte(dialogue, erreur),
             QStringLiteral(
                 "Le montant maximum est de 300 (minimum entre le reste à payer et le Ovami du dealer)."));
    saisir(dialogue, QStringLiteral("champMontant"), QStringLiteral("200"));
    // Notes made only of spaces count as missing. The box is ticked here, so the notes are the one
    // thing left to refuse.
    saisir(dialogue, QStringLiteral("champNotes"), QStringLiteral("   "));
    dialogue->findChild<QCheckBox*>(QStringLiteral("caseInforme"))->setChecked(true);
    cliquer(dialogue, QStringLiteral("continuer"));
    QCOMPARE(texte(dialogue, erreur), QStringLiteral("Les notes sont obligatoires pour un prélèvement."));
    saisir(dialogue, QStringLiteral("champNotes"), QStringLiteral("Accord du dealer"));
    // Now the reverse: the notes are valid and the box is unticked, which isolates the last check.
    dialogue->findChild<QCheckBox*>(QStringLiteral("caseInforme"))->setChecked(false);
    cliquer(dialogue, QStringLiteral("continuer"));
    QCOMPARE(texte(dialogue, erreur),
             QStringLiteral("Vous devez cocher « J'ai informé le dealer de ce prélèvement »."));
    dialogue->findChild<QCheckBox*>(QStringLiteral("caseInforme"))->setChecked(true);
    cliquer(dialogue, QStringLiteral("continuer"));
    // The rest after the withdrawal is 500 less 200, so 300. Nothing has been sent yet; that takes
    // the confirmation below.
    QCOMPARE(texte(dialogue, QStringLiteral("recapitulatif")),
             QStringLiteral("200 Ovami seront retirés du Ovami de Awa Traoré pour rembourser 200 FCFA de sa "
                            "dette. Reste après : 300 FCFA."));
    capturerEcran(dialogue, QStringLiteral("dette_credit_prelevement_recap"));
    cliquer(dialogue, QStringLiteral("confirmer"));
    // Deleted and merely hidden both count as closed.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogue || !dialogue->isVisible(), 10000);

    SessionBackend& s = m_env->session();
    // 300 less 200 leaves 100. The screen learns of it through its stream, so this has to wait,
    // and the stored wallet is compared once the new value is shown.
    QTRY_COMPARE(texte(ecran, QStringLiteral("valeurOvami")), QStringLiteral("100"));
    QCOMPARE(s.lireStocke(QStringLiteral("reseau/awa"))->valeur(QStringLiteral("wallet_enc")), Valeur(100));
    QTRY_COMPARE(
        titresVisibles(ecran, QStringLiteral("carteRemboursement"), QStringLiteral("titreRemboursement")),
        QStringList{"Prélèvement Ovami — 200 FCFA"});
    QCOMPARE(texte(ecran, QStringLiteral("valeurReste")), QStringLiteral("300 FCFA"));
}

// Payment of the whole rest: the amount checks, "Retour" keeps the input, the debt then settles and
// both buttons are disabled with the settled note; empty reference and notes are stored as null.
void TestDettesCreditTalvoScreens::paiementJusquAuSolde()
{
    auto* ecran = ouvrir<DetailDetteCreditTalvoScreen>(detteAwa);
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("valeurStatut")), QStringLiteral("Ouverte"), 15000);
    QPointer<DialogueRemboursementCredit> dialogue =
        ouvrirDialogue(QStringLiteral("enregistrerRemboursement"));
    QVERIFY(dialogue);
    const QString erreur = QStringLiteral("erreurRemboursement");
    // A fraction, zero, and 501, which is one more than the rest of 500. All three are refused on
    // the first step, so the dialog stays open and can be reused for each.
    const QList<std::pair<QString, QString>> refus = {
        {QStringLiteral("12.5"), QStringLiteral("Le montant doit être un entier positif.")},
        {QStringLiteral("0"), QStringLiteral("Le montant doit être un entier positif.")},
        {QStringLiteral("501"), QStringLiteral("Le montant dépasse le reste à payer (500 FCFA).")},
    };
    for (const auto& [montant, message] : refus) {
        saisir(dialogue, QStringLiteral("champMontant"), montant);
        cliquer(dialogue, QStringLiteral("continuer"));
        QCOMPARE(texte(dialogue, erreur), message);
    }
    saisir(dialogue, QStringLiteral("champMontant"), QStringLiteral("500"));
    cliquer(dialogue, QStringLiteral("continuer"));
    const QString recap = QStringLiteral("Enregistrer un remboursement de 500 FCFA (Espèces) pour la dette "
                                         "de Awa Traoré. Reste après : 0 FCFA.");
    QCOMPARE(texte(dialogue, QStringLiteral("recapitulatif")), recap);
    // Going back must not lose the amount: the field still holds 500, and continuing again without
    // typing gives the same summary.
    cliquer(dialogue, QStringLiteral("retour"));
    QCOMPARE(dialogue->findChild<AppTextField*>(QStringLiteral("champMontant"))->texte(),
             QStringLiteral("500"));
    cliquer(dialogue, QStringLiteral("continuer"));
    QCOMPARE(texte(dialogue, QStringLiteral("recapitulatif")), recap);
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialogue || !dialogue->isVisible(), 10000);

    QTRY_COMPARE(texte(ecran, QStringLiteral("valeurStatut")), QStringLiteral("Soldée"));
    QCOMPARE(texte(ecran, QStringLiteral("noteSoldee")),
             QStringLiteral("Cette dette est soldée : plus aucun remboursement possible."));
    // Both buttons remain on the screen once the debt is settled; what goes away is their action,
    // so that is what is tested and not their visibility.
    QVERIFY(!ecran->findChild<PrimaryButton*>(QStringLiteral("enregistrerRemboursement"))->aUneAction());
    QVERIFY(!ecran->findChild<PrimaryButton*>(QStringLiteral("prelever"))->aUneAction());
    capturerEcran(m_fenetre.get(), QStringLiteral("dette_credit_soldee"));
    SessionBackend& s = m_env->session();
    const std::optional<Carte> dette = s.lireStocke(QStringLiteral("dettes_credit_talvo/") + detteAwa);
    QCOMPARE(dette->valeur(QStringLiteral("statut")), Valeur(QStringLiteral("soldee")));
    // The history may arrive after the new status. The card is looked up again once it is visible,
    // because a rebuild of the detail can replace its widgets.
    QTRY_VERIFY(visible(ecran, QStringLiteral("carteRemboursement")));
    QWidget* carte = visible(ecran, QStringLiteral("carteRemboursement"));
    QCOMPARE(texte(carte, QStringLiteral("titreRemboursement")), QStringLiteral("Paiement — 500 FCFA"));
    // No means of payment was chosen in the dialog, so "Espèces" is its preselected value.
    QCOMPARE(texte(carte, QStringLiteral("moyen")), QStringLiteral("Moyen : Espèces"));
    // Reference and notes were left empty, so the card has no visible line for either.
    QVERIFY(!visible(carte, QStringLiteral("reference")) && !visible(carte, QStringLiteral("notes")));
    QCOMPARE(texte(carte, QStringLiteral("resteApres")), QStringLiteral("Reste après : 0 FCFA"));
}

void TestDettesCreditTalvoScreens::accesEtAbsence()
{
    auto* detail = ouvrir<DetailDetteCreditTalvoScreen>(QStringLiteral("inconnue"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("etatDetail")),
                              QStringLiteral("Dette introuvable."), 15000);
    // Closed before the account changes and before ouvrir replaces the container, so the old
    // screen does not live through either.
    m_fenetre.reset();
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    auto* liste = ouvrir<DettesCreditTalvoScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(texte(liste, QStringLiteral("etatDettes")),
                              QStringLiteral("— Accès restreint —"), 15000);
    m_fenetre.reset();
    // This debt does exist, so the restricted text shows that access is refused because of the
    // role and not because the debt is missing.
    detail = ouvrir<DetailDetteCreditTalvoScreen>(detteAwa);
    QTRY_COMPARE_WITH_TIMEOUT(texte(detail, QStringLiteral("etatDetail")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

QTEST_MAIN(TestDettesCreditTalvoScreens)
#include "test_dettes_credit_talvo_screens.moc"
