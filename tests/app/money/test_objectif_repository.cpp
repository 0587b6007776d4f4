/*
 * Takes objectives through their repository: creation, the fields stored, the order of the stream,
 * then progress computed from daily aggregates. One fixture, clock and pair of repositories serve
 * the whole run, and init opens a new shop before each test so that counts and sums cover that
 * test's documents alone. The fixed clock makes the forecasts repeatable.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Local time, like the dates the repository handles; midnight unless an hour is given.
QDateTime mars(int j, int h = 0)
{
    return QDateTime(QDate(2024, 3, j), QTime(h, 0));
}

} // namespace

// Objectives created, streamed and followed up over the real backend, the clock fixed on 15 March 2024.
class TestObjectifRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void creationEtFlux();
    void suivi();

private:
    // The members are declared in order of dependency. Destruction runs in reverse, so the
    // repositories go before the clock and the fixture they were built from.
    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<HorlogeFixe> m_horloge;
    std::shared_ptr<FinanceRepository> m_finance;
    std::unique_ptr<ObjectifRepository> m_depot;
};

void TestObjectifRepository::initTestCase()
{
    // Test mode moves the standard paths away from the user's real data, and the application name
    // keeps them apart from other tests. Both come before the fixture, which could otherwise
    // resolve its paths too early.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_objectif_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    // Noon, not midnight, so that the elapsed time includes a part of a day that must not count as
    // a whole one.
    m_horloge = std::make_unique<HorlogeFixe>(mars(15, 12));
    m_finance = std::make_shared<FinanceRepository>(m_f->kit().documents(), *m_horloge);
    m_depot = std::make_unique<ObjectifRepository>(m_f->kit().documents(), m_finance, *m_horloge);
}

void TestObjectifRepository::init()
{
    m_f->nouvelleBoutique();
}

// The stored fields as written; the stream gives the most recent start first.
void TestObjectifRepository::creationEtFlux()
{
    // One objective has only a turnover target and the other only a margin target, so each shows
    // how the missing one is stored and read.
    attendre(m_depot->creerObjectif(m_f->uid(), m_f->boutique(), mars(1), mars(31), Nombre(500000),
                                    std::nullopt, QStringLiteral("mensuel")));
    attendre(m_depot->creerObjectif(m_f->uid(), m_f->boutique(), QDateTime(QDate(2024, 4, 1), QTime(0, 0)),
                                    QDateTime(QDate(2024, 6, 30), QTime(0, 0)), std::nullopt, Nombre(1500.5),
                                    QStringLiteral("trimestriel")));
    const QList<std::pair<QString, Carte>> stockes = m_f->collection(QStringLiteral("objectifs"));
    QCOMPARE(stockes.size(), 2);
    for (const auto& [id, champs] : stockes) {
        // The exact count reveals a field added or dropped, which the checks by name below would
        // not notice.
        QCOMPARE(champs.taille(), 9);
        QCOMPARE(champs.valeur("statut"), Valeur("en_cours"));
        QCOMPARE(champs.valeur("auteur_id"), Valeur(m_f->uid()));
        QVERIFY(champs.valeur("appareil_id").estTexte());
        QVERIFY(champs.valeur("modif_timestamp").estHorodatage());
        // The stored order is not relied upon; the monthly objective is recognised by its type.
        if (champs.valeur("periode_type") == Valeur("mensuel")) {
            QCOMPARE(champs.valeur("date_debut"), Valeur(Horodatage::depuisQDateTime(mars(1))));
            QCOMPARE(champs.valeur("objectif_ca_enc"), Valeur(500000));
            QVERIFY(champs.valeur("objectif_marge_enc").estNul());
        }
    }
    // Takes the stream's first list. The quarter starts on 1 April, so it comes before March
    // although it was created last.
    const QList<AppObjectif> liste = premiereValeur(m_depot->ecouterObjectifs(m_f->boutique()));
    QCOMPARE(liste.size(), 2);
    QCOMPARE(liste[0].periodeType, QStringLiteral("trimestriel"));
    QCOMPARE(liste[0].objectifMargeEnc->versReel(), 1500.5);
    QCOMPARE(liste[1].dateDebut, mars(1));
}

// March: 2000 sold at a cost of 800 by the 15th, so 14 whole days elapsed of 30.
void TestObjectifRepository::suivi()
{
    // The aggregates carry their date in the id. Together they give 1500 + 500 = 2000 sold and 600
    // + 200 = 800 of cost, hence a margin of 1200.
    m_f->ecrireDirectement(QStringLiteral("agregats_journaliers/2024-03-01"),
                           Carte{{"ca_enc", 1500}, {"cogs_enc", 600}});
    m_f->ecrireDirectement(QStringLiteral("agregats_journaliers/2024-03-14"),
                           Carte{{"ca_enc", 500}, {"cogs_enc", 200}});
    AppObjectif objectif;
    objectif.dateDebut = mars(1);
    objectif.dateFin = mars(31);
    objectif.objectifCaEnc = Nombre(4000);
    objectif.objectifMargeEnc = Nombre(3000);
    const auto contexte = m_finance->nouveauContexte(m_f->boutique());
    const AppSuiviObjectif s = attendre(m_depot->calculerSuivi(contexte, objectif));
    QVERIFY(s.ca && s.marge);
    QCOMPARE(s.ca->realise, Nombre(2000));
    // The current day counts, so 14 whole days become 15, and the month has 31: 2000 / 15 × 31 is
    // about 4133, above the target of 4000. The tolerance absorbs the division.
    QVERIFY(qAbs(s.ca->prevision.versReel() - 2000.0 / 15 * 31) < 1e-6);
    QCOMPARE(s.ca->statut, QStringLiteral("depasse"));
    // The percentage compares what is achieved so far with the target, 2000 / 4000, not the
    // forecast.
    QCOMPARE(s.ca->pourcentage, 50.0);
    QCOMPARE(s.marge->realise, Nombre(1200));
    // 1200 / 15 × 31 = 2480, short of 3000: the same days can put turnover ahead and margin
    // behind.
    QCOMPARE(s.marge->statut, QStringLiteral("manque"));

    // A target that is not set gives no progress at all, rather than progress towards 0, and does
    // not prevent the other from being computed.
    objectif.objectifCaEnc.reset();
    const AppSuiviObjectif margeSeule = attendre(m_depot->calculerSuivi(contexte, objectif));
    QVERIFY(!margeSeule.ca && margeSeule.marge);
    objectif.objectifMargeEnc.reset();
    const AppSuiviObjectif vide = attendre(m_depot->calculerSuivi(contexte, objectif));
    QVERIFY(!vide.ca && !vide.marge);
}

QTEST_MAIN(TestObjectifRepository)
#include "test_objectif_repository.moc"
