/*
 * Checks which location redirectionPour returns for a location, a signed-in flag and the
 * asynchronous state of the user's profile. The tables carry short state names, which etatNomme
 * turns into a loading, data or error state, calling profilNomme when the name includes a profile;
 * profilNomme in turn relies on small builders that fill just the fields a case needs. The first
 * test compares single decisions with an expected target, an empty text standing for no redirect.
 * The second feeds each target back in and expects no further redirect, so that navigation settles
 * after one hop.
 */
#include <QTest>

#include "app/core/router/redirection.h"

namespace
{

// Common base of the profile builders: fixed uid, the given account type and an optional shop
// list. Fields not set here keep the defaults of AppUserProfile, so a caller must set whatever
// else its case depends on.
AppUserProfile profil(AppTypeCompte type, QStringList boutiques = {})
{
    AppUserProfile p;
    p.uid = QStringLiteral("u1");
    p.typeCompte = type;
    p.boutiquesIds = std::move(boutiques);
    return p;
}

// Builds a network profile whose four optional fields keep the difference between absent and set.
// For contratRequis this gives three cases, since no flag, true and false lead to different
// decisions in the table.
AppUserProfile reseau(std::optional<QString> statut,
                      std::optional<QString> cycle,
                      std::optional<bool> contratRequis = std::nullopt,
                      std::optional<QString> versionAcceptee = std::nullopt)
{
    AppUserProfile p = profil(AppTypeCompte::reseau);
    p.statutReseau = std::move(statut);
    p.statutCycleVie = std::move(cycle);
    p.contratDealerRequis = contratRequis;
    p.versionContratDealerAcceptee = std::move(versionAcceptee);
    return p;
}

AppUserProfile collaborateur(std::optional<QString> statutFiche)
{
    AppUserProfile p = profil(AppTypeCompte::collaborateurDealer);
    // Without a status no record is attached at all, which is a different case from a record whose
    // status is inactive. The table expects both to be kept off the distribution page.
    if (statutFiche) {
        AppCollaborateurDealer fiche;
        fiche.id = p.uid;
        fiche.statut = *statutFiche;
        p.collaborateurDealer = fiche;
    }
    return p;
}

// The profiles the table refers to by name.
AppUserProfile profilNomme(const QString& nom)
{
    // The hash is built on the first call and then reused. It stores functions rather than
    // profiles, so each lookup builds a fresh profile and no row can affect another through a
    // shared object.
    static const QHash<QString, std::function<AppUserProfile()>> profils{
        {QStringLiteral("proprietaire"),
         [] { return profil(AppTypeCompte::proprietaire, {QStringLiteral("b1")}); }},
        {QStringLiteral("proprietaireSansBoutique"), [] { return profil(AppTypeCompte::proprietaire); }},
        {QStringLiteral("employe"), [] { return profil(AppTypeCompte::employe, {QStringLiteral("b1")}); }},
        {QStringLiteral("employeSansBoutique"), [] { return profil(AppTypeCompte::employe); }},
        {QStringLiteral("client"), [] { return profil(AppTypeCompte::client); }},
        {QStringLiteral("supraAdmin"), [] { return profil(AppTypeCompte::supraAdmin); }},
        {QStringLiteral("adminDelegue"), [] { return profil(AppTypeCompte::adminDelegue); }},
        {QStringLiteral("collaborateurActif"), [] { return collaborateur(QStringLiteral("actif")); }},
        {QStringLiteral("collaborateurInactif"), [] { return collaborateur(QStringLiteral("inactif")); }},
        {QStringLiteral("collaborateurSansFiche"), [] { return collaborateur(std::nullopt); }},
        {QStringLiteral("dealer"), [] { return reseau(QStringLiteral("actif"), std::nullopt); }},
        {QStringLiteral("dealerSansStatut"), [] { return reseau(std::nullopt, QStringLiteral("dealer")); }},
        {QStringLiteral("reseauSuspenduCandidat"),
         [] { return reseau(QStringLiteral("suspendu"), QStringLiteral("candidat")); }},
        {QStringLiteral("reseauInactifDealer"),
         [] { return reseau(QStringLiteral("inactif"), QStringLiteral("dealer")); }},
        {QStringLiteral("candidat"),
         [] { return reseau(QStringLiteral("actif"), QStringLiteral("candidat")); }},
        {QStringLiteral("preselectionne"),
         [] { return reseau(QStringLiteral("actif"), QStringLiteral("preselectionne")); }},
        {QStringLiteral("contratRequis"),
         [] { return reseau(QStringLiteral("actif"), QStringLiteral("dealer"), true); }},
        {QStringLiteral("contratNonRequis"),
         [] { return reseau(QStringLiteral("actif"), QStringLiteral("dealer"), false); }},
        {QStringLiteral("contratAncienSansDrapeau"),
         [] {
             // The flag is left absent and a V1.0 contract is recorded as accepted. The row using
             // it expects the contract page, whereas dealerSansStatut, with neither flag nor
             // accepted version, may stay on /reseau.
             return reseau(QStringLiteral("actif"), QStringLiteral("dealer"), std::nullopt,
                           QStringLiteral("V1.0 du 01/01/2026"));
         }},
        {QStringLiteral("contratActuelRequis"),
         [] {
             return reseau(QStringLiteral("actif"), QStringLiteral("dealer"), true,
                           QStringLiteral("V1.1 du 24/10/2026"));
         }},
        {QStringLiteral("contratActuelEspace"),
         [] {
             // Differs from contratActuelRequis only by the blank at the end of the version. The
             // table expects the contract page for it, so the accepted version has to match
             // exactly and must not be trimmed before the comparison.
             return reseau(QStringLiteral("actif"), QStringLiteral("dealer"), true,
                           QStringLiteral("V1.1 du 24/10/2026 "));
         }},
        {QStringLiteral("contratRequisAutreCycle"),
         [] { return reseau(QStringLiteral("actif"), QStringLiteral("superdealer"), true); }},
    };
    // The name must be a key of the hash. For an unknown name, value() returns an empty
    // std::function, and calling that throws std::bad_function_call, so a typing error in a table
    // ends in an exception rather than in a default profile.
    return profils.value(nom)();
}

using EtatProfil = EtatAsync<std::optional<AppUserProfile>>;

// "chargement", "aucun", "erreur", or a profile name, optionally prefixed by "chargement:" or
// "erreur:" for a loading or failed state that carries that previous profile.
EtatProfil etatNomme(const QString& nom)
{
    // Exact names are tested before prefixes, and whatever matches neither is taken as a profile
    // name. A new special state therefore needs its own test above the last return, or it would be
    // looked up in profilNomme.
    if (nom == QStringLiteral("chargement"))
        return EtatProfil::chargement();
    if (nom == QStringLiteral("aucun"))
        return EtatProfil::donnee(std::nullopt);
    const auto panne = std::make_exception_ptr(std::runtime_error("lecture refusée"));
    if (nom == QStringLiteral("erreur"))
        return EtatProfil::erreur(panne);
    // This has to come before the "erreur:" prefix test, which would otherwise ask profilNomme for
    // a profile called "aucun". The previous value here is present but holds no profile, unlike
    // plain "erreur", which has no previous value.
    if (nom == QStringLiteral("erreur:aucun"))
        return EtatProfil::erreur(panne, std::optional<AppUserProfile>());
    // 11 is the length of "chargement:", so "chargement:proprietaire" leaves "proprietaire" for
    // the lookup. The same goes for 7 and "erreur:" below; a changed prefix needs its number
    // changed too.
    if (nom.startsWith(QStringLiteral("chargement:")))
        return EtatProfil::chargement(profilNomme(nom.mid(11)));
    if (nom.startsWith(QStringLiteral("erreur:")))
        return EtatProfil::erreur(panne, profilNomme(nom.mid(7)));
    return EtatProfil::donnee(profilNomme(nom));
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name ending in _data, and runs the test
// once per row added there. Renaming one of the two without the other breaks that pairing.
class TestRedirection final : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void cibleAcceptee_data();
    void cibleAcceptee();
};

void TestRedirection::decision_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("connecte");
    QTest::addColumn<QString>("etat");
    QTest::addColumn<QString>("attendu"); // "" = stay

    // Takes plain C strings so that a row stays on one or two lines, and converts them to the
    // QString columns declared above. The order of the streamed values must follow the order of
    // the addColumn calls, since values are matched to columns by position.
    auto ligne = [](const char* nom, const char* location, bool connecte, const char* etat,
                    const char* attendu) {
        QTest::newRow(nom) << QString::fromUtf8(location) << connecte << QString::fromUtf8(etat)
                           << QString::fromUtf8(attendu);
    };

    // Signed out.
    ligne("deconnecte, public /login", "/login", false, "aucun", "");
    ligne("deconnecte, public /register", "/register", false, "aucun", "");
    ligne("deconnecte, public /client/login", "/client/login", false, "aucun", "");
    ligne("deconnecte, public /client/creer-compte", "/client/creer-compte", false, "aucun", "");
    ligne("deconnecte, /dashboard", "/dashboard", false, "aucun", "/login");
    // Being signed out decides before the profile state is looked at: a loading state leads to
    // /login here, and so does a profile still held from the earlier session in the next row. With
    // connecte true, loading would mean staying.
    ligne("deconnecte, /admin", "/admin", false, "chargement", "/login");
    ligne("deconnecte, profil encore present", "/dashboard", false, "proprietaire", "/login");

    // Profile not known yet.
    ligne("chargement, /login reste", "/login", true, "chargement", "");
    ligne("chargement, /admin reste", "/admin", true, "chargement", "");
    ligne("rechargement avec precedent reste", "/admin", true, "chargement:proprietaire", "");
    ligne("aucun profil reste", "/dashboard", true, "aucun", "");
    ligne("erreur sans precedent reste", "/login", true, "erreur", "");
    ligne("erreur, precedent aucun, reste", "/login", true, "erreur:aucun", "");
    // A failed read that still carries a profile is decided on that profile: an owner on /login
    // goes to /dashboard, just as with fresh data in the next row. In the two rows above the error
    // carries no profile, so the location is kept.
    ligne("erreur avec precedent decide", "/login", true, "erreur:proprietaire", "/dashboard");
    ligne("profil arrive: proprietaire sur /login", "/login", true, "proprietaire", "/dashboard");

    // Administrators.
    ligne("supra, detail dette credit", "/admin/dettes-credit-talvo/d42", true, "supraAdmin", "");
    ligne("supra, envoyer credit dette", "/admin/envoyer-credit-dette", true, "supraAdmin", "");
    ligne("supra, /admin/pays", "/admin/pays", true, "supraAdmin", "");
    ligne("supra, /config-reseau", "/config-reseau", true, "supraAdmin", "");
    ligne("supra, /mentions-legales", "/mentions-legales", true, "supraAdmin", "/admin");
    ligne("supra, /login", "/login", true, "supraAdmin", "/admin");
    ligne("supra, /dashboard", "/dashboard", true, "supraAdmin", "/admin");
    // /admin/pays is accepted for this account but a path below it is not, so that entry must
    // match whole. The debt detail page ending in /d42 is accepted for the same account, so
    // sub-paths are open only for particular entries.
    ligne("supra, /admin/pays/x (pas un prefixe)", "/admin/pays/x", true, "supraAdmin", "/admin");
    // The delegated administrator is sent back to /admin from the debt detail, the debt list and
    // the credit form, while /admin/forfaits stays open. The first and third of these locations
    // are accepted for supraAdmin above, so the two administrator types need separate sets of
    // locations.
    ligne("delegue, detail dette credit", "/admin/dettes-credit-talvo/d42", true, "adminDelegue", "/admin");
    ligne("delegue, liste dettes credit", "/admin/dettes-credit-talvo", true, "adminDelegue", "/admin");
    ligne("delegue, envoyer credit dette", "/admin/envoyer-credit-dette", true, "adminDelegue", "/admin");
    ligne("delegue, /admin/forfaits", "/admin/forfaits", true, "adminDelegue", "");
    ligne("delegue, /admin", "/admin", true, "adminDelegue", "");
    ligne("delegue, /login", "/login", true, "adminDelegue", "/admin");
    ligne("delegue, /mentions-legales", "/mentions-legales", true, "adminDelegue", "/admin");

    // Dealer collaborators.
    ligne("collaborateur actif, distribuer", "/collaborateur-dealer/distribuer", true, "collaborateurActif",
          "");
    // Only a record with status "actif" opens the distribution page. An inactive record and no
    // record at all both lead to the collaborator's home, which must itself stay reachable without
    // a record, or the redirect would loop.
    ligne("collaborateur inactif, distribuer", "/collaborateur-dealer/distribuer", true,
          "collaborateurInactif", "/collaborateur-dealer");
    ligne("collaborateur sans fiche, distribuer", "/collaborateur-dealer/distribuer", true,
          "collaborateurSansFiche", "/collaborateur-dealer");
    ligne("collaborateur sans fiche, accueil", "/collaborateur-dealer", true, "collaborateurSansFiche", "");
    ligne("collaborateur, mentions legales", "/mentions-legales", true, "collaborateurInactif", "");
    ligne("collaborateur, compte desactive", "/compte-desactive", true, "collaborateurActif", "");
    ligne("collaborateur, /login", "/login", true, "collaborateurActif", "/collaborateur-dealer");
    ligne("collaborateur, /dashboard", "/dashboard", true, "collaborateurActif", "/collaborateur-dealer");
    ligne("collaborateur, /reseau", "/reseau", true, "collaborateurActif", "/collaborateur-dealer");

    // Network actors.
    ligne("reseau suspendu candidat, /reseau/attente", "/reseau/attente", true, "reseauSuspenduCandidat",
          "/compte-desactive");
    ligne("reseau inactif, /compte-desactive", "/compte-desactive", true, "reseauInactifDealer", "");
    // A status other than active takes precedence over the life cycle: the suspended candidate
    // above is moved even from /reseau/attente, the page where an active candidate stays. Legal
    // notices are closed to this profile as well, while /compte-desactive is kept.
    ligne("reseau inactif, /mentions-legales", "/mentions-legales", true, "reseauInactifDealer",
          "/compte-desactive");
    ligne("reseau sans statut = actif", "/reseau", true, "dealerSansStatut", "");
    ligne("candidat, /mentions-legales", "/mentions-legales", true, "candidat", "/reseau/attente");
    ligne("candidat, /reseau/attente", "/reseau/attente", true, "candidat", "");
    ligne("preselectionne, /reseau/examen", "/reseau/examen", true, "preselectionne", "");
    ligne("preselectionne, /reseau/examen/resultat", "/reseau/examen/resultat", true, "preselectionne", "");
    ligne("preselectionne, /reseau/centre-aide", "/reseau/centre-aide", true, "preselectionne", "");
    // A preselected actor may stay on the exam, its result and the help centre, but any of the
    // ordinary places tried here, /reseau and the legal notices, leads to the preselection page.
    ligne("preselectionne, /reseau", "/reseau", true, "preselectionne", "/reseau/preselectionne");
    ligne("preselectionne, /mentions-legales", "/mentions-legales", true, "preselectionne",
          "/reseau/preselectionne");
    ligne("contrat requis, /reseau", "/reseau", true, "contratRequis", "/reseau/contrat");
    ligne("contrat requis, /reseau/contrat", "/reseau/contrat", true, "contratRequis", "");
    // The contract rule also applies when the cycle is "superdealer", so it must not be tied to
    // the "dealer" cycle alone.
    ligne("contrat requis autre cycle", "/reseau", true, "contratRequisAutreCycle", "/reseau/contrat");
    ligne("contrat non requis, pas de version", "/reseau", true, "contratNonRequis", "");
    // The contract page is open only while a contract is due. With the flag false it returns to
    // /reseau, and /reseau itself is kept in the row above, so the two rules cannot send the user
    // back and forth.
    ligne("contrat non requis, /reseau/contrat", "/reseau/contrat", true, "contratNonRequis", "/reseau");
    ligne("ancienne version acceptee, drapeau absent", "/reseau", true, "contratAncienSansDrapeau",
          "/reseau/contrat");
    ligne("version actuelle acceptee", "/reseau/bareme", true, "contratActuelRequis", "");
    ligne("version actuelle suivie d'un blanc", "/reseau", true, "contratActuelEspace", "/reseau/contrat");
    ligne("dealer, detail de ses dettes", "/reseau/mes-dettes/d7", true, "dealer", "");
    ligne("dealer, nouveau collaborateur", "/reseau/collaborateurs/nouveau", true, "dealer", "");
    ligne("dealer, /reseau/informations", "/reseau/informations", true, "dealer", "");
    ligne("dealer, /mentions-legales", "/mentions-legales", true, "dealer", "");
    ligne("dealer, /dashboard", "/dashboard", true, "dealer", "/reseau");
    ligne("dealer, /login", "/login", true, "dealer", "/reseau");
    ligne("dealer, /reseau/examen", "/reseau/examen", true, "dealer", "/reseau");
    ligne("dealer, /reseau/attente", "/reseau/attente", true, "dealer", "/reseau");

    // Owners, employees, clients.
    ligne("proprietaire sans boutique, /boutiques/nouvelle", "/boutiques/nouvelle", true,
          "proprietaireSansBoutique", "/creation-boutique");
    // An owner with no shop is held on /creation-boutique whatever page was asked for, the profile
    // page included. Once a shop exists the rule turns round: /creation-boutique then leads to
    // /dashboard.
    ligne("proprietaire sans boutique, /mon-profil", "/mon-profil", true, "proprietaireSansBoutique",
          "/creation-boutique");
    ligne("proprietaire sans boutique, /login", "/login", true, "proprietaireSansBoutique",
          "/creation-boutique");
    ligne("proprietaire sans boutique, /creation-boutique", "/creation-boutique", true,
          "proprietaireSansBoutique", "");
    ligne("proprietaire, /creation-boutique", "/creation-boutique", true, "proprietaire", "/dashboard");
    ligne("proprietaire, /boutiques/nouvelle", "/boutiques/nouvelle", true, "proprietaire", "");
    ligne("proprietaire, /register", "/register", true, "proprietaire", "/dashboard");
    ligne("proprietaire, /admin", "/admin", true, "proprietaire", "");
    ligne("employe, /login", "/login", true, "employe", "/dashboard");
    // The shop requirement concerns owners only. An employee with an empty shop list stays on
    // /ventes and is not sent to create a shop.
    ligne("employe sans boutique, /ventes", "/ventes", true, "employeSansBoutique", "");
    ligne("employe, /creation-boutique", "/creation-boutique", true, "employe", "/dashboard");
    ligne("client, /client/login", "/client/login", true, "client", "/dashboard");
    ligne("client, /espace-client", "/espace-client", true, "client", "");
}

void TestRedirection::decision()
{
    QFETCH(QString, location);
    QFETCH(bool, connecte);
    QFETCH(QString, etat);
    QFETCH(QString, attendu);

    const std::optional<QString> obtenu = redirectionPour(location, connecte, etatNomme(etat));
    // No redirect becomes a null QString, which compares equal to the empty expected text because
    // QString treats null and empty as equal. A redirect to an empty location would thus look the
    // same as staying.
    QCOMPARE(obtenu.value_or(QString()), attendu);
}

void TestRedirection::cibleAcceptee_data()
{
    QTest::addColumn<QString>("etat");
    for (const char* nom :
         {"proprietaire", "proprietaireSansBoutique", "employe", "client", "supraAdmin", "adminDelegue",
          "collaborateurActif", "collaborateurSansFiche", "dealer", "reseauInactifDealer", "candidat",
          "preselectionne", "contratRequis", "contratAncienSansDrapeau"})
        QTest::newRow(nom) << QString::fromUtf8(nom);
}

// A location the redirect sends to is accepted on the next evaluation for the same profile.
void TestRedirection::cibleAcceptee()
{
    QFETCH(QString, etat);
    const EtatProfil e = etatNomme(etat);
    // The starting points mix pages of several account types with one unknown path, so that most
    // profiles are refused somewhere and produce a target to check. With proprietaireSansBoutique,
    // /login gives /creation-boutique, and asking again from there must give nothing.
    for (const char* depart : {"/login", "/dashboard", "/admin/dettes-credit-talvo/d1", "/reseau",
                               "/creation-boutique", "/collaborateur-dealer/distribuer", "/inconnu"}) {
        const std::optional<QString> cible = redirectionPour(QString::fromUtf8(depart), true, e);
        // A target that is itself redirected would mean a second hop, or an endless loop if two
        // rules point at each other. QCOMPARE returns from the function on failure, so the first
        // bad starting point ends the row.
        if (cible)
            QCOMPARE(redirectionPour(*cible, true, e).value_or(QString()), QString());
    }
}

// No application object is created, which is enough because the decision is computed synchronously
// and needs no event loop. The .moc include below is required since the Q_OBJECT class is defined
// in a .cpp file.
QTEST_APPLESS_MAIN(TestRedirection)
#include "test_redirection.moc"
