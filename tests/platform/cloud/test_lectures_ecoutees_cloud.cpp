#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "attente_cloud.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "tests/support/proxy_coupure.h"

namespace
{

QString ids(const InstantaneRequete& r)
{
    QStringList l;
    for (const InstantaneDocument& d : r.documents)
        l.append(d.id());
    return l.join(QLatin1Char(','));
}

} // namespace

// One-shot reads with the default source while a listener of the same query or document is current: the
// listener answers, the backend is not asked; with any other source, query or state, the backend is.
// The kit goes through a relay that records what it sends.
class TestLecturesEcouteesCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lectureDepuisEcouteCourante();
    void autresLecturesAuServeur();
    void ecouteCoupeeNeRepondPas();

private:
    // Requests of the relayed traffic whose text holds the mark.
    int envois(const QByteArray& marque) const { return int(m_relais->traficRecu().count(marque)); }

    BackendTestCloud m_backend;
    StockageSecuriseMemoire m_stockage;
    QTemporaryDir m_copie;
    std::unique_ptr<ProxyCoupure> m_relais;
    std::unique_ptr<KitCloud> m_kit;
    QString m_email;
    QString m_uid;
    QString m_collection;
    int m_numero = 0;
};

void TestLecturesEcouteesCloud::initTestCase()
{
    m_relais = std::make_unique<ProxyCoupure>(m_backend.options().urlBackend);
    OptionsCloud o = m_backend.options();
    o.urlBackend = QUrl(m_relais->racine());
    o.dossierCopieLocale = m_copie.path();
    m_kit = std::make_unique<KitCloud>(o, m_stockage, Horloge::systeme());
    m_email = m_backend.nouvelEmail();
    m_uid = attendre(m_kit->auth().inscrire(m_email, QStringLiteral("secret1"))).uid;
}

void TestLecturesEcouteesCloud::init()
{
    m_collection = QStringLiteral("utilisateurs/%1/lus%2").arg(m_uid).arg(++m_numero);
}

void TestLecturesEcouteesCloud::lectureDepuisEcouteCourante()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 1}}));
    const RequeteCloud requete = RequeteCloud(c).trierPar(QStringLiteral("rang"));
    Recu<InstantaneRequete> recu;
    recu.ecouter(d.ecouter(requete));
    Recu<InstantaneDocument> recuDocument;
    recuDocument.ecouter(d.ecouter(c.document(QStringLiteral("a"))));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));
    QTRY_COMPARE(recuDocument.valeurs.size(), size_t(1));

    // Another device's write reaches the listener, then the read.
    StockageSecuriseMemoire stockage;
    auto autre = m_backend.nouveauKit(stockage);
    attendre(autre->auth().connecter(m_email, QStringLiteral("secret1")));
    attendre(autre->documents().definir(RefDocument(m_collection + QStringLiteral("/b")),
                                        {{QStringLiteral("rang"), 2}}));
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("a,b"));
    m_relais->viderTrafic();
    const InstantaneRequete lu = attendre(d.lire(requete));
    QCOMPARE(ids(lu), QStringLiteral("a,b"));
    QCOMPARE(lu.changements.size(), size_t(2));
    QCOMPARE(lu.changements[1].genre, ChangementDocument::Genre::Ajoute);
    QCOMPARE(lu.changements[1].nouvelIndex, 1);
    const InstantaneDocument luDocument = attendre(d.lire(c.document(QStringLiteral("a"))));
    QCOMPARE(luDocument.champ(QStringLiteral("rang")), Valeur(1));
    QCOMPARE(envois(":runQuery"), 0);
    QCOMPARE(envois("GET "), 0);

    // The kit's own write shows in the listener at once, and so in the read.
    auto ecriture = d.mettreAJour(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 3}});
    QTRY_COMPARE(ids(recu.dernier()), QStringLiteral("b,a"));
    QCOMPARE(ids(attendre(d.lire(requete))), QStringLiteral("b,a"));
    attendre(std::move(ecriture));
    QCOMPARE(envois(":runQuery"), 0);
}

void TestLecturesEcouteesCloud::autresLecturesAuServeur()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 1}}));
    const RequeteCloud requete(c);
    Recu<InstantaneRequete> recu;
    recu.ecouter(d.ecouter(requete));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));
    m_relais->viderTrafic();
    // The source asked for, and another query of the same collection.
    QCOMPARE(ids(attendre(d.lire(requete, SourceLecture::Serveur))), QStringLiteral("a"));
    QCOMPARE(ids(attendre(d.lire(requete.limiter(1)))), QStringLiteral("a"));
    QCOMPARE(envois(":runQuery"), 2);

    // The listener closed.
    recu.abonnement.annuler();
    m_relais->viderTrafic();
    QCOMPARE(ids(attendre(d.lire(requete))), QStringLiteral("a"));
    QCOMPARE(envois(":runQuery"), 1);
}

void TestLecturesEcouteesCloud::ecouteCoupeeNeRepondPas()
{
    BaseDocuments& d = m_kit->documents();
    const RefCollection c = d.collection(m_collection);
    attendre(d.definir(c.document(QStringLiteral("a")), {{QStringLiteral("rang"), 1}}));
    const RequeteCloud requete(c);
    Recu<InstantaneRequete> recu;
    recu.ecouter(d.ecouter(requete));
    QTRY_COMPARE(recu.valeurs.size(), size_t(1));

    // Cut off, the listener holds what it had: a read of the backend says it is unreachable; once the
    // listener is current again, it answers.
    m_backend.arreter();
    QTRY_VERIFY(recu.dernier().metadonnees.depuisCache);
    const auto erreur = erreurCloudDe(d.lire(requete, SourceLecture::Serveur));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("unavailable"));
    m_backend.redemarrer();
    QTRY_VERIFY_WITH_TIMEOUT(!recu.dernier().metadonnees.depuisCache, 10000);
    m_relais->viderTrafic();
    QCOMPARE(ids(attendre(d.lire(requete))), QStringLiteral("a"));
    QCOMPARE(envois(":runQuery"), 0);
}

QTEST_MAIN(TestLecturesEcouteesCloud)
#include "test_lectures_ecoutees_cloud.moc"
