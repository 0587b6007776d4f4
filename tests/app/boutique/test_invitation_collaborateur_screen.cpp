/*
 * Drives the invitation view and the dashboard banner against a test backend, and checks what the
 * widgets show as well as what ends up stored. A test seeds shops, accounts and an invitation
 * through the shared environment, then builds a router and a container, and last the widget, which
 * reads the container. Navigation is measured on the router by its depth: 1 on the dashboard, 2
 * with a page above it. The environment lasts for the whole run, so tests create fresh shops,
 * while screen, container and router are dropped after each test or data row.
 */
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"
#include "app/data/models/boutique/app_boutique_resume.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/invitation_collaborateur_screen.h"
#include "app/presentation/widgets/boutique/banniere_invitations.h"
#include "environnement_boutique.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

// The invited person's side over the real backend: the invitation view and its answers, and the
// dashboard banner that leads to it.
class TestInvitationCollaborateurScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void accepter_data();
    void accepter();
    void refuser();
    void plusEnAttente_data();
    void plusEnAttente();
    void banniere();

private:
    struct Invitation {
        // Id of the inviting shop, not its displayed name.
        QString salon;
        // Id of the shop where the invited person already works; the view's tests start with it as
        // the active shop.
        QString autre;
        QString invite;
        // Id of the invitation document, read back from the invited person's employee document.
        QString id;
    };
    // An owner's shop "Salon" invites an employee of another shop (signed in at the end) as "Vendeur".
    Invitation inviter(const QString& roleLabel = QStringLiteral("Vendeur"));
    // Must run before ouvrir, which pushes on m_routeur and builds the screen on m_conteneur.
    void preparer(const std::optional<QString>& boutiqueActive);
    void ouvrir(const QString& id);
    QString texte(const QString& nom) const;
    QPushButton* boutonAvis(const QString& dialogue, const QString& bouton) const;

    // Kept across tests: cleanup leaves it alone, so separation comes from new shops and accounts,
    // not from a reset.
    std::unique_ptr<EnvironnementBoutique> m_env;
    // Shared because the container also receives it, as the value of appRouterProvider.
    std::shared_ptr<Routeur> m_routeur;
    std::unique_ptr<Conteneur> m_conteneur;
    // Declared last, so the default destruction order matches cleanup: screen, then container,
    // then router.
    std::unique_ptr<QWidget> m_ecran;
};

namespace
{
// Group, then action, then right. The view must show it as "Caisse" with two readable actions, and
// acceptance must store this same map on the new employee document.
const Carte permissionsProposees{{"caisse", Carte{{"creer_vente", true}, {"imprimer_recu", true}}}};

QString cheminInvitation(const QString& id)
{
    return QStringLiteral("invitations_collaborateurs/") + id;
}
} // namespace

void TestInvitationCollaborateurScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementBoutique>();
}

void TestInvitationCollaborateurScreen::cleanup()
{
    // The order matters: the screen was built on a reference to the container, and the container
    // was given the router. In banniere no screen was opened, so the first reset does nothing.
    m_ecran.reset();
    m_conteneur.reset();
    m_routeur.reset();
}

TestInvitationCollaborateurScreen::Invitation
TestInvitationCollaborateurScreen::inviter(const QString& roleLabel)
{
    SessionBackend& s = m_env->session();
    Invitation r;
    // "Salon" is created last because creating an owner leaves that owner signed in, and the
    // invitation below has to be sent by the owner of "Salon".
    r.autre = m_env->nouveauProprietaire(QStringLiteral("Autre"));
    r.invite = m_env->nouvelEmploye(r.autre, Carte(), QStringLiteral("Moussa"));
    r.salon = m_env->nouveauProprietaire(QStringLiteral("Salon"));
    InvitationCollaborateurRepository depot;
    // The e-mail belongs to an existing account of another shop, so the call is expected to leave
    // a pending invitation rather than an employee of "Salon".
    NouveauCollaborateur nouveau{.nom = QStringLiteral("Moussa K."),
                                 .email = s.emailDe(r.invite),
                                 .telephone = QString(),
                                 .motDePasse = QStringLiteral("secret9"),
                                 .boutiquesIds = {r.salon},
                                 .permissions = permissionsProposees,
                                 .matricule = std::nullopt,
                                 .adresse = std::nullopt,
                                 .rgpdEmployeInforme = true,
                                 .roleLabel = roleLabel};
    // The wait is needed because the pending entry is read from the store right after. The invited
    // account was just created, so the first entry of its list is this invitation.
    attendre(depot.ajouterCollaborateurOuInviter(nouveau));
    const Liste enAttente = s.lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(r.autre, r.invite))
                                ->valeur(QStringLiteral("invitations_en_attente"))
                                .liste();
    r.id = enAttente.front().carte().valeur(QStringLiteral("invitation_id")).versTexte();
    // From here the invited person is signed in, as the view answers on behalf of the current
    // user.
    s.connecter(r.invite);
    return r;
}

void TestInvitationCollaborateurScreen::preparer(const std::optional<QString>& boutiqueActive)
{
    std::vector<Route> routes;
    // Bare labels stand for the pages: the widget under test is built apart, and the router only
    // has to track location, depth and parameters.
    for (const char* motif : {"/dashboard", "/invitation-collaborateur/:invitationId"})
        routes.push_back(Route{QString::fromLatin1(motif), [](const EtatNavigation&) { return new QLabel; }});
    // Starting on the dashboard gives depth 1, the value the tests wait for when a page has been
    // left.
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/dashboard"));
    m_routeur->demarrer();
    m_conteneur = m_env->nouveauConteneur({appRouterProvider.surchargerParValeur(m_routeur)});
    // Written before any widget exists, so the first read already finds the right active shop.
    m_conteneur->ecrire(activeBoutiqueIdProvider, boutiqueActive);
}

void TestInvitationCollaborateurScreen::ouvrir(const QString& id)
{
    // Gives the screen a page to leave, taking the depth from 1 to 2. The "x" in the path plays no
    // part, since the screen receives its real id through the constructor.
    m_routeur->push(QStringLiteral("/invitation-collaborateur/x"));
    m_ecran = std::make_unique<InvitationCollaborateurScreen>(*m_conteneur, id);
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

QString TestInvitationCollaborateurScreen::texte(const QString& nom) const
{
    // A label that is missing or hidden gives an empty string, so callers can poll while the view
    // loads, and comparing with QString() means "nothing shown".
    const auto* l = m_ecran->findChild<QLabel*>(nom);
    return l && l->isVisible() ? l->text() : QString();
}

QPushButton* TestInvitationCollaborateurScreen::boutonAvis(const QString& dialogue,
                                                           const QString& bouton) const
{
    // Null until the dialog is visible, which lets callers poll for the button; the lookup goes
    // through the screen's children, so the dialog must have the screen as ancestor.
    auto* d = m_ecran->findChild<QDialog*>(dialogue);
    return d && d->isVisible() ? d->findChild<QPushButton*>(bouton) : nullptr;
}

void TestInvitationCollaborateurScreen::accepter_data()
{
    QTest::addColumn<bool>("ouvrirBoutique");
    QTest::newRow("ouvrir la boutique") << true;
    QTest::newRow("plus tard") << false;
}

// The proposal as read, then one call for two quick taps; the invited account becomes an employee of
// the shop with the proposed rights; "Ouvrir la boutique" makes it the active shop on the dashboard,
// "Plus tard" goes back with the active shop unchanged and the new shop among the accessible ones.
void TestInvitationCollaborateurScreen::accepter()
{
    QFETCH(bool, ouvrirBoutique);
    const Invitation inv = inviter();
    preparer(inv.autre);
    ouvrir(inv.id);
    // Only this first label is polled: once the shop's name is shown the invitation is loaded, and
    // the other fields are compared at once.
    QTRY_COMPARE(texte(QStringLiteral("titreBoutique")), QStringLiteral("Salon"));
    QVERIFY(texte(QStringLiteral("invitePar")).startsWith(QStringLiteral("Invité par ")));
    QCOMPARE(texte(QStringLiteral("roleInvitation")), QStringLiteral("Rôle : Vendeur"));
    // Only the format is checked, because the date depends on when the test runs.
    QVERIFY(texte(QStringLiteral("expiration"))
                .contains(
                    QRegularExpression(QStringLiteral("^Expire le \\d\\d/\\d\\d/\\d{4} à \\d\\d:\\d\\d$"))));
    QStringList actions;
    for (const QLabel* l : m_ecran->findChildren<QLabel*>(QStringLiteral("actionProposee")))
        actions.append(l->text());
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("libelleGroupe"))->text(), QStringLiteral("Caisse"));
    QCOMPARE(actions,
             (QStringList{QStringLiteral("• Créer une vente"), QStringLiteral("• Imprimer un reçu")}));
    // One capture is enough, as both rows look the same up to this point.
    if (ouvrirBoutique)
        capturerEcran(m_ecran.get(), QStringLiteral("invitation_collaborateur_screen"));

    auto* bouton = m_ecran->findChild<QWidget*>(QStringLiteral("boutonAccepter"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QTest::mouseClick(bouton, Qt::LeftButton); // while busy: ignored
    QPushButton* choix = nullptr;
    const QString nomChoix =
        ouvrirBoutique ? QStringLiteral("boutonOuvrirBoutique") : QStringLiteral("boutonPlusTard");
    // The assignment sits inside the polled expression, so each try looks the button up again and
    // choix holds it once the dialog is shown.
    QTRY_VERIFY((choix = boutonAvis(QStringLiteral("dialogueInvitationAcceptee"), nomChoix)));
    QCOMPARE(m_ecran->findChild<QDialog*>(QStringLiteral("dialogueInvitationAcceptee"))
                 ->findChild<QLabel*>(QStringLiteral("texteAvis"))
                 ->text(),
             QStringLiteral("Vous avez rejoint « Salon ». Voulez-vous l'ouvrir maintenant ?"));
    // The double tap must leave a single dialog.
    QCOMPARE(m_ecran->findChildren<QDialog*>(QStringLiteral("dialogueInvitationAcceptee")).size(), 1);
    choix->click();
    // Both choices leave the view, from depth 2 to 1; they differ only in the active shop checked
    // below.
    QTRY_COMPARE(m_routeur->profondeur(), 1);
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/dashboard"));
    QCOMPARE(m_conteneur->lire(activeBoutiqueIdProvider),
             std::optional<QString>(ouvrirBoutique ? inv.salon : inv.autre));
    // The test owns the screen, so its labels can still be read after the router has gone back.
    QCOMPARE(texte(QStringLiteral("erreurAction")), QString());

    const Carte employe =
        *m_env->session().lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(inv.salon, inv.invite));
    // Compares the whole map, so a right lost or added on acceptance fails here.
    QCOMPARE(employe.valeur(QStringLiteral("permissions")), Valeur(permissionsProposees));
    QCOMPARE(m_env->session().lireStocke(cheminInvitation(inv.id))->valeur(QStringLiteral("statut")),
             Valeur("acceptee"));
    // The accessible shops follow the profile, which follows the employee documents.
    const auto accessible = [this, &inv] {
        // Awaits the provider's list again on each call, so the polling below can see the new shop
        // arrive after the acceptance.
        for (const AppBoutiqueResume& b : attendre(m_conteneur->attendre(accessibleBoutiquesProvider)))
            if (b.id == inv.salon)
                return true;
        return false;
    };
    QTRY_VERIFY(accessible());
}

void TestInvitationCollaborateurScreen::refuser()
{
    // An empty role label must be shown as "Personnalisé".
    const Invitation inv = inviter(QString());
    preparer(inv.autre);
    ouvrir(inv.id);
    QTRY_COMPARE(texte(QStringLiteral("roleInvitation")), QStringLiteral("Rôle : Personnalisé"));
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("boutonRefuser")), Qt::LeftButton);
    // Refusing goes straight back, with no dialog to answer first.
    QTRY_COMPARE(m_routeur->profondeur(), 1);
    QCOMPARE(m_ecran->window()->findChild<BarreMessage*>()->texte(), QStringLiteral("Invitation refusée."));
    QCOMPARE(m_env->session().lireStocke(cheminInvitation(inv.id))->valeur(QStringLiteral("statut")),
             Valeur("refusee"));
    // lireStocke gives nothing for a missing document: a refusal must not leave an employee behind
    // in "Salon".
    QVERIFY(
        !m_env->session().lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(inv.salon, inv.invite)));
}

void TestInvitationCollaborateurScreen::plusEnAttente_data()
{
    // etat chooses how the stored invitation is altered before the view opens. Only "annulee" is
    // also written as the status; "expiree" moves the date and "supprimee" removes the document.
    QTest::addColumn<QString>("etat");
    QTest::addColumn<QString>("message");
    QTest::newRow("expirée sur le serveur") << "expiree"
                                            << "Cette invitation a expiré.";
    QTest::newRow("annulée") << "annulee"
                             << "Cette invitation a été annulée.";
    QTest::newRow("supprimée") << "supprimee"
                               << "Cette invitation n'existe plus.";
}

// A pending invitation past its expiry on the backend reads as expired whatever the device's date;
// every case shows its message and "Retour" only, which goes back.
void TestInvitationCollaborateurScreen::plusEnAttente()
{
    QFETCH(QString, etat);
    QFETCH(QString, message);
    const Invitation inv = inviter();
    SessionBackend& s = m_env->session();
    if (etat == QLatin1String("supprimee")) {
        s.effacer(cheminInvitation(inv.id));
    } else {
        // The document is copied, changed in one field and written back whole, so the other fields
        // keep what the invitation call stored.
        Carte doc = *s.lireStocke(cheminInvitation(inv.id));
        if (etat == QLatin1String("expiree")) {
            // A minute ago on the server's clock, which tells the invitation expired.
            const Horodatage maintenant = s.backend().horlogeDocuments().maintenant();
            // With the clock at second 1000 this stores 940. The status stays pending, so the date
            // alone makes the invitation expired.
            doc.inserer(QStringLiteral("expire_le"), Horodatage(maintenant.secondes() - 60, 0));
        } else {
            doc.inserer(QStringLiteral("statut"), etat);
        }
        s.semer(cheminInvitation(inv.id), doc);
    }
    preparer(inv.autre);
    ouvrir(inv.id);
    // A deleted invitation has no status to show, so its message comes as a loading error, in
    // another label.
    const QString nom = etat == QLatin1String("supprimee") ? QStringLiteral("erreurChargement")
                                                           : QStringLiteral("messageStatut");
    QTRY_COMPARE(texte(nom), message);
    // The buttons must not exist at all; a hidden one would still be found and fail.
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutonAccepter")));
    QVERIFY(!m_ecran->findChild<QWidget*>(QStringLiteral("boutonRefuser")));
    QTest::mouseClick(m_ecran->findChild<QWidget*>(QStringLiteral("boutonRetourInvitation")), Qt::LeftButton);
    // Compared without polling: the click itself must go back before it returns.
    QCOMPARE(m_routeur->profondeur(), 1);
}

// The banner counts the unexpired pending invitations of the profile: one opens its view (id encoded),
// several open a sheet of their shops.
void TestInvitationCollaborateurScreen::banniere()
{
    const QString boutique = m_env->nouveauProprietaire(QStringLiteral("Base"));
    const QString employe = m_env->nouvelEmploye(boutique, Carte(), QStringLiteral("Awa"));
    const QString chemin = QStringLiteral("boutiques/%1/employes/%2").arg(boutique, employe);
    // Expiring days from now on the banner's clock.
    const auto entree = [this](const QString& id, const QString& nom, int jours) {
        // Reads the clock from m_conteneur, so this may only be called once preparer has run.
        const QDateTime maintenant = m_conteneur->lire(horlogeProvider)->maintenantDateTime();
        return Carte{{"invitation_id", id},
                     {"expire_le", Horodatage::depuisQDateTime(maintenant.addDays(jours))},
                     {"boutique_id", "b"},
                     {"boutique_nom_enc", nom}};
    };
    const auto semerEntrees = [&](const Liste& entrees) {
        Carte doc = *m_env->session().lireStocke(chemin);
        // Replaces the whole list, so a second call drops the entries of the first.
        doc.inserer(QStringLiteral("invitations_en_attente"), entrees);
        m_env->session().semer(chemin, doc);
    };
    preparer(boutique);
    auto hote = std::make_unique<QWidget>();
    // Owned by the host, which is local and so destroyed before cleanup releases the container the
    // banner refers to.
    auto* banniere = new BanniereInvitations(*m_conteneur, hote.get());
    hote->show();
    // Lets queued events run before checking that the banner stays hidden. The host is already
    // shown, so a hidden parent cannot be the reason.
    QTest::qWait(0);
    QVERIFY(!banniere->isVisible());

    // The space and the slash test the encoding: left raw, the slash would add a path segment and
    // the route would no longer match. The parameter must come back decoded.
    semerEntrees(Liste{entree(QStringLiteral("a b/c"), QStringLiteral("Salon"), 3)});
    const auto* texteBanniere = banniere->findChild<QLabel*>(QStringLiteral("texteBanniere"));
    QTRY_VERIFY(banniere->isVisible());
    QCOMPARE(texteBanniere->text(), QStringLiteral("Vous avez 1 invitation(s) à rejoindre une boutique"));
    QTest::mouseClick(banniere->findChild<QWidget*>(QStringLiteral("voirInvitations")), Qt::LeftButton);
    QTRY_COMPARE(m_routeur->profondeur(), 2);
    QCOMPARE(m_routeur->etatCourant()->parametre(QStringLiteral("invitationId")), QStringLiteral("a b/c"));
    // Back to depth 1, so that the next depth of 2 proves a new push.
    m_routeur->pop();

    // Of these four, i1 and i2 count; i3 expired a day ago and i4 has no expiry, so both are left
    // out and the banner says 2.
    semerEntrees(Liste{
        entree(QStringLiteral("i1"), QStringLiteral("Salon"), 3), entree(QStringLiteral("i2"), QString(), 1),
        entree(QStringLiteral("i3"), QStringLiteral("Vieux"), -1), Carte{{"invitation_id", "i4"}}});
    QTRY_COMPARE(texteBanniere->text(), QStringLiteral("Vous avez 2 invitation(s) à rejoindre une boutique"));
    QTest::mouseClick(banniere->findChild<QWidget*>(QStringLiteral("voirInvitations")), Qt::LeftButton);
    QDialog* feuille = nullptr;
    QTRY_VERIFY((feuille = banniere->findChild<QDialog*>(QStringLiteral("feuilleInvitations"))));
    const QList<QPushButton*> lignes = feuille->findChildren<QPushButton*>(QStringLiteral("ligneInvitation"));
    QCOMPARE(lignes.size(), 2);
    // i2 was seeded with an empty shop name, so its row falls back to "Boutique". It comes second
    // although it expires first: rows keep the stored order.
    QCOMPARE(lignes.at(1)->findChild<QLabel*>(QStringLiteral("nomBoutique"))->text(),
             QStringLiteral("Boutique"));
    lignes.at(1)->click();
    QTRY_COMPARE(m_routeur->profondeur(), 2);
    QCOMPARE(m_routeur->etatCourant()->parametre(QStringLiteral("invitationId")), QStringLiteral("i2"));
}

QTEST_MAIN(TestInvitationCollaborateurScreen)
#include "test_invitation_collaborateur_screen.moc"
