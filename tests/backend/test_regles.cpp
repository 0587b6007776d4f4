#include "client_services.h"

#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"

#include <QHash>
#include <QTest>

namespace {

Ecriture ecriture(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

}  // namespace

// Who may do what, over REST with real tokens: a table of account kind × path × operation.
class TestRegles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decision_data();
    void decision();

private:
    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_comptes;  // kind -> session; "anonyme" has none
};

void TestRegles::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    const QHash<QString, Carte> revendications = {
        {QStringLiteral("supra"), Carte{{QStringLiteral("supra_admin"), true}}},
        {QStringLiteral("delegue"), Carte{{QStringLiteral("admin_delegue"), true}}},
        {QStringLiteral("faux_admin"), Carte{{QStringLiteral("supra_admin"), "true"}}},
        {QStringLiteral("collaborateur"), Carte{{QStringLiteral("collaborateur_dealer"), true}}},
    };
    for (const char* nomGenre : {"proprietaire", "employe", "etranger", "supra", "delegue", "faux_admin", "client", "collaborateur"}) {
        const QString genre = QString::fromLatin1(nomGenre);
        const QString email = genre + QStringLiteral("@regles.fr");
        const SessionTest s = m_client->inscrire(email);
        QVERIFY(!s.uid.isEmpty());
        if (revendications.contains(genre))
            m_client->surServeur([&](ServeurBackend& b) { b.services().comptes().definirRevendications(s.uid, revendications[genre]); });
        m_comptes.insert(genre, m_client->connecter(email));
    }
    const QString p = m_comptes[QStringLiteral("proprietaire")].uid;
    const QString e = m_comptes[QStringLiteral("employe")].uid;
    const QString x = m_comptes[QStringLiteral("etranger")].uid;
    const QString c = m_comptes[QStringLiteral("client")].uid;
    const QString k = m_comptes[QStringLiteral("collaborateur")].uid;
    m_client->surServeur([&](ServeurBackend& b) {
        b.magasin().valider(QStringLiteral("talvo-dev"),
            {ecriture(QStringLiteral("boutiques/s1"),
                 Carte{{QStringLiteral("proprietaire_uid"), p}, {QStringLiteral("membres_ids"), Liste{Valeur(p)}},
                     {QStringLiteral("nom_enc"), "S1"}, {QStringLiteral("statut"), "actif"}}),
                ecriture(QStringLiteral("boutiques/s1/employes/") + e,
                    Carte{{QStringLiteral("uid"), e}, {QStringLiteral("permissions"), Carte{{QStringLiteral("ventes"), true}}}}),
                ecriture(QStringLiteral("boutiques/s1/articles/a"), Carte{{QStringLiteral("nom"), "Pain"}}),
                ecriture(QStringLiteral("boutiques/s2"),
                    Carte{{QStringLiteral("proprietaire_uid"), x}, {QStringLiteral("membres_ids"), Liste{Valeur(x)}}}),
                ecriture(QStringLiteral("pays/CM"), Carte{{QStringLiteral("nom"), "Cameroun"}}),
                ecriture(QStringLiteral("comptes_clients/") + c,
                    Carte{{QStringLiteral("fiches_liees"), Liste{}}, {QStringLiteral("pin_hash"), "h"}}),
                ecriture(QStringLiteral("reseau/r1"), Carte{{QStringLiteral("uid"), x}}),
                ecriture(QStringLiteral("collaborateurs_dealer/") + k, Carte{{QStringLiteral("nom"), "K"}})});
    });
}

void TestRegles::decision_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");  // {moi}: the account's uid; {employe}: the employee's
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("attendu");

    const QByteArray champ = R"({"fields":{"nom":{"stringValue":"x"}}})";
    const QByteArray derniereConnexion = R"({"fields":{"derniere_connexion":{"timestampValue":"2026-01-01T00:00:00Z"}}})";
    const QByteArray permissions = R"({"fields":{"uid":{"stringValue":"{employe}"},"permissions":{"mapValue":{"fields":{"ventes":{"booleanValue":false}}}}}})";
    const auto boutique = [](const char* proprietaire, const char* membres, const char* extra = "") {
        return QByteArray(R"({"fields":{"proprietaire_uid":{"stringValue":")") + proprietaire
            + R"("},"membres_ids":{"arrayValue":{"values":[)" + membres + "]}}" + extra + "}}";
    };
    const auto requete = [](const char* collection, bool groupe, const char* uid) {
        QByteArray q = R"({"structuredQuery":{"from":[{"collectionId":")" + QByteArray(collection) + R"(","allDescendants":)"
            + (groupe ? "true" : "false") + "}]";
        if (uid)
            q += R"(,"where":{"fieldFilter":{"field":{"fieldPath":"uid"},"op":"EQUAL","value":{"stringValue":")" + QByteArray(uid) + R"("}}})";
        return q + "}}";
    };

    // A shop's documents: its owner, its employees and administrators only.
    QTest::newRow("propriétaire lit sa boutique") << "proprietaire" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 200;
    QTest::newRow("employé lit un article") << "employe" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 200;
    QTest::newRow("employé écrit un article") << "employe" << QByteArray("PATCH") << "boutiques/s1/articles/e1" << champ << 200;
    QTest::newRow("étranger lit la boutique") << "etranger" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    QTest::newRow("étranger lit un article") << "etranger" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 403;
    QTest::newRow("étranger écrit un article") << "etranger" << QByteArray("PATCH") << "boutiques/s1/articles/x1" << champ << 403;
    QTest::newRow("étranger liste les articles") << "etranger" << QByteArray("GET") << "boutiques/s1/articles" << QByteArray() << 403;
    QTest::newRow("supra-admin lit un article") << "supra" << QByteArray("GET") << "boutiques/s1/articles/a" << QByteArray() << 200;
    QTest::newRow("admin délégué lit la boutique") << "delegue" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 200;
    QTest::newRow("revendication en texte ignorée") << "faux_admin" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    QTest::newRow("anonyme lit la boutique") << "anonyme" << QByteArray("GET") << "boutiques/s1" << QByteArray() << 403;
    QTest::newRow("propriétaire supprime un article") << "proprietaire" << QByteArray("DELETE") << "boutiques/s1/articles/e1" << QByteArray() << 200;

    // The shop document itself.
    QTest::newRow("création de sa boutique") << "etranger" << QByteArray("PATCH") << "boutiques/n1" << boutique("{moi}", R"({"stringValue":"{moi}"})") << 200;
    QTest::newRow("création pour un autre") << "etranger" << QByteArray("PATCH") << "boutiques/n2" << boutique("{employe}", R"({"stringValue":"{employe}"})") << 403;
    QTest::newRow("création avec un membre de plus") << "etranger" << QByteArray("PATCH") << "boutiques/n3"
        << boutique("{moi}", R"({"stringValue":"{moi}"},{"stringValue":"{employe}"})") << 403;
    QTest::newRow("création avec un statut") << "etranger" << QByteArray("PATCH") << "boutiques/n4"
        << boutique("{moi}", R"({"stringValue":"{moi}"})", R"(,"statut":{"stringValue":"actif"})") << 403;
    QTest::newRow("création avec un solde") << "etranger" << QByteArray("PATCH") << "boutiques/n5"
        << boutique("{moi}", R"({"stringValue":"{moi}"})", R"(,"wallet_enc":{"integerValue":"100"})") << 403;
    QTest::newRow("propriétaire renomme") << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=nom_enc"
        << QByteArray(R"({"fields":{"nom_enc":{"stringValue":"S1 bis"}}})") << 200;
    QTest::newRow("propriétaire change le statut") << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=statut"
        << QByteArray(R"({"fields":{"statut":{"stringValue":"premium"}}})") << 403;
    QTest::newRow("propriétaire change les membres") << "proprietaire" << QByteArray("PATCH") << "boutiques/s1?updateMask.fieldPaths=membres_ids"
        << QByteArray(R"({"fields":{"membres_ids":{"arrayValue":{}}}})") << 403;
    QTest::newRow("employé supprime la boutique") << "employe" << QByteArray("DELETE") << "boutiques/s1" << QByteArray() << 403;

    // Employees' permissions: the owner's to write.
    QTest::newRow("employé écrit ses permissions") << "employe" << QByteArray("PATCH") << "boutiques/s1/employes/{employe}" << permissions << 403;
    QTest::newRow("employé note sa connexion") << "employe" << QByteArray("PATCH")
        << "boutiques/s1/employes/{employe}?updateMask.fieldPaths=derniere_connexion" << derniereConnexion << 200;
    QTest::newRow("propriétaire écrit les permissions") << "proprietaire" << QByteArray("PATCH") << "boutiques/s1/employes/{employe}" << permissions << 200;

    // Platform collections: read when signed in, written with supra_admin.
    QTest::newRow("compte lit un pays") << "etranger" << QByteArray("GET") << "pays/CM" << QByteArray() << 200;
    QTest::newRow("anonyme lit un pays") << "anonyme" << QByteArray("GET") << "pays/CM" << QByteArray() << 403;
    QTest::newRow("propriétaire écrit un pays") << "proprietaire" << QByteArray("PATCH") << "pays/CM" << champ << 403;
    QTest::newRow("admin délégué écrit un pays") << "delegue" << QByteArray("PATCH") << "pays/CM" << champ << 403;
    QTest::newRow("supra-admin écrit un pays") << "supra" << QByteArray("PATCH") << "pays/CM" << champ << 200;

    // Personal documents.
    QTest::newRow("lit son document utilisateur") << "proprietaire" << QByteArray("GET") << "utilisateurs/{moi}" << QByteArray() << 404;
    QTest::newRow("écrit son document utilisateur") << "proprietaire" << QByteArray("PATCH") << "utilisateurs/{moi}" << champ << 200;
    QTest::newRow("lit celui d'un autre") << "etranger" << QByteArray("GET") << "utilisateurs/{employe}" << QByteArray() << 403;
    QTest::newRow("client lit son compte") << "client" << QByteArray("GET") << "comptes_clients/{moi}" << QByteArray() << 200;
    QTest::newRow("client note sa connexion") << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=derniere_connexion"
        << derniereConnexion << 200;
    QTest::newRow("client écrit ses fiches") << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=fiches_liees"
        << QByteArray(R"({"fields":{"fiches_liees":{"arrayValue":{"values":[{"mapValue":{"fields":{"boutique_id":{"stringValue":"s1"}}}}]}}}})") << 403;
    QTest::newRow("client écrit son code") << "client" << QByteArray("PATCH") << "comptes_clients/{moi}?updateMask.fieldPaths=pin_hash"
        << QByteArray(R"({"fields":{"pin_hash":{"stringValue":"0000"}}})") << 403;
    QTest::newRow("client crée un compte client") << "etranger" << QByteArray("PATCH") << "comptes_clients/{moi}" << derniereConnexion << 403;
    QTest::newRow("lit le compte client d'un autre") << "etranger" << QByteArray("GET") << "comptes_clients/{employe}" << QByteArray() << 403;

    // The reads of the profile resolution.
    QTest::newRow("réseau où uid est le sien") << "etranger" << QByteArray("POST") << ":runQuery" << requete("reseau", false, "{moi}") << 200;
    QTest::newRow("réseau sans filtre") << "employe" << QByteArray("POST") << ":runQuery" << requete("reseau", false, nullptr) << 403;
    QTest::newRow("document réseau d'un autre") << "employe" << QByteArray("GET") << "reseau/r1" << QByteArray() << 403;
    QTest::newRow("groupe employes où uid est le sien") << "employe" << QByteArray("POST") << ":runQuery" << requete("employes", true, "{moi}") << 200;
    QTest::newRow("groupe employes d'un autre") << "etranger" << QByteArray("POST") << ":runQuery" << requete("employes", true, "{employe}") << 403;
    QTest::newRow("boutiques où propriétaire") << "proprietaire" << QByteArray("POST") << ":runQuery"
        << QByteArray(R"({"structuredQuery":{"from":[{"collectionId":"boutiques"}],"where":{"fieldFilter":{"field":{"fieldPath":"proprietaire_uid"},"op":"EQUAL","value":{"stringValue":"{moi}"}}}}})")
        << 200;
    QTest::newRow("toutes les boutiques") << "proprietaire" << QByteArray("POST") << ":runQuery"
        << QByteArray(R"({"structuredQuery":{"from":[{"collectionId":"boutiques"}]}})") << 403;
    QTest::newRow("son collaborateur dealer") << "collaborateur" << QByteArray("GET") << "collaborateurs_dealer/{moi}" << QByteArray() << 200;
    QTest::newRow("collaborateur d'un autre") << "etranger" << QByteArray("GET") << "collaborateurs_dealer/{employe}" << QByteArray() << 403;
}

void TestRegles::decision()
{
    QFETCH(QString, compte);
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QByteArray, corps);
    QFETCH(int, attendu);
    const SessionTest session = m_comptes.value(compte);
    const auto remplacer = [&](QString texte) {
        return texte.replace(QStringLiteral("{moi}"), session.uid).replace(QStringLiteral("{employe}"), m_comptes[QStringLiteral("employe")].uid);
    };
    const QString suffixe = chemin.startsWith(QLatin1Char(':')) ? chemin : QStringLiteral("/") + remplacer(chemin);
    QList<QPair<QByteArray, QByteArray>> entetes{{"Content-Type", "application/json"}};
    if (!session.jeton.isEmpty())
        entetes.append({"Authorization", "Bearer " + session.jeton.toUtf8()});
    const auto r = m_client->envoyer(methode, QStringLiteral("/v1/projects/talvo-dev/databases/(default)/documents") + suffixe,
        remplacer(QString::fromUtf8(corps)).toUtf8(), entetes);
    QCOMPARE(r.code, attendu);
    if (attendu == 403)
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
}

QTEST_GUILESS_MAIN(TestRegles)
#include "test_regles.moc"
