/*
 * Checks against a test backend that a queued stock entry or document creation takes effect once,
 * even when its answer never comes back. One test loses the answers inside this process and
 * replays through the retry queue service. The other runs the replay in a helper process and kills
 * it in mid-send, round after round. Both queue rows through the shared fixture, put failed rows
 * back to pending, replay them, then compare the backend's totals and document counts with what a
 * single application gives.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "fixture_rejeu.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace Type = TypeOperationEnAttente;
namespace Statut = StatutOperationEnAttente;

// Operations whose send is lost or cut are applied once when sent again: the backend knows the
// operation id that the replay sends with each call and commit.
class TestRejeuUneFois : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void entreeRapideRelancee();
    void arretsBrutaux();

private:
    Carte entree(const QString& article, int quantite) const;
    void relancerEchecs(const QList<qint64>& ids, int* interrompues);

    // Built once in initTestCase and shared by the tests; init gives it a new shop before each
    // one, which the exact counts at the end of the tests rely on.
    std::unique_ptr<FixtureRejeu> m_f;
};

void TestRejeuUneFois::initTestCase()
{
    // Test mode has to be on before the fixture is built, so that standard paths resolved from
    // then on point to test locations rather than the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_rejeu_une_fois"));
    m_f = std::make_unique<FixtureRejeu>();
}

void TestRejeuUneFois::init()
{
    m_f->nouvelleBoutique();
    // entreeRapideRelancee points the REST root at a proxy that lives only as long as that test,
    // so the root is set back to the backend here before each test.
    m_f->definirRacineRest(m_f->backend().options().urlBackend.toString());
    m_f->ecrireDirectement(QStringLiteral("articles/a1"),
                           {{QStringLiteral("nom"), QStringLiteral("Savon")},
                            {QStringLiteral("type"), QStringLiteral("physique")}});
}

// Builds the payload of a stock entry. The device id is the same one that arretsBrutaux passes to
// the helper process.
Carte TestRejeuUneFois::entree(const QString& article, int quantite) const
{
    return {{QStringLiteral("boutiqueId"), m_f->boutique()},
            {QStringLiteral("articleId"), article},
            {QStringLiteral("quantite"), quantite},
            {QStringLiteral("emplacementId"), QStringLiteral("A")},
            {QStringLiteral("modePaiement"), QStringLiteral("credit_fournisseur")},
            {QStringLiteral("chargesLiees"), Liste{}},
            {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
}

void TestRejeuUneFois::entreeRapideRelancee()
{
    const qint64 id = m_f->ajouter(Type::entreeRapide, entree(QStringLiteral("a1"), 5));
    ProxyCoupure proxy(m_f->backend().options().urlBackend);
    m_f->definirRacineRest(proxy.racine());
    // The HTTP client sends a request again once when its connection drops: both answers are lost.
    proxy.perdreReponses("enregistrerEntreeRapide", 2);
    auto service = std::make_shared<RetryQueueService>(m_f->database(), m_f->kit().stockage(),
                                                       Horloge::systeme(), GestionnairesRejeu{});
    attendre(service->traiterFile(m_f->boutique(), m_f->uid()));
    const auto echouee = m_f->ligne(id);
    QVERIFY(echouee);
    // No answer: the row fails, with the warning that the stock may have moved.
    QCOMPARE(echouee->statut, Statut::echec);
    QVERIFY2(echouee->messageErreur->endsWith(ErreurFonctionServeur::avertissementStock),
             qPrintable(*echouee->messageErreur));

    // Relaunched, it is sent again.
    attendre(m_f->database()->operationsEnAttenteDao().mettreAJourStatut(id, Statut::enAttente));
    attendre(service->traiterFile(m_f->boutique(), m_f->uid()));

    // A row that was sent successfully leaves the queue, so no row is the sign of success here.
    QCOMPARE(m_f->ligne(id), std::nullopt);
    const Carte stock = *m_f->lire(QStringLiteral("stocks/a1"));
    // The quantity was sent more than once but must count once: a second application would give 10
    // and two movements.
    QCOMPARE(stock.valeur(QStringLiteral("qte_totale")), Valeur(5));
    QCOMPARE(m_f->collection(QStringLiteral("mouvements_stock")).size(), 1);
}

// Puts failed rows back to pending and adds their number to the counter, which is never reset
// between rounds. Rows already gone from the queue or in another status are left alone.
void TestRejeuUneFois::relancerEchecs(const QList<qint64>& ids, int* interrompues)
{
    for (const qint64 id : ids) {
        const auto ligne = m_f->ligne(id);
        if (!ligne || ligne->statut != Statut::echec)
            continue;
        ++*interrompues;
        attendre(m_f->database()->operationsEnAttenteDao().mettreAJourStatut(id, Statut::enAttente));
    }
}

void TestRejeuUneFois::arretsBrutaux()
{
    QList<qint64> ids;
    // Queues eight rows, alternating a stock entry of quantity q with a supplier creation, so that
    // both kinds of send get interrupted.
    for (int q = 1; q <= 4; ++q) {
        ids.append(m_f->ajouter(Type::entreeRapide, entree(QStringLiteral("a1"), q)));
        ids.append(
            m_f->ajouter(Type::creationDocument,
                         {{QStringLiteral("collection_cible"), QStringLiteral("fournisseurs")},
                          {QStringLiteral("id_local_temporaire"), QStringLiteral("LOCAL-0f8c2d4e-%1").arg(q)},
                          {QStringLiteral("utilise_id_predefini"), false},
                          {QStringLiteral("donnees"),
                           Carte{{QStringLiteral("raison_sociale"), QStringLiteral("F%1").arg(q)}}}}));
    }
    // The helper reaches the backend through a relay that keeps back the answer to the next request
    // naming a mark: the helper is killed while that operation is being sent, after the backend applied
    // it. The last round runs to the end.
    ProxyCoupure relais(m_f->backend().options().urlBackend);
    const QStringList arguments = {relais.racine(),
                                   m_f->backend().options().projet,
                                   m_f->email(),
                                   QStringLiteral("secret1"),
                                   m_f->cheminCache(),
                                   m_f->boutique(),
                                   AppareilIdService::identifiantOuInconnu()};
    // One mark per interrupted round, alternating like the queued rows; the loop's extra fifth
    // round has no mark and is left uncut.
    const QList<QByteArray> coupures = {"enregistrerEntreeRapide", ":commit ", "enregistrerEntreeRapide",
                                        ":commit "};
    int interrompues = 0;
    for (int tour = 0; tour <= coupures.size(); ++tour) {
        // Opening the cache marks the rows that a killed run left being sent; "Relancer" sends them again.
        m_f->rouvrirCache();
        // Must come before the check for pending rows: a row still marked as failed would not be
        // listed, and the loop could stop with work left.
        relancerEchecs(ids, &interrompues);
        if (attendre(
                m_f->database()->operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->uid()))
                .isEmpty())
            break;
        // The helper is given the path of this same cache, so this process closes it first and
        // reopens it only once the helper has ended.
        m_f->database()->fermer();
        const bool couper = tour < coupures.size();
        if (couper)
            relais.retenirProchaine(coupures.at(tour));
        QProcess aide;
        aide.start(QStringLiteral(AIDE_REJEU), arguments);
        QVERIFY(aide.waitForStarted());
        // Waits for a held answer or the helper's exit, for at most 60 seconds. qWaitFor keeps
        // processing events, which the process state needs in order to update. In the uncut round
        // only the exit counts.
        QVERIFY(QTest::qWaitFor(
            [&] { return (couper && relais.reponsesRetenues() > 0) || aide.state() == QProcess::NotRunning; },
            60000));
        if (aide.state() != QProcess::NotRunning) {
            // A kill gives the helper no chance to record the result, so its row stays as it was
            // during the send. Waiting for the end ensures that the process is gone before the
            // cache is reopened.
            aide.kill();
            aide.waitForFinished();
        }
        // Released only after the kill; earlier, the answer could reach the live helper and the
        // send would complete normally.
        relais.relacher();
    }
    m_f->rouvrirCache();

    for (const qint64 id : ids)
        QCOMPARE(m_f->ligne(id), std::nullopt);
    // Without this check the test could pass with no interruption at all, and the totals below
    // would prove nothing about replay.
    QVERIFY2(interrompues > 0, "no run was killed while sending");
    // 1 + 2 + 3 + 4 = 10. An entry applied twice would raise the total, for example to 13 if the
    // entry of 3 were repeated, and would add a fifth movement.
    QCOMPARE(m_f->lire(QStringLiteral("stocks/a1"))->valeur(QStringLiteral("qte_totale")), Valeur(10));
    QCOMPARE(m_f->collection(QStringLiteral("mouvements_stock")).size(), 4);
    // Four creations were queued; one repeated under another id would show up as a fifth supplier.
    QCOMPARE(m_f->collection(QStringLiteral("fournisseurs")).size(), 4);
}

QTEST_GUILESS_MAIN(TestRejeuUneFois)
#include "test_rejeu_une_fois.moc"
