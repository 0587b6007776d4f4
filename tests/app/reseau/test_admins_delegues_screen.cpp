/*
 * Drives the delegated-administrator screen through simulated keys and clicks, and judges it by
 * the texts and widgets that become visible. Each test gets its own environment from init, signs
 * accounts in through that environment's session, then opens the screen in a window of its own.
 * The backend answers asynchronously, so checks on its results poll with a timeout, while checks
 * on what must already be there compare at once. cleanup takes the window, the container and the
 * environment down in that order, since each is built on the next.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/presentation/screens/reseau/admins_delegues_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The delegated administrators on the real backend: the super-administrator's list, the look-up by
// e-mail and the grant or withdrawal, followed by a reload before its message.
class TestAdminsDeleguesScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init() { m_env = std::make_unique<EnvironnementBoutique>(); }
    void cleanup();
    void accesRestreint();
    void accorderEtRevoquer();

private:
    AdminsDeleguesScreen* ouvrir();
    QWidget* ouvrirDialogue(QWidget* ecran);
    void chercher(QWidget* dialogue, const QString& email);

    // Declared from the base upwards: C++ destroys members in reverse, so even without cleanup the
    // window would go before the container its screen refers to, and the container before the
    // environment that made it.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
};

void TestAdminsDeleguesScreen::cleanup()
{
    // The window goes first and takes the screen with it, so no widget is left to start new work.
    // Tasks already detached may still need the container and the backend, hence the wait for
    // their count to reach zero before either is released.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

AdminsDeleguesScreen* TestAdminsDeleguesScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The window owns the screen, so the raw pointer returned is valid only until m_fenetre is
    // reset. No layout ties the two together, which is why the size is copied by hand.
    auto* ecran = new AdminsDeleguesScreen(*m_conteneur, m_fenetre.get());
    ecran->resize(m_fenetre->size());
    m_fenetre->show();
    return ecran;
}

QWidget* TestAdminsDeleguesScreen::ouvrirDialogue(QWidget* ecran)
{
    // Returns null on a timeout instead of asserting, because QVERIFY contains a bare return and
    // cannot be used in a function that returns a value; the caller verifies the pointer. The
    // button must be visible and also have an action, as a click on one without an action would
    // open nothing.
    QWidget* d = nullptr;
    const bool pret = QTest::qWaitFor(
        [&] {
            auto* bouton = qobject_cast<BoutonApp*>(visible(ecran, QStringLiteral("accorderRevoquer")));
            return bouton && bouton->aUneAction();
        },
        15000);
    if (!pret)
        return nullptr;
    QTest::mouseClick(visible(ecran, QStringLiteral("accorderRevoquer")), Qt::LeftButton);
    const bool ouvert = QTest::qWaitFor(
        [&] { return (d = visible(ecran, QStringLiteral("dialogueAdminDelegue"))) != nullptr; }, 5000);
    return ouvert ? d : nullptr;
}

void TestAdminsDeleguesScreen::chercher(QWidget* dialogue, const QString& email)
{
    // The dialog must already be open, since both children are looked up by name and used
    // directly. The field is emptied first because keyClicks types after the text left by the
    // previous search.
    QLineEdit* saisie = dialogue->findChild<AppTextField*>(QStringLiteral("champEmail"))->saisie();
    saisie->clear();
    QTest::keyClicks(saisie, email);
    QTest::mouseClick(dialogue->findChild<QWidget*>(QStringLiteral("rechercherCompte")), Qt::LeftButton);
}

void TestAdminsDeleguesScreen::accesRestreint()
{
    // Being a delegated administrator is not enough to see the list: this account carries that
    // claim and still gets the restricted text.
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    auto* ecran = ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(ecran, QStringLiteral("etatAdmins")),
                              QStringLiteral("— Accès restreint au supra-admin —"), 15000);
}

// A look-up of spaces does nothing; an unknown e-mail says so; a normal account is granted (only
// "Accorder" offered), the list reloads before the message; a delegated one offers only "Révoquer".
void TestAdminsDeleguesScreen::accorderEtRevoquer()
{
    SessionBackend& s = m_env->session();
    // Each call also signs the new account in, so the order matters: the super-administrator comes
    // last and is the one the screen runs as.
    const QString delegue = s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    const QString normal = s.connecterNouveauCompte();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    auto* ecran = ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(visible(ecran, QStringLiteral("admin_") + delegue), 15000);
    QCOMPARE(texte(visible(ecran, QStringLiteral("admin_") + delegue), QStringLiteral("emailAdmin")),
             s.emailDe(delegue));
    QCOMPARE(texte(visible(ecran, QStringLiteral("admin_") + delegue), QStringLiteral("uidAdmin")), delegue);

    QWidget* d = ouvrirDialogue(ecran);
    QVERIFY(d);
    chercher(d, QStringLiteral("   "));
    // An absence cannot be polled for, as a retrying check would pass on its first try. The fixed
    // pause gives a wrongly started search some time to show a result or a message.
    QTest::qWait(100);
    QVERIFY(!visible(d, QStringLiteral("compteTrouve")));
    QVERIFY(!visible(d, QStringLiteral("messageDialogue")));
    chercher(d, QStringLiteral("inconnu@talvo.fr"));
    QTRY_COMPARE_WITH_TIMEOUT(texte(d, QStringLiteral("messageDialogue")),
                              QStringLiteral("Utilisateur introuvable."), 10000);
    // Typed in capitals, the address must still find the account, and the dialog must show it as
    // the session knows it.
    chercher(d, s.emailDe(normal).toUpper());
    QTRY_COMPARE_WITH_TIMEOUT(texte(d, QStringLiteral("statutActuel")),
                              QStringLiteral("Statut actuel : Compte normal"), 10000);
    QCOMPARE(texte(d, QStringLiteral("compteTrouve")),
             QStringLiteral("Compte trouvé : ") + s.emailDe(normal));
    QVERIFY(visible(d, QStringLiteral("accorder")));
    QVERIFY(!visible(d, QStringLiteral("revoquer")));
    capturerEcran(d, QStringLiteral("admins_delegues_dialogue"));
    QTest::mouseClick(visible(d, QStringLiteral("accorder")), Qt::LeftButton);
    // The message bar may not exist yet while the check is being retried, so a missing one reads
    // as an empty text instead of being dereferenced.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_fenetre->findChild<BarreMessage*>() ? m_fenetre->findChild<BarreMessage*>()->texte() : QString(),
        QStringLiteral("Modification effectuée avec succès."), 10000);
    QTRY_VERIFY(
        visible(ecran, QStringLiteral("admin_") + normal)); // the list is read again after the message

    // The grant is finished, so a dialog is opened anew and d replaced; the earlier pointer is not
    // used again.
    d = ouvrirDialogue(ecran);
    QVERIFY(d);
    chercher(d, s.emailDe(delegue));
    QTRY_COMPARE_WITH_TIMEOUT(texte(d, QStringLiteral("statutActuel")),
                              QStringLiteral("Statut actuel : Admin délégué"), 10000);
    QVERIFY(!visible(d, QStringLiteral("accorder")));
    QVERIFY(visible(d, QStringLiteral("revoquer")));
    QVERIFY(visible(d, QStringLiteral("annuler")));
    QTest::mouseClick(visible(d, QStringLiteral("revoquer")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!visible(ecran, QStringLiteral("admin_") + delegue), 10000);
}

// QTEST_MAIN creates the full application object that widgets need. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestAdminsDeleguesScreen)
#include "test_admins_delegues_screen.moc"
