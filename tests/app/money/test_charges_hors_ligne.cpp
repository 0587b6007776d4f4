/*
 * Writes expenses while the client is offline, replays the queue, then looks at what reached the
 * server. One fixture serves the whole class, with a new shop opened before each test and closed
 * after it. The order inside a test matters: go offline, write through the repository, then call
 * rejouer(), which goes back online and processes the queue. Results are read on the server side,
 * so they show what was really sent and not what the writing client holds locally.
 */
#include <memory>

#include <QTest>

#include "app/core/repositories/money/charge_repository.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/system/horloge.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"

// Expenses written offline and replayed against the real backend.
class TestChargesHorsLigne : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void datesRejouees();
    void conflitAuRejeu();

private:
    // Leaves the client online, so a test that wants another offline write must go offline again
    // first.
    void rejouer();
    QList<std::pair<QString, Carte>> charges();

    // Built once in initTestCase() and reused; the tests are kept apart by the shop that init()
    // opens.
    std::unique_ptr<FixtureOperationsStock> m_f;
};

void TestChargesHorsLigne::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestChargesHorsLigne::init()
{
    m_f->nouvelleBoutique();
}

void TestChargesHorsLigne::cleanup()
{
    m_f->terminer();
}

void TestChargesHorsLigne::rejouer()
{
    // The connection comes back before the queue is processed, otherwise the queued writes could
    // not reach the server.
    m_f->env().definirEnLigne(m_f->conteneur(), true);
    const QString uid = m_f->env().uid();
    // The lambda outlives this function inside the database, so it captures the uid by value.
    m_f->env().database(m_f->conteneur())->definirLireUidCourant([uid] {
        return std::optional<QString>(uid);
    });
    auto service = std::make_shared<RetryQueueService>(m_f->env().database(m_f->conteneur()),
                                                       m_f->env().kit().stockage(), Horloge::systeme(),
                                                       GestionnairesRejeu{});
    // Waits for the whole pass over the queue, so callers can read the server as soon as rejouer()
    // returns.
    attendre(service->traiterFile(m_f->boutique(), uid));
}

QList<std::pair<QString, Carte>> TestChargesHorsLigne::charges()
{
    // A second client reading with SourceLecture::Serveur cannot see the pending writes or the
    // cache of the client under test.
    BaseDocuments& d = m_f->env().autreClient().documents();
    const InstantaneRequete lues = attendre(
        d.lire(RequeteCloud(d.collection(m_f->chemin(QStringLiteral("charges")))), SourceLecture::Serveur));
    QList<std::pair<QString, Carte>> liste;
    for (const InstantaneDocument& doc : lues.documents)
        liste.append({doc.id(), doc.donnees()});
    return liste;
}

void TestChargesHorsLigne::datesRejouees()
{
    const std::shared_ptr<ChargeRepository> depot = m_f->conteneur().lire(chargeRepositoryProvider);
    const QString uid = m_f->env().uid();
    const QDateTime debut(QDate(2025, 3, 5), QTime(8, 30));
    const QDateTime fin(QDate(2025, 12, 31), QTime(0, 0));
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    attendre(depot->creerCharge(uid, m_f->boutique(), QStringLiteral("cat1"), debut,
                                QStringLiteral("mensuelle"), QStringLiteral("Loyer"), Nombre(50000), fin));
    // Nothing on the server yet: the creation is only queued. Without this check, a write that
    // went straight through would also pass the rest.
    QVERIFY(charges().isEmpty());
    rejouer();
    QList<std::pair<QString, Carte>> lues = charges();
    QCOMPARE(lues.size(), 1);
    const auto [id, creee] = lues.front();
    // Both dates must come out of the queue as timestamps equal to the ones given, not as text or
    // shifted values.
    QCOMPARE(creee.valeur(QStringLiteral("date_debut")), Valeur(Horodatage::depuisQDateTime(debut)));
    QCOMPARE(creee.valeur(QStringLiteral("date_fin")), Valeur(Horodatage::depuisQDateTime(fin)));

    // Modified offline with the time read back, to the microsecond.
    const AppCharge charge = AppCharge::depuisFirestore(id, creee, m_f->horloge().maintenantDateTime());
    // The edit below hands this stored time back as the version it was based on, so it must have
    // been read.
    QVERIFY(charge.modifTimestampStocke);
    const QDateTime nouveauDebut(QDate(2025, 4, 1), QTime(0, 0));
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    // The time passed here equals the one on the server, so the replay finds no conflict and
    // applies the edit.
    attendre(depot->modifierCharge(uid, m_f->boutique(), QStringLiteral("cat1"), id, nouveauDebut,
                                   std::nullopt, std::nullopt, std::nullopt, QStringLiteral("mensuelle"),
                                   QStringLiteral("Loyer"), charge.modifTimestampStocke, Nombre(55000)));
    rejouer();
    const Carte modifiee = m_f->lireServeur(QStringLiteral("charges/") + id);
    QCOMPARE(modifiee.valeur(QStringLiteral("montant_enc")), Valeur(55000));
    QCOMPARE(modifiee.valeur(QStringLiteral("date_debut")),
             Valeur(Horodatage::depuisQDateTime(nouveauDebut)));
    // The edit gives no end date, so the one set at creation must be gone after the replay.
    QCOMPARE(modifiee.valeur(QStringLiteral("date_fin")), Valeur());
    QVERIFY(m_f->compter(QStringLiteral("conflits_sync")) == 0);
}

void TestChargesHorsLigne::conflitAuRejeu()
{
    // Seeds the server copy with a known modification time, ending in 456 microseconds.
    m_f->ecrire(QStringLiteral("charges/c1"),
                {{QStringLiteral("libelle"), QStringLiteral("Loyer")},
                 {QStringLiteral("montant_enc"), 50000},
                 {QStringLiteral("modif_timestamp"), Horodatage::depuisMicrosecondes(1741132800123456)}});
    const std::shared_ptr<ChargeRepository> depot = m_f->conteneur().lire(chargeRepositoryProvider);
    m_f->env().definirEnLigne(m_f->conteneur(), false);
    // The edit claims to be based on a time ending in 457, one microsecond off the stored 456.
    // That gap alone must count as a conflict; a comparison in milliseconds would miss it and
    // write the amount 1.
    attendre(depot->modifierCharge(m_f->env().uid(), m_f->boutique(), QStringLiteral("cat1"),
                                   QStringLiteral("c1"), QDateTime(QDate(2025, 4, 1), QTime(0, 0)),
                                   std::nullopt, std::nullopt, std::nullopt, QStringLiteral("mensuelle"),
                                   QStringLiteral("Loyer"), Horodatage::depuisMicrosecondes(1741132800123457),
                                   Nombre(1)));
    rejouer();
    // On conflict the server copy wins: the amount stays 50000 and the refused edit leaves one
    // entry in conflits_sync.
    QCOMPARE(m_f->lireServeur(QStringLiteral("charges/c1")).valeur(QStringLiteral("montant_enc")),
             Valeur(50000));
    QCOMPARE(m_f->compter(QStringLiteral("conflits_sync")), 1);
}

QTEST_MAIN(TestChargesHorsLigne)
#include "test_charges_hors_ligne.moc"
