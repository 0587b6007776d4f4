/*
 * Checks name lookup by uid and several accesses kept for administrators, by sending the same kind
 * of request with different sessions and comparing the status codes. initTestCase prepares
 * everything the other slots read: an account with the supra_admin claim, three ordinary accounts
 * whose names are stored in different ways, and two shops. Calls and document reads use the
 * project in m_projet, whereas the export test addresses a storage bucket by its own name.
 * Documents are seeded through ecrire, which writes to the store without going through HTTP.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

// resoudreNomsProprietaires over HTTP against the real backend, and what operators alone may read and store.
class TestNomsProprietaires : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nomsResolus();
    void refus();
    void lecturesDesOperateurs();
    void exportsDeLaPlateforme();

private:
    ReponseServices appeler(const Carte& donnees, const SessionTest& session);
    void ecrire(const QString& chemin, const Carte& champs);

    std::unique_ptr<ClientServices> m_client;
    const QString m_projet = QStringLiteral("noms-proprietaires");
    SessionTest m_admin, m_proprietaire, m_sansNom, m_affiche;
};

void TestNomsProprietaires::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    m_admin = m_client->inscrire(QStringLiteral("admin@plateforme.fr"));
    m_client->surServeur([&](ServeurBackend& s) {
        s.services().comptes().definirRevendications(m_admin.uid,
                                                     Carte{{QStringLiteral("supra_admin"), true}});
    });
    // The session returned by inscrire dates from before the claim was set. Signing in again
    // replaces it with one opened afterwards, which the administrator requests below rely on.
    m_admin = m_client->connecter(QStringLiteral("admin@plateforme.fr"));
    m_proprietaire = m_client->inscrire(QStringLiteral("proprio@plateforme.fr"));
    m_sansNom = m_client->inscrire(QStringLiteral("sans.nom@plateforme.fr"));
    m_client->surServeur([&](ServeurBackend& s) {
        // Only the uid is kept for this account, created directly with a display name. Its session
        // has no token from a sign-in, so it can be looked up but not used as a caller.
        m_affiche.uid = s.services()
                            .comptes()
                            .creerCompte(QStringLiteral("affiche@plateforme.fr"), QStringLiteral("secret1"),
                                         QStringLiteral("Bintou Affichée"))
                            .uid;
    });
    ecrire(QStringLiteral("utilisateurs/") + m_proprietaire.uid, Carte{{"nom", "Awa Proprio"}});
    // An empty name must count as no name, so the account's display name is expected for this uid.
    // m_sansNom gets no user document at all and falls through to its e-mail.
    ecrire(QStringLiteral("utilisateurs/") + m_affiche.uid, Carte{{"nom", ""}});
    ecrire(QStringLiteral("boutiques/b1"), Carte{{"proprietaire_uid", m_proprietaire.uid},
                                                 {"membres_ids", Liste{Valeur(m_proprietaire.uid)}}});
    // m_proprietaire has no link to b2, which makes the movement below it a document of somebody
    // else's shop.
    ecrire(QStringLiteral("boutiques/b2"), Carte{{"proprietaire_uid", m_sansNom.uid}});
    ecrire(QStringLiteral("boutiques/b2/mouvements_wallet/m1"), Carte{{"type", "retrait"}});
}

ReponseServices TestNomsProprietaires::appeler(const Carte& donnees, const SessionTest& session)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(donnees))}};
    return m_client->envoyer(
        "POST", QLatin1Char('/') + m_projet + QStringLiteral("/us-central1/resoudreNomsProprietaires"),
        QByteArray::fromStdString(corps.dump()),
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + session.jeton.toUtf8()}});
}

void TestNomsProprietaires::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

// The user document's name, else the account's display name, else its e-mail; unknown uids left out.
void TestNomsProprietaires::nomsResolus()
{
    // Six entries must give three names: one uid is repeated, "inconnu" has no account, and "a/b"
    // holds a slash, which would add a segment to a document path built from it.
    const Liste uids{Valeur(m_proprietaire.uid), Valeur(m_affiche.uid), Valeur(m_sansNom.uid),
                     Valeur(m_proprietaire.uid), Valeur("inconnu"),     Valeur("a/b")};
    const ReponseServices r = appeler(Carte{{"uids", uids}}, m_admin);
    QVERIFY2(r.code == 200, r.brut.constData());
    const JsonTest& noms = r.json["result"]["noms"];
    QCOMPARE(noms.size(), size_t(3));
    QVERIFY(noms[m_proprietaire.uid.toStdString()] == "Awa Proprio");
    QVERIFY(noms[m_affiche.uid.toStdString()] == "Bintou Affichée");
    QVERIFY(noms[m_sansNom.uid.toStdString()] == "sans.nom@plateforme.fr");
}

void TestNomsProprietaires::refus()
{
    // The caller is signed in and owns a shop but lacks the claim, so a valid session alone must
    // not be enough.
    ReponseServices r = appeler(Carte{{"uids", Liste{Valeur(m_sansNom.uid)}}}, m_proprietaire);
    QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
    QCOMPARE(r.message(), QStringLiteral("Action réservée aux administrateurs."));
    // Sent as the administrator, so these refusals come from the argument's shape: first a text in
    // place of the list, then a list holding a number.
    r = appeler(Carte{{"uids", "u1"}}, m_admin);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
    r = appeler(Carte{{"uids", Liste{Valeur(3)}}}, m_admin);
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
}

// The movement collection groups and the platform's accounts: operators only.
void TestNomsProprietaires::lecturesDesOperateurs()
{
    // The innermost braces form one selector object and the pair around them the list that "from"
    // expects. With allDescendants set, the query covers mouvements_wallet under every shop rather
    // than one.
    const JsonTest groupe = {
        {"structuredQuery", {{"from", {{{"collectionId", "mouvements_wallet"}, {"allDescendants", true}}}}}}};
    const QString requete = QStringLiteral(":runQuery");
    QCOMPARE(m_client->document("POST", m_projet, requete, m_proprietaire.jeton, groupe).code, 403);
    const ReponseServices admin = m_client->document("POST", m_projet, requete, m_admin.jeton, groupe);
    QVERIFY2(admin.code == 200, admin.brut.constData());
    QCOMPARE(m_client
                 ->document("GET", m_projet, QStringLiteral("/boutiques/b2/mouvements_wallet/m1"),
                            m_proprietaire.jeton)
                 .code,
             403);
    // Written through the store, so the document exists before either read: the 403 and the 200
    // then differ by the token alone.
    ecrire(QStringLiteral("compte_administration/solde"), Carte{{"solde_enc", 1}});
    QCOMPARE(
        m_client
            ->document("GET", m_projet, QStringLiteral("/compte_administration/solde"), m_proprietaire.jeton)
            .code,
        403);
    QCOMPARE(
        m_client->document("GET", m_projet, QStringLiteral("/compte_administration/solde"), m_admin.jeton)
            .code,
        200);
}

// plateforme/exports: created once by operators, as spreadsheets only; read by no client.
void TestNomsProprietaires::exportsDeLaPlateforme()
{
    // Percent-encoding turns the slashes of the name into %2F, so it travels as one value. A
    // second arg call after this one would take the %2 of %2F for a place marker.
    const auto envoyer = [&](const QString& nom, const QByteArray& type, const SessionTest& session) {
        return m_client
            ->envoyer("POST",
                      QStringLiteral("/v0/b/talvo-dev.appspot.com/o?name=%1")
                          .arg(QString::fromUtf8(QUrl::toPercentEncoding(nom))),
                      "PK", {{"Content-Type", type}, {"Authorization", "Bearer " + session.jeton.toUtf8()}})
            .code;
    };
    const QByteArray xlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    const QString nom = QStringLiteral("plateforme/exports/1_boutiques.xlsx");
    // The order matters. Had either refused upload been stored, the third would meet an existing
    // object and not get 200. The fourth repeats the third exactly, so its 403 comes from the name
    // being taken.
    QCOMPARE(envoyer(nom, xlsx, m_proprietaire), 403);
    QCOMPARE(envoyer(nom, "text/plain", m_admin), 403);
    QCOMPARE(envoyer(nom, xlsx, m_admin), 200);
    QCOMPARE(envoyer(nom, xlsx, m_admin), 403);
    // The object exists by now and the reader is the account that uploaded it, yet the download is
    // still refused.
    QCOMPARE(m_client
                 ->envoyer("GET",
                           QStringLiteral("/v0/b/talvo-dev.appspot.com/o/%1")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(nom))),
                           {}, {{"Authorization", "Bearer " + m_admin.jeton.toUtf8()}})
                 .code,
             403);
}

QTEST_GUILESS_MAIN(TestNomsProprietaires)
#include "test_noms_proprietaires.moc"
