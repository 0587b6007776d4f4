/*
 * Drives the backend's collaborator functions through HTTP calls, then checks both the answers and
 * the documents left in the store. Calls go through appeler or resultat with the token of a named
 * role, while ecrire and lireStocke reach the store directly to prepare or inspect it. Accounts,
 * shops and employee records are made once, and what one test changes stays for the next. The
 * order therefore counts: the acceptance test brings the invited person into b1 and empties his
 * pending list, and the refusal and cancellation test starts from there.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// Granted and withheld actions are mixed on purpose: ventes has one of each, stock has none
// granted, clients has two granted. Stored copies are compared with the whole map, false entries
// included, while the summary shown to the invited person must leave the false ones out.
const Carte permissionsProposees{{"ventes", Carte{{"creer_vente", true}, {"annuler_vente", false}}},
                                 {"stock", Carte{{"voir_stock", false}}},
                                 {"clients", Carte{{"voir_clients", true}, {"creer_modifier_client", true}}}};
} // namespace

// The collaborator invitation functions over HTTP against the real backend: an account made for an
// unknown e-mail, an invitation for a known one, its reading, acceptance, refusal and cancellation.
class TestInvitationsCollaborateurs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, then the other private slots in the order they are
    // declared here; moving one changes the state the next ones start from.
    void initTestCase();
    void compteCreePourUneAdresseInconnue();
    void invitationAccepteeDonneLesPermissionsProposees();
    void refusEtAnnulation();
    void expireeSelonLeServeur();
    // Supplies the rows of refus; Qt Test pairs the two by the _data suffix.
    void refus_data();
    void refus();

private:
    ReponseServices appeler(const QString& fonction, const Carte& donnees, const QString& role);
    Carte resultat(const QString& fonction, const Carte& donnees, const QString& role);
    void ecrire(const QString& chemin, const Carte& champs);
    std::optional<Carte> lireStocke(const QString& chemin);
    Carte ajout(const QString& email, const Liste& boutiques) const;
    QString invitationPour(const QString& role, qsizetype rang = 0);

    // One client serves the whole class, so the store is not reset between tests.
    std::unique_ptr<ClientServices> m_client;
    // Keyed by the role names registered in initTestCase. Reading an unknown key with operator[]
    // adds a default session instead of failing, so a mistyped role shows up as an unexpected
    // answer to the call.
    QHash<QString, SessionTest> m_sessions;
};

// Accounts come first because their uids are parts of the document paths and fields written
// afterwards.
void TestInvitationsCollaborateurs::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // The address is the role name plus the domain, so tests can write it out. The refusal table
    // spells sansFiche in lower case, and that row passes when the lookup still finds this
    // account.
    for (const char* role : {"proprietaire", "invite", "vendeuse", "sansFiche", "etranger"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@invitations.fr")));
    const QString proprietaire = m_sessions["proprietaire"].uid;
    // Each shop starts with its owner as sole member; later checks on membres_ids rely on that to
    // show that a new employee is not added there.
    for (const char* b : {"b1", "b2", "b3"})
        ecrire(QStringLiteral("boutiques/") + QString::fromLatin1(b),
               {{"proprietaire_uid", proprietaire},
                {"membres_ids", Liste{proprietaire}},
                {"nom_enc", QStringLiteral("Boutique ") + QString::fromLatin1(b)}});
    // This name is what the invited person must later read as invitePar.
    ecrire("utilisateurs/" + proprietaire, {{"nom", "Awa Diallo"}});
    // The invited person works in another owner's shop; the seller in b1 without the management right.
    ecrire("boutiques/autre", {{"proprietaire_uid", m_sessions["etranger"].uid}, {"nom_enc", "Autre"}});
    // The pending invitations are read from this record, so the invited person needs it before any
    // invitation is sent. Its boutiques_ids starts as {autre} and must become {autre, b1} after
    // acceptance.
    ecrire("boutiques/autre/employes/" + m_sessions["invite"].uid, {{"uid", m_sessions["invite"].uid},
                                                                    {"nom", "Moussa"},
                                                                    {"permissions", Carte()},
                                                                    {"boutiques_ids", Liste{"autre"}}});
    // Serves two refusals: as a caller she lacks the right, set to false explicitly, and as a
    // target she already works in b1.
    ecrire(
        "boutiques/b1/employes/" + m_sessions["vendeuse"].uid,
        {{"uid", m_sessions["vendeuse"].uid},
         {"permissions", Carte{{"administration_boutique", Carte{{"gerer_employes_permissions", false}}}}}});
}

// Wraps the arguments under "data" and sends them with the role's token. The response is returned
// as received, so a test can check the code, status or message of a refused call.
ReponseServices
TestInvitationsCollaborateurs::appeler(const QString& fonction, const Carte& donnees, const QString& role)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    const QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}};
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/") + fonction,
                             QByteArray::fromStdString(corps.dump()), entetes);
}

// For calls expected to succeed: unwraps "result" and converts it back to a Carte. Another code
// than 200 gives an empty Carte, on which the caller's comparison then fails.
Carte TestInvitationsCollaborateurs::resultat(const QString& fonction,
                                              const Carte& donnees,
                                              const QString& role)
{
    const ReponseServices r = appeler(fonction, donnees, role);
    // The caller sees no more than a mismatch on an empty Carte, so the real reason is logged
    // here.
    if (r.code != 200)
        qWarning() << fonction << r.code << r.statut() << r.message();
    return r.code == 200 ? depuisJsonAppel(r.json["result"]).carte() : Carte();
}

// Commits one document straight into the store, without an HTTP request or a role's token, which
// lets tests set up states that the functions would not produce themselves.
void TestInvitationsCollaborateurs::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

// The fields are copied out of the lambda because the document read there ends with it. An absent
// document gives nullopt, unlike a present one without fields.
std::optional<Carte> TestInvitationsCollaborateurs::lireStocke(const QString& chemin)
{
    std::optional<Carte> champs;
    m_client->surServeur([&](ServeurBackend& s) {
        if (const auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

// A complete, acceptable request; tests vary the address and shops, and refus replaces the
// password as well. The null matricule is deliberate, since the first test checks how it is
// stored.
Carte TestInvitationsCollaborateurs::ajout(const QString& email, const Liste& boutiques) const
{
    return {{"nom", "Moussa Keita"},        {"email", email},
            {"telephone", "+237600000000"}, {"motDePasse", "secret9"},
            {"boutiquesIds", boutiques},    {"permissions", permissionsProposees},
            {"matricule", nullptr},         {"adresse", "Rue 12"},
            {"rgpdEmployeInforme", true},   {"roleLabel", "Vendeur"}};
}

// The id of the role's rang-th pending entry, as his first employee record lists it.
QString TestInvitationsCollaborateurs::invitationPour(const QString& role, qsizetype rang)
{
    const auto record = lireStocke("boutiques/autre/employes/" + m_sessions[role].uid);
    const Liste entrees = record ? record->valeur("invitations_en_attente").liste() : Liste();
    // With two entries, rang 0 and 1 give an id and rang 2 gives an empty string. A missing record
    // counts as an empty list, so callers test the result with isEmpty.
    return rang < qsizetype(entrees.size())
               ? entrees[size_t(rang)].carte().valeur("invitation_id").versTexte()
               : QString();
}

// The address is sent with outer spaces and a capital, then looked up trimmed and in lower case:
// the account is found if the backend normalised it before creating it.
void TestInvitationsCollaborateurs::compteCreePourUneAdresseInconnue()
{
    QCOMPARE(appeler("ajouterCollaborateurOuInviter", ajout("  Nouveau@Invitations.fr ", Liste{"b1", "b2"}),
                     "proprietaire")
                 .code,
             200);
    std::optional<Compte> compte;
    m_client->surServeur(
        [&](ServeurBackend& s) { compte = s.services().comptes().compteParEmail("nouveau@invitations.fr"); });
    QVERIFY(compte);
    // One request for two shops must leave a record in each, and both records must list the two
    // shops.
    for (const char* b : {"b1", "b2"}) {
        const auto record =
            lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(QString::fromLatin1(b), compte->uid));
        QVERIFY(record);
        QCOMPARE(record->valeur("boutiques_ids"), Valeur(Liste{"b1", "b2"}));
        QCOMPARE(record->valeur("permissions"), Valeur(permissionsProposees));
        QCOMPARE(record->valeur("matricule"), Valeur());
        QCOMPARE(record->valeur("statut"), Valeur("actif"));
        QCOMPARE(record->valeur("autorise_auto_gestion"), Valeur(false));
        QVERIFY(record->valeur("date_creation").estHorodatage());
    }
    // An employee is no member: his rights are his permissions.
    QCOMPARE(lireStocke("boutiques/b1")->valeur("membres_ids").liste().size(), size_t(1));
}

// Follows one invitation from request to acceptance, then checks that it cannot be accepted twice
// and that the owner still sees it in his list.
void TestInvitationsCollaborateurs::invitationAccepteeDonneLesPermissionsProposees()
{
    const QString email = QStringLiteral("invite@invitations.fr");
    QCOMPARE(appeler("ajouterCollaborateurOuInviter", ajout(email, Liste{"b1"}), "proprietaire").code, 200);
    // Asked again: the pending invitation is kept, not doubled.
    QCOMPARE(appeler("ajouterCollaborateurOuInviter", ajout(email, Liste{"b1"}), "proprietaire").code, 200);
    const auto record = lireStocke("boutiques/autre/employes/" + m_sessions["invite"].uid);
    QCOMPARE(record->valeur("invitations_en_attente").liste().size(), size_t(1));
    const Carte entree = record->valeur("invitations_en_attente").liste().front().carte();
    QCOMPARE(entree.valeur("boutique_nom_enc"), Valeur("Boutique b1"));
    QVERIFY(entree.valeur("expire_le").estHorodatage());
    const QString id = entree.valeur("invitation_id").versTexte();

    // A third party gets NOT_FOUND rather than a refusal, so the answer does not confirm that the
    // id exists.
    QCOMPARE(appeler("lireInvitationCollaborateur", {{"invitationId", id}}, "etranger").statut(),
             QStringLiteral("NOT_FOUND"));
    const Carte detail = resultat("lireInvitationCollaborateur", {{"invitationId", id}}, "invite");
    QCOMPARE(detail.valeur("boutiqueNom"), Valeur("Boutique b1"));
    QCOMPARE(detail.valeur("invitePar"), Valeur("Awa Diallo"));
    QCOMPARE(detail.valeur("statut"), Valeur("en_attente"));
    // Derived from permissionsProposees: annuler_vente is false and drops out of ventes, stock has
    // nothing granted and disappears as a group, and clients keeps both actions.
    QCOMPARE(detail.valeur("permissionsResume"),
             Valeur(Liste{
                 Carte{{"groupe", "ventes"}, {"actions", Liste{"creer_vente"}}},
                 Carte{{"groupe", "clients"}, {"actions", Liste{"voir_clients", "creer_modifier_client"}}}}));
    // The store holds a timestamp but the answer carries RFC 3339 text. This checks that it parses
    // to a time after the default Horodatage, not how long the invitation lasts.
    QVERIFY(Horodatage::depuisRfc3339(detail.valeur("expireLe").versTexte()) > Horodatage());

    // The extra parentheses are needed: QCOMPARE is a macro, and the comma inside the braces would
    // otherwise split the argument.
    QCOMPARE(resultat("accepterInvitationCollaborateur", {{"invitationId", id}}, "invite"),
             (Carte{{"boutiqueId", "b1"}}));
    const auto nouveau = lireStocke("boutiques/b1/employes/" + m_sessions["invite"].uid);
    QVERIFY(nouveau);
    QCOMPARE(nouveau->valeur("permissions"), Valeur(permissionsProposees));
    QCOMPARE(nouveau->valeur("role_label"), Valeur("Vendeur"));
    QCOMPARE(nouveau->valeur("boutiques_ids"), Valeur(Liste{"autre", "b1"}));
    // Acceptance must also update the record in the first shop: both copies of boutiques_ids have
    // to agree, and the answered entry has to leave the pending list.
    const auto ancien = lireStocke("boutiques/autre/employes/" + m_sessions["invite"].uid);
    QCOMPARE(ancien->valeur("boutiques_ids"), Valeur(Liste{"autre", "b1"}));
    QVERIFY(ancien->valeur("invitations_en_attente").liste().empty());
    QCOMPARE(lireStocke("boutiques/b1")->valeur("membres_ids"),
             Valeur(Liste{m_sessions["proprietaire"].uid}));

    const ReponseServices encore =
        appeler("accepterInvitationCollaborateur", {{"invitationId", id}}, "invite");
    QCOMPARE(encore.statut(), QStringLiteral("FAILED_PRECONDITION"));
    QCOMPARE(encore.message(), QStringLiteral("Cette invitation n'est plus en attente."));
    // An answered invitation leaves the person's pending list but stays in the shop's list, with
    // its final status and the time of the answer as text.
    const Carte liste = resultat("listerInvitationsBoutique", {{"boutiqueId", "b1"}}, "proprietaire");
    QCOMPARE(liste.valeur("tronque"), Valeur(false));
    const Carte envoyee = liste.valeur("invitations").liste().front().carte();
    QCOMPARE(envoyee.valeur("statut"), Valeur("acceptee"));
    QCOMPARE(envoyee.valeur("emailInvite"), Valeur(email));
    QVERIFY(envoyee.valeur("reponduLe").estTexte());
}

// Uses b2 and b3 because the invited person already works in b1. The single request yields two
// invitations, one for each shop, and the pending list was empty before, so ranks 0 and 1 are
// these two.
void TestInvitationsCollaborateurs::refusEtAnnulation()
{
    const QString email = QStringLiteral("invite@invitations.fr");
    QCOMPARE(appeler("ajouterCollaborateurOuInviter", ajout(email, Liste{"b2", "b3"}), "proprietaire").code,
             200);
    const QString premiere = invitationPour("invite", 0);
    const QString seconde = invitationPour("invite", 1);
    QVERIFY(!premiere.isEmpty() && !seconde.isEmpty());

    // Her record is in b1, so she has no right over b2 or b3, whichever this invitation is for.
    // The refused attempt must leave it pending, as the next call still has to answer it.
    QCOMPARE(appeler("annulerInvitationCollaborateur", {{"invitationId", premiere}}, "vendeuse").statut(),
             QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(appeler("refuserInvitationCollaborateur", {{"invitationId", premiere}}, "invite").code, 200);
    QCOMPARE(appeler("annulerInvitationCollaborateur", {{"invitationId", seconde}}, "proprietaire").code,
             200);
    QVERIFY(lireStocke("boutiques/autre/employes/" + m_sessions["invite"].uid)
                ->valeur("invitations_en_attente")
                .liste()
                .empty());
    // The invited person can still read both after they are closed, and the status tells his own
    // refusal from the owner's cancellation.
    QCOMPARE(resultat("lireInvitationCollaborateur", {{"invitationId", premiere}}, "invite").valeur("statut"),
             Valeur("refusee"));
    QCOMPARE(resultat("lireInvitationCollaborateur", {{"invitationId", seconde}}, "invite").valeur("statut"),
             Valeur("annulee"));
    QCOMPARE(appeler("accepterInvitationCollaborateur", {{"invitationId", seconde}}, "invite").message(),
             QStringLiteral("Cette invitation n'est plus en attente."));
}

// Past its expiry on the backend's clock, a pending invitation reads and acts as expired.
void TestInvitationsCollaborateurs::expireeSelonLeServeur()
{
    // Written directly to get an expiry of 1000 ms, long past. The document name serves as the
    // invitation id, and the stored statut stays en_attente, so "expiree" has to come from
    // comparing the date with the clock.
    ecrire("invitations_collaborateurs/vieille", {{"boutique_id", "b3"},
                                                  {"invite_uid", m_sessions["invite"].uid},
                                                  {"statut", "en_attente"},
                                                  {"expire_le", Horodatage::depuisMillisecondes(1000)}});
    QCOMPARE(
        resultat("lireInvitationCollaborateur", {{"invitationId", "vieille"}}, "invite").valeur("statut"),
        Valeur("expiree"));
    // The message differs from the one for an invitation already answered or cancelled, although
    // both stop the acceptance.
    QCOMPARE(appeler("accepterInvitationCollaborateur", {{"invitationId", "vieille"}}, "invite").message(),
             QStringLiteral("Cette invitation a expiré."));
}

// Each row breaks one condition of the request built by refus for shop b1; role is the caller,
// email the person to add.
void TestInvitationsCollaborateurs::refus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("message");
    QTest::newRow("sans le droit de gérer")
        << "vendeuse"
        << "x@invitations.fr"
        << "secret9"
        << "PERMISSION_DENIED"
        << "Vous ne pouvez pas ajouter de collaborateur à cette boutique.";
    // This caller owns a shop, but not b1: owning one gives no right over another's.
    QTest::newRow("boutique d'un autre") << "etranger"
                                         << "x@invitations.fr"
                                         << "secret9"
                                         << "PERMISSION_DENIED"
                                         << "Vous ne pouvez pas ajouter de collaborateur à cette boutique.";
    // The address has no account, so this request would create one; its password has 3 characters
    // where 6 are required.
    QTest::newRow("mot de passe court") << "proprietaire"
                                        << "court@invitations.fr"
                                        << "abc"
                                        << "INVALID_ARGUMENT"
                                        << "Le mot de passe doit contenir au moins 6 caractères.";
    // The account exists but was given no employee record in initTestCase, so there is no place to
    // list an invitation.
    QTest::newRow("compte sans fiche collaborateur")
        << "proprietaire"
        << "sansfiche@invitations.fr"
        << "secret9"
        << "FAILED_PRECONDITION"
        << "Cette adresse appartient à un compte qui ne peut pas recevoir d'invitation de collaborateur.";
    QTest::newRow("déjà collaborateur") << "proprietaire"
                                        << "vendeuse@invitations.fr"
                                        << "secret9"
                                        << "FAILED_PRECONDITION"
                                        << "Cette personne est déjà collaborateur de ces boutiques.";
}

void TestInvitationsCollaborateurs::refus()
{
    QFETCH(QString, role);
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, statut);
    QFETCH(QString, message);
    // Shop b1 matters to the rows: vendeuse has her record there, both for the missing right and
    // for the collaborator already present.
    Carte donnees = ajout(email, Liste{"b1"});
    donnees.inserer("motDePasse", motDePasse);
    const ReponseServices r = appeler("ajouterCollaborateurOuInviter", donnees, role);
    QCOMPARE(r.statut(), statut);
    QCOMPARE(r.message(), message);
    // Checked after each row, but it bears on the short password one: a refused request must not
    // leave an account behind.
    std::optional<Compte> compte;
    m_client->surServeur(
        [&](ServeurBackend& s) { compte = s.services().comptes().compteParEmail("court@invitations.fr"); });
    QVERIFY(!compte);
}

// Runs on QCoreApplication, without a GUI. The .moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestInvitationsCollaborateurs)
#include "test_invitations_collaborateurs.moc"
