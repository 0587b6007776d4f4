/*
 * Fills one project with seven accounts and a set of shops, then calls
 * rechercherBoutiquesPourCredit under these accounts and compares the names that come back.
 * initTestCase does all the writing; the tests after it only search, so they share the project and
 * need no order among themselves. Sessions are kept by account name in m_sessions, which lets the
 * data rows name a caller by a plain string.
 */
#include <QTest>

#include "backend/auth/service_comptes.h"
#include "backend/http/json_appel.h"
#include "backend/serveur_backend.h"
#include "backend/services_backend.h"
#include "backend/store/magasin_documents.h"
#include "client_services.h"

// The shop search of the network's credit operations, over HTTP against the real backend: who may call
// it, the term's bounds, the accent- and case-blind match, the order, the limit and the fields sent back.
class TestRechercheBoutiques : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appelants_data();
    void appelants();
    void termeTropCourt_data();
    void termeTropCourt();
    void correspondanceEtOrdre();
    void auPlusVingtNomsSeuls();

private:
    ReponseServices rechercher(const QString& terme, const SessionTest& session);
    void ecrire(const QString& chemin, const Carte& champs);
    QStringList noms(const ReponseServices& r);

    std::unique_ptr<ClientServices> m_client;
    QHash<QString, SessionTest> m_sessions;
    const QString m_projet = QStringLiteral("recherche-boutiques");
};

void TestRechercheBoutiques::initTestCase()
{
    m_client = std::make_unique<ClientServices>();
    // Registers an account, sets its claims if it has any, then signs in again so that the stored
    // session dates from after the claims. It returns the uid, since the callers below use it as
    // the id of the account's document.
    const auto compte = [&](const QString& nom, const Carte& revendications = {}) {
        const QString email = nom + QStringLiteral("@recherche.fr");
        const SessionTest s = m_client->inscrire(email);
        if (!revendications.estVide()) {
            m_client->surServeur([&](ServeurBackend& b) {
                b.services().comptes().definirRevendications(s.uid, revendications);
            });
        }
        m_sessions.insert(nom, m_client->connecter(email));
        return m_sessions.value(nom).uid;
    };
    const Carte collaborateur{{QStringLiteral("collaborateur_dealer"), true}};
    ecrire(QStringLiteral("reseau/") + compte(QStringLiteral("dealer")),
           Carte{{QStringLiteral("type"), QStringLiteral("dealer")}});
    ecrire(QStringLiteral("reseau/") + compte(QStringLiteral("inactif")),
           Carte{{QStringLiteral("type"), QStringLiteral("dealer")},
                 {QStringLiteral("statut"), QStringLiteral("inactif")}});
    compte(QStringLiteral("proprietaire"));
    ecrire(QStringLiteral("collaborateurs_dealer/") + compte(QStringLiteral("collaborateur"), collaborateur),
           Carte{{QStringLiteral("statut"), QStringLiteral("actif")}});
    ecrire(QStringLiteral("collaborateurs_dealer/") + compte(QStringLiteral("suspendu"), collaborateur),
           Carte{{QStringLiteral("statut"), QStringLiteral("suspendu")}});
    // The claim without a document, the counterpart of sansRevendication below: the search has to
    // ask for both, so each half alone is refused.
    compte(QStringLiteral("sansDocument"), collaborateur);
    // A document alone, without the claim, makes no collaborator.
    ecrire(QStringLiteral("collaborateurs_dealer/") + compte(QStringLiteral("sansRevendication")),
           Carte{{QStringLiteral("statut"), QStringLiteral("actif")}});

    // The balance, phone number and owner are filled in so that auPlusVingtNomsSeuls can show that
    // none of them is sent back.
    const auto boutique = [&](const QString& id, const Valeur& nom) {
        ecrire(
            QStringLiteral("boutiques/") + id,
            Carte{{QStringLiteral("nom_enc"), nom},
                  {QStringLiteral("proprietaire_uid"), m_sessions.value(QStringLiteral("proprietaire")).uid},
                  {QStringLiteral("solde_credits_talvo_enc"), 500},
                  {QStringLiteral("telephone"), QStringLiteral("690000000")}});
    };
    boutique(QStringLiteral("b-port"), QStringLiteral("EPICERIE du Port"));
    boutique(QStringLiteral("b-centre"), QStringLiteral("Épicerie Centrale"));
    boutique(QStringLiteral("b-boul"), QStringLiteral("Boulangerie"));
    // A shop with an empty name, which the searches have to pass over without failing.
    boutique(QStringLiteral("b-sans-nom"), Valeur());
    // Written from 25 down to 1, with the number padded to two digits in the name but not in the
    // id: neither the writing order nor the id order (m1, m10, m11) gives the expected 01, 02, 03.
    for (int i = 25; i >= 1; --i)
        boutique(QStringLiteral("m%1").arg(i), QStringLiteral("Marché %1").arg(i, 2, 10, QLatin1Char('0')));
}

ReponseServices TestRechercheBoutiques::rechercher(const QString& terme, const SessionTest& session)
{
    const JsonTest corps = {{"data", versJsonAppel(Valeur(Carte{{QStringLiteral("terme"), terme}}))}};
    return m_client->postJson(QLatin1Char('/') + m_projet +
                                  QStringLiteral("/us-central1/rechercherBoutiquesPourCredit"),
                              corps, session.jeton);
}

void TestRechercheBoutiques::ecrire(const QString& chemin, const Carte& champs)
{
    m_client->surServeur([&](ServeurBackend& s) {
        Ecriture e;
        e.chemin = chemin;
        e.champs = champs;
        s.magasin().valider(m_projet, {e});
    });
}

QStringList TestRechercheBoutiques::noms(const ReponseServices& r)
{
    QStringList liste;
    for (const JsonTest& b : r.json["result"]["resultats"])
        liste.append(QString::fromStdString(b["nom"].get<std::string>()));
    return liste;
}

void TestRechercheBoutiques::appelants_data()
{
    QTest::addColumn<QString>("appelant");
    QTest::addColumn<bool>("admis");
    QTest::newRow("acteur actif") << QStringLiteral("dealer") << true;
    QTest::newRow("collaborateur actif") << QStringLiteral("collaborateur") << true;
    QTest::newRow("acteur inactif") << QStringLiteral("inactif") << false;
    QTest::newRow("propriétaire de boutique") << QStringLiteral("proprietaire") << false;
    QTest::newRow("collaborateur suspendu") << QStringLiteral("suspendu") << false;
    QTest::newRow("revendication sans document") << QStringLiteral("sansDocument") << false;
    QTest::newRow("document sans revendication") << QStringLiteral("sansRevendication") << false;
}

void TestRechercheBoutiques::appelants()
{
    QFETCH(QString, appelant);
    QFETCH(bool, admis);
    // boul matches one shop, so an admitted caller gets exactly one name, and a refusal can be
    // checked for not carrying it.
    const ReponseServices r = rechercher(QStringLiteral("boul"), m_sessions.value(appelant));
    if (admis) {
        QVERIFY2(r.code == 200, r.brut.constData());
        QCOMPARE(noms(r), QStringList{QStringLiteral("Boulangerie")});
    } else {
        QCOMPARE(r.statut(), QStringLiteral("PERMISSION_DENIED"));
        QVERIFY2(!r.brut.contains("Boulangerie"), r.brut.constData());
    }
}

void TestRechercheBoutiques::termeTropCourt_data()
{
    QTest::addColumn<QString>("terme");
    QTest::newRow("vide") << QString();
    QTest::newRow("une lettre") << QStringLiteral("b");
    // Five characters but one letter: the term is measured after its outer spaces are removed.
    QTest::newRow("une lettre entre des espaces") << QStringLiteral("  b  ");
}

void TestRechercheBoutiques::termeTropCourt()
{
    QFETCH(QString, terme);
    const ReponseServices r = rechercher(terme, m_sessions.value(QStringLiteral("dealer")));
    QCOMPARE(r.statut(), QStringLiteral("INVALID_ARGUMENT"));
}

void TestRechercheBoutiques::correspondanceEtOrdre()
{
    // value() returns a copy; binding it to a const reference keeps that temporary alive until the
    // end of the function.
    const SessionTest& dealer = m_sessions.value(QStringLiteral("dealer"));
    // Sorting by raw characters would put EPICERIE before Épicerie, as E comes before É; the
    // expected order ignores accents and case, so Centrale precedes du Port.
    const QStringList epiceries{QStringLiteral("Épicerie Centrale"), QStringLiteral("EPICERIE du Port")};
    QCOMPARE(noms(rechercher(QStringLiteral("  épi "), dealer)), epiceries);
    QCOMPARE(noms(rechercher(QStringLiteral("EPIC"), dealer)), epiceries);
    // The term may start inside a word and run over a space: rie du is found in EPICERIE du Port
    // and not in Épicerie Centrale.
    QCOMPARE(noms(rechercher(QStringLiteral("rie du"), dealer)),
             QStringList{QStringLiteral("EPICERIE du Port")});
    const ReponseServices rien = rechercher(QStringLiteral("pharmacie"), dealer);
    QVERIFY2(rien.code == 200, rien.brut.constData());
    // No match is a success with an empty array, not an error or a missing field.
    QVERIFY(rien.json["result"]["resultats"] == JsonTest::array());
}

void TestRechercheBoutiques::auPlusVingtNomsSeuls()
{
    const ReponseServices r =
        rechercher(QStringLiteral("marche"), m_sessions.value(QStringLiteral("dealer")));
    QVERIFY2(r.code == 200, r.brut.constData());
    QStringList attendus;
    // 25 shops match marche but the answer stops at 20, so the last five, Marché 21 to Marché 25,
    // are left out.
    for (int i = 1; i <= 20; ++i)
        attendus.append(QStringLiteral("Marché %1").arg(i, 2, 10, QLatin1Char('0')));
    QCOMPARE(noms(r), attendus);
    const JsonTest premier = r.json["result"]["resultats"][0];
    // Compares the whole object, so a field beyond id and nom would break the equality.
    QVERIFY2(premier == (JsonTest{{"id", "m1"}, {"nom", "Marché 01"}}), premier.dump().c_str());
}

QTEST_GUILESS_MAIN(TestRechercheBoutiques)
#include "test_recherche_boutiques.moc"
