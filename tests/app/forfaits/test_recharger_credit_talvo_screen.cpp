/*
 * Watches what the recharge screen sends by registering a handler for crediterCompteTalvo that
 * hands each payload to a shared Espion and throws when told to refuse. init installs it before a
 * screen exists; each test then signs in the account it needs and only afterwards calls ouvrir.
 * The checks follow the idempotence key from one call to the next, count the calls that invalid
 * entries let through, and look at what an ordinary shop owner gets.
 */
#include <memory>
#include <mutex>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/presentation/screens/forfaits/recharger_credit_talvo_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/state/conteneur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// What the backend received (on its own thread), and how many of the next calls it refuses.
class Espion
{
public:
    // False when the call is to be refused.
    bool recevoir(const Carte& donnees)
    {
        // The backend thread writes here while the test thread polls nombre, so every access to
        // the calls and the counter takes the lock.
        const std::lock_guard<std::mutex> verrou(m_mutex);
        // Recorded before the decision, so a refused call counts too and its key can be compared
        // with the retry's.
        m_appels.push_back(donnees);
        if (m_echecsAVenir == 0)
            return true;
        --m_echecsAVenir;
        return false;
    }
    void refuserLeProchain()
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        // Sets the counter rather than adding to it: asking twice before a call still refuses just
        // one.
        m_echecsAVenir = 1;
    }
    size_t nombre() const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_appels.size();
    }
    // Returns a copy made under the lock, so the caller can read it while further calls come in.
    // An index past the end throws.
    Carte appel(size_t i) const
    {
        const std::lock_guard<std::mutex> verrou(m_mutex);
        return m_appels.at(i);
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<Carte> m_appels;
    int m_echecsAVenir = 0;
};

// The administrators' recharge view on the real backend, its function watched.
class TestRechargerCreditTalvoScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void cleDOperation();
    void saisiesRefusees();
    void accesRestreint();

private:
    void ouvrir();
    void saisir(const QString& champ, const QString& valeur);
    void recharger();
    QString derniereCle() const;

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    RechargerCreditTalvoScreen* m_ecran = nullptr;
    // Shared with the registered handler; init makes a new one, so the count starts at 0 in each
    // test.
    std::shared_ptr<Espion> m_espion;
};

void TestRechargerCreditTalvoScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    // The screen later lists this shop as b1-proprio, the id the tests choose as target.
    m_env->nouvelleBoutique(QStringLiteral("proprio"), QStringLiteral("Épicerie"),
                            {QStringLiteral("proprio")});
    // Gives the actor kind one target to offer, next to the one shop.
    s.semer(QStringLiteral("reseau/d1"), Carte{{"nom", "Dealer Un"}, {"type", "dealer"}});
    m_espion = std::make_shared<Espion>();
    // The capture copies the shared pointer, not this, so the handler keeps its own Espion alive
    // for as long as it is registered.
    s.backend().serveur().executer([espion = m_espion](ServeurBackend& b) {
        b.services().fonctions().enregistrer(QStringLiteral("crediterCompteTalvo"),
                                             [espion](ContexteFonction&, const Valeur& donnees) -> Valeur {
                                                 // The exception's message travels back to the
                                                 // screen, which shows it as "Erreur : Panne
                                                 // simulée."
                                                 if (!espion->recevoir(donnees.carte()))
                                                     throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                                                          QStringLiteral("Panne simulée."));
                                                 return Carte();
                                             });
    });
}

void TestRechargerCreditTalvoScreen::cleanup()
{
    // Window, container, environment: each is released before what it was built from.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

// Waits for nothing, unlike a helper that knows what will appear: a restricted account gets a
// notice where an administrator gets the form, so each test polls for its own outcome.
void TestRechargerCreditTalvoScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    m_ecran = new RechargerCreditTalvoScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

void TestRechargerCreditTalvoScreen::saisir(const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = m_ecran->findChild<AppTextField*>(champ)->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, valeur);
}

// The button must already be visible, so a test calls this only after its wait on the form.
void TestRechargerCreditTalvoScreen::recharger()
{
    QTest::mouseClick(visible(m_ecran, QStringLiteral("recharger")), Qt::LeftButton);
}

// Needs at least one recorded call: with none, the index wraps around and at() throws.
QString TestRechargerCreditTalvoScreen::derniereCle() const
{
    return m_espion->appel(m_espion->nombre() - 1).valeur(QStringLiteral("cleIdempotence")).versTexte();
}

// A failed recharge keeps its key for the same kind, target and amount; the amount as typed ("500" and
// "500.0") and a success each make a new one. Blank notes go as null.
void TestRechargerCreditTalvoScreen::cleDOperation()
{
    // The account is connected before the screen opens, and this flag is one of the two the tests
    // use to reach the form.
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("recharger")), 15000);
    auto* cible = m_ecran->findChild<SearchSelectField*>(QStringLiteral("cible"));
    QCOMPARE(cible->itemsProposes().size(), 1);
    QCOMPARE(cible->itemsProposes().front().nom, QStringLiteral("Épicerie — b1-proprio"));
    // Emits the field's signal directly, which selects the target without going through the search
    // list.
    emit cible->idChoisi(QStringLiteral("b1-proprio"));

    // Armed before the click, since the backend may answer from its own thread as soon as the call
    // leaves.
    m_espion->refuserLeProchain();
    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    saisir(QStringLiteral("champNotes"), QStringLiteral("   "));
    recharger();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurRecharge")),
                              QStringLiteral("Erreur : Panne simulée."), 10000);
    QCOMPARE(m_espion->nombre(), size_t(1));
    const Carte premier = m_espion->appel(0);
    QCOMPARE(premier.valeur(QStringLiteral("cibleId")).versTexte(), QStringLiteral("b1-proprio"));
    QCOMPARE(premier.valeur(QStringLiteral("typeCible")).versTexte(), QStringLiteral("boutique"));
    QCOMPARE(premier.valeur(QStringLiteral("montant")), Valeur(5000));
    QVERIFY(premier.valeur(QStringLiteral("notes")).estNul());
    const QString cle = derniereCle();
    QCOMPARE(cle.size(), 36);

    // Nothing was edited since the failure, so this is the same operation: the equal key lets a
    // backend recognise a retry instead of crediting twice.
    recharger();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("succesRecharge")),
                              QStringLiteral("Crédit rechargé avec succès."), 10000);
    QCOMPARE(derniereCle(), cle);
    // Success empties the amount but keeps the target, so the next recharge below types only an
    // amount.
    QVERIFY(m_ecran->findChild<AppTextField*>(QStringLiteral("champMontant"))->texte().isEmpty());
    QCOMPARE(cible->texteAffiche(), QStringLiteral("Épicerie — b1-proprio"));
    capturerEcran(m_fenetre.get(), QStringLiteral("recharger_credit_succes"));

    saisir(QStringLiteral("champMontant"), QStringLiteral("5000"));
    recharger();
    // Calls so far: the refused one, its retry, and this one. Waiting for 3 ensures derniereCle
    // reads the new call and not the retry.
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->nombre(), size_t(3), 10000);
    // Same shop and same 5000, yet a new key: after a success an identical entry is a second
    // recharge, not a retry.
    QVERIFY(derniereCle() != cle);
    // The backend counts the call before its answer reaches the screen, which then empties the form.
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("succesRecharge")),
                              QStringLiteral("Crédit rechargé avec succès."), 10000);

    m_espion->refuserLeProchain();
    saisir(QStringLiteral("champMontant"), QStringLiteral("500"));
    recharger();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("erreurRecharge")),
                              QStringLiteral("Erreur : Panne simulée."), 10000);
    // Kept before the next click, because derniereCle then moves on to the following call.
    const QString cle500 = derniereCle();
    // Equal as a number but different as text. After a failure, 500 typed again would have kept
    // its key; this spelling does not.
    saisir(QStringLiteral("champMontant"), QStringLiteral("500.0"));
    recharger();
    QTRY_COMPARE_WITH_TIMEOUT(m_espion->nombre(), size_t(5), 10000);
    QVERIFY(derniereCle() != cle500);
}

// Amounts that are not above 0, or no target (after the kind changed), send nothing.
void TestRechargerCreditTalvoScreen::saisiesRefusees()
{
    // The other administrator flag, which must open the form as well.
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(visible(m_ecran, QStringLiteral("recharger")), 15000);
    auto* cible = m_ecran->findChild<SearchSelectField*>(QStringLiteral("cible"));
    emit cible->idChoisi(QStringLiteral("b1-proprio"));
    // A negative, a non-number and zero, each with a target chosen, so the amount alone causes the
    // refusal. The message is read without polling because the screen decides by itself.
    for (const QString& montant : {QStringLiteral("-3"), QStringLiteral("abc"), QStringLiteral("0")}) {
        saisir(QStringLiteral("champMontant"), montant);
        recharger();
        QCOMPARE(texte(m_ecran, QStringLiteral("erreurRecharge")),
                 QStringLiteral("Sélectionnez une cible et un montant valide."));
    }
    // Changing the kind drops the chosen shop: the field returns to its prompt and its list now
    // offers actors.
    QTest::mouseClick(visible(m_ecran, QStringLiteral("typeActeur")), Qt::LeftButton);
    QCOMPARE(cible->texteAffiche(), QStringLiteral("Rechercher..."));
    QCOMPARE(cible->itemsProposes().front().nom, QStringLiteral("Dealer Un (dealer) — d1"));
    // A valid amount this time, so the missing target is the sole reason left to refuse.
    saisir(QStringLiteral("champMontant"), QStringLiteral("100"));
    recharger();
    QCOMPARE(texte(m_ecran, QStringLiteral("erreurRecharge")),
             QStringLiteral("Sélectionnez une cible et un montant valide."));
    // None of the four attempts reached the backend.
    QCOMPARE(m_espion->nombre(), size_t(0));
}

void TestRechargerCreditTalvoScreen::accesRestreint()
{
    // A shop owner's account, without the administrator flags given in the other tests.
    m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("etatRecharge")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

QTEST_MAIN(TestRechargerCreditTalvoScreen)
#include "test_recharger_credit_talvo_screen.moc"
