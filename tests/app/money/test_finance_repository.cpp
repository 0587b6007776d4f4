#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/core/repositories/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/services/resultat_partage.h"
#include "app/data/models/app_kpis_financiers.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{

QCoro::Task<int> lectureLente(int* lectures, bool echoue)
{
    ++*lectures;
    QTimer minuterie;
    minuterie.start(20);
    co_await qCoro(&minuterie, &QTimer::timeout);
    if (echoue)
        throw Erreur(QStringLiteral("lecture refusée"));
    co_return 42;
}

QDateTime jour(int j, int h = 0)
{
    return QDateTime(QDate(2024, 3, j), QTime(h, 0));
}

Valeur horodatage(const QDateTime& date)
{
    return Horodatage::depuisQDateTime(date);
}

} // namespace

// The key figures from the daily aggregates and the shared reads of one run, over the real backend; the
// reads are counted on the wire between a second device's kit and the backend.
class TestFinanceRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resultatPartage();
    void formatDate_data();
    void formatDate();
    void kpisDesJoursSemes();
    void lecturesDesJours();
    void sansArticlePhysiqueActif();
    void champMalType();
    void ventesValidees();

private:
    int lectures(const QByteArray& marque) const;
    std::shared_ptr<ContexteCalculFinance> contexte() const
    {
        return m_depot->nouveauContexte(m_f->boutique());
    }
    void agregat(const QString& cle, const Carte& champs)
    {
        m_f->ecrireDirectement(QStringLiteral("agregats_journaliers/") + cle, champs);
    }

    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<ProxyCoupure> m_relais;
    QTemporaryDir m_copie;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<FinanceRepository> m_depot;
};

void TestFinanceRepository::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_finance_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    m_relais = std::make_unique<ProxyCoupure>(m_f->backend().options().urlBackend);
    OptionsCloud options = m_f->backend().options();
    options.urlBackend = QUrl(m_relais->racine());
    options.dossierCopieLocale = m_copie.path();
    m_kit = std::make_unique<KitCloud>(options, m_stockage);
    attendre(m_kit->auth().connecter(m_f->email(), QStringLiteral("secret1")));
    m_depot = std::make_unique<FinanceRepository>(m_kit->documents());
}

void TestFinanceRepository::init()
{
    m_f->nouvelleBoutique();
    m_relais->viderTrafic();
}

// The requests of the relayed traffic that name the mark.
int TestFinanceRepository::lectures(const QByteArray& marque) const
{
    int n = 0;
    const QByteArray trafic = m_relais->traficRecu();
    for (qsizetype debut = trafic.indexOf("HTTP/1.1\r\n"); debut >= 0;
         debut = trafic.indexOf("HTTP/1.1\r\n", debut + 1)) {
        const qsizetype ligne = trafic.lastIndexOf("\n", debut) + 1;
        const qsizetype suivante = trafic.indexOf("HTTP/1.1\r\n", debut + 1);
        const QByteArray requete =
            trafic.mid(ligne, suivante < 0 ? -1 : trafic.lastIndexOf("\n", suivante) - ligne);
        n += requete.contains(marque) ? 1 : 0;
    }
    return n;
}

// Two awaiters, one read; a failure reaches both and is kept for a later one.
void TestFinanceRepository::resultatPartage()
{
    int lectures = 0;
    ResultatPartage<int> partage(lectureLente(&lectures, false));
    QCOMPARE(attendre(partage.attendre()) + attendre(partage.attendre()), 84);
    QCOMPARE(lectures, 1);

    int echecs = 0;
    ResultatPartage<int> refus(lectureLente(&echecs, true));
    const auto attendreEchec = [](ResultatPartage<int> r) -> QCoro::Task<QString> {
        try {
            co_await r.attendre();
        } catch (const Erreur& e) {
            co_return e.message();
        }
        co_return QString();
    };
    QCoro::Task<QString> premier = attendreEchec(refus);
    QCoro::Task<QString> second = attendreEchec(refus);
    QCOMPARE(attendre(std::move(premier)), QStringLiteral("lecture refusée"));
    QCOMPARE(attendre(std::move(second)), QStringLiteral("lecture refusée"));
    QVERIFY(refus.fini());
    QCOMPARE(attendre(attendreEchec(refus)), QStringLiteral("lecture refusée"));
    QCOMPARE(echecs, 1);
}

void TestFinanceRepository::formatDate_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QString>("cle");
    QTest::newRow("mars") << QDate(2024, 3, 5) << "2024-03-05";
    QTest::newRow("décembre") << QDate(2024, 12, 31) << "2024-12-31";
    QTest::newRow("an 999") << QDate(999, 1, 9) << "999-01-09";
}

void TestFinanceRepository::formatDate()
{
    QFETCH(QDate, jour);
    QFETCH(QString, cle);
    QCOMPARE(FinanceRepository::_formatDate(jour), cle);
}

// Seventeen figures from three seeded days, the expenses, the stock at cost and the balances.
void TestFinanceRepository::kpisDesJoursSemes()
{
    agregat("2024-03-04", Carte{{"ca_enc", 1000},
                                {"cogs_enc", 400},
                                {"nb_ventes", 2.7},
                                {"remises_enc", 10},
                                {"tva_collectee_enc", 192.5},
                                {"achats_enc", 300}});
    agregat("2024-03-06", Carte{{"ca_enc", 500.5},
                                {"cogs_enc", 100},
                                {"nb_ventes", 3},
                                {"avoirs_emis_enc", 50},
                                {"remboursements_creance_enc", 20},
                                {"commissions_wallet_enc", 5},
                                {"tva_reversee_enc", 100}});
    agregat("2024-03-07", Carte{{"ca_enc", 99999}});
    m_f->ecrireDirectement(
        "charges/loyer",
        Carte{{"montant_enc", 200}, {"frequence", "mensuelle"}, {"date_debut", horodatage(jour(1))}});
    m_f->ecrireDirectement("charges/cout", Carte{{"montant_enc", 70},
                                                 {"frequence", "ponctuelle"},
                                                 {"date_debut", horodatage(jour(5, 12))},
                                                 {"utilise_pour_calcul_cout", true}});
    m_f->ecrireDirectement(
        "charges/taxi",
        Carte{{"montant_enc", 15}, {"frequence", "ponctuelle"}, {"date_debut", horodatage(jour(5, 12))}});
    m_f->ecrireDirectement("articles/riz", Carte{{"type", "physique"},
                                                 {"infos_generales", Carte{{"statut", "actif"}}},
                                                 {"config_achat", Carte{{"prp_enc", 250}}}});
    m_f->ecrireDirectement("articles/vieux", Carte{{"type", "physique"},
                                                   {"infos_generales", Carte{{"statut", "archive"}}},
                                                   {"config_achat", Carte{{"prp_enc", 1000}}}});
    m_f->ecrireDirectement("articles/coupe",
                           Carte{{"type", "service"}, {"infos_generales", Carte{{"statut", "actif"}}}});
    m_f->ecrireDirectement("stocks/riz", Carte{{"qte_totale", 4}});
    m_f->ecrireDirectement("stocks/vieux", Carte{{"qte_totale", 9}});
    m_f->ecrireDirectement("stocks/coupe", Carte{{"qte_totale", 9}});
    m_f->ecrireDirectement("clients/awa", Carte{{"solde_creance_enc", 120}});
    m_f->ecrireDirectement("clients/ali", Carte{{"solde_creance_enc", 30.5}});
    m_f->ecrireDirectement("fournisseurs/f1", Carte{{"solde_dette_enc", 800}});
    Ecriture banque;
    banque.chemin = QStringLiteral("boutiques/") + m_f->boutique();
    banque.champs = Carte{{"solde_bancaire_enc", 5000}};
    banque.masque = QList<CheminChamp>{
        CheminChamp{{QStringLiteral("solde_bancaire_enc")}, QStringLiteral("solde_bancaire_enc")}};
    const QString projet = m_f->backend().options().projet;
    m_f->backend().serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {banque}); });

    const AppKpisFinanciers k = attendre(m_depot->calculerKpis(contexte(), jour(4, 9), jour(6, 23)));
    QCOMPARE(k.caEnc, Nombre(1500.5));
    QCOMPARE(k.cogsEnc, Nombre(500));
    QCOMPARE(k.margeBruteEnc, Nombre(1000.5));
    QCOMPARE(k.chargesEnc, Nombre(215));
    QCOMPARE(k.resultatNetEnc, Nombre(785.5));
    QCOMPARE(k.nbVentes, qint64(5));
    QCOMPARE(k.achatsEnc, Nombre(300));
    QCOMPARE(k.avoirsEmisEnc, Nombre(50));
    QCOMPARE(k.remboursementsCreanceEnc, Nombre(20));
    QCOMPARE(k.commissionsWalletEnc, Nombre(5));
    QCOMPARE(k.valeurStockEnc, Nombre(1000));
    QCOMPARE(k.creancesEnc, Nombre(150.5));
    QCOMPARE(k.soldeBancaireEnc, Nombre(5000));
    QCOMPARE(k.dettesEnc, Nombre(800));
    QCOMPARE(k.remisesEnc, Nombre(10));
    QCOMPARE(k.tvaCollecteeEnc, Nombre(192.5));
    QCOMPARE(k.tvaReverseeEnc, Nombre(100));
    QCOMPARE(k.tvaAReverserEnc(), Nombre(92.5));
    QCOMPARE(k.ventesTtcEnc(), Nombre(1693));
}

// One day reads its one document; an end before the start reads none; a second computation with the
// same context reads nothing.
void TestFinanceRepository::lecturesDesJours()
{
    agregat("2024-03-05", Carte{{"ca_enc", 100}});
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    QCOMPARE(attendre(m_depot->calculerKpis(c, jour(5, 8), jour(5, 20))).caEnc, Nombre(100));
    QCOMPARE(lectures("agregats_journaliers"), 1);
    QCOMPARE(lectures("agregats_journaliers/2024-03-05"), 1);
    m_relais->viderTrafic();
    QCOMPARE(attendre(m_depot->calculerKpis(c, jour(5, 8), jour(5, 20))).caEnc, Nombre(100));
    QCOMPARE(m_relais->traficRecu(), QByteArray());

    QCOMPARE(attendre(m_depot->calculerKpis(contexte(), jour(6), jour(5))).caEnc, Nombre(0));
    QCOMPARE(lectures("agregats_journaliers"), 0);
}

void TestFinanceRepository::sansArticlePhysiqueActif()
{
    m_f->ecrireDirectement("articles/coupe",
                           Carte{{"type", "service"}, {"infos_generales", Carte{{"statut", "actif"}}}});
    m_f->ecrireDirectement("stocks/coupe", Carte{{"qte_totale", 9}});
    QCOMPARE(attendre(m_depot->calculerKpis(contexte(), jour(5), jour(5))).valeurStockEnc, Nombre(0));
    QCOMPARE(lectures(R"("collectionId":"stocks")"), 0);
    QCOMPARE(lectures(R"("collectionId":"clients")"), 1);
}

void TestFinanceRepository::champMalType()
{
    agregat("2024-03-05", Carte{{"ca_enc", "mille"}});
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, attendre(m_depot->calculerKpis(contexte(), jour(5), jour(5))));
}

// One query for a window; a range inside it reads nothing and keeps only its own sales; a date that is
// not a timestamp is never returned.
void TestFinanceRepository::ventesValidees()
{
    m_f->ecrireDirectement("ventes/v1", Carte{{"statut", "validee"}, {"date", horodatage(jour(2, 10))}});
    m_f->ecrireDirectement("ventes/v2", Carte{{"statut", "validee"}, {"date", horodatage(jour(5, 10))}});
    m_f->ecrireDirectement("ventes/v3", Carte{{"statut", "annulee"}, {"date", horodatage(jour(5, 11))}});
    m_f->ecrireDirectement("ventes/v4", Carte{{"statut", "validee"}, {"date", 1709632800}});
    const std::shared_ptr<ContexteCalculFinance> c = contexte();
    QCoro::Task<QList<InstantaneDocument>> mois = c->ventesValidees(jour(1), jour(31, 23));
    QCoro::Task<QList<InstantaneDocument>> semaine = c->ventesValidees(jour(4), jour(10));
    QCOMPARE(attendre(std::move(mois)).size(), 2);
    const QList<InstantaneDocument> courtes = attendre(std::move(semaine));
    QCOMPARE(courtes.size(), 1);
    QCOMPARE(courtes.front().id(), QStringLiteral("v2"));
    QCOMPARE(lectures(R"("collectionId":"ventes")"), 1);
}

QTEST_GUILESS_MAIN(TestFinanceRepository)
#include "test_finance_repository.moc"
