/*
 * Tests the journal's paged reading over REST in two ways: the exact query text, caught by a local
 * capture, and the pages that the real backend returns for seeded entries. The REST root is static
 * configuration, so each case sets its own before reading. The project and the token source are
 * set once at the start and serve both cases.
 */
#include <QStandardPaths>
#include <QTest>

#include "app/core/repositories/boutique/journal_activite_repository.h"
#include "app/core/services/rest/configuration_rest.h"
#include "app/data/local/reglages.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "session_backend.h"
#include "tests/app/rest/capture_requetes.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// Parses an ISO date; the final Z in the strings used here makes it UTC, so results do not depend
// on the machine's time zone.
Horodatage instant(const QString& iso)
{
    return Horodatage::depuisQDateTime(QDateTime::fromString(iso, Qt::ISODate));
}

} // namespace

// The journal's pages over REST: the query sent, and the pages of the real backend.
class TestJournalActiviteRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requete();
    void pages();

private:
    std::unique_ptr<SessionBackend> m_s;
    QString m_uid;
};

void TestJournalActiviteRepository::initTestCase()
{
    // Test mode and the application name come before the setting is written, so that it does not
    // land among a user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_journal_activite_repository"));
    m_s = std::make_unique<SessionBackend>();
    m_uid = m_s->connecterNouveauCompte();
    ecrireReglage(Reglages::projetBackend, QStringLiteral("talvo-essai"));
    // The lambda holds a plain pointer into m_s, which must therefore live as long as requests can
    // ask for a token.
    KitCloud* kit = &m_s->kit();
    ConfigurationRest::definirSourceJeton([kit]() { return kit->auth().jetonId(); });
}

// A page of 50 asks for 51 entries: the extra one tells whether another page follows. The type
// filter is sent before the author filter, whatever the order of the arguments.
void TestJournalActiviteRepository::requete()
{
    CaptureRequetes capture;
    ConfigurationRest::definirRacine(QUrl(capture.racine()));
    attendre(JournalActiviteRepository::lirePageJournalRest(
        "b1", Valeur(instant("2024-03-20T10:00:00Z")), QStringLiteral("u1"), 50, QStringLiteral("vente")));
    // Without cursor or filters, "where" and "startAt" are left out entirely and not sent empty.
    attendre(
        JournalActiviteRepository::lirePageJournalRest("b1", std::nullopt, std::nullopt, 50, std::nullopt));
    QCOMPARE(capture.requetes().size(), 2);
    QVERIFY(capture.requetes()[0].ligne.contains("/documents/boutiques/b1:runQuery"));
    // Compared as text, so the order of the keys matters too. In startAt, "before":false places
    // the start just after the cursor, which keeps the last entry of a page from coming back on
    // the next.
    QCOMPARE(
        capture.requetes()[0].corps,
        R"({"structuredQuery":{"from":[{"collectionId":"journal_activite"}],"limit":51,"where":{"compositeFilter":{"op":"AND","filters":[)"
        R"({"fieldFilter":{"field":{"fieldPath":"type_action"},"op":"EQUAL","value":{"stringValue":"vente"}}},)"
        R"({"fieldFilter":{"field":{"fieldPath":"auteur_id"},"op":"EQUAL","value":{"stringValue":"u1"}}}]}},)"
        R"("orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}],)"
        R"("startAt":{"values":[{"timestampValue":"2024-03-20T10:00:00.000Z"}],"before":false}}})");
    QCOMPARE(capture.requetes()[1].corps,
             R"({"structuredQuery":{"from":[{"collectionId":"journal_activite"}],"limit":51,)"
             R"("orderBy":[{"field":{"fieldPath":"date"},"direction":"DESCENDING"}]}})");
}

void TestJournalActiviteRepository::pages()
{
    // Replaces the root left by the other case, whose capture is gone by now.
    ConfigurationRest::definirRacine(m_s->backend().options().urlBackend);
    const QString boutique = QStringLiteral("b-journal");
    m_s->semer(QStringLiteral("boutiques/") + boutique,
               Carte{{QStringLiteral("proprietaire_uid"), m_uid},
                     {QStringLiteral("membres_ids"), Liste{Valeur(m_uid)}}});
    // Three entries of the type by the author (10:01, 10:03, 10:05), others around them.
    for (int minute = 0; minute < 6; ++minute) {
        // Odd minutes match both filters. Of the others, j0 has only the type, j2 only the author
        // and j4 neither, so leaving out either filter would let a wrong entry in.
        const bool retenue = minute % 2 == 1;
        m_s->semer(
            QStringLiteral("boutiques/%1/journal_activite/j%2").arg(boutique).arg(minute),
            Carte{{QStringLiteral("type_action"), retenue || minute == 0 ? "annulation_vente" : "autre"},
                  {QStringLiteral("auteur_id"), retenue || minute == 2 ? m_uid : QStringLiteral("x")},
                  {QStringLiteral("date"), instant(QStringLiteral("2024-03-20T10:0%1:00Z").arg(minute))}});
    }
    const PageRest<AppEntreeJournal> premiere = attendre(JournalActiviteRepository::lirePageJournalRest(
        boutique, std::nullopt, m_uid, 2, QStringLiteral("annulation_vente")));
    QCOMPARE(premiere.elements.size(), 2);
    QCOMPARE(premiere.elements[0].id, QStringLiteral("j5"));
    QCOMPARE(premiere.elements[1].id, QStringLiteral("j3"));
    QVERIFY(premiere.suite);
    // The cursor is the date of the last entry returned, j3 at 10:03, and not that of the extra
    // entry read to set suite.
    QCOMPARE(premiere.curseur, std::optional<Valeur>(Valeur(instant("2024-03-20T10:03:00Z"))));

    // Starting after 10:03 in descending order leaves only j1 at 10:01; with no extra entry, suite
    // is false.
    const PageRest<AppEntreeJournal> seconde = attendre(JournalActiviteRepository::lirePageJournalRest(
        boutique, premiere.curseur, m_uid, 2, QStringLiteral("annulation_vente")));
    QCOMPARE(seconde.elements.size(), 1);
    QCOMPARE(seconde.elements[0].id, QStringLiteral("j1"));
    QVERIFY(!seconde.suite);

    // The list built by the repository loads when asked, newest first.
    const auto liste = JournalActiviteRepository().listeJournalRest(boutique, std::nullopt, std::nullopt);
    attendre(liste->actualiser());
    QVERIFY(liste->elements());
    QCOMPARE(liste->elements()->size(), 6);
    QCOMPARE(liste->elements()->first().id, QStringLiteral("j5"));
    liste->fermer();
}

QTEST_GUILESS_MAIN(TestJournalActiviteRepository)
#include "test_journal_activite_repository.moc"
