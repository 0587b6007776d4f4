/*
 * Checks the list of sent invitations by writing documents straight into the backend's store,
 * opening the screen on a shop and reading its cards back by object name. A card's accessible name
 * carries the invitation id, which is how the helpers find it and compare the order. Those helpers
 * see visible widgets only and accept a missing card, so the tests can poll across loads and
 * reloads. The environment lasts for the whole run, so each test creates its own shop and takes
 * ids that no other test uses.
 */
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/boutique/invitations_envoyees_screen.h"
#include "environnement_boutique.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/ui/barre_message.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

// The invitations a shop sent, listed by the backend from its stored invitations: the cards, the
// cancellation, the latest load only, and the note on a list cut at 50.
class TestInvitationsEnvoyeesScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cartesPuisAnnulation();
    void annulationRefusee();
    void changementDeBoutique();
    void listeTronquee();

private:
    void semerInvitation(const QString& boutique, const QString& id, Carte champs, int ageMinutes = 0);
    void ouvrir(const QString& boutique);
    Horodatage dans(int minutes);
    QWidget* carte(const QString& id) const;
    QStringList idsCartes() const;
    static QString texte(const QWidget* dans, const QString& nom);

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<InvitationsEnvoyeesScreen> m_ecran;
    // Numbers the ids across tests: invitations of every shop share one collection, so a repeated
    // id would overwrite an earlier document.
    int m_ids = 0;
};

// That many minutes from now on the server's clock, which tells an invitation expired.
Horodatage TestInvitationsEnvoyeesScreen::dans(int minutes)
{
    const Horodatage maintenant = m_env->session().backend().horlogeDocuments().maintenant();
    // Widened before multiplying, so that large offsets do not overflow int. A negative value
    // gives the past: dans(-5) at second 1000 is second 700.
    return Horodatage(maintenant.secondes() + qint64(minutes) * 60, maintenant.nanosecondes());
}

void TestInvitationsEnvoyeesScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestInvitationsEnvoyeesScreen::cleanup()
{
    // The screen goes before the container it was built on.
    m_ecran.reset();
    m_conteneur.reset();
}

void TestInvitationsEnvoyeesScreen::semerInvitation(const QString& boutique,
                                                    const QString& id,
                                                    Carte champs,
                                                    int ageMinutes)
{
    // The defaults describe a pending invitation with no proposed name and no role, sent
    // ageMinutes ago and expiring in seven days (7 * 24 * 60 = 10080 minutes).
    Carte doc{{"boutique_id", boutique},
              {"boutique_nom", "Salon"},
              {"invite_uid", "personne"},
              {"email_invite", "x@exemple.com"},
              {"nom_propose", ""},
              {"statut", "en_attente"},
              {"date_creation", dans(-ageMinutes)},
              {"expire_le", dans(7 * 24 * 60)}};
    // Applied last, so a given field replaces its default: passing "statut" as "acceptee" leaves
    // the rest as above.
    for (const auto& [cle, valeur] : champs)
        doc.inserer(cle, valeur);
    // Seeding the same id again replaces the document, which annulationRefusee uses to change an
    // invitation behind the screen's back.
    m_env->session().semer(QStringLiteral("invitations_collaborateurs/") + id, doc);
}

void TestInvitationsEnvoyeesScreen::ouvrir(const QString& boutique)
{
    m_conteneur = m_env->nouveauConteneur();
    // Set before the screen is built, so its first load is for this shop.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    m_ecran = std::make_unique<InvitationsEnvoyeesScreen>(*m_conteneur);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

QWidget* TestInvitationsEnvoyeesScreen::carte(const QString& id) const
{
    // Searched anew on each call, so after a reload the caller gets the card now shown, or null
    // while there is none.
    for (QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteInvitation")))
        if (c->isVisible() && c->accessibleName() == id)
            return c;
    return nullptr;
}

QStringList TestInvitationsEnvoyeesScreen::idsCartes() const
{
    QStringList ids;
    // Cards come in the order of the widget tree, which the tests take as the order on screen.
    for (const QWidget* c : m_ecran->findChildren<QWidget*>(QStringLiteral("carteInvitation")))
        if (c->isVisible())
            ids.append(c->accessibleName());
    return ids;
}

QString TestInvitationsEnvoyeesScreen::texte(const QWidget* dans, const QString& nom)
{
    // Here dans is the widget to search and hides the method of that name. A null widget gives an
    // empty text, so the result of carte can be passed unchecked.
    const auto* l = dans ? dans->findChild<QLabel*>(nom) : nullptr;
    return l && l->isVisible() ? l->text() : QString();
}

// Most recent first; a pending one titled by its e-mail when unnamed, with its expiry and the cancel
// button; an accepted one with its answer date only; one past its expiry reads "Expirée". Cancelling
// asks first, then the reloaded card reads "Annulée".
void TestInvitationsEnvoyeesScreen::cartesPuisAnnulation()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    // Incremented once, then reused, so one number ties the three ids together: p1, a1 and e1 when
    // this test runs first.
    const QString p = QStringLiteral("p%1").arg(++m_ids);
    const QString a = QStringLiteral("a%1").arg(m_ids);
    const QString e = QStringLiteral("e%1").arg(m_ids);
    // Ages of 1, 10 and 20 minutes fix the expected order p, a, e.
    semerInvitation(boutique, p, Carte{{"role_label", "Vendeur"}}, 1);
    semerInvitation(boutique, a,
                    Carte{{"nom_propose", "Awa"}, {"statut", "acceptee"}, {"repondu_le", dans(-5)}}, 10);
    // Its status is still "en_attente"; only the date, a minute in the past, makes it read
    // "Expirée".
    semerInvitation(boutique, e, Carte{{"nom_propose", "Paul"}, {"expire_le", dans(-1)}}, 20);
    ouvrir(boutique);
    QTRY_COMPARE(idsCartes(), (QStringList{p, a, e}));
    // The day of a stored date, as the cards show it.
    const auto jour = [&](const QString& id, const QString& champ) {
        return m_env->session()
            .lireStocke(QStringLiteral("invitations_collaborateurs/") + id)
            ->valeur(champ)
            .versHorodatage()
            .versQDateTimeLocale()
            .toString(QStringLiteral("dd/MM/yyyy"));
    };
    QWidget* enAttente = carte(p);
    QCOMPARE(texte(enAttente, QStringLiteral("titreInvitation")), QStringLiteral("x@exemple.com"));
    QCOMPARE(texte(enAttente, QStringLiteral("puceStatut")), QStringLiteral("En attente"));
    QCOMPARE(texte(enAttente, QStringLiteral("roleInvitation")), QStringLiteral("Rôle : Vendeur"));
    QCOMPARE(texte(enAttente, QStringLiteral("dateEnvoi")),
             QStringLiteral("Envoyée le ") + jour(p, QStringLiteral("date_creation")));
    QVERIFY(texte(enAttente, QStringLiteral("dateExpiration")).startsWith(QStringLiteral("Expire le ")));
    QWidget* acceptee = carte(a);
    QCOMPARE(texte(acceptee, QStringLiteral("titreInvitation")), QStringLiteral("Awa"));
    QCOMPARE(texte(acceptee, QStringLiteral("puceStatut")), QStringLiteral("Acceptée"));
    // The document does hold an expiry, from the defaults, but an answered invitation must not
    // show it. The role is empty because none was seeded.
    QCOMPARE(texte(acceptee, QStringLiteral("dateExpiration")), QString());
    QCOMPARE(texte(acceptee, QStringLiteral("roleInvitation")), QString());
    QCOMPARE(texte(acceptee, QStringLiteral("dateReponse")),
             QStringLiteral("Réponse reçue le ") + jour(a, QStringLiteral("repondu_le")));
    // Looked up directly rather than by visibility: the button must be absent, not just hidden.
    QVERIFY(!acceptee->findChild<QWidget*>(QStringLiteral("boutonAnnulerInvitation")));
    QCOMPARE(texte(carte(e), QStringLiteral("puceStatut")), QStringLiteral("Expirée"));
    QVERIFY(!carte(e)->findChild<QWidget*>(QStringLiteral("boutonAnnulerInvitation")));
    QVERIFY(!m_ecran->findChild<QLabel*>(QStringLiteral("noteTronque")));
    capturerEcran(m_ecran.get(), QStringLiteral("invitations_envoyees_screen"));

    QTest::mouseClick(enAttente->findChild<QWidget*>(QStringLiteral("boutonAnnulerInvitation")),
                      Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))));
    // With no proposed name, the question names the e-mail, as the card's title does.
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))->text(),
             QStringLiteral("Annuler l'invitation envoyée à x@exemple.com ? Cette personne ne pourra plus "
                            "l'accepter."));
    dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->click();
    // The card is looked up on each try because cancelling reloads the list; while it is missing
    // the text is empty and the polling goes on.
    QTRY_COMPARE(texte(carte(p), QStringLiteral("puceStatut")), QStringLiteral("Annulée"));
    QCOMPARE(m_ecran->window()->findChild<BarreMessage*>()->texte(), QStringLiteral("Invitation annulée."));
    QCOMPARE(texte(carte(p), QStringLiteral("dateExpiration")), QString());
    // The label alone would not prove the cancellation, so the stored status is checked too.
    QCOMPARE(m_env->session().lireStocke(QStringLiteral("invitations_collaborateurs/") + p)->valeur("statut"),
             Valeur("annulee"));
}

// The invitation was answered meanwhile: the backend refuses, the list stays as it was under the error.
void TestInvitationsEnvoyeesScreen::annulationRefusee()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    const QString p = QStringLiteral("p%1").arg(++m_ids);
    semerInvitation(boutique, p, Carte{{"nom_propose", "Fatou"}});
    ouvrir(boutique);
    QTRY_COMPARE(idsCartes(), QStringList{p});
    // Changed in the store after the list has loaded, so the card still offers to cancel an
    // invitation that is no longer pending.
    semerInvitation(boutique, p, Carte{{"nom_propose", "Fatou"}, {"statut", "refusee"}});
    QTest::mouseClick(carte(p)->findChild<QWidget*>(QStringLiteral("boutonAnnulerInvitation")),
                      Qt::LeftButton);
    QDialog* dialogue = nullptr;
    QTRY_VERIFY((dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"))));
    QVERIFY(dialogue->findChild<QLabel*>(QStringLiteral("messageConfirmation"))
                ->text()
                .startsWith(QStringLiteral("Annuler l'invitation envoyée à Fatou ?")));
    dialogue->findChild<QPushButton*>(QStringLiteral("boutonConfirmer"))->click();
    QTRY_COMPARE(texte(m_ecran.get(), QStringLiteral("erreur")),
                 QStringLiteral("Cette invitation n'est plus en attente."));
    QCOMPARE(idsCartes(), QStringList{p});
    // The store says "refusee" by now: a failed cancellation shows the error but does not reload
    // the list.
    QCOMPARE(texte(carte(p), QStringLiteral("puceStatut")), QStringLiteral("En attente"));
}

// A change of the active shop during the first load: only the second shop's list is shown.
void TestInvitationsEnvoyeesScreen::changementDeBoutique()
{
    const QString premiere = m_env->nouveauProprietaire(QStringLiteral("Une"));
    const QString proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    // Same owner for both shops, so the signed-in user can read either list without signing in
    // again.
    const QString seconde = m_env->nouvelleBoutique(proprietaire, QStringLiteral("Deux"), {proprietaire});
    const QString i1 = QStringLiteral("u%1").arg(++m_ids);
    const QString i2 = QStringLiteral("d%1").arg(m_ids);
    semerInvitation(premiere, i1, Carte());
    semerInvitation(seconde, i2, Carte());
    ouvrir(premiere);
    // The indicator shows that the first load has begun; the turn of the event loop after it lets
    // that load proceed before the shop changes.
    QTRY_VERIFY(m_ecran->findChild<QWidget*>(QStringLiteral("indicateurChargement")));
    QTest::qWait(0);
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(seconde));
    // The exact list is compared, so a card from the first shop would fail the test.
    QTRY_COMPARE(idsCartes(), QStringList{i2});
}

// 51 invitations: the backend sends the 50 most recent and says so.
void TestInvitationsEnvoyeesScreen::listeTronquee()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Grande"));
    // Ages run from 0 to 50 minutes, so each creation date differs and the one invitation left out
    // is the oldest, index 50. The prefix and the index keep the ids unique without raising m_ids.
    for (int i = 0; i < 51; ++i)
        semerInvitation(boutique, QStringLiteral("t%1-%2").arg(m_ids).arg(i), Carte(), i);
    ouvrir(boutique);
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("noteTronque")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("noteTronque"))->text(),
             QStringLiteral("Seules les 50 invitations les plus récentes sont affichées."));
    QTRY_COMPARE(idsCartes().size(), 50);
}

QTEST_MAIN(TestInvitationsEnvoyeesScreen)
#include "test_invitations_envoyees_screen.moc"
