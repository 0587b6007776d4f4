/*
 * Checks how collaborator invitations are read, how their errors are worded, and how an invitation
 * runs from sending to acceptance. The first tests feed hand-made maps, some of them malformed, to
 * the reading functions and compare the resulting records, so they need no backend. The error test
 * passes ready-made exceptions to the repository's translation. The last test uses a real backend
 * and switches accounts in a fixed order: the owner invites, then the invited person reads,
 * accepts and is refused.
 */
#include <QTest>

#include "app/core/repositories/boutique/invitation_collaborateur_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/models/boutique/app_invitation_collaborateur.h"
#include "app/data/models/boutique/app_invitation_en_attente.h"
#include "app/domain/roles/catalogue_permissions.h"
#include "environnement_boutique.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/valeur.h"
#include "tests/platform/attente_erreur.h"

// The invitation records read from the backend's maps, the error texts of the repository, and the
// repository against the real backend.
class TestLectureInvitations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test: it fills the table for the slot of the same name, which then runs once per row.
    void invitationsEnAttente();
    void permissionsProposees_data();
    void permissionsProposees();
    void listeEnvoyee();
    void traductionDesErreurs_data();
    void traductionDesErreurs();
    void inviterPuisAccepter();
};

void TestLectureInvitations::invitationsEnAttente()
{
    // The clock is a fixed value handed to estExpiree, so the results do not depend on the day the
    // test runs.
    const QDateTime maintenant(QDate(2026, 3, 2), QTime(10, 0));
    const Horodatage instant = Horodatage::depuisQDateTime(maintenant);
    const Horodatage demain = Horodatage::depuisQDateTime(maintenant.addDays(1));
    const Liste entrees{
        Carte{{"invitation_id", "i1"}, {"expire_le", demain}, {"boutique_nom_enc", "Salon"}},
        Carte{{"expire_le", demain}},                                // no id: dropped
        Carte{{"invitation_id", ""}, {"expire_le", demain}},         // empty id: dropped
        "pas une carte",                                             // dropped
        Carte{{"invitation_id", "i2"}},                              // no expiry: expired
        Carte{{"invitation_id", "i3"}, {"expire_le", instant}},      // expiry now: expired
        Carte{{"invitation_id", "i4"}, {"expire_le", "2030-01-01"}}, // not a timestamp: no expiry
    };
    // Of the seven entries four survive, in their order. An entry is dropped for lack of an id,
    // but a bad or absent expiry keeps it and makes it count as expired.
    const QList<AppInvitationEnAttente> lues = AppInvitationEnAttente::listeDepuisMarqueur(Valeur(entrees));
    QStringList ids;
    QList<bool> expirees;
    for (const AppInvitationEnAttente& i : lues) {
        ids.append(i.invitationId);
        expirees.append(i.estExpiree(maintenant));
    }
    QCOMPARE(ids, (QStringList{"i1", "i2", "i3", "i4"}));
    // Expiry is inclusive: i3 expires at exactly the instant tested and is already expired, while
    // i1, one day later, is not.
    QCOMPARE(expirees, (QList<bool>{false, true, true, true}));
    QCOMPARE(lues.front().boutiqueNom, QStringLiteral("Salon"));
    // A marker that is not a list at all reads as no invitations rather than as an error.
    QVERIFY(AppInvitationEnAttente::listeDepuisMarqueur(Valeur("texte")).isEmpty());
}

// Each row gives the raw group and action keys, then the labels expected for them. Spaces stand
// for underscores, so "appliquer remise" still finds its label. An unknown action stays as
// received, and under an unknown group even a known action such as creer_vente keeps its key.
void TestLectureInvitations::permissionsProposees_data()
{
    QTest::addColumn<QString>("groupe");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QStringList>("libelles");
    QTest::newRow("clés du catalogue") << "caisse" << QStringList{"creer_vente", "imprimer_recu"} << "Caisse"
                                       << QStringList{"Créer une vente", "Imprimer un reçu"};
    QTest::newRow("espaces pour soulignés")
        << "caisse" << QStringList{"appliquer remise"} << "Caisse" << QStringList{"Appliquer une remise"};
    QTest::newRow("action inconnue telle que reçue")
        << "caisse" << QStringList{"voler la caisse"} << "Caisse" << QStringList{"voler la caisse"};
    QTest::newRow("groupe inconnu inchangé")
        << "module perdu" << QStringList{"creer_vente"} << "module perdu" << QStringList{"creer_vente"};
}

void TestLectureInvitations::permissionsProposees()
{
    QFETCH(QString, groupe);
    QFETCH(QStringList, actions);
    QFETCH(QString, libelle);
    QFETCH(QStringList, libelles);
    Liste liste;
    for (const QString& a : actions)
        liste.push_back(Valeur(a));
    // The bare string beside the group map must be skipped, which is why one group is expected on
    // every row.
    const AppInvitationDetail d = AppInvitationDetail::depuisMap(
        Carte{{"boutiqueNom", "Salon"},
              {"permissionsResume", Liste{Carte{{"groupe", groupe}, {"actions", liste}}, "ignoré"}},
              {"expireLe", "2026-03-09T10:00:00+01:00"},
              {"statut", "en_attente"}});
    QCOMPARE(d.permissions.size(), 1);
    QCOMPARE(d.permissions.front().libelle, libelle);
    QCOMPARE(d.permissions.front().actions, libelles);
    // The text carries its own offset: 10:00 at +01:00 is 09:00 UTC. Building the expected value
    // from UTC makes the check hold in whatever time zone the machine uses.
    QCOMPARE(d.expireLe,
             std::optional<QDateTime>(QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC).toLocalTime()));
    // Two conventions for absent fields: the role label becomes an empty optional, the inviter an
    // empty string.
    QCOMPARE(d.roleLabel, std::nullopt);
    QCOMPARE(d.invitePar, QString());
}

void TestLectureInvitations::listeEnvoyee()
{
    const Carte invitation{{"invitationId", "i1"},
                           {"nomPropose", "Moussa"},
                           {"emailInvite", "m@x.fr"},
                           {"roleLabel", "Vendeur"},
                           {"statut", "acceptee"},
                           {"dateCreation", "pas une date"},
                           {"reponduLe", "2026-03-02T09:30:00Z"}};
    // Only a real boolean true marks the list as truncated. The text "true", the number 1 and null
    // all read as false.
    for (const auto& [tronque, attendu] : std::vector<std::pair<Valeur, bool>>{
             {Valeur(true), true}, {Valeur("true"), false}, {Valeur(1), false}, {Valeur(), false}}) {
        // The number 3 is not a map, so it is left out and one invitation remains.
        const ListeInvitationsEnvoyees l = ListeInvitationsEnvoyees::depuisMap(
            Carte{{"invitations", Liste{invitation, 3}}, {"tronque", tronque}});
        QCOMPARE(l.tronque, attendu);
        QCOMPARE(l.invitations.size(), 1);
    }
    const AppInvitationEnvoyee e = AppInvitationEnvoyee::depuisMap(invitation);
    QCOMPARE(e.roleLabel, std::optional<QString>("Vendeur"));
    // An unreadable date and an absent one both give an empty optional, and the rest of the record
    // is still read.
    QCOMPARE(e.dateCreation, std::nullopt);
    QCOMPARE(e.expireLe, std::nullopt);
    QCOMPARE(e.reponduLe,
             std::optional<QDateTime>(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC).toLocalTime()));
}

// Rows pair a status and a server message with the text the user sees. For a refusal the server's
// message is used once trimmed, and one made of spaces counts as none, so the connection text
// replaces it. The other rows never show the server's own words.
void TestLectureInvitations::traductionDesErreurs_data()
{
    const QString connexion =
        QStringLiteral("Connexion requise ou service momentanément indisponible. Réessayez.");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("texte");
    QTest::newRow("introuvable") << "NOT_FOUND"
                                 << "peu importe"
                                 << "Cette invitation n'existe plus.";
    QTest::newRow("refus avec message") << "PERMISSION_DENIED"
                                        << "  Pas le droit.  "
                                        << "Pas le droit.";
    QTest::newRow("refus sans message") << "PERMISSION_DENIED"
                                        << "   " << connexion;
    QTest::newRow("passerelle") << "http-502"
                                << "Bad gateway" << connexion;
    QTest::newRow("indisponible") << "UNAVAILABLE"
                                  << "occupé" << connexion;
    QTest::newRow("délai") << "DEADLINE_EXCEEDED"
                           << "trop long" << connexion;
    QTest::newRow("liste indisponible")
        << "FAILED_PRECONDITION"
        << "Liste indisponible."
        << "La liste est momentanément indisponible, réessayez dans un instant.";
}

void TestLectureInvitations::traductionDesErreurs()
{
    QFETCH(QString, statut);
    QFETCH(QString, message);
    QFETCH(QString, texte);
    // The translation takes a captured exception, so it can be tested without throwing anything
    // through the repository.
    const auto erreur = std::make_exception_ptr(CloudFunctionRestException(statut, message));
    QCOMPARE(InvitationCollaborateurRepository::traduire(erreur).message(), texte);
    // An error that did not come from a server function, here a plain Erreur, gets the connection
    // text too.
    QCOMPARE(InvitationCollaborateurRepository::traduire(std::make_exception_ptr(Erreur("réseau"))).message(),
             QStringLiteral("Connexion requise ou service momentanément indisponible. Réessayez."));
}

namespace
{

// Rethrowing is how the type held by the pointer is found. Another type gives a fixed text that
// matches no expected message, so the comparison fails legibly instead of an exception leaving the
// test.
QString messageDe(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const InvitationException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("autre erreur");
}

} // namespace

void TestLectureInvitations::inviterPuisAccepter()
{
    EnvironnementBoutique env;
    const QString salon = env.nouveauProprietaire(QStringLiteral("Salon"));
    SessionBackend& s = env.session();
    // Read before another account connects, because the current user changes with the session and
    // the owner must be reconnected below.
    const QString proprietaire = s.kit().auth().utilisateurActuel()->uid;
    // A collaborator of another owner's shop.
    const QString invite = s.connecterNouveauCompte();
    const QString autre = env.nouvelleBoutique(invite, QStringLiteral("Autre"), {});
    // This employee record in the other shop is where the pending invitation will be found later.
    s.semer(
        QStringLiteral("boutiques/%1/employes/%2").arg(autre, invite),
        Carte{{"uid", invite}, {"nom", "Moussa"}, {"permissions", Carte()}, {"boutiques_ids", Liste{autre}}});
    s.connecter(proprietaire);

    InvitationCollaborateurRepository depot;
    const Carte permissions{{"caisse", Carte{{"creer_vente", true}}}};
    // The values are matched by position, so a change in the order of the fields must be repeated
    // here.
    NouveauCollaborateur nouveau{"Fatou",      "fatou.nouvelle@exemple.com",
                                 "",           "secret9",
                                 {salon},      permissions,
                                 std::nullopt, std::nullopt,
                                 true,         std::nullopt};
    // This address has no account yet, and the call leaves no invitation behind: the list below
    // holds just the one made for the existing account.
    attendre(depot.ajouterCollaborateurOuInviter(nouveau));
    NouveauCollaborateur connu = nouveau;
    connu.nom = QStringLiteral("Moussa K.");
    connu.email = s.emailDe(invite);
    connu.roleLabel = QStringLiteral("Vendeur");
    attendre(depot.ajouterCollaborateurOuInviter(connu));
    const ListeInvitationsEnvoyees envoyees =
        ListeInvitationsEnvoyees::depuisMap(attendre(depot.listerPourBoutique(salon)));
    QCOMPARE(envoyees.invitations.size(), 1);
    QCOMPARE(envoyees.invitations.front().nomPropose, QStringLiteral("Moussa K."));
    QCOMPARE(envoyees.invitations.front().statut, QStringLiteral("en_attente"));
    // Both sides are optionals, and an empty one is less than any value, so an absent expiry fails
    // this check.
    QVERIFY(envoyees.invitations.front().expireLe > envoyees.invitations.front().dateCreation);

    s.connecter(invite);
    // The invited person learns of the invitation from a marker on their own record, through the
    // same reader as the first test, and takes the id from it.
    const QList<AppInvitationEnAttente> enAttente = AppInvitationEnAttente::listeDepuisMarqueur(
        s.lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(autre, invite))
            ->valeur("invitations_en_attente"));
    QCOMPARE(enAttente.size(), 1);
    QCOMPARE(enAttente.front().boutiqueNom, QStringLiteral("Salon"));
    const QString id = enAttente.front().invitationId;
    const AppInvitationDetail detail = attendre(depot.lire(id));
    QCOMPARE(detail.roleLabel, std::optional<QString>("Vendeur"));
    QCOMPARE(detail.permissions, (QList<AppGroupePermissionsInvitation>{
                                     {QStringLiteral("Caisse"), {QStringLiteral("Créer une vente")}}}));
    // Accepting returns the id of the inviting shop and creates the person's record there, with
    // the permissions exactly as proposed.
    QCOMPARE(attendre(depot.accepter(id)), salon);
    QCOMPARE(
        s.lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(salon, invite))->valeur("permissions"),
        Valeur(permissions));
    // An invitation is accepted once: the second attempt on the same id is refused with its own
    // text.
    QCOMPARE(messageDe(attendre(erreurDe(depot.accepter(id))).exception),
             QStringLiteral("Cette invitation n'est plus en attente."));
    QCOMPARE(messageDe(attendre(erreurDe(depot.lire(QStringLiteral("inconnue")))).exception),
             QStringLiteral("Cette invitation n'existe plus."));
    // Only the shop's managers list its invitations.
    QCOMPARE(messageDe(attendre(erreurDe(depot.listerPourBoutique(salon))).exception),
             QStringLiteral("Vous ne pouvez pas gérer les invitations de cette boutique."));
}

// The generated moc file is included after this line because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestLectureInvitations)
#include "test_lecture_invitations.moc"
