/*
 * Tests how the signed-in user's profile is found from claims and stored documents, and how it
 * follows those documents afterwards. Most tests create an account, seed documents for its uid,
 * and read currentUserProfileProvider from a new container, first by awaiting it and then by
 * polling while documents change. Seeding comes before the container is read where the first
 * result matters, because the kind of account is settled when the provider is built and is
 * revisited only after an invalidation. The last tests cover the timed wait for a profile, the
 * password operations and the fields written to user documents. All share one backend, with a
 * fresh account per case to keep data apart.
 */
#include <QTest>

#include "app/core/providers/auth_service_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/auth_service.h"
#include "app/core/services/current_user_service.h"
#include "app/core/session/attente_profil.h"
#include "app/data/repositories/session/user_repository.h"
#include "app/presentation/providers/session/user_providers.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// A clock that moves two seconds forward at each reading.
QCoro::Task<> noterErreur(QCoro::Task<AppUserProfile> attente, std::optional<ErreurCapturee>* erreur)
{
    *erreur = co_await erreurDe(std::move(attente));
}

// Converts to the list type that documents store, keeping the order, since the shop ids are later
// compared in order.
Liste textes(const QStringList& valeurs)
{
    Liste l;
    for (const QString& v : valeurs)
        l.emplace_back(v);
    return l;
}

Carte fiche(const QString& boutiqueId, const QString& clientId)
{
    return Carte{{QStringLiteral("boutique_id"), boutiqueId}, {QStringLiteral("client_id"), clientId}};
}

// Reads the current state without waiting, so it is empty while nothing has arrived. The tests
// also expect it to be empty after a failed snapshot, which is why they poll it or check the state
// next to it.
std::optional<AppUserProfile> profilDe(Conteneur& c)
{
    return profilCourant(c.lire(currentUserProfileProvider));
}

// What tells the profiles of the recovery cases apart: the shop ids, or the network position.
QString resume(const std::optional<AppUserProfile>& profil)
{
    // Gives one comparable text per profile, with the separator always present: an owner with shop
    // p2 gives "p2|", a network actor without shops gives "|superdealer", and no profile gives
    // "aucun".
    if (!profil)
        return QStringLiteral("aucun");
    return profil->boutiquesIds.join(QLatin1Char(',')) + QLatin1Char('|') +
           profil->positionReseau.value_or(QString());
}

} // namespace

// Each slot ending in _data supplies the rows for the test before its suffix. The backend is
// created once for the class, while containers are local to a test so that no provider state
// passes from one to the next.
class TestResolutionProfil final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void typeDeCompte_data();
    void typeDeCompte();
    void suitLeDocumentDecisif();
    void repriseApresInstantaneMalType_data();
    void repriseApresInstantaneMalType();
    void documentSupprimeNeRelancePasLaResolution();
    void collaborateurSansPuisAvecDocument();
    void valeursTardivesApresDeconnexionIgnorees();
    void attenteProfil();
    void authService();
    void documentsUtilisateur();

private:
    // Seeds the sources named for uid (utilisateur, employe, client, reseau, collaborateur).
    void semerSources(const QString& uid, const QStringList& sources);

    std::unique_ptr<SessionBackend> m_s;
};

void TestResolutionProfil::initTestCase()
{
    m_s = std::make_unique<SessionBackend>();
}

void TestResolutionProfil::cleanup()
{
    if (m_s->kit().auth().utilisateurActuel())
        m_s->deconnecter();
}

// Each name adds one independent document, so several can be combined to see which one wins. Names
// other than the five known ones are ignored without an error, and a misspelt source simply seeds
// nothing.
void TestResolutionProfil::semerSources(const QString& uid, const QStringList& sources)
{
    if (sources.contains(QLatin1String("utilisateur"))) {
        // Administrator flags are placed inside the document on purpose. The owner row expects
        // them to have no effect: only claims on the account itself may grant an administrator
        // type, not a copy stored in a document.
        const Carte copie{{QStringLiteral("supra_admin"), true}, {QStringLiteral("admin_delegue"), true}};
        m_s->semer(
            QStringLiteral("utilisateurs/") + uid,
            Carte{{QStringLiteral("boutiques_ids"), textes({QStringLiteral("p1"), QStringLiteral("p2")})},
                  {QStringLiteral("custom_claims"), copie}});
    }
    if (sources.contains(QLatin1String("employe"))) {
        // Both %1 markers are replaced by the uid, giving the shop "e1-" plus uid and the employee
        // document named by uid. Tying the shop to the uid keeps accounts apart in the shared
        // backend.
        m_s->semer(QStringLiteral("boutiques/e1-%1/employes/%1").arg(uid),
                   Carte{{QStringLiteral("uid"), uid},
                         {QStringLiteral("boutiques_ids"), textes({QStringLiteral("e1-") + uid})}});
    }
    if (sources.contains(QLatin1String("client"))) {
        m_s->semer(
            QStringLiteral("comptes_clients/") + uid,
            Carte{{QStringLiteral("fiches_liees"), Liste{fiche(QStringLiteral("c2"), QStringLiteral("x")),
                                                         fiche(QStringLiteral("c1"), QStringLiteral("y"))}}});
    }
    if (sources.contains(QLatin1String("reseau"))) {
        // Neither a status nor a position is stored. The test expects the status "actif" and the
        // position "distributeur", so it covers the default status and the use of the type field
        // as position.
        m_s->semer(
            QStringLiteral("reseau/acteur-") + uid,
            Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("type"), QStringLiteral("distributeur")}});
    }
    if (sources.contains(QLatin1String("collaborateur"))) {
        m_s->semer(QStringLiteral("collaborateurs_dealer/") + uid,
                   Carte{{QStringLiteral("nom"), QStringLiteral("Awa")}});
    }
}

void TestResolutionProfil::typeDeCompte_data()
{
    QTest::addColumn<QString>("revendication");
    QTest::addColumn<Valeur>("valeurRevendication");
    QTest::addColumn<QStringList>("sources");
    // Held as an int so that -1 can stand for no profile, a value the enumeration has no use for.
    // The test therefore has to check for a negative number before comparing types.
    QTest::addColumn<int>("typeAttendu"); // -1: no profile
    QTest::addColumn<QStringList>("boutiquesAttendues");

    const QString aucune;
    const Valeur vrai(true);
    const auto t = [](AppTypeCompte type) { return static_cast<int>(type); };
    const QStringList proprio = {QStringLiteral("p1"), QStringLiteral("p2")};

    QTest::newRow("proprietaire, custom_claims du document sans effet")
        << aucune << vrai << QStringList{"utilisateur"} << t(AppTypeCompte::proprietaire) << proprio;
    QTest::newRow("employe") << aucune << vrai << QStringList{"employe"} << t(AppTypeCompte::employe)
                             << QStringList{"e1-"};
    QTest::newRow("client, boutiques dans l'ordre des fiches")
        << aucune << vrai << QStringList{"client"} << t(AppTypeCompte::client) << QStringList{"c2", "c1"};
    // The claim decides the type even though an owner document with two shops exists, and those
    // shops must not leak into the administrator's profile.
    QTest::newRow("supraAdmin sans boutiques malgré son document")
        << QStringLiteral("supra_admin") << vrai << QStringList{"utilisateur"} << t(AppTypeCompte::supraAdmin)
        << QStringList();
    QTest::newRow("adminDelegue") << QStringLiteral("admin_delegue") << vrai << QStringList{"utilisateur"}
                                  << t(AppTypeCompte::adminDelegue) << QStringList();
    QTest::newRow("reseau") << aucune << vrai << QStringList{"reseau"} << t(AppTypeCompte::reseau)
                            << QStringList();
    QTest::newRow("collaborateurDealer")
        << QStringLiteral("collaborateur_dealer") << vrai << QStringList{"collaborateur", "utilisateur"}
        << t(AppTypeCompte::collaborateurDealer) << QStringList();
    // With the rows that follow it, this fixes the order of precedence among documents: network,
    // then owner, then employee, then client. Each row seeds two neighbouring sources and expects
    // the first of them.
    QTest::newRow("reseau avant proprietaire") << aucune << vrai << QStringList{"reseau", "utilisateur"}
                                               << t(AppTypeCompte::reseau) << QStringList();
    QTest::newRow("proprietaire avant employe") << aucune << vrai << QStringList{"utilisateur", "employe"}
                                                << t(AppTypeCompte::proprietaire) << proprio;
    QTest::newRow("employe avant client") << aucune << vrai << QStringList{"employe", "client"}
                                          << t(AppTypeCompte::employe) << QStringList{"e1-"};
    // A claim counts only if it is the boolean true. The text "true" is ignored here and false in
    // the next row, and in both cases the type then comes from the documents.
    QTest::newRow("revendication texte ignorée")
        << QStringLiteral("admin_delegue") << Valeur(QStringLiteral("true")) << QStringList{"utilisateur"}
        << t(AppTypeCompte::proprietaire) << proprio;
    QTest::newRow("revendication fausse ignorée")
        << QStringLiteral("supra_admin") << Valeur(false) << QStringList{"reseau"} << t(AppTypeCompte::reseau)
        << QStringList();
    QTest::newRow("aucune source") << aucune << vrai << QStringList() << -1 << QStringList();
}

void TestResolutionProfil::typeDeCompte()
{
    QFETCH(QString, revendication);
    QFETCH(Valeur, valeurRevendication);
    QFETCH(QStringList, sources);
    QFETCH(int, typeAttendu);
    QFETCH(QStringList, boutiquesAttendues);

    Carte revendications;
    if (!revendication.isEmpty())
        revendications.inserer(revendication, valeurRevendication);
    const QString uid = m_s->connecterNouveauCompte(revendications);
    semerSources(uid, sources);
    // The uid is not known when the rows are built, so an expected id ending in "-" is completed
    // here: "e1-" becomes "e1-" plus uid. Other ids such as "p1" are left alone.
    for (QString& b : boutiquesAttendues) {
        if (b.endsWith(QLatin1Char('-')))
            b += uid;
    }

    Conteneur c;
    const std::optional<AppUserProfile> profil = attendre(c.attendre(currentUserProfileProvider));
    if (typeAttendu < 0) {
        QVERIFY(!profil);
        return;
    }
    QVERIFY(profil);
    QCOMPARE(profil->uid, uid);
    QCOMPARE(static_cast<int>(profil->typeCompte), typeAttendu);
    QCOMPARE(profil->boutiquesIds, boutiquesAttendues);
    if (profil->typeCompte == AppTypeCompte::reseau) {
        QCOMPARE(profil->statutReseau, std::optional<QString>(QStringLiteral("actif")));
        QCOMPARE(profil->positionReseau, std::optional<QString>(QStringLiteral("distributeur")));
    }
    if (profil->typeCompte == AppTypeCompte::client)
        QCOMPARE(profil->fichesLiees.size(), 2);
    if (profil->typeCompte == AppTypeCompte::collaborateurDealer) {
        QVERIFY(profil->collaborateurDealer);
        QCOMPARE(profil->collaborateurDealer->nom, QStringLiteral("Awa"));
    }
}

void TestResolutionProfil::suitLeDocumentDecisif()
{
    const QString uid = m_s->connecterNouveauCompte();
    semerSources(uid, {QStringLiteral("utilisateur")});
    Conteneur c;
    QCOMPARE(attendre(c.attendre(currentUserProfileProvider))->boutiquesIds,
             (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));

    const Horodatage lue(1'700'000'000, 0);
    // Written under the same path while the container is alive: the new list and timestamp must
    // arrive without any invalidation, which shows that the provider keeps following the document.
    m_s->semer(QStringLiteral("utilisateurs/") + uid,
               Carte{{QStringLiteral("boutiques_ids"), textes({QStringLiteral("p3")})},
                     {QStringLiteral("derniere_info_lue"), lue}});
    // The fallback to an empty profile lets the polling go on while no profile is available, where
    // dereferencing an empty optional would be undefined behaviour.
    QTRY_COMPARE(profilDe(c).value_or(AppUserProfile()).boutiquesIds, QStringList{QStringLiteral("p3")});
    QCOMPARE(profilDe(c)->derniereInfoLue, std::optional<Horodatage>(lue));

    // A field of the wrong type makes the provider fail.
    m_s->semer(QStringLiteral("utilisateurs/") + uid,
               Carte{{QStringLiteral("boutiques_ids"), QStringLiteral("p4")}});
    QTRY_VERIFY(c.lire(currentUserProfileProvider).aErreur());
}

void TestResolutionProfil::repriseApresInstantaneMalType_data()
{
    QTest::addColumn<QString>("chemin"); // %1: the uid
    QTest::addColumn<Carte>("bon");
    QTest::addColumn<Carte>("mauvais");
    QTest::addColumn<Carte>("corrige");
    QTest::addColumn<QString>("resumeCorrige");

    // The "%1" in the uid field is only a marker; the test overwrites the whole field with the
    // real uid before seeding.
    const auto boutiques = [](const QString& id) {
        return Carte{{QStringLiteral("uid"), QStringLiteral("%1")},
                     {QStringLiteral("boutiques_ids"), textes({id})}};
    };
    // The shop ids stay valid and only the last-read field gets a text in place of a timestamp, so
    // a single badly typed field is enough to make the snapshot an error.
    Carte ecoutee = boutiques(QStringLiteral("p1"));
    ecoutee.inserer(QStringLiteral("derniere_info_lue"), QStringLiteral("hier"));
    QTest::newRow("document du propriétaire")
        << QStringLiteral("utilisateurs/%1") << boutiques(QStringLiteral("p1")) << ecoutee
        << boutiques(QStringLiteral("p2")) << QStringLiteral("p2|");
    Carte employeMauvais = boutiques(QStringLiteral("e1"));
    // Inserting under a key that already exists replaces its value: the list becomes a plain text,
    // while the uid stays in place so that a search by uid can still find the document.
    employeMauvais.inserer(QStringLiteral("boutiques_ids"), QStringLiteral("e1"));
    QTest::newRow("requête des employés")
        << QStringLiteral("boutiques/e1-%1/employes/%1") << boutiques(QStringLiteral("e1")) << employeMauvais
        << boutiques(QStringLiteral("e2")) << QStringLiteral("e2|");
    const auto acteur = [](const Valeur& contrat, const QString& position) {
        return Carte{{QStringLiteral("uid"), QStringLiteral("%1")},
                     {QStringLiteral("contrat_dealer_requis"), contrat},
                     {QStringLiteral("position"), position}};
    };
    // Here the contract flag is the badly typed field, a text instead of a boolean. The position
    // changes in the corrected version because network actors have no shop ids that could tell the
    // two profiles apart.
    QTest::newRow("requête du réseau")
        << QStringLiteral("reseau/acteur-%1") << acteur(Valeur(true), QStringLiteral("dealer"))
        << acteur(Valeur(QStringLiteral("oui")), QStringLiteral("dealer"))
        << acteur(Valeur(false), QStringLiteral("superdealer")) << QStringLiteral("|superdealer");
    const auto client = [](const Valeur& fiches) { return Carte{{QStringLiteral("fiches_liees"), fiches}}; };
    QTest::newRow("document du client")
        << QStringLiteral("comptes_clients/%1")
        << client(Liste{fiche(QStringLiteral("c1"), QStringLiteral("x"))})
        << client(Valeur(QStringLiteral("c1")))
        << client(Liste{fiche(QStringLiteral("c2"), QStringLiteral("y"))}) << QStringLiteral("c2|");
}

// A followed snapshot whose fields have the wrong types is an error for that snapshot only: once the
// document is corrected, its profile arrives.
void TestResolutionProfil::repriseApresInstantaneMalType()
{
    QFETCH(QString, chemin);
    QFETCH(Carte, bon);
    QFETCH(Carte, mauvais);
    QFETCH(Carte, corrige);
    QFETCH(QString, resumeCorrige);

    const QString uid = m_s->connecterNouveauCompte();
    // Replaces the uid only in documents that have one. The client document is addressed by its
    // path and has no such field, so it goes through unchanged.
    const auto pour = [&uid](Carte carte) {
        if (carte.trouver(QStringLiteral("uid")))
            carte.inserer(QStringLiteral("uid"), uid);
        return carte;
    };
    chemin = chemin.arg(uid);
    m_s->semer(chemin, pour(bon));
    Conteneur c;
    QVERIFY(attendre(c.attendre(currentUserProfileProvider)));

    m_s->semer(chemin, pour(mauvais));
    QTRY_VERIFY(c.lire(currentUserProfileProvider).aErreur());
    // The failed state must not keep presenting the profile from the earlier snapshot as current.
    QVERIFY(!profilDe(c));

    m_s->semer(chemin, pour(corrige));
    // No invalidation happens between the bad and the corrected snapshot, so a provider that
    // stopped listening at its first error would never get here. The corrected documents differ
    // from the first ones, so an old profile cannot pass for the new one.
    QTRY_COMPARE(resume(profilDe(c)), resumeCorrige);
    QCOMPARE(profilDe(c)->uid, uid);
}

void TestResolutionProfil::documentSupprimeNeRelancePasLaResolution()
{
    const QString uid = m_s->connecterNouveauCompte();
    semerSources(uid, {QStringLiteral("utilisateur"), QStringLiteral("employe")});
    Conteneur c;
    QCOMPARE(attendre(c.attendre(currentUserProfileProvider))->typeCompte, AppTypeCompte::proprietaire);

    m_s->effacer(QStringLiteral("utilisateurs/") + uid);
    // Deletion is a normal result holding no profile, not an error. Both halves are polled
    // together because the earlier owner profile also counts as data.
    QTRY_VERIFY(c.lire(currentUserProfileProvider).aDonnee() && !profilDe(c));

    // The employee document does not take over until the provider is rebuilt.
    m_s->semer(QStringLiteral("boutiques/e1-%1/employes/%1").arg(uid),
               Carte{{QStringLiteral("uid"), uid}, {QStringLiteral("nom"), QStringLiteral("modifié")}});
    // Something that should not happen gives no signal to poll for, so the test allows a fixed
    // time for a change to show up. The write just above gives a wrongly attached listener
    // something to react to.
    QTest::qWait(300);
    QVERIFY(!profilDe(c));
    // A rebuild runs the search for a source again. The owner document is gone by now, so the
    // employee document is found next.
    c.invalider(currentUserProfileProvider);
    QTRY_COMPARE(profilDe(c).value_or(AppUserProfile()).typeCompte, AppTypeCompte::employe);
}

void TestResolutionProfil::collaborateurSansPuisAvecDocument()
{
    const QString uid = m_s->connecterNouveauCompte(Carte{{QStringLiteral("collaborateur_dealer"), true}});
    Conteneur c;
    const std::optional<AppUserProfile> sans = attendre(c.attendre(currentUserProfileProvider));
    QVERIFY(sans);
    QCOMPARE(sans->typeCompte, AppTypeCompte::collaborateurDealer);
    // The claim alone makes the account a dealer collaborator. A profile must exist without the
    // record, which stays empty until its document is created.
    QVERIFY(!sans->collaborateurDealer);

    // The document is created after the provider has resolved, so the provider has to listen to a
    // path where nothing exists yet. The record's id is then expected to be the uid, which is also
    // the document's name.
    semerSources(uid, {QStringLiteral("collaborateur")});
    QTRY_VERIFY(profilDe(c) && profilDe(c)->collaborateurDealer);
    QCOMPARE(profilDe(c)->collaborateurDealer->id, uid);
}

void TestResolutionProfil::valeursTardivesApresDeconnexionIgnorees()
{
    const QString uid = m_s->connecterNouveauCompte();
    semerSources(uid, {QStringLiteral("utilisateur")});
    Conteneur c;
    const std::optional<AppUserProfile> avant = attendre(c.attendre(currentUserProfileProvider));
    QVERIFY(avant);

    m_s->deconnecter();
    m_s->semer(QStringLiteral("utilisateurs/") + uid,
               Carte{{QStringLiteral("boutiques_ids"), textes({QStringLiteral("tardive")})}});
    // Gives the late write time to reach the provider if it were still listening. Afterwards the
    // state must be neither an error nor the shop "tardive", but exactly the profile held before
    // the sign-out.
    QTest::qWait(500);
    const EtatAsync<std::optional<AppUserProfile>> etat = c.lire(currentUserProfileProvider);
    QVERIFY(!etat.aErreur());
    QCOMPARE(profilDe(c), avant);

    // Rebuilt, the provider follows the new state: nobody is signed in.
    c.invalider(currentUserProfileProvider);
    QTRY_VERIFY(c.lire(currentUserProfileProvider).aDonnee() && !profilDe(c));
}

void TestResolutionProfil::attenteProfil()
{
    // The same profile serves both waits: asked for "u1" it matches and the wait succeeds, asked
    // for "u2" it never matches and only the deadline can end the wait.
    AppUserProfile attendu = AppUserProfile::administrateur(QStringLiteral("u1"), AppTypeCompte::supraAdmin);
    HorlogeAvancable horloge;
    QCOMPARE(
        attendre(attendreProfilAvec([&] { return std::optional(attendu); }, QStringLiteral("u1"), &horloge)),
        attendu);

    // Another user's profile the whole time: the wait runs out with the clock's 10 seconds, which the
    // test runs forward (waiting them in real time would outlast QTRY's 5 seconds).
    std::optional<ErreurCapturee> echec;
    // The task is kept in a variable and not awaited, so the test can move the clock while the
    // wait is pending. The outcome lands in echec, which must outlive the task and is therefore
    // declared first.
    QCoro::Task<> attente = noterErreur(
        attendreProfilAvec([&] { return std::optional(attendu); }, QStringLiteral("u2"), &horloge), &echec);
    // Brackets the 10-second limit: after 9.8 seconds the wait must still be pending, and 0.3
    // seconds more bring the total to 10.1, past the limit. QTRY then lets the event loop deliver
    // the result.
    horloge.avancer(std::chrono::milliseconds(9'800));
    QVERIFY(!echec);
    horloge.avancer(std::chrono::milliseconds(300));
    QTRY_VERIFY(echec);
    const ErreurCapturee e = *echec;
    QVERIFY(e.exception);
    QVERIFY_THROWS_EXCEPTION(ErreurDelaiProfil, relancer(e));
    // The macro above checks only the exception type, so the error is thrown once more here to
    // read its message.
    try {
        relancer(e);
    } catch (const ErreurDelaiProfil& erreur) {
        QCOMPARE(erreur.message(), QStringLiteral("Profil de l'utilisateur connecté introuvable."));
    }

    // Through the provider, once the sign-in's profile is resolved.
    const QString uid = m_s->connecterNouveauCompte();
    semerSources(uid, {QStringLiteral("reseau")});
    Conteneur c;
    QCOMPARE(attendre(attendreProfilDe(c, uid)).typeCompte, AppTypeCompte::reseau);
}

void TestResolutionProfil::authService()
{
    Conteneur c;
    AuthService& auth = *c.lire(authServiceProvider);
    // The error is captured first and rethrown below, so that its message can be checked; QFAIL is
    // reached only if nothing is thrown again.
    const ErreurCapturee sansUtilisateur = QCoro::waitFor(
        erreurDe(auth.changerMotDePasse(SessionBackend::motDePasse, QStringLiteral("nouveau1"))));
    try {
        relancer(sansUtilisateur);
        QFAIL("changerMotDePasse sans utilisateur a réussi");
    } catch (const Erreur& erreur) {
        QCOMPARE(erreur.message(), QStringLiteral("Aucun utilisateur connecté."));
    }

    const QString email = m_s->backend().nouvelEmail();
    const QString uid = attendre(auth.inscrire(email, SessionBackend::motDePasse));
    QCOMPARE(m_s->kit().auth().utilisateurActuel()->uid, uid);
    // Changing the password requires the current one. After this refusal the original must still
    // be valid, which the successful change just below relies on.
    QVERIFY_THROWS_EXCEPTION(ErreurAuthCloud, attendre(auth.changerMotDePasse(QStringLiteral("faux000"),
                                                                              QStringLiteral("nouveau1"))));
    attendre(auth.changerMotDePasse(SessionBackend::motDePasse, QStringLiteral("nouveau1")));
    attendre(auth.deconnecter());
    QVERIFY(!m_s->kit().auth().utilisateurActuel());
    // Signing in again is what proves the change: the old password is refused and the new one
    // leads back to the same uid. The sign-out before it ensures that the later check on the
    // current user does not see the earlier session.
    QVERIFY_THROWS_EXCEPTION(ErreurAuthCloud, attendre(auth.connecter(email, SessionBackend::motDePasse)));
    attendre(auth.connecter(email, QStringLiteral("nouveau1")));
    QCOMPARE(m_s->kit().auth().utilisateurActuel()->uid, uid);
}

void TestResolutionProfil::documentsUtilisateur()
{
    Conteneur c;
    const QString uid = m_s->connecterNouveauCompte();
    attendre(c.lire(userRepositoryProvider)
                 ->creerProfilProprietaire(QStringLiteral("a@b.fr"), QStringLiteral("Awa"),
                                           QStringLiteral("+237600000000"), uid));
    const Carte ecrit = m_s->lireStocke(QStringLiteral("utilisateurs/") + uid).value();
    // The keys are sorted so that the comparison does not depend on their order. The list is
    // compared whole, so an extra field in the new profile fails the test just as a forgotten one
    // does.
    QStringList cles = ecrit.cles();
    cles.sort();
    QCOMPARE(cles, (QStringList{"boutiques_ids", "consentement_rgpd", "custom_claims", "date_creation",
                                "derniere_connexion", "email", "nom", "telephone", "type_compte"}));
    QCOMPARE(ecrit.valeur(QStringLiteral("type_compte")), Valeur(QStringLiteral("proprietaire")));
    QVERIFY(ecrit.valeur(QStringLiteral("date_creation")).estHorodatage());
    QCOMPARE(
        ecrit.valeur(QStringLiteral("consentement_rgpd")).carte().valeur(QStringLiteral("version_texte")),
        Valeur(QStringLiteral("[À REMPLACER PAR LE TEXTE LÉGAL DÉFINITIF] v0")));

    // An employee of three shops: one batch updates the three employee documents.
    const QStringList boutiques = {QStringLiteral("b1-") + uid, QStringLiteral("b2-") + uid,
                                   QStringLiteral("b3-") + uid};
    for (const QString& b : boutiques)
        m_s->semer(QStringLiteral("boutiques/%1/employes/%2").arg(b, uid),
                   Carte{{QStringLiteral("uid"), uid}});
    // The factory is used here only to get a profile with a uid and a type. The shop list must be
    // added by hand, as it tells the service which employee documents to update.
    AppUserProfile employe = AppUserProfile::administrateur(uid, AppTypeCompte::employe);
    employe.boutiquesIds = boutiques;
    attendre(c.lire(currentUserServiceProvider)->mettreAJourDerniereConnexion(employe));
    attendre(c.lire(currentUserServiceProvider)->marquerInformationsLues(employe));
    for (const QString& b : boutiques) {
        const Carte e = m_s->lireStocke(QStringLiteral("boutiques/%1/employes/%2").arg(b, uid)).value();
        QVERIFY(e.valeur(QStringLiteral("derniere_connexion")).estHorodatage());
        QVERIFY(e.valeur(QStringLiteral("derniere_info_lue")).estHorodatage());
        // The seeded uid must survive both calls: they have to update single fields and not
        // overwrite the document.
        QCOMPARE(e.valeur(QStringLiteral("uid")), Valeur(uid));
    }
}

// Creates a QCoreApplication without a window system, which provides the event loop that the waits
// and the coroutines of these tests depend on.
QTEST_GUILESS_MAIN(TestResolutionProfil)
#include "test_resolution_profil.moc"
