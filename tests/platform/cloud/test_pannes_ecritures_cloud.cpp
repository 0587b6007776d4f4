/*
 * Sends increments through a proxy that answers commits with chosen error statuses, then compares
 * the injected statuses, the relayed commits and the stored counter. A second test goes straight
 * to the backend to check that a forbidden write ends with an error. Both share the backend and
 * the secure storage, but each builds its own kit on its own local copy folder.
 */
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "attente_cloud.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "tests/support/proxy_coupure.h"

// Queued writes behind a proxy that fails each of them once, as a busy backend, a failing one, a
// rate limit, an expired token and a gateway that loses the answer would: each lands exactly once.
class TestPannesEcrituresCloud : public QObject
{
    Q_OBJECT

private slots:
    void chaqueEcritureArriveUneFois();
    void refusPermanentRetire();

private:
    BackendTestCloud m_backend;
    StockageSecuriseMemoire m_stockage;
};

void TestPannesEcrituresCloud::chaqueEcritureArriveUneFois()
{
    ProxyCoupure proxy(m_backend.options().urlBackend);
    // Declared before the kit so that the folder is removed only after the kit is destroyed.
    QTemporaryDir dossier;
    OptionsCloud o = m_backend.options();
    o.urlBackend = QUrl(proxy.racine());
    o.dossierCopieLocale = dossier.path();
    KitCloud kit(o, m_stockage, Horloge::systeme());
    const QString uid = attendre(kit.auth().inscrire(m_backend.nouvelEmail(), QStringLiteral("secret1"))).uid;
    BaseDocuments& d = kit.documents();
    std::vector<EcritureRefusee> refusees;
    // The callback writes into refusees by reference, so refusees is declared first and outlives
    // suivi.
    const Abonnement suivi =
        d.ecrituresRefusees().ecouter([&refusees](const EcritureRefusee& r) { refusees.push_back(r); });

    const QList<int> pannes = {503, 500, 429, 401, 504};
    proxy.injecterStatutsCommit(pannes);
    const RefDocument compteur = d.document(QStringLiteral("utilisateurs/%1/compteurs/c").arg(uid));
    // Each write is awaited before the next one starts, so the five statuses meet five separate
    // writes.
    for (int i = 0; i < pannes.size(); ++i) {
        Carte increment;
        increment.inserer(QStringLiteral("n"), Sentinelle::incrementer(1));
        const auto erreur = erreurCloudDe(d.fusionner(compteur, increment));
        // The conditional avoids reading an empty erreur when the write succeeded.
        QVERIFY2(!erreur,
                 qPrintable(erreur ? erreur->code() + QLatin1Char(' ') + erreur->message() : QString()));
    }
    // Had a status been left over, some write would have passed without meeting its failure.
    QCOMPARE(proxy.statutsInjectes(), pannes.size());
    QVERIFY(refusees.empty());
    // The write whose answer the gateway lost reached the backend twice and was applied once.
    QCOMPARE(proxy.commitsRelayes(), pannes.size() + 1);
    // Six commits were relayed for five writes, yet the counter must be 5: a sixth increment would
    // mean the repeat was applied.
    QCOMPARE(attendre(d.lire(compteur, SourceLecture::Serveur)).champ(QStringLiteral("n")),
             Valeur(qint64(pannes.size())));
}

void TestPannesEcrituresCloud::refusPermanentRetire()
{
    QTemporaryDir dossier;
    OptionsCloud o = m_backend.options();
    o.dossierCopieLocale = dossier.path();
    KitCloud kit(o, m_stockage, Horloge::systeme());
    attendre(kit.auth().inscrire(m_backend.nouvelEmail(), QStringLiteral("secret1")));
    BaseDocuments& d = kit.documents();
    // The document belongs to another user id, so a retry could not help: the wait has to end with
    // the error.
    const auto erreur = erreurCloudDe(
        d.definir(d.document(QStringLiteral("utilisateurs/quelqu-un-d-autre")), {{QStringLiteral("a"), 1}}));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("permission-denied"));
}

QTEST_GUILESS_MAIN(TestPannesEcrituresCloud)
#include "test_pannes_ecritures_cloud.moc"
