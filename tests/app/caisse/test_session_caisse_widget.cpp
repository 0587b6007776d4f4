/*
 * Drives the cash-session panel through its button and dialogs, then compares what is on screen
 * with what the repository holds. A test writes the shop's config_caisse map, builds the panel on
 * a container, clicks, waits for a dialog by object name and fills it in. init and cleanup
 * surround each test, so the environment, shop, user and container start afresh. sessionOuverte
 * remembers the id of the session it finds and derniereSession reads that id back, so a test must
 * call the first while the session is still open.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/caisse/session_caisse_widget.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{

// A closed dialog may stay a child of the window until it is deleted, so a plain findChild could
// return one that is no longer on screen. Only a visible match counts; null means that none is
// shown at this moment.
QDialog* dialogue(QWidget* racine, const QString& nom)
{
    for (QDialog* d : racine->findChildren<QDialog*>(nom))
        if (d->isVisible())
            return d;
    return nullptr;
}

// Gives an empty string both for a missing label and for a hidden one, so an isEmpty() check
// accepts either. isVisibleTo(racine) looks only at the widgets below racine, so the answer does
// not depend on racine itself being shown.
QString texte(QWidget* racine, const QString& nom)
{
    auto* l = racine->findChild<QLabel*>(nom);
    return l && l->isVisibleTo(racine) ? l->text() : QString();
}

// Clears the field with a key press, because setText would not emit textEdited as typing does. An
// empty valeur leaves the field cleared. champ must name an AppTextField inside d, as the lookup
// is used at once.
void saisir(QDialog* d, const QString& champ, const QString& valeur)
{
    QLineEdit* saisie = d->findChild<AppTextField*>(champ)->saisie();
    saisie->selectAll();
    QTest::keyClick(saisie, Qt::Key_Backspace);
    if (!valeur.isEmpty())
        saisirTexte(saisie, valeur);
}

// The result dialogs use the same object name for the button that dismisses them, so this serves
// there too. click() does nothing on a disabled button, which is why the mandatory-comment test
// checks isEnabled() separately.
void valider(QDialog* d)
{
    d->findChild<QPushButton*>(QStringLiteral("boutonValider"))->click();
}

} // namespace

// The cash-session panel on the real backend: its states, the opening and closing flows and dialogs.
class TestSessionCaisseWidget final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void etatsMasques();
    void sessionParEmploye();
    void fondParDefautVide();
    void saisieAuClavier();
    void ecartEnDirectEtCommentaire();
    void sansMontantAttenduVisible();
    void saisiesDeMontant();
    void secondeSessionEtPanneauDisparu();

private:
    void definirConfig(const Carte& config);
    SessionCaisseWidget* ouvrirPanneau();
    void cliquerBouton();
    QDialog* attendreDialogue(const QString& nom);
    std::optional<AppSessionCaisse> sessionOuverte();
    AppSessionCaisse derniereSession();
    QString message();
    // The amount's error shown in the dialog.
    static bool erreurMontant(QDialog* d);

    // Members are destroyed in reverse order of declaration: window, container, environment.
    // cleanup follows the same order, so keep these three as they are.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_fenetre;
    QString m_boutique;
    // The user whose sessions the helpers look up. It starts as the owner and must be read again
    // when a test goes on as an employee.
    QString m_uid;
    // Written by sessionOuverte when it finds a session, and left alone otherwise, so it still
    // names the session after its closing.
    QString m_derniereSessionId;
};

void TestSessionCaisseWidget::init()
{
    AppTheme::appliquer();
    oublierReponsesPrevues();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // Read from the signed-in user, so the owner has to be created first.
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    // The panel gets no shop id in its constructor; it depends on this provider. Without this line
    // its card would stay hidden, as etatsMasques shows by emptying the provider.
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestSessionCaisseWidget::cleanup()
{
    // The window goes first because the panel inside it was built on *m_c. Detached tasks may
    // outlive the panel, so they are awaited before the container and the environment disappear
    // under them.
    m_fenetre.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_c.reset();
    m_env.reset();
}

// Reads the stored shop, sets config_caisse and writes the whole map back, which keeps the shop's
// other fields. The panel is not told, so one already on screen has to notice the change by
// itself. The shop must already be stored, since the value read is dereferenced directly.
void TestSessionCaisseWidget::definirConfig(const Carte& config)
{
    Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/") + m_boutique);
    boutique.inserer(QStringLiteral("config_caisse"), config);
    m_env->session().semer(QStringLiteral("boutiques/") + m_boutique, boutique);
}

// The window owns the panel, so the returned pointer is valid only as long as m_fenetre. A second
// call replaces the window and destroys the earlier panel with it, after which any pointer kept
// from the first call is dangling.
SessionCaisseWidget* TestSessionCaisseWidget::ouvrirPanneau()
{
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    auto* panneau = new SessionCaisseWidget(*m_c, m_fenetre.get());
    panneau->setGeometry(24, 24, 520, 80);
    m_fenetre->show();
    return panneau;
}

void TestSessionCaisseWidget::cliquerBouton()
{
    QAbstractButton* b = m_fenetre->findChild<QAbstractButton*>(QStringLiteral("boutonSessionCaisse"));
    // The button appears only once the configuration allows it, hence the wait before the click. A
    // timeout is recorded as a failure but returns from this helper alone, not from the calling
    // test.
    QTRY_VERIFY(b->isVisible());
    b->click();
}

QDialog* TestSessionCaisseWidget::attendreDialogue(const QString& nom)
{
    QDialog* d = nullptr;
    // QTRY_VERIFY2 contains a bare return, which would not compile in a function returning a
    // pointer, so it runs in a lambda returning void. After a timeout the failure is recorded with
    // the dialog's name and d is still null.
    [&] { QTRY_VERIFY2((d = dialogue(m_fenetre.get(), nom)), qPrintable(nom)); }();
    return d;
}

// Asks the repository, not the panel, so that a test can check one against the other. It takes the
// first value of the watch on this shop and user, and an empty optional means that no session is
// open.
std::optional<AppSessionCaisse> TestSessionCaisseWidget::sessionOuverte()
{
    const auto repo = m_c->lire(sessionCaisseRepositoryProvider);
    std::optional<AppSessionCaisse> s = premiereValeur(repo->ecouterSessionOuverte(m_boutique, m_uid));
    if (s)
        m_derniereSessionId = s->id;
    return s;
}

// A closed session no longer comes out of ecouterSessionOuverte, so it is fetched by id. The
// result is dereferenced at once, so an earlier sessionOuverte call must have found the session.
AppSessionCaisse TestSessionCaisseWidget::derniereSession()
{
    const auto repo = m_c->lire(sessionCaisseRepositoryProvider);
    return *premiereValeur(repo->ecouterSessionParId(m_boutique, m_derniereSessionId));
}

// Looks for the label by its text among all those in the dialog, so this literal must stay
// identical to the wording the dialog displays.
bool TestSessionCaisseWidget::erreurMontant(QDialog* d)
{
    for (QLabel* l : d->findChildren<QLabel*>())
        if (l->isVisibleTo(d) && l->text() == QStringLiteral("Saisissez un montant valide."))
            return true;
    return false;
}

// Empty when the window has no message bar or when the bar is hidden. A test can therefore hide
// the bar and later check that nothing made it reappear.
QString TestSessionCaisseWidget::message()
{
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    return barre && barre->isVisible()
               ? barre->findChild<QLabel*>(QStringLiteral("texteBarreMessage"))->text()
               : QString();
}

// Takes the card through the three cases that hide it: a shop in the "libre" mode, no active shop,
// and a user without the permission to open and close sessions.
void TestSessionCaisseWidget::etatsMasques()
{
    auto* panneau = ouvrirPanneau();
    auto* carte = panneau->findChild<QWidget*>(QStringLiteral("carteSessionCaisse"));
    // The configuration must have arrived first. Otherwise the next check could pass merely
    // because the panel was still waiting for data.
    QTRY_VERIFY(m_c->lire(configCaisseProvider(m_boutique)).aDonnee());
    QVERIFY(!carte->isVisible()); // "libre"
    definirConfig(Carte{{"mode", "session_employe"}});
    // The panel was built before the mode changed, so this also proves that it follows the stored
    // configuration without being rebuilt.
    QTRY_VERIFY(carte->isVisible());
    QCOMPARE(texte(panneau, QStringLiteral("texteSessionCaisse")), QStringLiteral("Aucune session ouverte"));
    QCOMPARE(panneau->findChild<QAbstractButton*>(QStringLiteral("boutonSessionCaisse"))->text(),
             QStringLiteral("Ouvrir une session"));
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>());
    QTRY_VERIFY(!carte->isVisible());

    // An employee without ouvrir_cloturer_session sees nothing.
    const Carte droits{{"caisse", Carte{{"voir_historique_sessions_caisse", true}}}};
    const QString employe = m_env->nouvelEmploye(m_boutique, droits);
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    panneau = ouvrirPanneau();
    // Only with the employee's permissions loaded does a hidden card prove a refusal. Before that,
    // it could just as well be a panel with nothing to show yet.
    QTRY_COMPARE(m_c->lire(currentPermissionsProvider).valeur(), std::optional<Carte>(droits));
    QVERIFY(!panneau->findChild<QWidget*>(QStringLiteral("carteSessionCaisse"))->isVisible());
    QVERIFY(!employe.isEmpty());
}

// In the session_employe mode no cash is counted: the opening dialog has no amount field, both
// amounts stay null in the stored session, and closing shows no result dialog.
void TestSessionCaisseWidget::sessionParEmploye()
{
    definirConfig(Carte{{"mode", "session_employe"}});
    auto* panneau = ouvrirPanneau();
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueOuvertureSession"));
    QCOMPARE(texte(d, QStringLiteral("texteOuverture")),
             QStringLiteral("Une nouvelle session sera ouverte à votre nom."));
    QVERIFY(!d->findChild<AppTextField*>());
    valider(d);
    QTRY_VERIFY(texte(panneau, QStringLiteral("texteSessionCaisse"))
                    .startsWith(QStringLiteral("Session ouverte depuis ")));
    // Also records the id that derniereSession needs at the end of the test, once the session is
    // closed.
    const AppSessionCaisse s = *sessionOuverte();
    QVERIFY(!s.fondOuvertureEnc);
    // The stored date is turned into local time because the panel shows the hour of the local
    // clock.
    QCOMPARE(texte(panneau, QStringLiteral("texteSessionCaisse")),
             QStringLiteral("Session ouverte depuis ") +
                 s.dateOuverture->toLocalTime().toString(QStringLiteral("HH:mm")));
    capturerEcran(m_fenetre.get(), QStringLiteral("session_caisse_ouverte"));

    cliquerBouton();
    d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    QCOMPARE(texte(d, QStringLiteral("texteCloture")), QStringLiteral("La session sera clôturée."));
    valider(d);
    QTRY_COMPARE(texte(panneau, QStringLiteral("texteSessionCaisse")),
                 QStringLiteral("Aucune session ouverte"));
    // The label going back to its closed text does not prove that the panel's own task has ended.
    // Waiting for occupe() to become false gives meaning to the later check that no result dialog
    // is there.
    QTRY_VERIFY(!panneau->occupe());
    const AppSessionCaisse close = derniereSession();
    QVERIFY(close.dateCloture);
    QVERIFY(!close.fondClotureCompteEnc);
    QVERIFY(!dialogue(m_fenetre.get(), QStringLiteral("dialogueSessionCloturee")));
}

// An opening float left blank is stored as null, neither as 0 nor as the configured default. With
// no float there is no expected amount, so the closing has nothing to compare the count with.
void TestSessionCaisseWidget::fondParDefautVide()
{
    definirConfig(Carte{{"mode", "session_fond"}, {"fond_defaut_enc", 10000}});
    auto* panneau = ouvrirPanneau();
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueOuvertureSession"));
    // The field is prefilled from fond_defaut_enc, so the test has to erase it to obtain a blank
    // float.
    QCOMPARE(d->findChild<AppTextField*>(QStringLiteral("champMontant"))->texte(), QStringLiteral("10000"));
    saisir(d, QStringLiteral("champMontant"), QString());
    valider(d);
    QTRY_VERIFY(sessionOuverte());
    QVERIFY(!sessionOuverte()->fondOuvertureEnc);

    cliquerBouton();
    d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    QVERIFY(texte(d, QStringLiteral("montantAttendu")).isEmpty());
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("9000"));
    QVERIFY(texte(d, QStringLiteral("ecartDirect")).isEmpty());
    valider(d);
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    QVERIFY(texte(d, QStringLiteral("resultatAttendu")).isEmpty());
    QCOMPARE(texte(d, QStringLiteral("resultatCompte")), QStringLiteral("Montant compté : 9000"));
    // A count of 9000 without an expected amount gives a dash. A float taken as 0 would have given
    // a difference of +9000 instead.
    QCOMPARE(texte(d, QStringLiteral("resultatEcart")), QStringLiteral("Écart : —"));
    valider(d);
    QTRY_VERIFY(!panneau->occupe());
}

// As a user types: the amount field has the focus when the dialog opens, typing replaces the default
// float and Enter sends what was typed.
void TestSessionCaisseWidget::saisieAuClavier()
{
    definirConfig(Carte{{"mode", "session_fond"}, {"fond_defaut_enc", 5000}});
    auto* panneau = ouvrirPanneau();
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueOuvertureSession"));
    // Keyboard focus belongs to the active window, so activation must come before the focus is
    // checked.
    QVERIFY(QTest::qWaitForWindowActive(d));
    QLineEdit* fond = d->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fond));
    // The selection is what makes typing replace the default. Without it, with the cursor at the
    // end, the keys for 10000 would give 500010000.
    QTRY_COMPARE(fond->selectedText(), QStringLiteral("5000"));
    // Keys go to whichever widget has the focus, not to the field by name, so a dialog that
    // focused something else would fail here.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(sessionOuverte());
    QCOMPARE(sessionOuverte()->fondOuvertureEnc, std::optional<Nombre>(Nombre(10000)));
    // The stored session can be seen while the panel is still finishing the opening, so the next
    // click waits for the panel to be idle.
    QTRY_VERIFY(!panneau->occupe());

    cliquerBouton();
    d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTRY_COMPARE(
        QApplication::focusWidget(),
        static_cast<QWidget*>(d->findChild<AppTextField*>(QStringLiteral("champMontant"))->saisie()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    QCOMPARE(texte(d, QStringLiteral("resultatCompte")), QStringLiteral("Montant compté : 9000"));
    valider(d);
    QTRY_VERIFY(!panneau->occupe());
    QCOMPARE(derniereSession().fondClotureCompteEnc, std::optional<Nombre>(Nombre(9000)));
}

// With a threshold of 500 on a float of 15500, a comment is required only beyond the threshold.
// 15000 gives -500 and 16000 gives +500, both accepted without one, whereas 14999 gives -501 and
// requires it.
void TestSessionCaisseWidget::ecartEnDirectEtCommentaire()
{
    definirConfig(Carte{{"mode", "session_fond"}, {"seuil_ecart_commentaire", 500}});
    auto* panneau = ouvrirPanneau();
    const auto repo = m_c->lire(sessionCaisseRepositoryProvider);
    // Opened directly in the repository to fix the float at 15500 without the opening dialog. The
    // panel must discover the session by itself, which the next wait checks.
    attendre(repo->ouvrirSession(m_uid, m_boutique, m_uid, Nombre(15500)));
    QTRY_VERIFY(
        texte(panneau, QStringLiteral("texteSessionCaisse")).startsWith(QStringLiteral("Session ouverte")));
    // Needed for its side effect as well: derniereSession below reads the id recorded here.
    QVERIFY(sessionOuverte());
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    QCOMPARE(texte(d, QStringLiteral("montantAttendu")), QStringLiteral("Montant attendu : 15500"));
    auto* commentaire = d->findChild<AppTextField*>(QStringLiteral("champCommentaire"));
    auto* ecart = d->findChild<QLabel*>(QStringLiteral("ecartDirect"));
    QTRY_VERIFY(d->size().isValid() && d->size().height() > 0);
    // Reference size for the loop. The dialog must keep it even when 14999 makes the comment field
    // appear, so the layout cannot jump while the user types.
    const QSize taille = d->size();
    const struct {
        const char* saisi;
        const char* ecart;
        bool requis;
    } cas[] = {
        {"15000", "Écart : -500", false}, {"16000", "Écart : +500", false}, {"14999", "Écart : -501", true}};
    for (const auto& c : cas) {
        saisir(d, QStringLiteral("champMontant"), QString::fromUtf8(c.saisi));
        QCOMPARE(texte(d, QStringLiteral("ecartDirect")), QString::fromUtf8(c.ecart));
        // The two colours exclude each other: the first marks a difference that requires a
        // comment, the second one within the threshold.
        QCOMPARE(ecart->styleSheet().contains(QStringLiteral("#dc2626")), c.requis);
        QCOMPARE(ecart->styleSheet().contains(QStringLiteral("#374151")), !c.requis);
        QCOMPARE(commentaire->isVisibleTo(d), c.requis);
        // Lets pending layout events run, since a resize caused by the new text could otherwise
        // come after the size check.
        QCoreApplication::processEvents();
        QCOMPARE(d->size(), taille);
    }
    // The field still holds 14999 from the last case and the comment is blank, so validating
    // brings up a second dialog that insists on one.
    valider(d);
    QDialog* obligatoire = attendreDialogue(QStringLiteral("dialogueCommentaireObligatoire"));
    auto* bouton = obligatoire->findChild<QPushButton*>(QStringLiteral("boutonValider"));
    QVERIFY(!bouton->isEnabled());
    // Spaces alone do not count as a comment, so the button stays disabled. The spaces around the
    // next text are removed before storage, as the stored value shows at the end.
    saisir(obligatoire, QStringLiteral("champCommentaire"), QStringLiteral("   "));
    QVERIFY(!bouton->isEnabled());
    saisir(obligatoire, QStringLiteral("champCommentaire"), QStringLiteral(" Billet manquant "));
    QVERIFY(bouton->isEnabled());
    bouton->click();
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    QCOMPARE(texte(d, QStringLiteral("resultatAttendu")), QStringLiteral("Montant attendu : 15500"));
    QCOMPARE(texte(d, QStringLiteral("resultatCompte")), QStringLiteral("Montant compté : 14999"));
    QCOMPARE(texte(d, QStringLiteral("resultatEcart")), QStringLiteral("Écart : -501"));
    valider(d);
    QTRY_VERIFY(!panneau->occupe());
    QCOMPARE(derniereSession().commentaireEcart, std::optional<QString>(QStringLiteral("Billet manquant")));

    // A count equal to the expected cash.
    QTRY_VERIFY(!sessionOuverte());
    // The panel too must have seen the closing. Otherwise the next click could act on the old
    // state, and the repository refuses a second open session for the same user.
    QTRY_COMPARE(texte(panneau, QStringLiteral("texteSessionCaisse")),
                 QStringLiteral("Aucune session ouverte"));
    attendre(repo->ouvrirSession(m_uid, m_boutique, m_uid, Nombre(1000)));
    QTRY_VERIFY(sessionOuverte());
    cliquerBouton();
    d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    // 1000 counted against 1000 expected leaves 0, which is reported as a sentence and not as a
    // signed figure.
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("1000"));
    valider(d);
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    QCOMPARE(texte(d, QStringLiteral("resultatEcart")), QStringLiteral("Aucun écart."));
    valider(d);
}

// An employee who holds only ouvrir_cloturer_session counts blind: neither the expected amount nor
// the live difference is displayed. The threshold still applies, and both figures appear once the
// session is closed.
void TestSessionCaisseWidget::sansMontantAttenduVisible()
{
    definirConfig(Carte{{"mode", "session_fond"}, {"seuil_ecart_commentaire", 500}});
    m_env->nouvelEmploye(m_boutique, Carte{{"caisse", Carte{{"ouvrir_cloturer_session", true}}}},
                         QStringLiteral("Emma"));
    // From here on the helpers must act for the employee. Keeping the owner's uid would open and
    // look up the session under the wrong person.
    m_uid = m_env->session().kit().auth().utilisateurActuel()->uid;
    m_c = m_env->nouveauConteneur();
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    auto* panneau = ouvrirPanneau();
    const auto repo = m_c->lire(sessionCaisseRepositoryProvider);
    attendre(repo->ouvrirSession(m_uid, m_boutique, m_uid, Nombre(15500)));
    QTRY_VERIFY(
        texte(panneau, QStringLiteral("texteSessionCaisse")).startsWith(QStringLiteral("Session ouverte")));
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    QVERIFY(texte(d, QStringLiteral("montantAttendu")).isEmpty());
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("14999"));
    QVERIFY(texte(d, QStringLiteral("ecartDirect")).isEmpty());
    valider(d);
    // 14999 against 15500 is -501, beyond the threshold of 500, so the comment is demanded
    // although the dialog gave no sign of the difference.
    QDialog* obligatoire = attendreDialogue(QStringLiteral("dialogueCommentaireObligatoire"));
    saisir(obligatoire, QStringLiteral("champCommentaire"), QStringLiteral("Erreur de rendu"));
    valider(obligatoire);
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    QCOMPARE(texte(d, QStringLiteral("resultatAttendu")), QStringLiteral("Montant attendu : 15500"));
    QCOMPARE(texte(d, QStringLiteral("resultatEcart")), QStringLiteral("Écart : -501"));
    valider(d);
    QTRY_VERIFY(!panneau->occupe());
}

// Kept on purpose: a decimal comma is read as a decimal point, and a count that is not a number keeps the
// closing dialog open with its message, where it would close the session without a count.
void TestSessionCaisseWidget::saisiesDeMontant()
{
    definirConfig(Carte{{"mode", "session_fond"}});
    auto* panneau = ouvrirPanneau();
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueOuvertureSession"));
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("abc"));
    valider(d);
    // Checked without waiting: the refusal has to take effect during the click itself.
    QVERIFY(d->isVisible());
    QVERIFY(erreurMontant(d));
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("10000,5"));
    valider(d);
    QTRY_VERIFY(sessionOuverte());
    // 10000.5 has an exact binary form, so comparing reals for equality is sound here.
    QCOMPARE(sessionOuverte()->fondOuvertureEnc->versReel(), 10000.5);

    cliquerBouton();
    d = attendreDialogue(QStringLiteral("dialogueClotureSession"));
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("abc"));
    valider(d);
    QTRY_VERIFY(erreurMontant(d));
    QVERIFY(d->isVisible());
    // The refused count must not have closed anything in the repository either.
    QVERIFY(sessionOuverte());
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("15000,5"));
    valider(d);
    d = attendreDialogue(QStringLiteral("dialogueSessionCloturee"));
    // The display rounds 15000.5 to 15001, while the stored count keeps its decimal, as the last
    // check proves. The difference comes from the exact values: 15000.5 - 10000.5 = 5000. No
    // threshold is configured, so no comment is demanded for it.
    QCOMPARE(texte(d, QStringLiteral("resultatCompte")), QStringLiteral("Montant compté : 15001"));
    QCOMPARE(texte(d, QStringLiteral("resultatEcart")), QStringLiteral("Écart : +5000"));
    valider(d);
    QTRY_VERIFY(!panneau->occupe());
    QCOMPARE(derniereSession().fondClotureCompteEnc->versReel(), 15000.5);
}

// Covers two overlaps: a session opened by another route while the opening dialog is up, then a
// panel destroyed while its closing dialog is still waiting for an answer.
void TestSessionCaisseWidget::secondeSessionEtPanneauDisparu()
{
    definirConfig(Carte{{"mode", "session_employe"}});
    auto* panneau = ouvrirPanneau();
    cliquerBouton();
    QDialog* d = attendreDialogue(QStringLiteral("dialogueOuvertureSession"));
    // Opened meanwhile elsewhere for the same user.
    const auto repo = m_c->lire(sessionCaisseRepositoryProvider);
    attendre(repo->ouvrirSession(m_uid, m_boutique, m_uid, std::nullopt));
    valider(d);
    // The dialog was opened when no session existed, so the conflict surfaces only on validation.
    // The repository refuses, and the panel must turn the exception into a message and become idle
    // again.
    QTRY_COMPARE(message(),
                 QStringLiteral("Erreur : Exception: Une session est déjà ouverte pour cet employé."));
    QTRY_VERIFY(!panneau->occupe());

    QTRY_VERIFY(
        texte(panneau, QStringLiteral("texteSessionCaisse")).startsWith(QStringLiteral("Session ouverte")));
    // Hidden by hand so that the final message().isEmpty() concerns only what happens after the
    // panel is deleted.
    m_fenetre->findChild<BarreMessage*>()->hide();
    cliquerBouton();
    attendreDialogue(QStringLiteral("dialogueClotureSession"));
    // The waiting task must end quietly: no message, no dialog left behind and the session still
    // open. Deleting a child also removes it from its parent, so the window will not delete it
    // again in cleanup.
    delete panneau;
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    QVERIFY(message().isEmpty());
    QVERIFY(m_fenetre->findChildren<QDialog*>().isEmpty());
    QVERIFY(sessionOuverte());
}

QTEST_MAIN(TestSessionCaisseWidget)
#include "test_session_caisse_widget.moc"
