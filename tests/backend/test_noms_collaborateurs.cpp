/*
 * Signs up three accounts, seeds two shops directly in the store, then posts calls as one of those
 * accounts and checks the names returned or the status of the refusal. initTestCase has to run
 * first, as it fills the client and the sessions that the later slots share. Requests pass through
 * appeler, which picks the bearer token by role, while ecrire reaches the store without HTTP.
 */
#include <QTest>

#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "client_services.h"
#include "platform/values/json_rest.h"
#include "tests/backend/ecritures_essai.h"

namespace
{
}

// resoudreNomsCollaborateurs over HTTP against the real backend.
class TestNomsCollaborateurs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nomsDeLaBoutique();
    void refus_data();
    void refus();

private:
    ReponseServices appeler(const Carte& donnees, const QString& role);
    void ecrire(const QString& chemin, const Carte& champs);

    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_sessions;
};

void TestNomsCollaborateurs::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Each role is both the key in m_sessions and the start of the e-mail. A lookup with a
    // mistyped role would insert a default session instead of failing.
    for (const char* role : {"proprietaire", "vendeuse", "etranger"})
        m_sessions.insert(QString::fromLatin1(role),
                          m_client->inscrire(QString::fromLatin1(role) + QStringLiteral("@noms.fr")));
    const QString proprietaire = m_sessions["proprietaire"].uid;
    // The seller is absent from membres_ids: her tie to b1 is the employee document written below.
    ecrire("boutiques/b1", {{"proprietaire_uid", proprietaire}, {"membres_ids", Liste{proprietaire}}});
    ecrire("boutiques/b2", {{"proprietaire_uid", m_sessions["etranger"].uid},
                            {"membres_ids", Liste{m_sessions["etranger"].uid}}});
    // The two expected names come from different places, the owner's from utilisateurs and the
    // seller's from the shop's employes.
    ecrire("utilisateurs/" + proprietaire, {{"nom", "Awa Diallo"}});
    ecrire("boutiques/b1/employes/" + m_sessions["vendeuse"].uid,
           {{"nom", "Fatou"}, {"permissions", Carte()}});
}

ReponseServices TestNomsCollaborateurs::appeler(const Carte& donnees, const QString& role)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    const QList<QPair<QByteArray, QByteArray>> entetes{
        {"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_sessions[role].jeton.toUtf8()}};
    return m_client->envoyer("POST", QStringLiteral("/talvo-dev/us-central1/resoudreNomsCollaborateurs"),
                             QByteArray::fromStdString(corps.dump()), entetes);
}

void TestNomsCollaborateurs::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(projet, {e});
    });
}

// The owner and an employee named, "inconnu" left out; an employee may ask too.
void TestNomsCollaborateurs::nomsDeLaBoutique()
{
    // The unknown uid stands between the known ones, so a lookup that stopped at it would lose the
    // owner's name.
    const Liste uids{m_sessions["vendeuse"].uid, "inconnu", m_sessions["proprietaire"].uid};
    for (const char* role : {"proprietaire", "vendeuse"}) {
        const ReponseServices r = appeler({{"boutiqueId", "b1"}, {"uids", uids}}, QString::fromLatin1(role));
        QCOMPARE(r.code, 200);
        const Carte noms = depuisJsonAppel(r.json["result"]).carte().valeur("noms").carte();
        QCOMPARE(noms.valeur(m_sessions["vendeuse"].uid), Valeur("Fatou"));
        QCOMPARE(noms.valeur(m_sessions["proprietaire"].uid), Valeur("Awa Diallo"));
        QVERIFY(!noms.contient("inconnu"));
    }
}

void TestNomsCollaborateurs::refus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<QString>("statut");
    // One uid is an acceptable count, so the role alone explains this refusal; the next row keeps
    // a permitted role and changes the count.
    QTest::newRow("membre d'une autre boutique") << "etranger" << 1 << "PERMISSION_DENIED";
    QTest::newRow("101 identifiants") << "proprietaire" << 101 << "INVALID_ARGUMENT";
}

void TestNomsCollaborateurs::refus()
{
    QFETCH(QString, role);
    QFETCH(int, nombre);
    QFETCH(QString, statut);
    Liste uids;
    // Gives u0 to u100 for the 101 row, all distinct, so removing duplicates cannot lower the
    // count.
    for (int i = 0; i < nombre; ++i)
        uids.push_back(Valeur(QStringLiteral("u%1").arg(i)));
    const ReponseServices r = appeler({{"boutiqueId", "b1"}, {"uids", uids}}, role);
    QVERIFY2(r.code >= 400, qPrintable(QString::number(r.code)));
    QCOMPARE(r.statut(), statut);
}

QTEST_GUILESS_MAIN(TestNomsCollaborateurs)
#include "test_noms_collaborateurs.moc"
