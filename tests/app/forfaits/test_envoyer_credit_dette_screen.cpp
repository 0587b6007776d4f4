/*
 * Drives the form that sends credits to an actor as a debt, with simulated typing and clicks,
 * against an embedded backend. init() gives each test a fresh environment; the test then opens the
 * window and, unless access is denied, fills the form and presses send. Where the input is valid,
 * envoyer() waits for the confirmation dialog and the test answers it. Results are read from the
 * widgets, from the stored documents, or from a spy registered under the debt function's name.
 * cleanup() then takes window, container and environment down in that order.
 */
#include <memory>
#include <mutex>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"
#include "app/presentation/screens/forfaits/dialogue_confirmation_dette.h"
#include "app/presentation/screens/forfaits/envoyer_credit_dette_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The arguments the debt function received (on the backend's thread), refusing the calls it is told to.
class EspionDette
{
public:
    // Records the call before deciding on it, so refused calls count too and keep their index.
    // After refuser(2), the next two calls return false while m_refus goes 2, 1, 0, and the third
    // returns true.
    bool recevoir(const Carte& donnees)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_appels.push_back(donnees);
        if (m_refus == 0)
            return true;
        --m_refus;
        return false;
    }
    // Sets the number of coming calls to refuse; it replaces what was left of an earlier number
    // instead of adding to it.
    void refuser(int n)
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        m_refus = n;
    }
    // Counts received calls, refused or not. A count that has gone up shows that the backend got
    // the call, not that the screen has handled the reply.
    size_t nombre() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_appels.size();
    }
    // The index follows arrival order from 0. at() throws for a call that has not arrived, so the
    // tests wait for a result or check nombre() first.
    QString detteId(size_t i) const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_appels.at(i).valeur(QStringLiteral("detteId")).versTexte();
    }

private:
    // Guards both the call list and the refusal counter, which the backend's thread changes while
    // the test's thread reads or sets them. It is mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<Carte> m_appels;
    int m_refus = 0;
};

// The send-as-debt view on the real backend: its checks, its confirmation dialog and its debt id.
class TestEnvoyerCreditDetteScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void saisiesRefusees_data();
    void saisiesRefusees();
    void envoiEnregistre();
    void identifiantDeDette();
    void accesRestreint();

private:
    void ouvrir();
    void saisir(const QString& champ, const QString& valeur);
    DialogueConfirmationDette* envoyer();
    void cliquer(QWidget* racine, const QString& nom);
    void espionner();

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre through Qt's parent link, so it is gone once cleanup() resets the window;
    // each test sets it again.
    EnvoyerCreditDetteScreen* m_ecran = nullptr;
    std::shared_ptr<EspionDette> m_espion;
};

void TestEnvoyerCreditDetteScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    // The only actor seeded here. Its starting balance of 40 is what envoiEnregistre() builds on
    // when it expects 140 after a send of 100.
    s.semer(QStringLiteral("reseau/awa"), Carte{{"nom", "Awa Traoré"},
                                                {"type", "dealer"},
                                                {"statut", "actif"},
                                                {"statut_cycle_vie", "dealer"},
                                                {"solde_credits_talvo_enc", 40}});
    // The account used by default; accesRestreint() signs in with another one to see the screen
    // closed.
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
}

void TestEnvoyerCreditDetteScreen::cleanup()
{
    // The screen was built on a reference to the container, so it goes first. Detached tasks may
    // still be running after a send, so they must end before the container and the backend
    // environment are destroyed.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

void TestEnvoyerCreditDetteScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new EnvoyerCreditDetteScreen(*m_conteneur, m_fenetre.get());
    // No layout manages the screen inside the bare window, so it is given the window's size by
    // hand.
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
    // The screen is ready for input once its send button shows. The long limit leaves time for the
    // backend to answer first.
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("envoyerEnDette")), 15000);
}

// Types through key events, so the field reacts as it does to a user. An empty value just clears
// the field, which is how the "montant vide" row works. Needs ouvrir() first, and a field of that
// name inside the screen.
void TestEnvoyerCreditDetteScreen::saisir(const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

void TestEnvoyerCreditDetteScreen::cliquer(QWidget* racine, const QString& nom)
{
    QWidget* w = visible(racine, nom);
    // On a missing or hidden widget this reports its name and leaves the helper before the click
    // could use a null pointer.
    QVERIFY2(w, qPrintable(nom));
    QTest::mouseClick(w, Qt::LeftButton);
}

// Presses send and waits, up to Qt's default of five seconds, for a confirmation dialog to show.
// Returns null if none does. The pointer is not owning, and callers keep it in a QPointer because
// a closed dialog may be deleted.
DialogueConfirmationDette* TestEnvoyerCreditDetteScreen::envoyer()
{
    cliquer(m_ecran, QStringLiteral("envoyerEnDette"));
    DialogueConfirmationDette* dialogue = nullptr;
    (void)QTest::qWaitFor([&] {
        // A dialog closed earlier in the test can still be a child of the screen, so existing is
        // not enough: the one wanted is the visible one.
        for (auto* d : m_ecran->findChildren<DialogueConfirmationDette*>())
            if (d->isVisible())
                dialogue = d;
        return dialogue != nullptr;
    });
    return dialogue;
}

// Puts the spy behind the function name the screen calls, so that sends are recorded and nothing
// is stored. The handler holds its own shared pointer, which keeps the spy alive for as long as
// the backend keeps the handler.
void TestEnvoyerCreditDetteScreen::espionner()
{
    m_espion = std::make_shared<EspionDette>();
    m_env->session().backend().serveur().executer([espion = m_espion](ServeurBackend& b) {
        b.services().fonctions().enregistrer(QStringLiteral("crediterEnDetteTalvo"),
                                             [espion](ContexteFonction&, const Valeur& donnees) -> Valeur {
                                                 // The thrown message travels back to the dialog,
                                                 // where identifiantDeDette() looks for it as "Panne
                                                 // simulée.".
                                                 if (!espion->recevoir(donnees.carte()))
                                                     throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                                                          QStringLiteral("Panne simulée."));
                                                 return Carte();
                                             });
    });
}

void TestEnvoyerCreditDetteScreen::saisiesRefusees_data()
{
    QTest::addColumn<bool>("acteur");
    QTest::addColumn<QString>("credits");
    QTest::addColumn<QString>("montant");
    QTest::addColumn<QString>("erreur");
    // Each row spoils one input and keeps the others valid, so the expected message can be tied to
    // that input. Decimal and zero credits share one message, and so do a zero and an empty
    // amount.
    QTest::newRow("sans acteur") << false << "100"
                                 << "60"
                                 << "Choisissez un acteur.";
    QTest::newRow("crédits décimaux") << true << "10.5"
                                      << "60"
                                      << "Le nombre de Crédit Talvo doit être un entier positif.";
    QTest::newRow("crédits nuls") << true << "0"
                                  << "60"
                                  << "Le nombre de Crédit Talvo doit être un entier positif.";
    QTest::newRow("montant nul") << true << "100"
                                 << "0"
                                 << "Le montant en FCFA à rembourser doit être un entier positif.";
    QTest::newRow("montant vide") << true << "100"
                                  << ""
                                  << "Le montant en FCFA à rembourser doit être un entier positif.";
}

// The first failed check is shown under the form; no dialog opens and nothing is sent.
void TestEnvoyerCreditDetteScreen::saisiesRefusees()
{
    QFETCH(bool, acteur);
    QFETCH(QString, credits);
    QFETCH(QString, montant);
    QFETCH(QString, erreur);
    // The spy is in place before the screen opens, so a send that slipped through the checks would
    // be counted.
    espionner();
    ouvrir();
    // Emits the field's own signal in place of a pick from its list, which spares the test from
    // opening and searching it.
    if (acteur)
        emit m_ecran->findChild<SearchSelectField*>(QStringLiteral("acteur"))
            ->idChoisi(QStringLiteral("awa"));
    saisir(QStringLiteral("champCredits"), credits);
    saisir(QStringLiteral("champMontant"), montant);
    cliquer(m_ecran, QStringLiteral("envoyerEnDette"));
    // Read straight after the click with no wait: the checks run on the spot, without asking the
    // backend.
    QCOMPARE(texte(m_ecran, QStringLiteral("erreurEnvoi")), erreur);
    // The search includes hidden children, so it also rules out a dialog that was created but not
    // yet shown.
    QVERIFY(m_ecran->findChildren<DialogueConfirmationDette*>().isEmpty());
    QCOMPARE(m_espion->nombre(), size_t(0));
}

// 100 credits for 60 FCFA through the real function: the confirmation, the stored debt and the credit,
// the success text and the emptied form; a click outside keeps the dialog.
void TestEnvoyerCreditDetteScreen::envoiEnregistre()
{
    ouvrir();
    auto* picker = m_ecran->findChild<SearchSelectField*>(QStringLiteral("acteur"));
    // The list offers exactly the seeded actor, labelled with name, type and id.
    QCOMPARE(picker->itemsProposes().size(), 1);
    QCOMPARE(picker->itemsProposes().front().nom, QStringLiteral("Awa Traoré (dealer) — awa"));
    emit picker->idChoisi(QStringLiteral("awa"));
    saisir(QStringLiteral("champCredits"), QStringLiteral("100"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("60"));
    QPointer<DialogueConfirmationDette> dialogue = envoyer();
    QVERIFY(dialogue);
    QCOMPARE(texte(dialogue, QStringLiteral("texteConfirmation")),
             QStringLiteral(
                 "Vous envoyez 100 Crédit Talvo à Awa Traoré. Awa Traoré devra rembourser 60 FCFA à TALVO."));
    capturerEcran(dialogue, QStringLiteral("envoyer_credit_dette_confirmation"));
    // The point (5, 5) lies in the top left corner of the 1366 by 768 window. Neither this click
    // nor a space key sent to the window may close the dialog.
    QTest::mouseClick(m_fenetre.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(m_fenetre.get(), Qt::Key_Space);
    QVERIFY(dialogue->isVisible());

    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_COMPARE_WITH_TIMEOUT(
        texte(m_ecran, QStringLiteral("succesEnvoi")),
        QStringLiteral("100 Crédit Talvo envoyés à Awa Traoré. Dette de 60 FCFA enregistrée."), 10000);
    QVERIFY(m_ecran->findChild<AppTextField*>(QStringLiteral("champCredits"))->texte().isEmpty());
    QVERIFY(m_ecran->findChild<AppTextField*>(QStringLiteral("champMontant"))->texte().isEmpty());
    QCOMPARE(picker->texteAffiche(), QStringLiteral("Rechercher..."));
    capturerEcran(m_fenetre.get(), QStringLiteral("envoyer_credit_dette_succes"));

    SessionBackend& s = m_env->session();
    // 40 seeded in init() plus the 100 sent.
    QCOMPARE(s.lireStocke(QStringLiteral("reseau/awa"))->valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(140));
    DetteCreditTalvoRepository depot(s.kit().documents(), s.kit().fonctions());
    const QList<AppDetteCreditTalvo> dettes = premiereValeur(depot.ecouterDettes());
    QCOMPARE(dettes.size(), 1);
    QCOMPARE(dettes.front().creditsTalvoEnc, 100.0);
    // Nothing has been repaid yet, so what remains equals the full 60.
    QCOMPARE(dettes.front().resteFcfaEnc, 60.0);
    // The test picks no reason, so this is the value a send gets when the user leaves it alone.
    QCOMPARE(dettes.front().motif, QStringLiteral("offre_lancement"));
    // The credit movement is stored under the actor with the debt's own id, which ties the two
    // records together.
    const std::optional<Carte> mouvement =
        s.lireStocke(QStringLiteral("reseau/awa/mouvements_credits_talvo/") + dettes.front().id);
    QVERIFY(mouvement);
    QCOMPARE(mouvement->valeur(QStringLiteral("type")), Valeur(QStringLiteral("recharge_en_dette")));
}

// One debt id for the same inputs across failures, "Réessayer" and a cancelled confirmation; a new one
// after a success and when only the notes change.
void TestEnvoyerCreditDetteScreen::identifiantDeDette()
{
    espionner();
    ouvrir();
    auto* picker = m_ecran->findChild<SearchSelectField*>(QStringLiteral("acteur"));
    emit picker->idChoisi(QStringLiteral("awa"));
    saisir(QStringLiteral("champCredits"), QStringLiteral("100"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("60"));

    // Covers the first confirmation and the retry, that is calls 0 and 1; call 2 will go through.
    m_espion->refuser(2);
    QPointer<DialogueConfirmationDette> dialogue = envoyer();
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(dialogue, QStringLiteral("erreurConfirmation")),
                              QStringLiteral("Panne simulée."), 10000);
    auto* bouton = dialogue->findChild<PrimaryButton*>(QStringLiteral("confirmer"));
    QCOMPARE(bouton->text(), QStringLiteral("Réessayer"));
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->nombre(), size_t(2), 10000);
    // The second call has reached the spy, but its refusal may still be on its way to the dialog.
    // Waiting for the button to have an action again makes sure the dialog is idle before it is
    // cancelled.
    QTRY_VERIFY(bouton->aUneAction());
    cliquer(dialogue, QStringLiteral("annuler"));
    // Closing may hide the dialog or delete it, in which case the QPointer turns null; both count
    // as closed.
    QTRY_VERIFY(!dialogue || !dialogue->isVisible());
    QCOMPARE(texte(m_ecran, QStringLiteral("succesEnvoi")), QString());

    // The form still holds the same actor, 100 and 60 after the cancel, so this third call must
    // carry the id of the first two.
    dialogue = envoyer();
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_VERIFY_WITH_TIMEOUT(!texte(m_ecran, QStringLiteral("succesEnvoi")).isEmpty(), 10000);
    QCOMPARE(m_espion->nombre(), size_t(3));
    const QString premier = m_espion->detteId(0);
    QCOMPARE(premier.size(), 36);
    QCOMPARE(m_espion->detteId(1), premier);
    QCOMPARE(m_espion->detteId(2), premier);

    // The success emptied the form. The same values are entered again to show that a finished send
    // is not reused: call 3 needs a new id.
    emit picker->idChoisi(QStringLiteral("awa"));
    saisir(QStringLiteral("champCredits"), QStringLiteral("100"));
    saisir(QStringLiteral("champMontant"), QStringLiteral("60"));
    // A refusal keeps the form filled, so the notes can then be changed alone.
    m_espion->refuser(1);
    dialogue = envoyer();
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->nombre(), size_t(4), 10000);
    QVERIFY(m_espion->detteId(3) != premier);
    QTRY_VERIFY(dialogue->findChild<PrimaryButton*>(QStringLiteral("confirmer"))->aUneAction());
    cliquer(dialogue, QStringLiteral("annuler"));
    QTRY_VERIFY(!dialogue || !dialogue->isVisible());
    // The notes section is opened first, then its field is typed into. Actor, credits and amount
    // stay as in call 3, so a different id in call 4 can come from the notes alone.
    cliquer(m_ecran, QStringLiteral("sectionNotes"));
    saisir(QStringLiteral("champNotes"), QStringLiteral("Geste commercial"));
    dialogue = envoyer();
    cliquer(dialogue, QStringLiteral("confirmer"));
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->nombre(), size_t(5), 10000);
    QVERIFY(m_espion->detteId(4) != m_espion->detteId(3));
}

void TestEnvoyerCreditDetteScreen::accesRestreint()
{
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    // Builds the window without ouvrir(), which waits for the send button; here the text to wait
    // for is the one announcing restricted access.
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_ecran = new EnvoyerCreditDetteScreen(*m_conteneur, m_fenetre.get());
    m_fenetre->show();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("etatEnvoi")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

QTEST_MAIN(TestEnvoyerCreditDetteScreen)
#include "test_envoyer_credit_dette_screen.moc"
