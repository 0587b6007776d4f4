/*
 * Checks how service jobs are read, created, followed, closed and listed by period, by comparing
 * what the repository returns with documents read back from the server. One fixture serves the
 * whole run, and init gives it a new shop so that cases do not see each other's documents. A case
 * writes its documents through the fixture, calls a repository built on the fixture's kit, and
 * waits for the task or the stream. The case on sale batches differs: it reads through a second
 * kit behind a relay, to count the queries sent.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include <QTest>

#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/agenda/app_prestation.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/proxy_coupure.h"

namespace
{

// Local time in 2025, with the day first and then the month: le(31, 3) is 31 March. The default of
// noon stays well away from the day limits that some cases test.
Valeur le(int jour, int mois, QTime heure = QTime(12, 0))
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2025, mois, jour), heure));
}

// The message of the task's failure; empty when it succeeds.
QString echec(QCoro::Task<> tache)
{
    try {
        // erreurDe() turns the failure into the result of the task, so that waitFor() ends
        // normally, and relancer() throws it again here. An exception that is not an Erreur is not
        // caught and reaches the test.
        relancer(QCoro::waitFor(erreurDe(std::move(tache))));
    } catch (const Erreur& e) {
        return e.message();
    }
    return {};
}

// The number of ids of each query of the shop's sales in that traffic, largest first (the batches travel
// on connections of their own).
QList<int> lecturesVentes(const QByteArray& trafic)
{
    QList<int> tailles;
    const QByteArray debutRequete = "POST /";
    // Each request is the slice from one "POST /" to the next. With requests at 0 and 400, the
    // first slice has 400 bytes; the second has no successor, so mid() gets -1 and takes the rest,
    // and debut becomes -1, which ends the loop.
    for (qsizetype debut = trafic.indexOf(debutRequete); debut >= 0;) {
        const qsizetype suivante = trafic.indexOf(debutRequete, debut + 1);
        const QByteArray requete = trafic.mid(debut, suivante < 0 ? -1 : suivante - debut);
        // The reading of the jobs is a query as well, so the collection name is needed to keep it
        // out. Each id appears as one string value, so a query for 30 sales counts 30.
        if (requete.contains(":runQuery") && requete.contains(R"("collectionId":"ventes")"))
            tailles.append(int(requete.count(R"("stringValue")")));
        debut = suivante;
    }
    std::sort(tailles.begin(), tailles.end(), std::greater<>());
    return tailles;
}

} // namespace

// Service jobs: the record, the direct creation, the closing by the backend and the reading of the jobs
// finished in a period, on the real backend, in a new shop for each case.
class TestPrestationRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lecture_data();
    void lecture();
    void champMalType();
    void creation();
    void suiviUnique();
    void cloture();
    void clotureRefusee();
    void terminees();
    void lotsDeVentes_data();
    void lotsDeVentes();
    void limite();

private:
    PrestationRepository depot() { return PrestationRepository(m_f->env().kit().documents()); }
    void prestation(const QString& id, const Carte& champs)
    {
        m_f->ecrire(QStringLiteral("prestations/") + id, champs);
    }

    std::unique_ptr<FixtureOperationsStock> m_f;
};

void TestPrestationRepository::initTestCase()
{
    m_f = std::make_unique<FixtureOperationsStock>();
}

void TestPrestationRepository::init()
{
    m_f->nouvelleBoutique();
}

void TestPrestationRepository::cleanup()
{
    m_f->terminer();
}

void TestPrestationRepository::lecture_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QString>("attendu"); // vente|ligne|statut|total|enCours|terminee|notes
    QTest::newRow("vide") << Carte{} << "|0|en_cours|0|1|0|-";
    QTest::newRow("terminée, total réel") << Carte{{"vente_id", "v1"},
                                                   {"ligne_vente_id", 2},
                                                   {"statut", "terminee"},
                                                   {"total_depenses_enc", 12.5},
                                                   {"notes", "Pose"}}
                                          << "v1|2|terminee|12.5|0|1|Pose";
    QTest::newRow("total entier") << Carte{{"total_depenses_enc", 250}} << "|0|en_cours|250|1|0|-";
    // An unknown status is kept as it is and counts as neither in progress nor finished.
    QTest::newRow("statut inconnu") << Carte{{"statut", "xyz"}} << "|0|xyz|0|0|0|-";
}

void TestPrestationRepository::lecture()
{
    QFETCH(Carte, donnees);
    QFETCH(QString, attendu);
    const AppPrestation p = AppPrestation::depuisFirestore(QStringLiteral("p"), donnees);
    QCOMPARE(QStringList({p.venteId, QString::number(p.ligneVenteId), p.statut, p.totalDepensesEnc.texte(),
                          QString::number(p.estEnCours()), QString::number(p.estTerminee()),
                          p.notes.value_or(QStringLiteral("-"))})
                 .join(QLatin1Char('|')),
             attendu);
}

// A field of the wrong type fails the record, and the whole list that carries it.
void TestPrestationRepository::champMalType()
{
    // Each map has one faulty field. The line number refuses the real 2.0, whereas the total
    // accepts 12.5 and 250 alike; a date given as text is refused too.
    for (const Carte& mauvais :
         {Carte{{"ligne_vente_id", 2.0}}, Carte{{"vente_id", 5}}, Carte{{"statut", true}},
          Carte{{"total_depenses_enc", "250"}}, Carte{{"notes", 3}}, Carte{{"date_fin", "2025-01-05"}}})
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppPrestation::depuisFirestore(QStringLiteral("p"), mauvais));
    // A sound job stands beside the faulty one to show that it is not delivered alone: the first
    // result of the stream is the error.
    prestation(QStringLiteral("bonne"), {{"vente_id", "v1"}});
    prestation(QStringLiteral("mauvaise"), {{"ligne_vente_id", "2"}});
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur,
        relancer(QCoro::waitFor(erreurDe(depot().ecouterPrestations(m_f->boutique()).premier()))));
}

// Exactly the ten fields; "appareil-inconnu" on a device without identifier; no check of an existing job.
void TestPrestationRepository::creation()
{
    const QString uid = m_f->env().uid();
    const QString id = attendre(depot().creerPrestation(uid, m_f->boutique(), 2, QStringLiteral("v1")));
    const Carte doc = m_f->lireServeur(QStringLiteral("prestations/") + id);
    QStringList cles = doc.cles();
    cles.sort();
    QCOMPARE(cles, (QStringList{"appareil_id", "auteur_id", "date_debut", "date_fin", "ligne_vente_id",
                                "modif_timestamp", "notes", "statut", "total_depenses_enc", "vente_id"}));
    QCOMPARE(doc.valeur("ligne_vente_id"), Valeur(2));
    QCOMPARE(doc.valeur("vente_id"), Valeur("v1"));
    QCOMPARE(doc.valeur("statut"), Valeur("en_cours"));
    QCOMPARE(doc.valeur("total_depenses_enc"), Valeur(0));
    QVERIFY(doc.valeur("date_fin").estNul() && doc.valeur("notes").estNul());
    QVERIFY(doc.valeur("date_debut").estHorodatage());
    QCOMPARE(doc.valeur("auteur_id"), Valeur(uid));
    QCOMPARE(doc.valeur("appareil_id"), Valeur("0f1e2d3c-4b5a-4697-8877-665544332211"));

    AppareilIdService::definirPourTests(std::nullopt);
    const QString autre = attendre(depot().creerPrestation(uid, m_f->boutique(), 2, QStringLiteral("v1")));
    QVERIFY(autre != id);
    QCOMPARE(m_f->lireServeur(QStringLiteral("prestations/") + autre).valeur("appareil_id"),
             Valeur("appareil-inconnu"));
    QCOMPARE(m_f->compter(QStringLiteral("prestations")), 2);
}

// None while the document does not exist, then the job as soon as it does.
void TestPrestationRepository::suiviUnique()
{
    // Declared before the subscription and so destroyed after it: the callback writes into this
    // list by reference.
    QList<std::optional<AppPrestation>> recus;
    const Abonnement a = depot()
                             .ecouterPrestationUnique(m_f->boutique(), QStringLiteral("p1"))
                             .ecouter([&recus](const std::optional<AppPrestation>& p) { recus.append(p); });
    QTRY_VERIFY(!recus.isEmpty());
    QVERIFY(!recus.last());
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}});
    QTRY_VERIFY(recus.last() && recus.last()->venteId == QLatin1String("v1"));
}

// 150 and 100 linked: frozen at 250 by the backend; closing again from another operation is refused.
void TestPrestationRepository::cloture()
{
    prestation(QStringLiteral("p1"), {{"vente_id", "v1"}, {"statut", "en_cours"}, {"total_depenses_enc", 0}});
    // c3 has the right id with another type, and c4 the right type with another id. Both must be
    // left out: with c3 the total would be 320, with c4 it would be 280.
    for (const auto& [id, montant, type, lien] :
         {std::tuple("c1", 150, "prestation", "p1"), std::tuple("c2", 100, "prestation", "p1"),
          std::tuple("c3", 70, "reception", "p1"), std::tuple("c4", 30, "prestation", "p2")})
        m_f->ecrire(QStringLiteral("charges/") + QString::fromLatin1(id), {{"libelle", id},
                                                                           {"montant_enc", montant},
                                                                           {"document_lie_type", type},
                                                                           {"document_lie_id", lien}});
    AppareilIdService::definirPourTests(std::nullopt);
    attendre(depot().cloturerPrestation(m_f->boutique(), QStringLiteral("p1")));
    const Carte doc = m_f->lireServeur(QStringLiteral("prestations/p1"));
    QCOMPARE(doc.valeur("statut"), Valeur("terminee"));
    QCOMPARE(doc.valeur("total_depenses_enc"), Valeur(250));
    QVERIFY(doc.valeur("date_fin").estHorodatage());
    QCOMPARE(doc.valeur("appareil_id"), Valeur("appareil-inconnu"));

    const PrestationRepository autreKit(m_f->env().autreClient().documents());
    QCOMPARE(echec(autreKit.cloturerPrestation(m_f->boutique(), QStringLiteral("p1"))),
             QStringLiteral("Cette prestation est déjà clôturée."));
    // The whole document is compared, so the refused closing must leave the end date and the total
    // as they were.
    QCOMPARE(m_f->lireServeur(QStringLiteral("prestations/p1")), doc);
}

// An employee without gerer_prestations, in a shop he does not own.
void TestPrestationRepository::clotureRefusee()
{
    prestation(QStringLiteral("p1"), {{"statut", "en_cours"}});
    m_f->devenirEmploye(Carte{{"gerer_prestations", false}, {"voir_contrats", true}},
                        QStringLiteral("services_rdv"));
    // The shop gets another owner and another member list, so that ownership cannot grant what the
    // missing right refuses.
    m_f->env().ecrireSurServeur(
        QStringLiteral("boutiques/") + m_f->boutique(),
        {{"proprietaire_uid", "quelqu-un"}, {"membres_ids", Liste{Valeur("quelqu-un")}}});
    try {
        attendre(depot().cloturerPrestation(m_f->boutique(), QStringLiteral("p1")));
        // Reached if nothing was thrown; QFAIL records the failure and leaves the function. An
        // exception of another type is not caught here and fails the case too.
        QFAIL("closed");
    } catch (const ErreurFonctionServeur& e) {
        QCOMPARE(e.code(), QStringLiteral("permission-denied"));
        QCOMPARE(e.message(), QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération."));
    }
    QCOMPARE(m_f->lireServeur(QStringLiteral("prestations/p1")).valeur("statut"), Valeur("en_cours"));
}

// The bounds of the days, only the finished jobs, latest first, with their sales (a missing one absent).
void TestPrestationRepository::terminees()
{
    const auto fini = [this](const char* id, Valeur dateFin, const char* vente,
                             const char* statut = "terminee") {
        prestation(
            QString::fromLatin1(id),
            {{"vente_id", vente}, {"statut", statut}, {"date_fin", dateFin}, {"total_depenses_enc", 10}});
    };
    // The period asked for below is 1 to 31 March. "dernierJour", one second before midnight, and
    // "premierJour", at 00:00, are inside; "lendemain", at 00:00 on 1 April, and "veille", one
    // millisecond before 1 March, are outside.
    fini("dernierJour", le(31, 3, QTime(23, 59, 59)), "v1");
    fini("lendemain", le(1, 4, QTime(0, 0)), "v1");
    fini("premierJour", le(1, 3, QTime(0, 0)), "v2");
    fini("veille", le(28, 2, QTime(23, 59, 59, 999)), "v1");
    fini("enCours", le(15, 3), "v1", "en_cours");
    fini("venteSupprimee", le(10, 3), "absente");
    fini("sansVente", le(11, 3), "");
    // A finished job without an end date cannot be placed in the period, so it must not appear.
    prestation(QStringLiteral("sansFin"), {{"vente_id", "v1"}, {"statut", "terminee"}});
    m_f->ecrire(QStringLiteral("ventes/v1"), {{"statut", "validee"}});
    m_f->ecrire(QStringLiteral("ventes/v2"), {{"statut", "annulee"}});

    // Only the calendar dates of the arguments count.
    const LecturePrestationsTerminees lues =
        attendre(depot().lirePrestationsTerminees(m_f->boutique(), QDate(2025, 3, 1), QDate(2025, 3, 31)));
    QStringList ids;
    for (const AppPrestation& p : lues.prestations)
        ids.append(p.id);
    // By end date the order is 31, 11, 10 and 1 March. A job whose sale is missing or whose sale
    // id is empty is still returned.
    QCOMPARE(ids, (QStringList{"dernierJour", "sansVente", "venteSupprimee", "premierJour"}));
    QStringList ventes = lues.ventes.keys();
    ventes.sort();
    QCOMPARE(ventes, (QStringList{"v1", "v2"}));
    QCOMPARE(lues.ventes.value("v2").valeur("statut"), Valeur("annulee"));
    QVERIFY(!lues.limiteAtteinte);
}

void TestPrestationRepository::lotsDeVentes_data()
{
    QTest::addColumn<int>("ventes");
    QTest::addColumn<QList<int>>("lots");
    QTest::newRow("30 ventes") << 30 << QList<int>{30};
    QTest::newRow("31 ventes") << 31 << QList<int>{30, 1};
    // Without an id there must be no query of the sales at all, not an empty one.
    QTest::newRow("aucune") << 0 << QList<int>{};
}

// Distinct sale ids, in batches of 30, through a relay that shows the queries.
void TestPrestationRepository::lotsDeVentes()
{
    QFETCH(int, ventes);
    QFETCH(QList<int>, lots);
    // Two jobs share each sale. With 31 sales there are 62 jobs but 31 distinct ids, hence 30 and
    // 1; without removing duplicates the batches would be 30, 30 and 2.
    for (int i = 0; i < ventes; ++i)
        for (const char* suffixe : {"a", "b"})
            prestation(
                QStringLiteral("p%1%2").arg(i).arg(QString::fromLatin1(suffixe)),
                {{"vente_id", QStringLiteral("v%1").arg(i)}, {"statut", "terminee"}, {"date_fin", le(2, 3)}});
    // A second kit talks to the backend through the relay, while the jobs were written through the
    // fixture, outside it. relais and stockage are declared before kit and so are destroyed after
    // it.
    ProxyCoupure relais(m_f->env().backend().options().urlBackend);
    OptionsCloud options = m_f->env().backend().options();
    options.urlBackend = QUrl(relais.racine());
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());
    attendre(kit.auth().connecter(m_f->env().email(), QStringLiteral("secret1")));
    // The sign-in has passed through the relay too; its requests are dropped so that the record
    // holds the reading alone.
    relais.viderTrafic();
    const LecturePrestationsTerminees lues =
        attendre(PrestationRepository(kit.documents())
                     .lirePrestationsTerminees(m_f->boutique(), QDate(2025, 3, 1), QDate(2025, 3, 31)));
    QCOMPARE(lecturesVentes(relais.traficRecu()), lots);
    QCOMPARE(int(lues.prestations.size()), 2 * ventes);
    // The sales themselves were not written: the queries are sent all the same and find nothing.
    QCOMPARE(int(lues.ventes.size()), 0);
}

// 500 job documents, finished or not, set the limit flag; 499 do not.
void TestPrestationRepository::limite()
{
    // Odd numbers are finished: 249 of the 499, against 250 in progress. i % 28 keeps the end
    // dates between 1 and 28 March, inside the period.
    for (int i = 0; i < 499; ++i)
        prestation(QStringLiteral("p%1").arg(i),
                   {{"statut", i % 2 ? "terminee" : "en_cours"}, {"date_fin", le(1 + i % 28, 3)}});
    const auto lire = [this] {
        return attendre(
            depot().lirePrestationsTerminees(m_f->boutique(), QDate(2025, 3, 1), QDate(2025, 3, 31)));
    };
    QVERIFY(!lire().limiteAtteinte);
    // The 500th document is in progress, so the finished jobs stay at 249 while the flag changes:
    // the limit counts the documents before those in progress are left out.
    prestation(QStringLiteral("p499"), {{"statut", "en_cours"}, {"date_fin", le(5, 3)}});
    const LecturePrestationsTerminees lues = lire();
    QVERIFY(lues.limiteAtteinte);
    QCOMPARE(lues.prestations.size(), 249);
}

QTEST_GUILESS_MAIN(TestPrestationRepository)
#include "test_prestation_repository.moc"
