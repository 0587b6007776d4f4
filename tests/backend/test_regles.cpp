/*
 * Checks the backend's access rules by sending REST requests as thirteen signed-in accounts, or
 * with no token at all, and comparing the status codes. initTestCase creates the accounts and
 * fills one project straight through the store; envoyer then turns a row's account, path and body
 * into a request, putting real uids in place of names such as {moi}. decision runs the rows of
 * most tables, and requete those about queries. Nothing is reset between rows: what one row writes
 * stays for the next ones and for later tests, so their order matters.
 */
#include <QHash>
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

namespace
{

// Builds one write for the seed below; only the path and the fields are set, and the other members
// of Ecriture keep their defaults.
Ecriture ecriture(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

} // namespace

// Who may do what, over REST with real tokens: a table of account kind × path × operation.
class TestRegles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here, with each _data slot just before its test
    // and initTestCase before them all. objectifs_data needs this, since it reads uids from
    // m_comptes while it builds its rows.
    void initTestCase();
    void decision_data();
    void decision();
    void achats_data();
    void achats();
    void devisEtCommandesClients_data();
    void devisEtCommandesClients();
    void notifications_data();
    void notifications();
    void emplacementsEtStocks_data();
    void emplacementsEtStocks();
    void indisponibilites_data();
    void indisponibilites();
    void objectifs_data();
    void objectifs();
    void rdv_data();
    void rdv();
    void requete_data();
    void requete();
    void transactionDUnAutreCompte();

private:
    ReponseServices
    envoyer(const QString& compte, const QByteArray& methode, const QString& chemin, const QByteArray& corps);

    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_comptes; // kind -> session; "anonyme" has none
};

void TestRegles::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Claims for the accounts that have some; the other kinds sign in without. faux_admin carries
    // supra_admin as the text "true" instead of a boolean, which must not count as the claim.
    const QHash<QString, Carte> revendications = {
        {QStringLiteral("supra"), Carte{{QStringLiteral("supra_admin"), true}}},
        {QStringLiteral("delegue"), Carte{{QStringLiteral("admin_delegue"), true}}},
        {QStringLiteral("faux_admin"), Carte{{QStringLiteral("supra_admin"), "true"}}},
        {QStringLiteral("collaborateur"), Carte{{QStringLiteral("collaborateur_dealer"), true}}},
    };
    // The kind doubles as the key in m_comptes and as the local part of the e-mail address.
    // anonyme is not in the list, so looking it up yields an empty session.
    for (const char* nomGenre :
         {"proprietaire", "employe", "acheteur", "valideur", "etranger", "supra", "delegue", "faux_admin",
          "client", "collaborateur", "superdealer", "dealer", "gestionnaire"}) {
        const QString genre = QString::fromLatin1(nomGenre);
        const QString email = genre + QStringLiteral("@regles.fr");
        const SessionTest s = m_client->inscrire(email);
        // An empty uid would end up in document paths and owner fields further down, so the set-up
        // stops at once if a registration failed.
        QVERIFY(!s.uid.isEmpty());
        if (revendications.contains(genre))
            m_client->surServeur([&](ServeurBackend& b) {
                b.services().comptes().definirRevendications(s.uid, revendications[genre]);
            });
        // The session stored is the one from this second sign-in, made after the claims are set,
        // not the one from the registration.
        m_comptes.insert(genre, m_client->connecter(email));
    }
    // The uids are needed before the seed because they serve both as document ids, as under
    // employes/ or reseau/, and as field values such as proprietaire_uid and parent_id.
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;
    const QString e = m_comptes[QStringLiteral("employe")].uid;
    const QString x = m_comptes[QStringLiteral("etranger")].uid;
    const QString c = m_comptes[QStringLiteral("client")].uid;
    const QString k = m_comptes[QStringLiteral("collaborateur")].uid;
    const QString a = m_comptes[QStringLiteral("acheteur")].uid;
    const QString v = m_comptes[QStringLiteral("valideur")].uid;
    // Makes a permissions map with one group, achats_fournisseurs, and the given actions set to
    // true: droits({"valider_confirmer_bc"}) gives {achats_fournisseurs: {valider_confirmer_bc:
    // true}}. An action that is not granted is simply absent, not false.
    const auto droits = [](std::initializer_list<const char*> actions) {
        Carte achats;
        for (const char* action : actions)
            achats.inserer(QString::fromLatin1(action), true);
        return Carte{{QStringLiteral("achats_fournisseurs"), achats}};
    };
    // Takes the map by value, adds one more group and returns it, so the calls can be nested
    // around droits. The acheteur gets creer_modifier_emplacement this way and the valideur
    // desactiver_emplacement, so each lacks the other's right.
    const auto avecEmplacements = [](Carte permissions, const char* action) {
        permissions.inserer(QStringLiteral("emplacements"), Carte{{QString::fromLatin1(action), true}});
        return permissions;
    };
    // The acheteur receives voir_tableau_bord_financier and the valideur definir_objectifs: both
    // hold a finance action, but just one of them may create objectives.
    const auto avecFinance = [](Carte permissions, const char* action) {
        permissions.inserer(QStringLiteral("finance"), Carte{{QString::fromLatin1(action), true}});
        return permissions;
    };
    // Given to the valideur alone, who can therefore declare and delete absences for others; the
    // employe has no such right and serves as the opposite case.
    const auto avecIndisponibilites = [](Carte permissions) {
        permissions.inserer(QStringLiteral("services_rdv"),
                            Carte{{QStringLiteral("gerer_indisponibilites_employe"), true}});
        return permissions;
    };
    // Given to the acheteur alone, without a right on client orders, which lets
    // devisEtCommandesClients tell the two apart.
    const auto avecDevis = [](Carte permissions) {
        permissions.inserer(QStringLiteral("caisse"), Carte{{QStringLiteral("creer_devis"), true}});
        return permissions;
    };
    // Four orders, bc1 to bc4, start from this same draft, because a row that confirms or cancels
    // one uses it up for the rows that need a draft. Its total of 100 is what a later row tries to
    // turn into 1.
    const Carte brouillon{{QStringLiteral("statut"), "brouillon"},
                          {QStringLiteral("total_enc"), 100},
                          {QStringLiteral("fournisseur_id"), "f1"}};
    // The superdealer is the parent of both the dealer and d2, and the dealer sponsors s1 but not
    // s2. That gives the network rows a child, a sibling, a sponsored shop and an unsponsored one.
    const QString sd = m_comptes[QStringLiteral("superdealer")].uid;
    const QString d = m_comptes[QStringLiteral("dealer")].uid;
    // The gestionnaire holds gerer_employes_permissions while autorise_auto_gestion is false on
    // its own record, so it may edit the others' permissions but not its own.
    const QString g = m_comptes[QStringLiteral("gestionnaire")].uid;
    m_client->surServeur([&](ServeurBackend& b) {
        // One call writes the whole seed through the store. It cannot go over REST, since the rows
        // below show that a document such as those of operations_idempotence is refused there even
        // to a supra_admin.
        b.magasin().valider(
            QStringLiteral("talvo-dev"),
            {ecriture(QStringLiteral("boutiques/s1"), Carte{{QStringLiteral("proprietaire_uid"), p},
                                                            {QStringLiteral("membres_ids"), Liste{Valeur(p)}},
                                                            {QStringLiteral("nom_enc"), "S1"},
                                                            {QStringLiteral("statut"), "actif"}}),
             ecriture(QStringLiteral("boutiques/s1/employes/") + e,
                      Carte{{QStringLiteral("uid"), e},
                            {QStringLiteral("permissions"), Carte{{QStringLiteral("ventes"), true}}}}),
             ecriture(QStringLiteral("boutiques/s1/articles/a"), Carte{{QStringLiteral("nom"), "Pain"}}),
             ecriture(QStringLiteral("boutiques/s1/employes/") + g,
                      Carte{{QStringLiteral("uid"), g},
                            {QStringLiteral("autorise_auto_gestion"), false},
                            {QStringLiteral("permissions"),
                             Carte{{QStringLiteral("administration_boutique"),
                                    Carte{{QStringLiteral("gerer_employes_permissions"), true}}}}}}),
             ecriture(QStringLiteral("boutiques/s1/employes/cible"),
                      Carte{{QStringLiteral("uid"), "cible"}, {QStringLiteral("permissions"), Carte{}}}),
             ecriture(QStringLiteral("boutiques/s1/journal_activite/j1"),
                      Carte{{QStringLiteral("type_action"), "vente"}, {QStringLiteral("auteur_id"), p}}),
             ecriture(QStringLiteral("boutiques/s1/employes/") + a,
                      Carte{{QStringLiteral("uid"), a},
                            {QStringLiteral("permissions"),
                             avecFinance(avecDevis(avecEmplacements(
                                             droits({"creer_bc_fournisseur", "enregistrer_reception"}),
                                             "creer_modifier_emplacement")),
                                         "voir_tableau_bord_financier")}}),
             ecriture(QStringLiteral("boutiques/s1/employes/") + v,
                      Carte{{QStringLiteral("uid"), v},
                            {QStringLiteral("permissions"),
                             avecFinance(avecIndisponibilites(avecEmplacements(
                                             droits({"valider_confirmer_bc"}), "desactiver_emplacement")),
                                         "definir_objectifs")}}),
             ecriture(QStringLiteral("boutiques/s1/objectifs/o1"),
                      Carte{{QStringLiteral("statut"), "en_cours"}}),
             ecriture(QStringLiteral("boutiques/s1/indisponibilites/i1"),
                      Carte{{QStringLiteral("employe_id"), p}}),
             ecriture(QStringLiteral("boutiques/s1/indisponibilites/i2"),
                      Carte{{QStringLiteral("employe_id"), e}}),
             ecriture(QStringLiteral("boutiques/s1/indisponibilites/i3"),
                      Carte{{QStringLiteral("employe_id"), p}}),
             ecriture(QStringLiteral("boutiques/s1/ventes/v1"),
                      Carte{{QStringLiteral("statut"), "validee"},
                            {QStringLiteral("lignes"),
                             Liste{Valeur(Carte{{QStringLiteral("nombre_seances"), 5}}),
                                   Valeur(Carte{{QStringLiteral("nom_article"), "Gel"}})}}}),
             ecriture(QStringLiteral("boutiques/s1/rdv/r1"),
                      Carte{{QStringLiteral("statut"), "planifie"}, {QStringLiteral("surbooking"), false}}),
             ecriture(QStringLiteral("boutiques/s1/emplacements/e1"),
                      Carte{{QStringLiteral("site"), "Douala"}, {QStringLiteral("statut"), "actif"}}),
             ecriture(QStringLiteral("boutiques/s1/stocks/a"),
                      Carte{{QStringLiteral("qte_totale"), 5},
                            {QStringLiteral("lots"), Liste{Valeur(Carte{{QStringLiteral("qte"), 0}}),
                                                           Valeur(Carte{{QStringLiteral("qte"), 5}})}}}),
             ecriture(QStringLiteral("boutiques/s1/bons_commande/bc1"), brouillon),
             ecriture(QStringLiteral("boutiques/s1/bons_commande/bc2"), brouillon),
             ecriture(QStringLiteral("boutiques/s1/bons_commande/bc3"), brouillon),
             ecriture(QStringLiteral("boutiques/s1/bons_commande/bc4"), brouillon),
             // A confirmed order of article a, received against.
             ecriture(QStringLiteral("boutiques/s1/bons_commande/confirme"),
                      Carte{{QStringLiteral("statut"), "confirme"},
                            {QStringLiteral("fournisseur_id"), "f1"},
                            {QStringLiteral("lignes"),
                             Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"}})}}}),
             ecriture(QStringLiteral("boutiques/s1/receptions/r1"),
                      Carte{{QStringLiteral("statut"), "partielle"}}),
             ecriture(QStringLiteral("boutiques/s1/notifications/n1"),
                      Carte{{QStringLiteral("type"), "alerte"}, {QStringLiteral("lu"), false}}),
             ecriture(QStringLiteral("boutiques/s2"),
                      Carte{{QStringLiteral("proprietaire_uid"), x},
                            {QStringLiteral("membres_ids"), Liste{Valeur(x)}}}),
             ecriture(QStringLiteral("pays/CM"), Carte{{QStringLiteral("nom"), "Cameroun"}}),
             ecriture(QStringLiteral("comptes_clients/") + c, Carte{{QStringLiteral("fiches_liees"), Liste{}},
                                                                    {QStringLiteral("pin_hash"), "defini"}}),
             ecriture(QStringLiteral("secrets_comptes_clients/") + c,
                      Carte{{QStringLiteral("pin_hash"), "h"}}),
             ecriture(QStringLiteral("reseau/r1"), Carte{{QStringLiteral("uid"), x}}),
             ecriture(QStringLiteral("collaborateurs_dealer/") + k,
                      Carte{{QStringLiteral("nom"), "K"}, {QStringLiteral("dealer_id"), d}}),
             ecriture(QStringLiteral("collaborateurs_dealer/") + k +
                          QStringLiteral("/historique_enveloppe/h1"),
                      Carte{{QStringLiteral("type"), "creation"}, {QStringLiteral("dealer_id"), d}}),
             ecriture(QStringLiteral("reseau/") + sd,
                      Carte{{QStringLiteral("uid"), sd}, {QStringLiteral("type"), "superdealer"}}),
             ecriture(QStringLiteral("reseau/") + d,
                      Carte{{QStringLiteral("uid"), d},
                            {QStringLiteral("parent_id"), sd},
                            {QStringLiteral("statut"), "actif"},
                            {QStringLiteral("wallet_enc"), 10},
                            {QStringLiteral("boutiques_ids"), Liste{Valeur("s1")}}}),
             ecriture(QStringLiteral("reseau/d2"),
                      Carte{{QStringLiteral("uid"), "d2"}, {QStringLiteral("parent_id"), sd}}),
             ecriture(QStringLiteral("config/reseau"),
                      Carte{{QStringLiteral("seuil_retrait_minimum_enc"), 500}}),
             ecriture(QStringLiteral("config/reseau_prive"),
                      Carte{{QStringLiteral("seuil_validation_automatique_enc"), 1000}}),
             ecriture(QStringLiteral("operations_idempotence/x"), Carte{{QStringLiteral("reponse"), "r"}}),
             ecriture(QStringLiteral("utilisateurs/") + e,
                      Carte{{QStringLiteral("email"), "employe@regles.fr"}})});
    });
}

void TestRegles::decision_data()
{
    // A plain literal streamed into a row is stored as a QString, which suits compte and chemin.
    // methode and corps are QByteArray columns, so their values have to be QByteArray objects: a
    // bare "GET" would not match the column's type.
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin"); // {moi}: the account's uid; {employe}, {dealer}: theirs
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    // A body with a single nom field, for the rows where the decision depends on who writes and
    // where rather than on what is written.
    const QByteArray champ = R"({"fields":{"nom":{"stringValue":"x"}}})";
    const QByteArray derniereConnexion =
        R"({"fields":{"derniere_connexion":{"timestampValue":"2026-01-01T00:00:00Z"}}})";
    // Sent without an update mask, so it stands for the employee's whole record. It turns ventes
    // from true to false, which makes it a change of rights and not a rewrite of the same values.
    const QByteArray permissions =
        R"({"fields":{"uid":{"stringValue":"{employe}"},"permissions":{"mapValue":{"fields":{"ventes":{"booleanValue":false}}}}}})";
    // membres and extra are raw JSON: membres is a comma-separated list of values, and extra
    // starts with its own comma because it follows the membres_ids field. With an extra statut the
    // result is one object of three fields: proprietaire_uid, membres_ids and statut.
    const auto boutique = [](const char* proprietaire, const char* membres, const char* extra = "") {
        return QByteArray(R"({"fields":{"proprietaire_uid":{"stringValue":")") + proprietaire +
               R"("},"membres_ids":{"arrayValue":{"values":[)" + membres + "]}}" + extra + "}}";
    };
    // groupe sets allDescendants, which widens the query from one collection to those of that name
    // at every depth below the parent. A null uid leaves the where clause out, for the row about
    // an unfiltered query.
    const auto requete = [](const char* collection, bool groupe, const char* uid) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":")" + QByteArray(collection) +
                       R"(","allDescendants":)" + (groupe ? "true" : "false") + "}]";
        if (uid)
            q +=
                R"(,"where":{"fieldFilter":{"field":{"fieldPath":"uid"},"op":"EQUAL","value":{"stringValue":")" +
                QByteArray(uid) + R"("}}})";
        return q + "}}";
    };

    // A shop's documents: its owner, its employees and administrators only.
    QTest::newRow("propriétaire lit sa boutique")
        << "proprietaire" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 200;
    QTest::newRow("employé lit un article")
        << "employe" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 200;
    // The employe's single permission is ventes, so it can read the shop's articles but not create
    // one.
    QTest::newRow("employé sans le droit écrit un article")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/articles/e1" << champ << 403;
    QTest::newRow("étranger lit la boutique")
        << "etranger" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    QTest::newRow("étranger lit un article")
        << "etranger" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 403;
    QTest::newRow("étranger écrit un article")
        << "etranger" << QByteArray("PATCH") << "boutiques/s1/articles/x1" << champ << 403;
    // A GET on a collection lists it: refusing the single article would be worth little if the
    // list gave out the same content.
    QTest::newRow("étranger liste les articles")
        << "etranger" << QByteArray("GET") << "boutiques/s1/articles" << QByteArray() << 403;
    QTest::newRow("supra-admin lit un article")
        << "supra" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 200;
    QTest::newRow("admin délégué lit la boutique")
        << "delegue" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 200;
    QTest::newRow("revendication en texte ignorée")
        << "faux_admin" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    // A caller without a token gets the same 403 as a stranger, not a 401 asking it to sign in.
    QTest::newRow("anonyme lit la boutique")
        << "anonyme" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    // Not even the owner deletes an article, so the document is still there for the later rows
    // that name it.
    QTest::newRow("propriétaire supprime un article")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/articles/a" << QByteArray() << 403;

    // The shop document itself.
    QTest::newRow("création de sa boutique") << "etranger" << QByteArray("PATCH") << "boutiques/n1"
                                             << boutique("{moi}", R"({"stringValue":"{moi}"})") << 200;
    // Owner and members agree with each other here, but neither is the caller.
    QTest::newRow("création pour un autre") << "etranger" << QByteArray("PATCH") << "boutiques/n2"
                                            << boutique("{employe}", R"({"stringValue":"{employe}"})") << 403;
    // The caller is the owner and a member, as in the accepted creation; the one extra member is
    // enough to have it refused.
    QTest::newRow("création avec un membre de plus")
        << "etranger" << QByteArray("PATCH") << "boutiques/n3"
        << boutique("{moi}", R"({"stringValue":"{moi}"},{"stringValue":"{employe}"})") << 403;
    // A new shop cannot choose its own statut. The next row tries a wallet_enc of 100 in the same
    // way: both fields are refused at creation, when there is no earlier value to compare with.
    QTest::newRow("création avec un statut")
        << "etranger" << QByteArray("PATCH") << "boutiques/n4"
        << boutique("{moi}", R"({"stringValue":"{moi}"})", R"(,"statut":{"stringValue":"actif"})") << 403;
    QTest::newRow("création avec un solde")
        << "etranger" << QByteArray("PATCH") << "boutiques/n5"
        << boutique("{moi}", R"({"stringValue":"{moi}"})", R"(,"wallet_enc":{"integerValue":"100"})") << 403;
    // The mask limits the write to nom_enc. Without it the PATCH would replace the document and so
    // also drop the owner, the members and the status.
    QTest::newRow("propriétaire renomme")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=nom_enc"
        << QByteArray(R"({"fields":{"nom_enc":{"stringValue":"S1 bis"}}})") << 200;
    // Same account and same document as the rename just above, so the refusal comes from the field
    // named in the mask.
    QTest::newRow("propriétaire change le statut")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=statut"
        << QByteArray(R"({"fields":{"statut":{"stringValue":"premium"}}})") << 403;
    // The empty array would take the owner's own uid out of membres_ids: the list is not the
    // owner's to edit, even when it only shrinks.
    QTest::newRow("propriétaire change les membres")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=membres_ids"
        << QByteArray(R"({"fields":{"membres_ids":{"arrayValue":{}}}})") << 403;
    // The plan catalogue and the shop's plan fields.
    const QByteArray addons =
        R"({"fields":{"addons_actifs":{"arrayValue":{"values":[{"mapValue":{"fields":{"addon_id":{"stringValue":"a1"}}}}]}}}})";
    const QByteArray renouvellement = R"({"fields":{"renouvellement_auto":{"booleanValue":true}}})";
    // Creates forfaits/f1, which a row a little further down reads; if the two were swapped, that
    // read would find nothing.
    QTest::newRow("admin délégué crée un forfait")
        << "delegue" << QByteArray("PATCH") << "forfaits/f1" << champ << 200;
    QTest::newRow("admin délégué écrit un add-on")
        << "delegue" << QByteArray("PATCH") << "addons_forfait/a1" << champ << 200;
    QTest::newRow("propriétaire écrit un forfait")
        << "proprietaire" << QByteArray("PATCH") << "forfaits/f2" << champ << 403;
    QTest::newRow("compte lit un forfait")
        << "etranger" << QByteArray("GET") << "forfaits/f1" << QByteArray() << 200;
    // f1 exists by now, so the refusal is not about a missing plan but about who may set
    // forfait_id.
    QTest::newRow("propriétaire prend un forfait")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=forfait_id"
        << QByteArray(R"({"fields":{"forfait_id":{"stringValue":"f1"}}})") << 403;
    // Pushing back the end date and, in the next row, moving the start date are two ways to alter
    // the plan's period. Each mask names one field, so each is shown to be refused by itself.
    QTest::newRow("propriétaire repousse l'expiration")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=forfait_expire_le"
        << QByteArray(R"({"fields":{"forfait_expire_le":{"timestampValue":"2099-01-01T00:00:00Z"}}})") << 403;
    QTest::newRow("propriétaire avance le début du forfait")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=forfait_debut_le"
        << QByteArray(R"({"fields":{"forfait_debut_le":{"timestampValue":"2000-01-01T00:00:00Z"}}})") << 403;
    // The administrator sends this same body in the next row and is accepted. The owner's attempt
    // comes first, while addons_actifs is still absent, so it really is a change.
    QTest::newRow("propriétaire écrit ses add-ons")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=addons_actifs"
        << addons << 403;
    QTest::newRow("admin délégué écrit les add-ons")
        << "delegue" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=addons_actifs" << addons
        << 200;
    // Of the plan fields in this group, this is the one that the owner may write. It leaves the
    // value at true for the next row, where the employe's false is therefore a real change too.
    QTest::newRow("propriétaire règle le renouvellement")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=renouvellement_auto"
        << renouvellement << 200;
    QTest::newRow("employé règle le renouvellement")
        << "employe" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=renouvellement_auto"
        << QByteArray(R"({"fields":{"renouvellement_auto":{"booleanValue":false}}})") << 403;
    // Creation is checked as well as change: an account may not open a shop that already has the
    // plan f1.
    QTest::newRow("création avec un forfait")
        << "etranger" << QByteArray("PATCH") << "boutiques/n6"
        << boutique("{moi}", R"({"stringValue":"{moi}"})", R"(,"forfait_id":{"stringValue":"f1"})") << 403;
    QTest::newRow("employé supprime la boutique")
        << "employe" << QByteArray("DELETE") << "boutiques/s1" << QByteArray() << 403;

    // Employees' permissions: the owner's to write.
    QTest::newRow("employé écrit ses permissions")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/employes/{employe}" << permissions << 403;
    // derniere_connexion is the exception to the row above: through the mask an employee can write
    // that field of its own record while the permissions stay out of its reach.
    QTest::newRow("employé note sa connexion")
        << "employe" << QByteArray("PATCH")
        << "boutiques/s1/employes/{employe}?updateMask.fieldPaths=derniere_connexion" << derniereConnexion
        << 200;
    // Accepted, so it replaces the employe's record for the rest of the run: ventes is false from
    // here on. The uid is in the body because a write without a mask keeps nothing of the old
    // document.
    QTest::newRow("propriétaire écrit les permissions")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/employes/{employe}" << permissions << 200;
    // Collaborators: the management right edits the others' permissions; the records' own fields are
    // the backend's and the owner's.
    const QByteArray permissionsSeules =
        R"({"fields":{"permissions":{"mapValue":{"fields":{"caisse":{"mapValue":{"fields":{"encaisser":{"booleanValue":true}}}}}}}}})";
    const QByteArray autoGestion = R"({"fields":{"autorise_auto_gestion":{"booleanValue":true}}})";
    // cible is a record with empty permissions and no account behind it, so the rows can edit it
    // without changing what one of the signed-in accounts may do.
    QTest::newRow("gestionnaire écrit les permissions d'un autre")
        << "gestionnaire" << QByteArray("PATCH")
        << "boutiques/s1/employes/cible?updateMask.fieldPaths=permissions" << permissionsSeules << 200;
    // The row above has just stored caisse.encaisser, so the empty map is a change of permissions
    // and not a write that leaves them as they were.
    QTest::newRow("employé sans le droit écrit les permissions d'un autre")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/employes/cible?updateMask.fieldPaths=permissions"
        << QByteArray(R"({"fields":{"permissions":{"mapValue":{"fields":{}}}}})") << 403;
    // The same account and the same body were accepted for cible; here the target is the caller
    // itself, and its autorise_auto_gestion is false.
    QTest::newRow("gestionnaire écrit ses permissions sans auto-gestion")
        << "gestionnaire" << QByteArray("PATCH")
        << "boutiques/s1/employes/{moi}?updateMask.fieldPaths=permissions" << permissionsSeules << 403;
    // Without this refusal the row above would protect nothing: the gestionnaire could first set
    // autorise_auto_gestion on itself and then edit its own permissions.
    QTest::newRow("gestionnaire s'accorde l'auto-gestion")
        << "gestionnaire" << QByteArray("PATCH")
        << "boutiques/s1/employes/{moi}?updateMask.fieldPaths=autorise_auto_gestion" << autoGestion << 403;
    // The management right is not limited to permissions: it also covers an ordinary field such as
    // nom on another's record.
    QTest::newRow("gestionnaire écrit le nom d'un autre")
        << "gestionnaire" << QByteArray("PATCH") << "boutiques/s1/employes/cible?updateMask.fieldPaths=nom"
        << champ << 200;
    // boutiques_ids names s2, a shop in which the employe has no record, so accepting the write
    // would let the account claim a second shop by itself.
    QTest::newRow("employé écrit ses boutiques")
        << "employe" << QByteArray("PATCH")
        << "boutiques/s1/employes/{moi}?updateMask.fieldPaths=boutiques_ids"
        << QByteArray(R"({"fields":{"boutiques_ids":{"arrayValue":{"values":[{"stringValue":"s2"}]}}}})")
        << 403;
    QTest::newRow("employé écrit son e-mail")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/employes/{moi}?updateMask.fieldPaths=email"
        << QByteArray(R"({"fields":{"email":{"stringValue":"x@y.fr"}}})") << 403;
    // ami does not exist, so this PATCH is a creation. The right that has just changed the nom of
    // cible does not extend to making a record or, in the next row, to deleting one.
    QTest::newRow("gestionnaire crée une fiche de collaborateur")
        << "gestionnaire" << QByteArray("PATCH") << "boutiques/s1/employes/ami" << champ << 403;
    QTest::newRow("gestionnaire supprime une fiche de collaborateur")
        << "gestionnaire" << QByteArray("DELETE") << "boutiques/s1/employes/cible" << QByteArray() << 403;
    // Same body as the gestionnaire's refused attempt on itself; coming from the owner it passes.
    QTest::newRow("propriétaire accorde l'auto-gestion")
        << "proprietaire" << QByteArray("PATCH")
        << "boutiques/s1/employes/cible?updateMask.fieldPaths=autorise_auto_gestion" << autoGestion << 200;
    // The activity journal: read with voir_journal_activite, entries created only, under one's own uid.
    const QByteArray entree = R"({"fields":{"auteur_id":{"stringValue":"{moi}"}}})";
    QTest::newRow("propriétaire lit le journal")
        << "proprietaire" << QByteArray("GET") << "boutiques/s1/journal_activite/j1" << QByteArray() << 200;
    QTest::newRow("employé sans le droit lit le journal")
        << "employe" << QByteArray("GET") << "boutiques/s1/journal_activite/j1" << QByteArray() << 403;
    // Listing is refused like the single read, so the entries cannot be reached by way of their
    // collection.
    QTest::newRow("employé sans le droit liste le journal")
        << "employe" << QByteArray("GET") << "boutiques/s1/journal_activite" << QByteArray() << 403;
    QTest::newRow("employé écrit une entrée à son nom")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/journal_activite/j2" << entree << 200;
    // The caller is the acheteur although the name says employé: for the employe, {employe} would
    // be its own uid and the entry would be a permitted one.
    QTest::newRow("employé écrit une entrée au nom d'un autre")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/journal_activite/j3"
        << QByteArray(R"({"fields":{"auteur_id":{"stringValue":"{employe}"}}})") << 403;
    // auteur_id is already the owner's uid in j1, so even an entry of one's own, sent with its
    // true author, cannot be rewritten once it exists.
    QTest::newRow("propriétaire modifie une entrée")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/journal_activite/j1" << entree << 403;
    QTest::newRow("propriétaire supprime une entrée")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/journal_activite/j1" << QByteArray()
        << 403;

    // Platform collections: read when signed in, written with supra_admin.
    QTest::newRow("compte lit un pays")
        << "etranger" << QByteArray("GET") << "pays/CM" << QByteArray() << 200;
    // The etranger of the row above has no special right and still reads the country, so having a
    // token is what makes the difference between these two rows.
    QTest::newRow("anonyme lit un pays")
        << "anonyme" << QByteArray("GET") << "pays/CM" << QByteArray() << 403;
    QTest::newRow("propriétaire écrit un pays")
        << "proprietaire" << QByteArray("PATCH") << "pays/CM" << champ << 403;
    // admin_delegue is enough here: it writes the platform collections as supra_admin does, and
    // the rows for devises and secteurs_activite repeat it.
    QTest::newRow("admin délégué écrit un pays")
        << "delegue" << QByteArray("PATCH") << "pays/CM" << champ << 200;
    QTest::newRow("supra-admin écrit un pays") << "supra" << QByteArray("PATCH") << "pays/CM" << champ << 200;
    QTest::newRow("propriétaire écrit une devise")
        << "proprietaire" << QByteArray("PATCH") << "devises/XAF" << champ << 403;
    QTest::newRow("admin délégué écrit une devise")
        << "delegue" << QByteArray("PATCH") << "devises/XAF" << champ << 200;
    QTest::newRow("admin délégué écrit un secteur")
        << "delegue" << QByteArray("PATCH") << "secteurs_activite/s1" << champ << 200;
    QTest::newRow("propriétaire écrit un secteur")
        << "proprietaire" << QByteArray("PATCH") << "secteurs_activite/s1" << champ << 403;

    // Personal documents.
    QTest::newRow("lit son document utilisateur")
        << "proprietaire" << QByteArray("GET") << "utilisateurs/{moi}" << QByteArray() << 404;
    // The row before expects 404 and not 403: the owner may read its own document, which just does
    // not exist yet. This write creates it, so the two rows cannot be swapped.
    QTest::newRow("écrit son document utilisateur")
        << "proprietaire" << QByteArray("PATCH") << "utilisateurs/{moi}" << champ << 200;
    // The employe's document is in the seed, so the 403 stands in front of something that exists.
    QTest::newRow("lit celui d'un autre")
        << "etranger" << QByteArray("GET") << "utilisateurs/{employe}" << QByteArray() << 403;
    QTest::newRow("client lit son compte")
        << "client" << QByteArray("GET") << "comptes_clients/{moi}" << QByteArray() << 200;
    QTest::newRow("client note sa connexion")
        << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=derniere_connexion"
        << derniereConnexion << 200;
    // The client may note its last sign-in in this same document, as the row above shows; the
    // refusal is about fiches_liees, which ties the account to a shop's records.
    QTest::newRow("client écrit ses fiches")
        << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=fiches_liees"
        << QByteArray(
               R"({"fields":{"fiches_liees":{"arrayValue":{"values":[{"mapValue":{"fields":{"boutique_id":{"stringValue":"s1"}}}}]}}}})")
        << 403;
    QTest::newRow("client écrit son code")
        << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=pin_hash"
        << QByteArray(R"({"fields":{"pin_hash":{"stringValue":"0000"}}})") << 403;
    // The document bears the caller's uid as its id and is in the seed, and still it cannot be
    // read: being its subject gives no access to it.
    QTest::newRow("client lit le hachage de son code")
        << "client" << QByteArray("GET") << "secrets_comptes_clients/{moi}" << QByteArray() << 403;
    QTest::newRow("client écrit le hachage de son code")
        << "client" << QByteArray("PATCH") << "secrets_comptes_clients/{moi}?updateMask.fieldPaths=essais_pin"
        << QByteArray(R"({"fields":{"essais_pin":{"integerValue":"0"}}})") << 403;
    // The filter on one's own uid is the one that opens reseau and employes further down; on this
    // collection it changes nothing.
    QTest::newRow("client interroge les hachages de code")
        << "client" << QByteArray("POST") << ":runQuery" << requete("secrets_comptes_clients", false, "{moi}")
        << 403;
    // {moi} is the caller, so the refusal is about the creation: an account may update its
    // existing client document but not make one.
    QTest::newRow("client crée un compte client")
        << "etranger" << QByteArray("PATCH") << "comptes_clients/{moi}" << derniereConnexion << 403;
    QTest::newRow("lit le compte client d'un autre")
        << "etranger" << QByteArray("GET") << "comptes_clients/{employe}" << QByteArray() << 403;

    // The reads of the profile resolution.
    QTest::newRow("réseau où uid est le sien")
        << "etranger" << QByteArray("POST") << ":runQuery" << requete("reseau", false, "{moi}") << 200;
    // Without the filter on uid the query could return anybody's record, so it is refused whatever
    // it would find.
    QTest::newRow("réseau sans filtre")
        << "employe" << QByteArray("POST") << ":runQuery" << requete("reseau", false, nullptr) << 403;
    // r1 carries the etranger's uid in a field while its id is no uid at all. That is why the
    // etranger finds it by query in the first row of this group, and why the employe has no claim
    // to it.
    QTest::newRow("document réseau d'un autre")
        << "employe" << QByteArray("GET") << "reseau/r1" << QByteArray() << 403;
    // The employes records lie under the shops, in one collection per shop, so finding one's own
    // takes a group query across them; the filter on uid keeps it to the caller.
    QTest::newRow("groupe employes où uid est le sien")
        << "employe" << QByteArray("POST") << ":runQuery" << requete("employes", true, "{moi}") << 200;
    QTest::newRow("groupe employes d'un autre")
        << "etranger" << QByteArray("POST") << ":runQuery" << requete("employes", true, "{employe}") << 403;
    // The filter has to name the caller as the owner; the next row sends the same query without it
    // and is refused.
    QTest::newRow("boutiques où propriétaire")
        << "proprietaire" << QByteArray("POST") << ":runQuery"
        << QByteArray(
               R"({"structuredQuery":{"from":[{"collectionId":"boutiques"}],"where":{"fieldFilter":{"field":{"fieldPath":"proprietaire_uid"},"op":"EQUAL","value":{"stringValue":"{moi}"}}}}})")
        << 200;
    QTest::newRow("toutes les boutiques")
        << "proprietaire" << QByteArray("POST") << ":runQuery"
        << QByteArray(R"({"structuredQuery":{"from":[{"collectionId":"boutiques"}]}})") << 403;
    // The network: an actor reads itself and its children; balances and movements are the backend's.
    const QByteArray statut = R"({"fields":{"statut":{"stringValue":"inactif"}}})";
    const QByteArray statutEtSolde =
        R"({"fields":{"statut":{"stringValue":"inactif"},"wallet_enc":{"integerValue":"999"}}})";
    // What opens this read is the parent_id in the dealer's document, which holds the
    // superdealer's uid.
    QTest::newRow("acteur lit son enfant")
        << "superdealer" << QByteArray("GET") << "reseau/{dealer}" << QByteArray() << 200;
    QTest::newRow("acteur lit son document")
        << "dealer" << QByteArray("GET") << "reseau/{moi}" << QByteArray() << 200;
    QTest::newRow("acteur lit ses mouvements")
        << "dealer" << QByteArray("GET") << "reseau/{moi}/mouvements_wallet" << QByteArray() << 200;
    // d2 has the same parent as the dealer, so the two are siblings; sharing a parent gives no
    // access.
    QTest::newRow("acteur lit un frère")
        << "dealer" << QByteArray("GET") << "reseau/d2" << QByteArray() << 403;
    // The superdealer can read the dealer's document, as shown above, but that does not reach the
    // subcollection under it: a parent sees its child, not the child's movements.
    QTest::newRow("acteur lit les mouvements de son enfant")
        << "superdealer" << QByteArray("GET") << "reseau/{dealer}/mouvements_wallet" << QByteArray() << 403;
    // s1 is in the dealer's boutiques_ids and s2 is not. Sponsorship opens the shop document
    // without what lies under it: two rows on, an article of the same shop is refused.
    QTest::newRow("dealer lit une boutique parrainée")
        << "dealer" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 200;
    QTest::newRow("dealer lit une autre boutique")
        << "dealer" << QByteArray("GET") << "boutiques/s2" << QByteArray() << 403;
    QTest::newRow("dealer lit les articles parrainés")
        << "dealer" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 403;
    QTest::newRow("employé écrit un statut réseau")
        << "employe" << QByteArray("PATCH") << "reseau/{dealer}?updateMask.fieldPaths=statut" << statut
        << 403;
    // The mask names wallet_enc alone, so the statut that the body also carries is not part of the
    // write and cannot be the reason for the refusal.
    QTest::newRow("acteur écrit son solde")
        << "dealer" << QByteArray("PATCH") << "reseau/{moi}?updateMask.fieldPaths=wallet_enc" << statutEtSolde
        << 403;
    QTest::newRow("administrateur écrit le statut")
        << "delegue" << QByteArray("PATCH") << "reseau/{dealer}?updateMask.fieldPaths=statut" << statut
        << 200;
    // An administrator was just allowed to write statut; with wallet_enc added to the mask the
    // whole request is refused, so a balance cannot slip in beside a permitted field.
    QTest::newRow("administrateur écrit statut et solde")
        << "supra" << QByteArray("PATCH")
        << "reseau/{dealer}?updateMask.fieldPaths=statut&updateMask.fieldPaths=wallet_enc" << statutEtSolde
        << 403;
    QTest::newRow("administrateur écrit un mouvement")
        << "supra" << QByteArray("PATCH") << "reseau/{dealer}/mouvements_wallet/m1" << champ << 403;
    QTest::newRow("compte lit config/reseau")
        << "etranger" << QByteArray("GET") << "config/reseau" << QByteArray() << 200;
    // A read returns a whole document, so values that actors may not see have to be in
    // config/reseau_prive and not in config/reseau, which a signed-in account can read.
    QTest::newRow("acteur lit config/reseau_prive")
        << "dealer" << QByteArray("GET") << "config/reseau_prive" << QByteArray() << 403;
    QTest::newRow("administrateur lit config/reseau_prive")
        << "delegue" << QByteArray("GET") << "config/reseau_prive" << QByteArray() << 200;
    // Reading this document takes no more than a token, yet even supra_admin does not write it
    // over REST.
    QTest::newRow("supra-admin écrit config/reseau")
        << "supra" << QByteArray("PATCH") << "config/reseau" << champ << 403;
    QTest::newRow("compte lit operations_idempotence")
        << "etranger" << QByteArray("GET") << "operations_idempotence/x" << QByteArray() << 403;
    // Here the administrator's claim gives nothing: neither reading the seeded document nor, in
    // the next row, writing a new one is allowed.
    QTest::newRow("supra-admin lit operations_idempotence")
        << "supra" << QByteArray("GET") << "operations_idempotence/x" << QByteArray() << 403;
    QTest::newRow("supra-admin écrit operations_idempotence")
        << "supra" << QByteArray("PATCH") << "operations_idempotence/y" << champ << 403;
    QTest::newRow("son collaborateur dealer")
        << "collaborateur" << QByteArray("GET") << "collaborateurs_dealer/{moi}" << QByteArray() << 200;
    QTest::newRow("collaborateur d'un autre")
        << "etranger" << QByteArray("GET") << "collaborateurs_dealer/{employe}" << QByteArray() << 403;
    // A dealer reads its collaborators and their history, never writes them; nor does the collaborator.
    const auto parDealer = [](const char* collection, const char* dealer) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":")" + QByteArray(collection) + R"("}])";
        if (dealer)
            q +=
                R"(,"where":{"fieldFilter":{"field":{"fieldPath":"dealer_id"},"op":"EQUAL","value":{"stringValue":")" +
                QByteArray(dealer) + R"("}}})";
        return q + "}}";
    };
    QTest::newRow("dealer lit son collaborateur")
        << "dealer" << QByteArray("GET") << "collaborateurs_dealer/{collaborateur}" << QByteArray() << 200;
    QTest::newRow("dealer lit l'historique de son collaborateur")
        << "dealer" << QByteArray("GET") << "collaborateurs_dealer/{collaborateur}/historique_enveloppe/h1"
        << QByteArray() << 200;
    // The superdealer is the parent of this collaborator's dealer; its right to read the dealer
    // does not carry down one more level.
    QTest::newRow("autre acteur lit le collaborateur")
        << "superdealer" << QByteArray("GET") << "collaborateurs_dealer/{collaborateur}" << QByteArray()
        << 403;
    QTest::newRow("dealer liste ses collaborateurs") << "dealer" << QByteArray("POST") << ":runQuery"
                                                     << parDealer("collaborateurs_dealer", "{moi}") << 200;
    // A filter is present but names someone else's uid, so having one is not enough: it has to
    // hold the caller's.
    QTest::newRow("liste des collaborateurs d'un autre dealer")
        << "superdealer" << QByteArray("POST") << ":runQuery"
        << parDealer("collaborateurs_dealer", "{dealer}") << 403;
    QTest::newRow("liste de tous les collaborateurs") << "dealer" << QByteArray("POST") << ":runQuery"
                                                      << parDealer("collaborateurs_dealer", nullptr) << 403;
    // The query is posted on the collaborator's document, so it covers the historique_enveloppe of
    // that one collaborator. Even so the filter on dealer_id is required, as the next row shows.
    QTest::newRow("dealer liste l'historique")
        << "dealer" << QByteArray("POST") << "collaborateurs_dealer/{collaborateur}:runQuery"
        << parDealer("historique_enveloppe", "{moi}") << 200;
    QTest::newRow("historique sans filtre du dealer")
        << "dealer" << QByteArray("POST") << "collaborateurs_dealer/{collaborateur}:runQuery"
        << parDealer("historique_enveloppe", nullptr) << 403;
    QTest::newRow("dealer écrit son collaborateur")
        << "dealer" << QByteArray("PATCH") << "collaborateurs_dealer/{collaborateur}" << champ << 403;
    QTest::newRow("collaborateur écrit son document")
        << "collaborateur" << QByteArray("PATCH") << "collaborateurs_dealer/{moi}" << champ << 403;
    QTest::newRow("supra-admin écrit un collaborateur")
        << "supra" << QByteArray("PATCH") << "collaborateurs_dealer/{collaborateur}" << champ << 403;
}

ReponseServices TestRegles::envoyer(const QString& compte,
                                    const QByteArray& methode,
                                    const QString& chemin,
                                    const QByteArray& corps)
{
    // value() gives a default session for a kind that is not in the table, which is how anonyme
    // works: its token is empty, so the request leaves without an Authorization header.
    const SessionTest session = m_comptes.value(compte);
    // texte is a copy because replace works in place. For the caller employe, {moi} and {employe}
    // become the same uid; for anonyme, {moi} becomes an empty string.
    const auto remplacer = [&](QString texte) {
        return texte.replace(QStringLiteral("{moi}"), session.uid)
            .replace(QStringLiteral("{employe}"), m_comptes[QStringLiteral("employe")].uid)
            .replace(QStringLiteral("{dealer}"), m_comptes[QStringLiteral("dealer")].uid)
            .replace(QStringLiteral("{collaborateur}"), m_comptes[QStringLiteral("collaborateur")].uid);
    };
    // A path such as :runQuery belongs to the root and is attached directly, giving
    // documents:runQuery; the others get a slash first, giving documents/boutiques/s1.
    // Placeholders are replaced in the latter only, and in the body in both cases.
    const QString suffixe =
        chemin.startsWith(QLatin1Char(':')) ? chemin : QStringLiteral("/") + remplacer(chemin);
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"}};
    if (!session.jeton.isEmpty())
        entetes.append({"Authorization", "Bearer " + session.jeton.toUtf8()});
    return m_client->envoyer(methode,
                             QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents") + suffixe,
                             remplacer(QString::fromUtf8(corps)).toUtf8(), entetes);
}

// Also called by the other table tests. QFETCH looks up the columns of the running test by name,
// so those tables must declare compte, methode, chemin, corps and attendu with these same types.
void TestRegles::decision()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);
    const auto r = envoyer(compte, methode, chemin, corps);
    QCOMPARE(r.code, attendu);
    // The status text confirms that a 403 is a permission error. Other codes, such as the 404 of
    // the user document that does not exist yet, are compared by number alone.
    if (attendu == 403)
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
}

void TestRegles::achats_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    // Writes one string field without the braces around it: texte("statut", "annule") gives
    // "statut":{"stringValue":"annule"}. champs and carte supply the outer object.
    const auto texte = [](const char* cle, const char* valeur) {
        return QByteArray("\"") + cle + R"(":{"stringValue":")" + valeur + "\"}";
    };
    const auto nombre = [](const char* cle, const char* valeur) {
        // A dot in the text selects the type: 150.5 is sent as a doubleValue, a JSON number, and 2
        // as an integerValue, which this format writes as a quoted string.
        const bool reel = QByteArray(valeur).contains('.');
        return QByteArray("\"") + cle +
               (reel ? R"(":{"doubleValue":)" + QByteArray(valeur) + "}"
                     : R"(":{"integerValue":")" + QByteArray(valeur) + "\"}");
    };
    // Joins the fields with commas into a document body; carte does the same for a map nested
    // inside a value. Both copy the list into a QByteArrayList first, because an initializer_list
    // has no join.
    const auto champs = [](std::initializer_list<QByteArray> c) {
        QByteArrayList liste(c);
        return R"({"fields":{)" + liste.join(',') + "}}";
    };
    const auto carte = [](std::initializer_list<QByteArray> c) {
        QByteArrayList liste(c);
        return R"({"mapValue":{"fields":{)" + liste.join(',') + "}}}";
    };
    // Builds a reception of the seeded order confirme, with its supplier f1 and the caller as the
    // author, so the rows need to vary just the lines and the status. lignes is raw JSON and may
    // be empty.
    const auto reception = [&](const QByteArray& lignes, const char* statut = "partielle") {
        return champs({texte("bc_id", "confirme"), texte("fournisseur_id", "f1"), texte("auteur_id", "{moi}"),
                       texte("statut", statut), R"("lignes":{"arrayValue":{"values":[)" + lignes + "]}}"});
    };
    // With emplacement false the line carries a num_lot in place of emplacement_id, so it has the
    // same number of fields but no location.
    const auto ligne = [&](const char* quantite, const char* prix, bool emplacement = true) {
        return carte({texte("article_id", "a"), nombre("quantite_recue", quantite),
                      nombre("prix_achat_reel_enc", prix),
                      emplacement ? texte("emplacement_id", "e1") : texte("num_lot", "L1")});
    };
    const QByteArray brouillon = champs({texte("statut", "brouillon"), nombre("total_enc", "100")});
    const auto statut = [&](const char* s) { return champs({texte("statut", s), texte("auteur_id", "x")}); };
    const QString masque = QStringLiteral("?updateMask.fieldPaths=statut&updateMask.fieldPaths=auteur_id");
    // statutEtTotal turns the total from 100 into 1, and total_enc has to be in the mask as well,
    // or it would be left out of the write and the request would be a plain confirmation.
    const QString masqueTotal = masque + QStringLiteral("&updateMask.fieldPaths=total_enc");
    const QByteArray statutEtTotal =
        champs({texte("statut", "confirme"), texte("auteur_id", "x"), nombre("total_enc", "1")});

    // Purchase orders: drafts by those who may create, then confirmation or cancellation only.
    QTest::newRow("propriétaire crée un brouillon")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/bons_commande/n1" << brouillon << 200;
    QTest::newRow("acheteur crée un brouillon")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/bons_commande/n2" << brouillon << 200;
    QTest::newRow("employé sans droit crée un brouillon")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/bons_commande/n3" << brouillon << 403;
    // The owner may create orders, as the first row shows, so what is refused is the starting
    // status: an order has to begin as a draft. The next row leaves statut out, and that is
    // refused too.
    QTest::newRow("création déjà confirmée") << "proprietaire" << QByteArray("PATCH")
                                             << "boutiques/s1/bons_commande/n4" << statut("confirme") << 403;
    QTest::newRow("création sans statut")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/bons_commande/n5"
        << champs({nombre("total_enc", "100")}) << 403;
    // Refused, so bc1 is still a draft for the next row, in which the valideur confirms it with
    // the same request. The right to create orders does not include the right to confirm them.
    QTest::newRow("acheteur confirme")
        << "acheteur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/bons_commande/bc1") + masque
        << statut("confirme") << 403;
    QTest::newRow("valideur confirme")
        << "valideur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/bons_commande/bc1") + masque
        << statut("confirme") << 200;
    // Cancellation needs a draft of its own, bc2, as bc1 is confirmed by now.
    QTest::newRow("propriétaire annule")
        << "proprietaire" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/bons_commande/bc2") + masque
        << statut("annule") << 200;
    // The two reception statuses are refused even to the owner, who cannot set them by hand. Both
    // rows can use bc3 because neither changes it.
    QTest::newRow("propriétaire : en cours de réception")
        << "proprietaire" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/bons_commande/bc3") + masque
        << statut("en_cours_reception") << 403;
    QTest::newRow("propriétaire : réceptionné totalement")
        << "proprietaire" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/bons_commande/bc3") + masque
        << statut("receptionne_totalement") << 403;
    // The owner's change of status would be acceptable by itself; the total in the same write is
    // not. An order is thus confirmed with the figures of its draft or not at all.
    QTest::newRow("confirmation qui change le total")
        << "proprietaire" << QByteArray("PATCH")
        << QStringLiteral("boutiques/s1/bons_commande/bc4") + masqueTotal << statutEtTotal << 403;
    QTest::newRow("propriétaire supprime un bon")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/bons_commande/bc4" << QByteArray() << 403;
    // The counter goes with the right to create orders. The next row sends a different number, 2
    // after 1, so it would change the counter if it were accepted.
    QTest::newRow("acheteur écrit le compteur")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/compteurs/bons_commande"
        << champs({nombre("annee", "2025"), nombre("dernier_numero", "1")}) << 200;
    QTest::newRow("employé écrit le compteur")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/compteurs/bons_commande"
        << champs({nombre("annee", "2025"), nombre("dernier_numero", "2")}) << 403;

    // Receptions: created once, whole, by those who may record them.
    QTest::newRow("acheteur enregistre une réception")
        << "acheteur" << QByteArray("POST") << "boutiques/s1/receptions"
        << reception(ligne("2", "0") + "," + ligne("0.5", "150.5")) << 200;
    QTest::newRow("employé sans droit")
        << "employe" << QByteArray("POST") << "boutiques/s1/receptions" << reception(ligne("2", "10")) << 403;
    // A quantity must be above zero while a price may be zero: the accepted reception has a line
    // with a quantity of 0.5 and another with a price of 0, and the refused ones send a quantity
    // of 0 and a price of -1.
    QTest::newRow("quantité nulle") << "proprietaire" << QByteArray("POST") << "boutiques/s1/receptions"
                                    << reception(ligne("0", "10")) << 403;
    QTest::newRow("prix négatif") << "proprietaire" << QByteArray("POST") << "boutiques/s1/receptions"
                                  << reception(ligne("1", "-1")) << 403;
    QTest::newRow("sans emplacement") << "proprietaire" << QByteArray("POST") << "boutiques/s1/receptions"
                                      << reception(ligne("1", "10", false)) << 403;
    // The braces make an empty QByteArray, so lignes is an array without values.
    QTest::newRow("sans ligne") << "proprietaire" << QByteArray("POST") << "boutiques/s1/receptions"
                                << reception({}) << 403;
    // The line is valid and the status alone differs from the accepted reception, which was sent
    // as partielle: a client cannot declare a reception complete.
    QTest::newRow("statut complet") << "proprietaire" << QByteArray("POST") << "boutiques/s1/receptions"
                                    << reception(ligne("1", "10"), "complete") << 403;
    // r1 is in the seed, so this is a change to an existing reception; even a note is refused to
    // the owner.
    QTest::newRow("réception modifiée")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/receptions/r1?updateMask.fieldPaths=notes"
        << champs({texte("notes", "x")}) << 403;
    QTest::newRow("réception supprimée")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/receptions/r1" << QByteArray() << 403;
}

// Runs decision directly on this test's own table: QFETCH then reads the current row of
// achats_data.
void TestRegles::achats()
{
    decision();
}

void TestRegles::devisEtCommandesClients_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    const QByteArray brouillon = R"({"fields":{"statut":{"stringValue":"brouillon"}}})";
    // The PDF address is written in a second step, through a mask, onto a quote that exists: d1 is
    // created by the first row and reused by the rows below, up to the refused deletion.
    const QByteArray marqueur = R"({"fields":{"pdf_url":{"stringValue":"https://x/devis.pdf"}}})";
    const QString masqueMarqueur = QStringLiteral("?updateMask.fieldPaths=pdf_url");
    // The acheteur holds creer_devis, not creer_bc_client; the employe neither.
    QTest::newRow("employé avec creer_devis crée un devis")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/devis/d1" << brouillon << 200;
    QTest::newRow("employé avec creer_devis pose le PDF")
        << "acheteur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/devis/d1") + masqueMarqueur
        << marqueur << 200;
    QTest::newRow("employé sans droit crée un devis")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/devis/d2" << brouillon << 403;
    // The employe lacks the right for both steps. It can read d1, as the next row shows, but
    // reading does not allow marking it.
    QTest::newRow("employé sans droit pose le PDF")
        << "employe" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/devis/d1") + masqueMarqueur
        << marqueur << 403;
    QTest::newRow("employé lit un devis")
        << "employe" << QByteArray("GET") << "boutiques/s1/devis/d1" << QByteArray() << 200;
    QTest::newRow("étranger lit un devis")
        << "etranger" << QByteArray("GET") << "boutiques/s1/devis/d1" << QByteArray() << 403;
    QTest::newRow("propriétaire supprime un devis")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/devis/d1" << QByteArray() << 403;
    // The quote counter is closed even to the owner, whereas the counter of client orders is open
    // to it a few rows down: the documents of compteurs do not share one rule.
    QTest::newRow("propriétaire écrit le compteur des devis")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/compteurs/devis"
        << QByteArray(R"({"fields":{"dernier":{"integerValue":"0"}}})") << 403;
    QTest::newRow("propriétaire crée un bon de commande client")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/bons_commande_clients/c1" << brouillon
        << 200;
    // Quotes and client orders need separate rights: the acheteur has just created d1 with
    // creer_devis and is refused the same body here.
    QTest::newRow("employé avec creer_devis crée un bon de commande client")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/bons_commande_clients/c2" << brouillon << 403;
    QTest::newRow("propriétaire supprime un bon de commande client")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/bons_commande_clients/c1" << QByteArray()
        << 403;
    QTest::newRow("propriétaire écrit le compteur des bons client")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/compteurs/bons_commande_clients"
        << QByteArray(R"({"fields":{"annee":{"integerValue":"2026"}}})") << 200;
    // The body repeats the owner's accepted write, so the account is the one difference between
    // the two rows.
    QTest::newRow("employé avec creer_devis écrit le compteur des bons client")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/compteurs/bons_commande_clients"
        << QByteArray(R"({"fields":{"annee":{"integerValue":"2026"}}})") << 403;
}

void TestRegles::devisEtCommandesClients()
{
    decision();
}

void TestRegles::notifications_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");
    // Stops one closing brace short; the two rows that use it append the last one.
    const QByteArray alerte = R"({"fields":{"type":{"stringValue":"alerte"},"lu":{"booleanValue":false}})";
    const QByteArray avecPermission =
        R"({"fields":{"type":{"stringValue":"alerte"},"lu":{"booleanValue":false},)"
        R"("permission_requise":{"stringValue":"stock.voir_stock"}}})";
    // The three bodies that the owner is refused differ from the accepted alert in one point each,
    // an extra permission_requise, another type, or lu already true, so each refusal has a single
    // cause.
    const QByteArray autreType = R"({"fields":{"type":{"stringValue":"info"},"lu":{"booleanValue":false}}})";
    const QByteArray dejaLue = R"({"fields":{"type":{"stringValue":"alerte"},"lu":{"booleanValue":true}}})";
    // Clients write only the application's alerts, once.
    QTest::newRow("employé écrit une alerte")
        << "employe" << QByteArray("POST") << "boutiques/s1/notifications" << alerte + "}" << 200;
    QTest::newRow("étranger écrit une alerte")
        << "etranger" << QByteArray("POST") << "boutiques/s1/notifications" << alerte + "}" << 403;
    QTest::newRow("alerte avec permission")
        << "proprietaire" << QByteArray("POST") << "boutiques/s1/notifications" << avecPermission << 403;
    QTest::newRow("autre type") << "proprietaire" << QByteArray("POST") << "boutiques/s1/notifications"
                                << autreType << 403;
    QTest::newRow("déjà lue") << "proprietaire" << QByteArray("POST") << "boutiques/s1/notifications"
                              << dejaLue << 403;
    // Marking n1 as read is an edit like another and is refused to the owner, as is the deletion
    // in the next row.
    QTest::newRow("notification modifiée")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/notifications/n1?updateMask.fieldPaths=lu"
        << QByteArray(R"({"fields":{"lu":{"booleanValue":true}}})") << 403;
    QTest::newRow("notification supprimée")
        << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/notifications/n1" << QByteArray() << 403;
}

void TestRegles::notifications()
{
    decision();
}

void TestRegles::emplacementsEtStocks_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    const QByteArray emplacement =
        R"({"fields":{"site":{"stringValue":"Yaoundé"},"statut":{"stringValue":"actif"}}})";
    // The status change comes with auteur_id, and the mask names both, so the rule has to accept
    // that field beside statut.
    const QByteArray statut =
        R"({"fields":{"statut":{"stringValue":"inactif"},"auteur_id":{"stringValue":"x"}}})";
    const QString masqueStatut =
        QStringLiteral("?updateMask.fieldPaths=statut&updateMask.fieldPaths=auteur_id");
    const QByteArray site = R"({"fields":{"site":{"stringValue":"Kribi"}}})";
    const QString masqueSite = QStringLiteral("?updateMask.fieldPaths=site");
    // The seeded stock has two lots, with quantities 0 and 5. This array keeps the 5 alone, so
    // what disappears is the empty lot and the sum stays equal to qte_totale.
    const QByteArray lots =
        R"({"fields":{"lots":{"arrayValue":{"values":[{"mapValue":{"fields":{"qte":{"integerValue":"5"}}}}]}}}})";
    // Turns the total from 5 into 50 while the lots still add up to 5.
    const QByteArray totale = R"({"fields":{"qte_totale":{"integerValue":"50"}}})";

    // Locations: creations and changes with creer_modifier_emplacement, status changes with
    // desactiver_emplacement; the owner holds both.
    QTest::newRow("propriétaire crée")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/emplacements/n1" << emplacement << 200;
    QTest::newRow("employé autorisé crée")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/emplacements/n2" << emplacement << 200;
    QTest::newRow("employé sans droit crée")
        << "employe" << QByteArray("PATCH") << "boutiques/s1/emplacements/n3" << emplacement << 403;
    // The acheteur may edit a location but not its status; in the next row the valideur is refused
    // the reverse. Neither changes e1, which the two accepted rows then use.
    QTest::newRow("désactivation sans droit")
        << "acheteur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/emplacements/e1") + masqueStatut
        << statut << 403;
    QTest::newRow("modification sans droit")
        << "valideur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/emplacements/e1") + masqueSite
        << site << 403;
    QTest::newRow("modification autorisée")
        << "acheteur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/emplacements/e1") + masqueSite
        << site << 200;
    QTest::newRow("désactivation autorisée")
        << "valideur" << QByteArray("PATCH") << QStringLiteral("boutiques/s1/emplacements/e1") + masqueStatut
        << statut << 200;
    // The valideur has just deactivated e1 with desactiver_emplacement; that right ends at the
    // status and does not include removing the location.
    QTest::newRow("suppression sans droit")
        << "valideur" << QByteArray("DELETE") << "boutiques/s1/emplacements/e1" << QByteArray() << 403;

    // Stock documents: only the removal of empty lots.
    QTest::newRow("quantité totale changée")
        << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/stocks/a?updateMask.fieldPaths=qte_totale"
        << totale << 403;
    // lots is sent as a whole array, since a mask names the field and not one of its elements. The
    // rule therefore has to compare the old and the new lists.
    QTest::newRow("lots vides retirés") << "proprietaire" << QByteArray("PATCH")
                                        << "boutiques/s1/stocks/a?updateMask.fieldPaths=lots" << lots << 200;
}

void TestRegles::emplacementsEtStocks()
{
    decision();
}

void TestRegles::indisponibilites_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");
    // Fills in the seven fields of a valid absence, and extra can add an eighth. The rows vary the
    // person, the author and the number of fields while the dates and the rest stay valid.
    const auto periode = [](const char* employe, const char* auteur, const char* extra = "") {
        return QByteArray(R"({"fields":{"employe_id":{"stringValue":")") + employe +
               R"("},"date_debut":{"timestampValue":"2024-03-05T10:00:00Z"},"date_fin":{"timestampValue":"2024-03-05T11:00:00Z"},)" +
               R"("motif":{"nullValue":null},"appareil_id":{"stringValue":"a"},"auteur_id":{"stringValue":")" +
               auteur + R"("},"modif_timestamp":{"timestampValue":"2024-03-05T09:00:00Z"})" + extra + "}}";
    };
    const QString chemin = QStringLiteral("boutiques/s1/indisponibilites/");
    // Declared by anyone of the shop for himself; for another with the right (the owner holds it).
    QTest::newRow("employé pour lui")
        << "employe" << QByteArray("PATCH") << chemin + "n1" << periode("{moi}", "{moi}") << 200;
    // The caller is the employe, so {employe} alone would be its own uid; the x added to it makes
    // an id that differs from it.
    QTest::newRow("employé pour un autre")
        << "employe" << QByteArray("PATCH") << chemin + "n2" << periode("{employe}x", "{moi}") << 403;
    // Declared for the employe but signed with the valideur's own uid: the right covers the person
    // concerned, not the author.
    QTest::newRow("employé autorisé pour un autre")
        << "valideur" << QByteArray("PATCH") << chemin + "n3" << periode("{employe}", "{moi}") << 200;
    QTest::newRow("propriétaire pour un employé")
        << "proprietaire" << QByteArray("PATCH") << chemin + "n4" << periode("{employe}", "{moi}") << 200;
    // The absence is for the caller, which is allowed, but it is signed with another id: the
    // author must be the account that sends the request.
    QTest::newRow("auteur usurpé") << "employe" << QByteArray("PATCH") << chemin + "n5"
                                   << periode("{moi}", "{employe}x") << 403;
    // Eight fields are refused, and in the next row two are as well, so the set of fields has to
    // be exact and not merely contain the right ones.
    QTest::newRow("champ de plus") << "employe" << QByteArray("PATCH") << chemin + "n6"
                                   << periode("{moi}", "{moi}", R"(,"valide":{"booleanValue":true})") << 403;
    QTest::newRow("champ de moins")
        << "employe" << QByteArray("PATCH") << chemin + "n7"
        << QByteArray(
               R"({"fields":{"employe_id":{"stringValue":"{moi}"},"auteur_id":{"stringValue":"{moi}"}}})")
        << 403;
    // The person and the author are both the caller, as in the first row, but the etranger has no
    // record in s1, so naming itself is not enough.
    QTest::newRow("étranger pour lui")
        << "etranger" << QByteArray("PATCH") << chemin + "n8" << periode("{moi}", "{moi}") << 403;
    // Even the owner does not edit an absence, so correcting one takes a deletion and a new
    // declaration.
    QTest::newRow("modification") << "proprietaire" << QByteArray("PATCH")
                                  << chemin + "i1?updateMask.fieldPaths=motif"
                                  << QByteArray(R"({"fields":{"motif":{"stringValue":"x"}}})") << 403;
    // Deleted by the one concerned, or with the right.
    QTest::newRow("employé supprime celle d'un autre")
        << "employe" << QByteArray("DELETE") << chemin + "i1" << QByteArray() << 403;
    // i2 concerns the employe, i1 and i3 the owner. The valideur removes i3, so i1 is left for the
    // owner's row, which has to come after the refused edit and the refused deletion of i1.
    QTest::newRow("employé supprime la sienne")
        << "employe" << QByteArray("DELETE") << chemin + "i2" << QByteArray() << 200;
    QTest::newRow("employé autorisé supprime")
        << "valideur" << QByteArray("DELETE") << chemin + "i3" << QByteArray() << 200;
    QTest::newRow("propriétaire supprime")
        << "proprietaire" << QByteArray("DELETE") << chemin + "i1" << QByteArray() << 200;
    // Reads n1, created by the first row of this table.
    QTest::newRow("employé lit") << "employe" << QByteArray("GET") << chemin + "n1" << QByteArray() << 200;
}

void TestRegles::indisponibilites()
{
    decision();
}

void TestRegles::rdv_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");
    const QString chemin = QStringLiteral("boutiques/s1/rdv/");
    // surbooking is true here and accepted; below, changing it on r1, where it is false, is
    // refused. It can be chosen when booking and not afterwards.
    const QByteArray nouveau =
        R"({"fields":{"statut":{"stringValue":"planifie"},"surbooking":{"booleanValue":true}}})";
    QTest::newRow("réservation") << "proprietaire" << QByteArray("PATCH") << chemin + "n1" << nouveau << 200;
    QTest::newRow("employé sans le droit réserve")
        << "employe" << QByteArray("PATCH") << chemin + "n1" << nouveau << 403;
    QTest::newRow("étranger réserve") << "etranger" << QByteArray("PATCH") << chemin + "n2" << nouveau << 403;
    QTest::newRow("employé lit") << "employe" << QByteArray("GET") << chemin + "r1" << QByteArray() << 200;
    // Only the status, the collaborator, the sale and the audit fields change after the booking.
    const QString masque = QStringLiteral("?updateMask.fieldPaths=statut&updateMask.fieldPaths=annule_par"
                                          "&updateMask.fieldPaths=auteur_id");
    // annule_par and auteur_id go with the status in one write: the mask lists the three, and one
    // field that is not permitted would have the whole request refused.
    QTest::newRow("annulation")
        << "proprietaire" << QByteArray("PATCH") << chemin + "r1" + masque
        << QByteArray(
               R"({"fields":{"statut":{"stringValue":"annule"},"annule_par":{"stringValue":"boutique"},)"
               R"("auteur_id":{"stringValue":"{moi}"}}})")
        << 200;
    QTest::newRow("surbooking changé")
        << "proprietaire" << QByteArray("PATCH") << chemin + "r1?updateMask.fieldPaths=surbooking"
        << QByteArray(R"({"fields":{"surbooking":{"booleanValue":true}}})") << 403;
    // v1 is a sale of this same shop, so the refusal is not about a wrong reference: a prepaid
    // sale cannot be added after the booking.
    QTest::newRow("forfait ajouté") << "proprietaire" << QByteArray("PATCH")
                                    << chemin + "r1?updateMask.fieldPaths=vente_prepayee_id"
                                    << QByteArray(R"({"fields":{"vente_prepayee_id":{"stringValue":"v1"}}})")
                                    << 403;
    QTest::newRow("suppression") << "proprietaire" << QByteArray("DELETE") << chemin + "r1" << QByteArray()
                                 << 403;

    // The lines of a validated sale: one more session consumed on one line, nothing else.
    const auto lignes = [](const char* premiere, const char* seconde) {
        // Each argument holds the fields of one line. Both lines have to be sent each time, since
        // writing lignes replaces the whole array: the gel line is repeated unchanged where it is
        // not the one being tested.
        return QByteArray(R"({"fields":{"lignes":{"arrayValue":{"values":[{"mapValue":{"fields":{)") +
               premiere + R"(}}},{"mapValue":{"fields":{)" + seconde + "}}}]}}}}";
    };
    const QByteArray gel = R"("nom_article":{"stringValue":"Gel"})";
    const QString vente = QStringLiteral("boutiques/s1/ventes/v1?updateMask.fieldPaths=lignes");
    // The stored line has 5 sessions and no quantite_consommee, which counts as zero: going to 2
    // skips a step and is refused, while going to 1 is accepted in the last row.
    QTest::newRow("deux séances de plus")
        << "employe" << QByteArray("PATCH") << vente
        << lignes(R"("nombre_seances":{"integerValue":"5"},"quantite_consommee":{"integerValue":"2"})", gel)
        << 403;
    // The consumption goes from nothing to 1, a single step, but the sessions bought go from 5 to
    // 9 in the same write.
    QTest::newRow("séances achetées changées")
        << "employe" << QByteArray("PATCH") << vente
        << lignes(R"("nombre_seances":{"integerValue":"9"},"quantite_consommee":{"integerValue":"1"})", gel)
        << 403;
    // Both lines go up by one in the same write, which breaks the limit of one line at a time.
    QTest::newRow("deux lignes changées")
        << "employe" << QByteArray("PATCH") << vente
        << lignes(R"("nombre_seances":{"integerValue":"5"},"quantite_consommee":{"integerValue":"1"})",
                  R"("nom_article":{"stringValue":"Gel"},"quantite_consommee":{"integerValue":"1"})")
        << 403;
    // Has to come last: once 1 is stored, a write of 2 would be a single step, and the first of
    // these rows would no longer test a jump of two.
    QTest::newRow("une séance de plus")
        << "proprietaire" << QByteArray("PATCH") << vente
        << lignes(R"("nombre_seances":{"integerValue":"5"},"quantite_consommee":{"integerValue":"1"})", gel)
        << 200;
}

void TestRegles::rdv()
{
    decision();
}

void TestRegles::objectifs_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    // Builds the fields of an objective, nine in all, or eight when avecAppareil leaves
    // appareil_id out. The author is a uid already resolved, because envoyer has no placeholder
    // for the owner's uid, which one row needs under another account.
    const auto objectif = [](const QString& auteur, const char* statut, bool avecAppareil) {
        QByteArray champs = R"("periode_type":{"stringValue":"mensuel"},)"
                            R"("date_debut":{"timestampValue":"2025-02-01T00:00:00Z"},)"
                            R"("date_fin":{"timestampValue":"2025-02-28T00:00:00Z"},)"
                            R"("objectif_ca_enc":{"integerValue":"500000"},)"
                            R"("objectif_marge_enc":{"nullValue":null},)"
                            R"("modif_timestamp":{"timestampValue":"2025-02-15T10:00:00Z"},)";
        if (avecAppareil)
            champs += R"("appareil_id":{"stringValue":"appareil-inconnu"},)";
        champs += R"("statut":{"stringValue":")" + QByteArray(statut) + R"("},)";
        champs += R"("auteur_id":{"stringValue":")" + auteur.toUtf8() + R"("})";
        return QByteArray(R"({"fields":{)") + champs + "}}";
    };
    const QString v = m_comptes[QStringLiteral("valideur")].uid;
    const QString a = m_comptes[QStringLiteral("acheteur")].uid;
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;

    // Read with any finance action.
    QTest::newRow("lecture: propriétaire")
        << "proprietaire" << QByteArray("GET") << "boutiques/s1/objectifs/o1" << QByteArray() << 200;
    // The acheteur's finance action is voir_tableau_bord_financier; it goes with this read but,
    // further down, does not let the account create an objective.
    QTest::newRow("lecture: employé avec une action de finance")
        << "acheteur" << QByteArray("GET") << "boutiques/s1/objectifs/o1" << QByteArray() << 200;
    // The financial dashboard reads them for whoever opens it.
    QTest::newRow("lecture: employé sans finance")
        << "employe" << QByteArray("GET") << "boutiques/s1/objectifs/o1" << QByteArray() << 200;
    QTest::newRow("lecture: étranger")
        << "etranger" << QByteArray("GET") << "boutiques/s1/objectifs/o1" << QByteArray() << 403;

    // Created as themselves, with definir_objectifs and exactly the nine fields.
    QTest::newRow("création autorisée") << "valideur" << QByteArray("PATCH") << "boutiques/s1/objectifs/n1"
                                        << objectif(v, "en_cours", true) << 200;
    // The body is complete and signed by the caller, so what is missing is the right itself.
    QTest::newRow("création sans definir_objectifs")
        << "acheteur" << QByteArray("PATCH") << "boutiques/s1/objectifs/n2" << objectif(a, "en_cours", true)
        << 403;
    QTest::newRow("création au nom d'un autre")
        << "valideur" << QByteArray("PATCH") << "boutiques/s1/objectifs/n3" << objectif(p, "en_cours", true)
        << 403;
    // An objective starts as en_cours; its creator cannot record it as reached from the outset.
    QTest::newRow("création déjà atteinte")
        << "valideur" << QByteArray("PATCH") << "boutiques/s1/objectifs/n4" << objectif(v, "atteint", true)
        << 403;
    QTest::newRow("création sans appareil_id")
        << "valideur" << QByteArray("PATCH") << "boutiques/s1/objectifs/n5" << objectif(v, "en_cours", false)
        << 403;
    // The fields are complete and signed by the owner, as a creation would need, but o1 exists: an
    // objective is not rewritten, and the next row shows that it is not deleted either.
    QTest::newRow("modification") << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/objectifs/o1"
                                  << objectif(p, "en_cours", true) << 403;
    QTest::newRow("suppression") << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/objectifs/o1"
                                 << QByteArray() << 403;
}

void TestRegles::objectifs()
{
    decision();
}

void TestRegles::requete_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("parent");     // ":runQuery" of the root, or "boutiques/s1:runQuery", ...
    QTest::addColumn<QByteArray>("requete"); // the structuredQuery, or a structuredAggregationQuery
    // Stands for 200 or 403. A query that is allowed and finds nothing counts as permitted.
    QTest::addColumn<bool>("permise");

    const auto egal = [](const char* champ, const char* texte) {
        return QByteArray(R"({"fieldFilter":{"field":{"fieldPath":")") + champ +
               R"("},"op":"EQUAL","value":{"stringValue":")" + texte + R"("}}})";
    };
    // Builds the query without its outer key, so it can be sent as it is or wrapped by compte.
    // extra is raw JSON starting with a comma, put after the filter. de("pays") gives
    // {"from":[{"collectionId":"pays","allDescendants":false}]}.
    const auto de = [](const char* collection, const QByteArray& filtre = {}, const char* extra = "",
                       bool groupe = false) {
        QByteArray q = R"({"from":[{"collectionId":")" + QByteArray(collection) + R"(","allDescendants":)" +
                       (groupe ? "true" : "false") + "}]";
        if (!filtre.isEmpty())
            q += R"(,"where":)" + filtre;
        return q + extra + "}";
    };
    // Joins two filters under AND or OR. The same pair can then be tried with both operators,
    // which is what separates a query tied to the caller from one that is not.
    const auto composite = [](const char* op, const QByteArray& a, const QByteArray& b) {
        return QByteArray(R"({"compositeFilter":{"op":")") + op + R"(","filters":[)" + a + "," + b + "]}}";
    };
    // Wraps a query so that the answer is a count under the alias n. requete() adds the outer key
    // when the path ends in :runAggregationQuery, so such a row needs both that path and this
    // wrapper.
    const auto compte = [](const QByteArray& requete) {
        return R"({"structuredQuery":)" + requete + R"(,"aggregations":[{"alias":"n","count":{}}]})";
    };
    const QByteArray proprietaire = egal("proprietaire_uid", "{moi}");
    // ARRAY_CONTAINS because membres_ids is a list; it ties the query to the caller just as
    // equality on proprietaire_uid does.
    const QByteArray membre =
        R"({"fieldFilter":{"field":{"fieldPath":"membres_ids"},"op":"ARRAY_CONTAINS","value":{"stringValue":"{moi}"}}})";
    // Narrows the shops by name and says nothing about the caller; the rows combine it with the
    // other filters to see which combinations still tie the result to the caller.
    const QByteArray nomAvantM =
        R"({"fieldFilter":{"field":{"fieldPath":"nom_enc"},"op":"LESS_THAN","value":{"stringValue":"M"}}})";

    // The application's own queries.
    QTest::newRow("boutiques de son propriétaire") << "proprietaire"
                                                   << ":runQuery" << de("boutiques", proprietaire) << true;
    QTest::newRow("boutiques dont on est membre") << "proprietaire"
                                                  << ":runQuery" << de("boutiques", membre) << true;
    QTest::newRow("groupe employes de soi")
        << "employe"
        << ":runQuery" << de("employes", egal("uid", "{moi}"), R"(,"limit":1)", true) << true;
    // The etranger has no employes record, so the result is empty, and yet the query is allowed:
    // the decision rests on the filter and not on what it finds.
    QTest::newRow("groupe employes de soi sans fiche")
        << "etranger"
        << ":runQuery" << de("employes", egal("uid", "{moi}"), "", true) << true;
    QTest::newRow("réseau de soi") << "etranger"
                                   << ":runQuery" << de("reseau", egal("uid", "{moi}")) << true;
    QTest::newRow("articles de sa boutique") << "employe"
                                             << "boutiques/s1:runQuery" << de("articles") << true;
    QTest::newRow("plateforme") << "etranger"
                                << ":runQuery" << de("pays") << true;
    // For an administrator the query needs no filter, and counting, in the next row, is open in
    // the same way.
    QTest::newRow("administrateur : toutes les boutiques") << "supra"
                                                           << ":runQuery" << de("boutiques") << true;
    QTest::newRow("administrateur : compte des boutiques")
        << "delegue"
        << ":runAggregationQuery" << compte(de("boutiques")) << true;

    // Whether the filters pin the owner to the caller, never what the data holds.
    QTest::newRow("boutiques d'un autre propriétaire")
        << "etranger"
        << ":runQuery" << de("boutiques", egal("proprietaire_uid", "{employe}")) << false;
    // AND can just narrow: whatever the name filter does, the results still belong to the caller.
    QTest::newRow("propriétaire ET nom")
        << "proprietaire"
        << ":runQuery" << de("boutiques", composite("AND", proprietaire, nomAvantM)) << true;
    // OR widens: a shop whose name sorts before M would match whoever owns it, so one branch that
    // does not name the caller spoils the whole filter.
    QTest::newRow("propriétaire OU nom")
        << "proprietaire"
        << ":runQuery" << de("boutiques", composite("OR", proprietaire, nomAvantM)) << false;
    // Both branches name the caller, one as owner and one as member, so each result is covered by
    // one or the other.
    QTest::newRow("propriétaire OU membre")
        << "proprietaire"
        << ":runQuery" << de("boutiques", composite("OR", proprietaire, membre)) << true;
    QTest::newRow("groupe employes sans filtre") << "employe"
                                                 << ":runQuery" << de("employes", {}, "", true) << false;
    QTest::newRow("groupe employes d'un autre")
        << "etranger"
        << ":runQuery" << de("employes", egal("uid", "{employe}"), "", true) << false;
    // From the root, a group query on articles reaches the shops of everyone, so owning s1 is not
    // enough.
    QTest::newRow("groupe articles") << "proprietaire"
                                     << ":runQuery" << de("articles", {}, "", true) << false;
    // The parent path keeps the same group query inside s1, whose owner may read its articles; in
    // the next row the etranger sends it and is refused.
    QTest::newRow("groupe sous sa boutique")
        << "proprietaire"
        << "boutiques/s1:runQuery" << de("articles", {}, "", true) << true;
    QTest::newRow("groupe sous une autre boutique")
        << "etranger"
        << "boutiques/s1:runQuery" << de("articles", {}, "", true) << false;
    // __name__ stands for the document itself, and in this collection the id is the uid, so
    // equality with {moi} amounts to reading one's own document.
    QTest::newRow("son document utilisateur par nom")
        << "employe"
        << ":runQuery" << de("utilisateurs", egal("__name__", "{moi}")) << true;

    // Enumeration: the same refusal whether a document matches or not.
    QTest::newRow("utilisateurs par e-mail existant")
        << "etranger"
        << ":runQuery" << de("utilisateurs", egal("email", "employe@regles.fr")) << false;
    // No document holds this address, while the one in the row before is in the seed. Both get the
    // same refusal, so the answer does not tell whether an address is known.
    QTest::newRow("utilisateurs par e-mail inconnu")
        << "etranger"
        << ":runQuery" << de("utilisateurs", egal("email", "personne@regles.fr")) << false;
    // A count returns no document but would still give away that one matches, so it is refused
    // like the query.
    QTest::newRow("compte d'utilisateurs par e-mail")
        << "etranger"
        << ":runAggregationQuery" << compte(de("utilisateurs", egal("email", "employe@regles.fr"))) << false;
    QTest::newRow("utilisateur d'un autre par nom")
        << "etranger"
        << ":runQuery" << de("utilisateurs", egal("__name__", "{employe}")) << false;
    // With an offset a caller could learn how many shops match by seeing where the results end, so
    // paging has to be refused as well.
    QTest::newRow("boutiques par nom, décalées")
        << "etranger"
        << ":runQuery" << de("boutiques", nomAvantM, R"(,"offset":100)") << false;
    QTest::newRow("boutiques par nom, comptées")
        << "etranger"
        << ":runAggregationQuery" << compte(de("boutiques", nomAvantM)) << false;
    QTest::newRow("articles d'une autre boutique, décalés")
        << "etranger"
        << "boutiques/s1:runQuery" << de("articles", {}, R"(,"offset":1)") << false;
    // A shop that does not exist is refused like s1 in the row above, so the caller cannot tell
    // absent from forbidden.
    QTest::newRow("articles d'une boutique absente")
        << "etranger"
        << "boutiques/inconnue:runQuery" << de("articles") << false;
    QTest::newRow("comptes clients") << "client"
                                     << ":runQuery" << de("comptes_clients") << false;
    QTest::newRow("réseau sans filtre, décalé") << "employe"
                                                << ":runQuery" << de("reseau", {}, R"(,"offset":1)") << false;
    QTest::newRow("anonyme : plateforme") << "anonyme"
                                          << ":runQuery" << de("pays") << false;

    // The network's reads.
    const auto noms = [](std::initializer_list<const char*> ids) {
        // Gives the ids as full document references, with a comma before each but the first:
        // noms({"s1", "s2"}) is an IN filter over boutiques/s1 and boutiques/s2 of this project.
        QByteArray valeurs;
        for (const char* id : ids)
            valeurs += QByteArray(valeurs.isEmpty() ? "" : ",") +
                       R"({"referenceValue":"projects/talvo-dev/databases/(default)/documents/boutiques/)" +
                       id + R"("})";
        return R"({"fieldFilter":{"field":{"fieldPath":"__name__"},"op":"IN","value":{"arrayValue":{"values":[)" +
               valeurs + "]}}}}";
    };
    QTest::newRow("enfants directs") << "superdealer"
                                     << ":runQuery" << de("reseau", egal("parent_id", "{moi}")) << true;
    // parent_id is a permitted filter when it holds the caller's uid; here it holds someone
    // else's.
    QTest::newRow("enfants d'un autre")
        << "dealer"
        << ":runQuery" << de("reseau", egal("parent_id", "{employe}")) << false;
    // s1 is in the dealer's boutiques_ids, so the one document named by the filter is one that it
    // may read by itself too.
    QTest::newRow("boutiques parrainées par id") << "dealer"
                                                 << ":runQuery" << de("boutiques", noms({"s1"})) << true;
    // s2 is not sponsored by the dealer: one id outside its list has the whole query refused,
    // rather than s1 alone being returned.
    QTest::newRow("boutiques parrainées et une autre")
        << "dealer"
        << ":runQuery" << de("boutiques", noms({"s1", "s2"})) << false;
    // The etranger's uid stands in reseau/r1, but that document has no boutiques_ids and its id is
    // not the uid, so it opens no shop.
    QTest::newRow("boutiques par id sans document réseau")
        << "etranger"
        << ":runQuery" << de("boutiques", noms({"s1"})) << false;
    // The collection also holds reseau_prive, which the dealer may not read, so a query over all
    // of config is refused while the next one, tied to reseau by name, passes.
    QTest::newRow("toute la config") << "dealer"
                                     << ":runQuery" << de("config") << false;
    QTest::newRow("config/reseau par nom") << "dealer"
                                           << ":runQuery" << de("config", egal("__name__", "reseau")) << true;
    // supra_admin is refused the query just as it is refused the single document in decision_data.
    QTest::newRow("opérations idempotentes") << "supra"
                                             << ":runQuery" << de("operations_idempotence") << false;
}

void TestRegles::requete()
{
    QFETCH(QString, compte);
    QFETCH(QString, parent);
    QFETCH(QByteArray, requete);
    QFETCH(bool, permise);
    // The same string gives the path and, by its ending, the outer key of the body:
    // structuredAggregationQuery for a count, structuredQuery otherwise. The table leaves that key
    // out of its requete column.
    const bool agregation = parent.endsWith(QLatin1String(":runAggregationQuery"));
    const QByteArray corps =
        (agregation ? R"({"structuredAggregationQuery":)" : R"({"structuredQuery":)") + requete + "}";
    const auto r = envoyer(compte, "POST", parent, corps);
    QVERIFY2(r.code == (permise ? 200 : 403), r.brut.constData());
    // A refusal says nothing more than the one an anonymous caller gets.
    if (!permise)
        QCOMPARE(r.brut, envoyer(QStringLiteral("anonyme"), "POST", parent, corps).brut);
}

void TestRegles::transactionDUnAutreCompte()
{
    // A transaction and an empty commit need a signed-in caller, as every request does.
    QCOMPARE(envoyer(QStringLiteral("anonyme"), "POST", QStringLiteral(":beginTransaction"), "{}").code, 403);
    QCOMPARE(envoyer(QStringLiteral("anonyme"), "POST", QStringLiteral(":commit"), "{}").code, 403);
    // Shows that the two refusals above come from the missing token: the same empty commit passes
    // for the etranger, who holds no special right.
    QCOMPARE(envoyer(QStringLiteral("etranger"), "POST", QStringLiteral(":commit"), "{}").code, 200);

    // Opened under the owner's account and left open across the etranger's attempt, so the commit
    // at the end can show that it survived.
    const auto debut =
        envoyer(QStringLiteral("proprietaire"), "POST", QStringLiteral(":beginTransaction"), "{}");
    QCOMPARE(debut.code, 200);
    const QByteArray transaction = R"({"transaction":")" +
                                   QByteArray::fromStdString(debut.json["transaction"].get<std::string>()) +
                                   R"("})";
    // An id that this test did not get from beginTransaction, used to obtain the answer for an
    // unknown transaction and compare with it.
    const QByteArray inconnue = R"({"transaction":"AAAAAAAAAAAAAAAAAAAAAA=="})";
    // Another account is answered as for an unknown transaction, and the owner's stays usable.
    const auto autre = envoyer(QStringLiteral("etranger"), "POST", QStringLiteral(":rollback"), transaction);
    // 400 and not 403: a permission error would confirm that the id exists and belongs to someone
    // else.
    QCOMPARE(autre.code, 400);
    // Compares the whole bodies, so no detail of the message may differ between another account's
    // transaction and an unknown one.
    QCOMPARE(autre.brut,
             envoyer(QStringLiteral("etranger"), "POST", QStringLiteral(":rollback"), inconnue).brut);
    // This commit would no longer find its transaction if the etranger's rollback had ended it.
    QCOMPARE(envoyer(QStringLiteral("proprietaire"), "POST", QStringLiteral(":commit"), transaction).code,
             200);
}

QTEST_GUILESS_MAIN(TestRegles)
#include "test_regles.moc"
