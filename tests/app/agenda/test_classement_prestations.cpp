/*
 * Checks the ranking of services that calculerTopPrestations builds from jobs and sales, and the
 * text of a margin rate. A job points to its sale by id and to a line of it by position, so the
 * tests pair a list of jobs with a hash of sales made by the small helpers. The result comes back
 * as ranked services plus totals and counts of the jobs left out, and rangs flattens the services
 * to text so that order and amounts are compared in one go. Nothing here needs an application
 * object or an event loop.
 */
#include <QTest>

#include "app/core/utils/agenda/calculer_top_prestations.h"
#include "app/presentation/screens/agenda/top_prestations_screen.h"
#include "platform/values/valeur.h"

namespace
{

// A null id or name leaves its key out of the map, while "" stores an empty text. The grouping
// test uses both forms and expects them to end under the same key.
Carte ligne(const char* articleId, const char* nom, Valeur prix = 100, Valeur qte = 1)
{
    Carte l{{"prix_unitaire", prix}, {"qte", qte}};
    if (articleId)
        l.inserer("article_id", articleId);
    if (nom)
        l.inserer("nom_article", nom);
    return l;
}

Carte vente(Liste lignes, const char* statut = "validee")
{
    return Carte{{"statut", statut}, {"lignes", std::move(lignes)}};
}

// The first field is "p" for all jobs, so what tells them apart is the sale id and the line
// position.
PrestationBrute job(const char* vente, qint64 position, Nombre depenses = 0, const char* statut = "terminee")
{
    return PrestationBrute{QStringLiteral("p"), QString::fromLatin1(vente), position,
                           QString::fromLatin1(statut), depenses};
}

// name|jobs|revenue|expenses for each ranked service.
QStringList rangs(const ResultatTopPrestations& r)
{
    QStringList s;
    for (const ServiceClasse& c : r.services)
        s << c.nom + QLatin1Char('|') + QString::number(c.nombrePrestations) + QLatin1Char('|') +
                 c.revenuHtEnc.texte() + QLatin1Char('|') + c.depensesEnc.texte();
    return s;
}

} // namespace

// The ranking of services over the finished jobs and their sales, and the margin text.
class TestClassementPrestations final : public QObject
{
    Q_OBJECT

private slots:
    void classement();
    void comptes_data();
    void comptes();
    void regroupement();
    void proprietes();
    void taux_data();
    void taux();
};

// Two jobs on one article and one on another, ranked by profitability; pricing without tax in "ttc".
void TestClassementPrestations::classement()
{
    // Coupe earns 500 x 2 + 400 = 1400. Soin earns 100 in v1 and, in v3, 125 with 25 % tax
    // included, which is 125 / 1.25 = 100 without tax.
    const QHash<QString, Carte> ventes{
        {"v1", vente({ligne("coupe", "Coupe", 500, 2), ligne("soin", "Soin", 100)})},
        {"v2", vente({ligne("coupe", "Coupe", 400)})},
        {"v3", Carte{{"statut", "validee"},
                     {"avec_tva", true},
                     {"mode_prix", "ttc"},
                     {"lignes",
                      Liste{Valeur(Carte{
                          {"article_id", "soin"}, {"prix_unitaire", 125}, {"qte", 1}, {"taux_tva", 25}})}}}}};
    // The last job is still in progress: its 999 must stay out of the expenses, which are 250 + 20
    // + 100 + 0 = 370.
    const ResultatTopPrestations r =
        calculerTopPrestations({job("v1", 0, 250), job("v1", 1, 20), job("v2", 0, 100), job("v3", 0, 0),
                                job("v1", 0, 999, "en_cours")},
                               ventes);
    // Coupe leads with 1400 - 350 = 1050 against 200 - 20 = 180 for Soin. The text "200.0" keeps
    // the decimal brought in by the division for tax, whereas a sum of whole numbers has none.
    QCOMPARE(rangs(r), (QStringList{"Coupe|2|1400|350", "Soin|2|200.0|20"}));
    QCOMPARE(r.nombreRetenues, 4);
    QCOMPARE(r.revenuHtTotalEnc.versReel(), 1600.0);
    QCOMPARE(r.depensesTotalesEnc.versReel(), 370.0);
    QCOMPARE(r.rentabiliteTotale().versReel(), 1230.0);
    // The job in progress counts neither as ignored nor as excluded.
    QCOMPARE(r.nombreIgnorees + r.nombreExclues, 0);
}

void TestClassementPrestations::comptes_data()
{
    QTest::addColumn<PrestationBrute>("prestation");
    QTest::addColumn<int>("ignorees");
    QTest::addColumn<int>("exclues");
    QTest::newRow("vente annulée, ligne présente") << job("annulee", 0, 50) << 0 << 1;
    QTest::newRow("vente supprimée") << job("absente", 0, 50) << 1 << 0;
    QTest::newRow("ligne au-delà de la fin") << job("v1", 1, 50) << 1 << 0;
    // The sale has one line, so position 3 is past its end. The job is ignored although the sale
    // is cancelled: the range is checked before the sale's statut.
    QTest::newRow("ligne au-delà, vente annulée") << job("annulee", 3, 50) << 1 << 0;
    QTest::newRow("position négative") << job("v1", -1, 50) << 1 << 0;
    QTest::newRow("lignes qui ne sont pas une liste") << job("sansLignes", 0, 50) << 1 << 0;
    QTest::newRow("ligne qui n'est pas une carte") << job("ligneTexte", 0, 50) << 1 << 0;
    // Here the cancelled statut wins: it is looked at before the type of the line.
    QTest::newRow("ligne non carte, vente annulée") << job("ligneTexteAnnulee", 0, 50) << 0 << 1;
    // The missing sale would count as ignored, so the 0 shows that the job's own statut is checked
    // first.
    QTest::newRow("prestation en cours") << job("absente", 0, 50, "en_cours") << 0 << 0;
}

// A job left out is counted in the listed order and reaches no total.
void TestClassementPrestations::comptes()
{
    QFETCH(PrestationBrute, prestation);
    QFETCH(int, ignorees);
    QFETCH(int, exclues);
    const QHash<QString, Carte> ventes{{"v1", vente({ligne("a", "A")})},
                                       {"annulee", vente({ligne("a", "A")}, "annulee")},
                                       {"sansLignes", Carte{{"statut", "validee"}, {"lignes", "x"}}},
                                       {"ligneTexte", vente({Valeur("x")})},
                                       {"ligneTexteAnnulee", vente({Valeur("x")}, "annulee")}};
    const ResultatTopPrestations r = calculerTopPrestations({prestation}, ventes);
    QCOMPARE(r.nombreIgnorees, ignorees);
    QCOMPARE(r.nombreExclues, exclues);
    QCOMPARE(r.nombreRetenues, 0);
    QVERIFY(r.services.isEmpty());
    // The job carries 50 of expenses, which must not leak into the total.
    QCOMPARE(r.depensesTotalesEnc.versReel(), 0.0);
}

// The key is article_id, else the name; a later name fills an empty one; without a name the key is shown.
void TestClassementPrestations::regroupement()
{
    const QHash<QString, Carte> ventes{
        {"v", vente({ligne(nullptr, "Massage", 300), ligne(nullptr, "Massage", 200), ligne("x1", nullptr, 50),
                     ligne("x1", "Épilation", 60), ligne("x2", nullptr, 40), ligne("", nullptr, 30),
                     ligne(nullptr, nullptr, 20)})}};
    QList<PrestationBrute> jobs;
    for (int i = 0; i < 7; ++i)
        jobs.append(job("v", i));
    // Both Massage lines share their name as key: 300 + 200 = 500. The x1 lines give 50 + 60 = 110
    // under the name found on the second one. An empty id and a missing one, both without a name,
    // meet under the empty key: 30 + 20 = 50. x2 has no name and shows its id.
    QCOMPARE(rangs(calculerTopPrestations(jobs, ventes)),
             (QStringList{"Massage|2|500|0", "Épilation|2|110|0", "|2|50|0", "x2|1|40|0"}));
}

// 900 of revenue and 250 of expenses over 2 jobs; a revenue of 0 has no margin rate.
void TestClassementPrestations::proprietes()
{
    // The profit is 900 - 250 = 650, so the mean per job is 650 / 2 = 325.
    const ServiceClasse s{QStringLiteral("Coupe"), 2, Nombre(900), Nombre(250)};
    QCOMPARE(s.rentabilite().versReel(), 650.0);
    QCOMPARE(s.rentabiliteMoyenne(), 325.0);
    QCOMPARE(s.tauxMarge().value(), 650.0 / 900);
    // With 0 jobs the mean is 0 instead of a division by zero, even though the expenses of 40 make
    // the profit negative.
    const ServiceClasse vide{QStringLiteral("X"), 0, Nombre(0), Nombre(40)};
    QVERIFY(!vide.tauxMarge());
    QCOMPARE(vide.rentabiliteMoyenne(), 0.0);
}

void TestClassementPrestations::taux_data()
{
    QTest::addColumn<std::optional<double>>("taux");
    QTest::addColumn<QString>("texte");
    QTest::newRow("sans revenu") << std::optional<double>() << "n/a";
    // 12.5 rounds away from zero, to 13 here and to -13 in the next row.
    QTest::newRow("0,125") << std::optional(0.125) << "13 %";
    QTest::newRow("-0,125") << std::optional(-0.125) << "-13 %";
    QTest::newRow("0,7222") << std::optional(650.0 / 900) << "72 %";
    // -0.1 % rounds to zero and must lose its minus sign.
    QTest::newRow("-0,001") << std::optional(-0.001) << "0 %";
}

void TestClassementPrestations::taux()
{
    QFETCH(std::optional<double>, taux);
    QFETCH(QString, texte);
    // The formatter is static, so no screen has to be built for it.
    QCOMPARE(TopPrestationsScreen::_formaterTaux(taux), texte);
}

QTEST_APPLESS_MAIN(TestClassementPrestations)
#include "test_classement_prestations.moc"
