#include <optional>

#include <QHash>
#include <QTest>

#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{

// One write of a commit: fields merged into the document (none: deleted), then increments.
struct EcritureTest {
    QString chemin;
    std::optional<Carte> champs;
    Carte increments;
};
using Commit = QList<EcritureTest>;

EcritureTest fusion(const QString& chemin, Carte champs, Carte increments = {})
{
    return {chemin, std::move(champs), std::move(increments)};
}

EcritureTest suppression(const QString& chemin)
{
    return {chemin, std::nullopt, {}};
}

Ecriture semis(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/b/") + chemin;
    e.champs = std::move(champs);
    return e;
}

Carte permissionsCompletes()
{
    const auto actions = [](std::initializer_list<const char*> noms) {
        Carte c;
        for (const char* n : noms)
            c.inserer(QString::fromLatin1(n), true);
        return Valeur(c);
    };
    return Carte{
        {QStringLiteral("caisse"), actions({"creer_vente", "annuler_rembourser_vente",
                                            "ouvrir_cloturer_session", "voir_ventes_tous_employes"})},
        {QStringLiteral("clients"), actions({"creer_modifier_client", "enregistrer_remboursement_creance"})},
        {QStringLiteral("achats_fournisseurs"),
         actions(
             {"creer_modifier_fournisseur", "enregistrer_paiement_fournisseur", "enregistrer_reception"})},
        {QStringLiteral("finance"), actions({"saisir_charges_globales"})},
        {QStringLiteral("stock"), actions({"confirmer_livraison"})},
        {QStringLiteral("administration_boutique"), actions({"gerer_employes_permissions"})},
    };
}

Valeur paiement(const char* mode, qint64 montant)
{
    return Valeur(Carte{{QStringLiteral("mode"), mode}, {QStringLiteral("montant"), montant}});
}

// A sale of 1000 paid p in cash, its remaining balance owed by client c1.
Carte vente(const char* statut, qint64 paye, const QString& auteur = QStringLiteral("{moi}"))
{
    return Carte{{QStringLiteral("statut"), statut},
                 {QStringLiteral("client_id"), "c1"},
                 {QStringLiteral("total_ttc"), 1000},
                 {QStringLiteral("paiements"), paye ? Liste{paiement("especes", paye)} : Liste{}},
                 {QStringLiteral("solde_restant"), 1000 - paye},
                 {QStringLiteral("auteur_id"), auteur}};
}

} // namespace

Q_DECLARE_METATYPE(Commit)

// A shop's documents as its rightful writers change them, over REST with real tokens: each row a
// commit by one kind of caller, allowed (and stored) or refused with PERMISSION_DENIED (nothing stored).
class TestReglesBoutique : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void ecriture_data();
    void ecriture();
    void lecture_data();
    void lecture();

private:
    QString remplacer(QString texte, const QString& compte) const;
    std::optional<Carte> lire(const QString& chemin);

    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_comptes; // "anonyme" has none
};

void TestReglesBoutique::initTestCase()
{
    qRegisterMetaType<Commit>();
    m_client = std::make_unique<ClientServices>();
    for (const char* genre : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger"}) {
        const QString email = QString::fromLatin1(genre) + QStringLiteral("@boutique.fr");
        QVERIFY(!m_client->inscrire(email).uid.isEmpty());
        m_comptes.insert(QString::fromLatin1(genre), m_client->connecter(email));
    }
}

void TestReglesBoutique::init()
{
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;
    const auto employe = [](const QString& uid, const char* statut, Carte permissions) {
        return semis(QStringLiteral("employes/") + uid, Carte{{QStringLiteral("uid"), uid},
                                                              {QStringLiteral("statut"), statut},
                                                              {QStringLiteral("nom"), "Awa"},
                                                              {QStringLiteral("permissions"), permissions}});
    };
    const Carte recu{{QStringLiteral("caisse"), Carte{{QStringLiteral("imprimer_recu"), true}}}};
    m_client->surServeur([&](ServeurBackend& b) {
        b.magasin().viderProjet(projet);
        Ecriture boutique = semis({}, Carte{{QStringLiteral("proprietaire_uid"), p},
                                            {QStringLiteral("membres_ids"), Liste{Valeur(p)}},
                                            {QStringLiteral("nom_enc"), "B"}});
        boutique.chemin = QStringLiteral("boutiques/b");
        Ecriture invitation;
        invitation.chemin = QStringLiteral("invitations_collaborateurs/i1");
        invitation.champs = Carte{{QStringLiteral("boutique_id"), "b"}, {QStringLiteral("email"), "x@y.fr"}};
        b.magasin().valider(
            projet,
            {boutique, invitation,
             employe(m_comptes[QStringLiteral("droit")].uid, "actif", permissionsCompletes()),
             employe(m_comptes[QStringLiteral("sans_droit")].uid, "actif", recu),
             employe(m_comptes[QStringLiteral("suspendu")].uid, "suspendu", permissionsCompletes()),
             semis(QStringLiteral("clients/c1"), Carte{{QStringLiteral("nom"), "Client"},
                                                       {QStringLiteral("solde_creance_enc"), 500},
                                                       {QStringLiteral("solde_avoir"), 0}}),
             semis(QStringLiteral("fournisseurs/f1"),
                   Carte{{QStringLiteral("nom"), "Fournisseur"}, {QStringLiteral("solde_dette_enc"), 500}}),
             semis(QStringLiteral("ventes/v1"), vente("validee", 500, p)),
             semis(QStringLiteral("ventes/conflit"), vente("conflit_stock", 500, p)),
             semis(QStringLiteral("sessions_caisse/ouverte"),
                   Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), p}}),
             semis(QStringLiteral("sessions_caisse/close"),
                   Carte{{QStringLiteral("statut"), "cloturee"}, {QStringLiteral("employe_id"), p}}),
             semis(QStringLiteral("charges/ch1"),
                   Carte{{QStringLiteral("auteur_id"), p}, {QStringLiteral("montant_enc"), 1000}}),
             semis(QStringLiteral("bons_commande/bc1"),
                   Carte{{QStringLiteral("statut"), "confirme"}, {QStringLiteral("fournisseur_id"), "f1"}}),
             semis(QStringLiteral("avoirs/a1"), Carte{{QStringLiteral("client_id"), "c1"},
                                                      {QStringLiteral("statut"), "disponible"},
                                                      {QStringLiteral("montant_enc"), 300}})});
    });
}

QString TestReglesBoutique::remplacer(QString texte, const QString& compte) const
{
    return texte.replace(QStringLiteral("{moi}"), m_comptes.value(compte).uid)
        .replace(QStringLiteral("{collegue}"), m_comptes[QStringLiteral("sans_droit")].uid);
}

std::optional<Carte> TestReglesBoutique::lire(const QString& chemin)
{
    std::optional<Carte> lu;
    m_client->surServeur([&](ServeurBackend& b) {
        if (const auto d = b.magasin().lire(projet, chemin))
            lu = d->champs;
    });
    return lu;
}

void TestReglesBoutique::ecriture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QString>("droit"); // the one right of the employees "droit" and "suspendu"; empty: all
    QTest::addColumn<Commit>("commit");
    QTest::addColumn<bool>("permis");

    // The rightful writers of a rule: the owner and the employee holding its right alone, no one else.
    const auto regle = [](const char* nom, const char* droit, const Commit& commit) {
        for (const char* compte : {"proprietaire", "droit", "sans_droit", "suspendu", "etranger", "anonyme"})
            QTest::addRow("%s / %s", nom, compte)
                << QString::fromLatin1(compte) << QString::fromLatin1(droit) << commit
                << (qstrcmp(compte, "proprietaire") == 0 || qstrcmp(compte, "droit") == 0);
    };
    // A write that no client makes, not even the owner or an employee holding every right.
    const auto interdit = [](const char* nom, const Commit& commit) {
        for (const char* compte : {"proprietaire", "droit"})
            QTest::addRow("%s / %s", nom, compte)
                << QString::fromLatin1(compte) << QString() << commit << false;
    };
    const QString ventes = QStringLiteral("boutiques/b/ventes/");
    const QString client = QStringLiteral("boutiques/b/clients/c1");
    const QString fournisseur = QStringLiteral("boutiques/b/fournisseurs/f1");
    const Carte moi{{QStringLiteral("auteur_id"), "{moi}"}};

    // Sales, and the balances their steps move in the same commit.
    regle("vente à crédit", "caisse.creer_vente",
          {fusion(ventes + "n1", vente("validee", 400)),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 600}})});
    regle("vente en conflit de stock", "caisse.creer_vente",
          {fusion(ventes + "n2", vente("conflit_stock", 1000))});
    regle("revalidation", "caisse.creer_vente",
          {fusion(ventes + "conflit",
                  Carte{{QStringLiteral("statut"), "validee"}, {QStringLiteral("auteur_id"), "{moi}"}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 500}})});
    regle("annulation", "caisse.annuler_rembourser_vente",
          {fusion(ventes + "v1",
                  Carte{{QStringLiteral("statut"), "annulee"},
                        {QStringLiteral("auteur_id"), "{moi}"},
                        {QStringLiteral("remboursement"),
                         Carte{{QStringLiteral("type"), "direct"}, {QStringLiteral("montant_enc"), 500}}}}),
           fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    regle("annulation en avoir", "caisse.annuler_rembourser_vente",
          {fusion(ventes + "v1",
                  Carte{{QStringLiteral("statut"), "annulee"},
                        {QStringLiteral("auteur_id"), "{moi}"},
                        {QStringLiteral("remboursement"), Carte{{QStringLiteral("type"), "avoir"},
                                                                {QStringLiteral("montant_enc"), 500},
                                                                {QStringLiteral("avoir_id"), "n1"}}}}),
           fusion(QStringLiteral("boutiques/b/avoirs/n1"), Carte{{QStringLiteral("vente_id_origine"), "v1"},
                                                                 {QStringLiteral("client_id"), "c1"},
                                                                 {QStringLiteral("montant_enc"), 500},
                                                                 {QStringLiteral("statut"), "disponible"},
                                                                 {QStringLiteral("motif"), "annulation"},
                                                                 {QStringLiteral("auteur_id"), "{moi}"}}),
           fusion(client, moi,
                  Carte{{QStringLiteral("solde_avoir"), 500}, {QStringLiteral("solde_creance_enc"), -500}})});
    regle("livraison", "stock.confirmer_livraison",
          {fusion(ventes + "v1", Carte{{QStringLiteral("statut_livraison"), "livre"},
                                       {QStringLiteral("auteur_id"), "{moi}"}})});
    Carte surplus = vente("validee", 1000);
    surplus.inserer(QStringLiteral("surplus_avoir_enc"), 200);
    Carte avecAvoir = vente("validee", 0);
    avecAvoir[QStringLiteral("paiements")] = Valeur(Liste{paiement("avoir", 300), paiement("especes", 700)});
    avecAvoir[QStringLiteral("solde_restant")] = 0;
    regle(
        "vente payée par avoir", "caisse.creer_vente",
        {fusion(ventes + "n3", avecAvoir),
         fusion(QStringLiteral("boutiques/b/avoirs/a1"),
                Carte{{QStringLiteral("statut"), "utilise"}, {QStringLiteral("utilise_sur_vente_id"), "n3"}}),
         fusion(QStringLiteral("boutiques/b/avoirs/a1/consommations/k1"),
                Carte{{QStringLiteral("vente_id"), "n3"},
                      {QStringLiteral("montant_utilise_enc"), 300},
                      {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), -300}})});
    regle(
        "surplus porté à l'avoir", "caisse.creer_vente",
        {fusion(ventes + "n4", surplus),
         fusion(QStringLiteral("boutiques/b/avoirs/n4"), Carte{{QStringLiteral("vente_id_origine"), "n4"},
                                                               {QStringLiteral("client_id"), "c1"},
                                                               {QStringLiteral("montant_enc"), 200},
                                                               {QStringLiteral("statut"), "disponible"},
                                                               {QStringLiteral("motif"), "surplus_paiement"},
                                                               {QStringLiteral("auteur_id"), "{moi}"}}),
         fusion(client, moi, Carte{{QStringLiteral("solde_avoir"), 200}})});
    interdit("vente supprimée", {suppression(ventes + "v1")});
    interdit("vente soldée sans remboursement",
             {fusion(ventes + "v1", Carte{{QStringLiteral("solde_restant"), 0}})});
    interdit("total d'une vente validée", {fusion(ventes + "v1", Carte{{QStringLiteral("total_ttc"), 1}})});
    interdit("paiements d'une vente validée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("paiements"), Liste{paiement("especes", 1000)}},
                                          {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("vente annulée revalidée",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"}}),
              fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "validee"}})});
    interdit("annulation remboursant plus que payé",
             {fusion(ventes + "v1", Carte{{QStringLiteral("statut"), "annulee"},
                                          {QStringLiteral("auteur_id"), "{moi}"},
                                          {QStringLiteral("remboursement"),
                                           Carte{{QStringLiteral("montant_enc"), 100000}}}})});
    interdit("vente au solde négatif",
             {fusion(ventes + "n5",
                     [&] {
                         Carte v = vente("validee", 1000);
                         v[QStringLiteral("solde_restant")] = -500;
                         return v;
                     }()),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}})});
    interdit("créance effacée", {fusion(client, Carte{{QStringLiteral("solde_creance_enc"), 0}})});
    interdit("avoir fixé librement", {fusion(client, Carte{{QStringLiteral("solde_avoir"), 100000}})});
    interdit("créance montée au-delà du reste de la vente",
             {fusion(ventes + "n6", vente("validee", 400)),
              fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), 1200}})});
    interdit("avoir créé sans vente", {fusion(QStringLiteral("boutiques/b/avoirs/n7"),
                                              Carte{{QStringLiteral("client_id"), "c1"},
                                                    {QStringLiteral("montant_enc"), 100000},
                                                    {QStringLiteral("statut"), "disponible"},
                                                    {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("client supprimé", {suppression(client)});

    // Receivable and supplier debt repayments: the balance lowered by the repayment of the same commit.
    regle("remboursement de créance", "clients.enregistrer_remboursement_creance",
          {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -200}}),
           fusion(client + "/remboursements_creance/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    regle("paiement fournisseur", "achats_fournisseurs.enregistrer_paiement_fournisseur",
          {fusion(fournisseur, moi, Carte{{QStringLiteral("solde_dette_enc"), -200}}),
           fusion(fournisseur + "/remboursements_dette/r1",
                  Carte{{QStringLiteral("montant_enc"), 200}, {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("remboursement d'un autre montant",
             {fusion(client, moi, Carte{{QStringLiteral("solde_creance_enc"), -500}}),
              fusion(client + "/remboursements_creance/r2",
                     Carte{{QStringLiteral("montant_enc"), 1}, {QStringLiteral("auteur_id"), "{moi}"}})});
    interdit("dette effacée", {fusion(fournisseur, Carte{{QStringLiteral("solde_dette_enc"), 0}})});
    interdit("fournisseur supprimé", {suppression(fournisseur)});

    // Clients, suppliers, expenses.
    regle("client créé", "clients.creer_modifier_client",
          {fusion(QStringLiteral("boutiques/b/clients/c2"),
                  Carte{{QStringLiteral("nom"), "Nouveau"}, {QStringLiteral("solde_avoir"), 0}})});
    regle("client renommé", "clients.creer_modifier_client",
          {fusion(client, Carte{{QStringLiteral("nom"), "Autre"}})});
    regle("fournisseur renommé", "achats_fournisseurs.creer_modifier_fournisseur",
          {fusion(fournisseur, Carte{{QStringLiteral("nom"), "Autre"}})});
    interdit("client créé avec un avoir", {fusion(QStringLiteral("boutiques/b/clients/c3"),
                                                  Carte{{QStringLiteral("solde_avoir"), 100000}})});
    regle("charge saisie", "finance.saisir_charges_globales",
          {fusion(QStringLiteral("boutiques/b/charges/ch2"),
                  Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 5}})});
    QTest::addRow("charge du propriétaire réécrite / droit")
        << "droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/charges/ch1"),
                         Carte{{QStringLiteral("auteur_id"), "{moi}"}, {QStringLiteral("montant_enc"), 1}})}
        << false;

    // Cash sessions.
    regle("session ouverte", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/n1"),
                  Carte{{QStringLiteral("statut"), "ouverte"}, {QStringLiteral("employe_id"), "{moi}"}})});
    regle("session clôturée", "caisse.ouvrir_cloturer_session",
          {fusion(QStringLiteral("boutiques/b/sessions_caisse/ouverte"),
                  Carte{{QStringLiteral("statut"), "cloturee"}})});
    interdit("session close rouverte", {fusion(QStringLiteral("boutiques/b/sessions_caisse/close"),
                                               Carte{{QStringLiteral("statut"), "ouverte"}})});
    interdit("session supprimée", {suppression(QStringLiteral("boutiques/b/sessions_caisse/ouverte"))});

    // Receptions.
    const auto reception = [](const char* fournisseurId, const char* auteur) {
        return Carte{
            {QStringLiteral("statut"), "partielle"},
            {QStringLiteral("bc_id"), "bc1"},
            {QStringLiteral("fournisseur_id"), fournisseurId},
            {QStringLiteral("auteur_id"), auteur},
            {QStringLiteral("lignes"), Liste{Valeur(Carte{{QStringLiteral("article_id"), "a"},
                                                          {QStringLiteral("emplacement_id"), "e"},
                                                          {QStringLiteral("quantite_recue"), 1},
                                                          {QStringLiteral("prix_achat_reel_enc"), 10}})}}};
    };
    regle("réception", "achats_fournisseurs.enregistrer_reception",
          {fusion(QStringLiteral("boutiques/b/receptions/r1"), reception("f1", "{moi}"))});
    interdit("réception d'un autre fournisseur",
             {fusion(QStringLiteral("boutiques/b/receptions/r2"), reception("f2", "{moi}"))});
    interdit("réception au nom d'un autre",
             {fusion(QStringLiteral("boutiques/b/receptions/r3"), reception("f1", "{collegue}"))});

    // Collaborators and the shop itself.
    regle("collègue suspendu", "administration_boutique.gerer_employes_permissions",
          {fusion(QStringLiteral("boutiques/b/employes/{collegue}"),
                  Carte{{QStringLiteral("statut"), "suspendu"}})});
    QTest::addRow("marqueur de connexion / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("derniere_connexion"), "2026-12-01"}})}
        << true;
    QTest::addRow("propre statut réactivé / suspendu")
        << "suspendu" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"),
                         Carte{{QStringLiteral("statut"), "actif"}})}
        << false;
    QTest::addRow("propre nom / sans_droit")
        << "sans_droit" << QString()
        << Commit{fusion(QStringLiteral("boutiques/b/employes/{moi}"), Carte{{QStringLiteral("nom"), "Moi"}})}
        << false;
    interdit("boutique supprimée", {suppression(QStringLiteral("boutiques/b"))});
    regle("boutique renommée", "administration_boutique.modifier_parametres_boutique",
          {fusion(QStringLiteral("boutiques/b"), Carte{{QStringLiteral("nom_enc"), "X"}})});
}

void TestReglesBoutique::ecriture()
{
    QFETCH(QString, compte);
    QFETCH(QString, droit);
    QFETCH(Commit, commit);
    QFETCH(bool, permis);

    if (!droit.isEmpty()) {
        const Carte permissions{
            {droit.section(QLatin1Char('.'), 0, 0), Carte{{droit.section(QLatin1Char('.'), 1), true}}}};
        m_client->surServeur([&](ServeurBackend& b) {
            for (const char* genre : {"droit", "suspendu"}) {
                Ecriture e;
                e.chemin =
                    QStringLiteral("boutiques/b/employes/") + m_comptes[QString::fromLatin1(genre)].uid;
                e.champs = b.magasin().lire(projet, e.chemin)->champs;
                e.champs.inserer(QStringLiteral("permissions"), permissions);
                b.magasin().valider(projet, {e});
            }
        });
    }

    JsonTest ecritures = JsonTest::array();
    QHash<QString, std::optional<Carte>> avant;
    for (const EcritureTest& e : commit) {
        const QString chemin = remplacer(e.chemin, compte);
        avant.insert(chemin, lire(chemin));
        const std::string nom =
            QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(projet, chemin).toStdString();
        if (!e.champs) {
            ecritures.push_back({{"delete", nom}});
            continue;
        }
        Carte champs;
        for (const auto& [cle, v] : *e.champs)
            champs.inserer(cle, v.estTexte() ? Valeur(remplacer(v.versTexte(), compte)) : v);
        JsonTest w = {{"update", {{"name", nom}, {"fields", champsVersJsonRest(champs)}}}};
        JsonTest masque = JsonTest::array();
        for (const QString& cle : champs.cles())
            masque.push_back(cle.toStdString());
        w["updateMask"] = {{"fieldPaths", masque}};
        for (const auto& [cle, v] : e.increments) {
            if (!w.contains("updateTransforms"))
                w["updateTransforms"] = JsonTest::array();
            w["updateTransforms"].push_back(
                {{"fieldPath", cle.toStdString()}, {"increment", versJsonRest(v)}});
        }
        ecritures.push_back(w);
    }
    const ReponseServices r =
        m_client->document("POST", projet, QStringLiteral(":commit"), m_comptes.value(compte).jeton,
                           JsonTest{{"writes", ecritures}});
    if (permis) {
        QVERIFY2(r.code == 200, r.brut.constData());
        return;
    }
    QCOMPARE(r.code, 403);
    QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
    for (auto it = avant.cbegin(); it != avant.cend(); ++it)
        QVERIFY2(lire(it.key()) == it.value(), qPrintable(it.key()));
}

void TestReglesBoutique::lecture_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("suffixe");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    const auto requeteVentes = [](const char* employe) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":"ventes"}])";
        if (employe)
            q +=
                R"(,"where":{"fieldFilter":{"field":{"fieldPath":"employe_id"},"op":"EQUAL","value":{"stringValue":")" +
                QByteArray(employe) + R"("}}})";
        return q + "}}";
    };
    QTest::newRow("suspendu lit la boutique")
        << "suspendu" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 403;
    QTest::newRow("suspendu lit sa fiche")
        << "suspendu" << QByteArray("GET") << "/boutiques/b/employes/{moi}" << QByteArray() << 200;
    QTest::newRow("sans droit lit la boutique")
        << "sans_droit" << QByteArray("GET") << "/boutiques/b" << QByteArray() << 200;
    QTest::newRow("propriétaire liste les invitations")
        << "proprietaire" << QByteArray("GET") << "/invitations_collaborateurs" << QByteArray() << 403;
    QTest::newRow("compte lit une invitation")
        << "etranger" << QByteArray("GET") << "/invitations_collaborateurs/i1" << QByteArray() << 403;
    QTest::newRow("droit liste toutes les ventes")
        << "droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 200;
    QTest::newRow("sans droit liste toutes les ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes(nullptr) << 403;
    QTest::newRow("sans droit liste ses ventes")
        << "sans_droit" << QByteArray("POST") << "/boutiques/b:runQuery" << requeteVentes("{moi}") << 200;
}

void TestReglesBoutique::lecture()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, suffixe);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);

    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"}};
    entetes.append({"Authorization", "Bearer " + m_comptes.value(compte).jeton.toUtf8()});
    const ReponseServices r = m_client->envoyer(
        methode,
        QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents") + remplacer(suffixe, compte),
        remplacer(QString::fromUtf8(corps), compte).toUtf8(), entetes);
    QVERIFY2(r.code == attendu, r.brut.constData());
}

QTEST_GUILESS_MAIN(TestReglesBoutique)
#include "test_regles_boutique.moc"
