/*
 * Reads sale summaries from documents and checks the stored fields together with two derived
 * values, the number to display and the amount really paid. An empty document pins the defaults, a
 * partly filled one the conversions and sums, and wrongly typed ones the refusal by ErreurValeur.
 * The slots are independent and need no application object.
 */
#include <QTest>

#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"

class TestAppVenteResume final : public QObject
{
    Q_OBJECT

private slots:
    void valeursParDefaut();
    void lectureComplete();
    void mauvaisType();
};

void TestAppVenteResume::valeursParDefaut()
{
    const AppVenteResume v = AppVenteResume::depuisFirestore("v1", Carte{});
    QCOMPARE(v.id, QStringLiteral("v1"));
    QCOMPARE(v.numFacture, QString());
    QCOMPARE(v.statut, QStringLiteral("validee"));
    QCOMPARE(v.modePrix, QStringLiteral("ht"));
    QCOMPARE(v.statutLivraison, QStringLiteral("livre"));
    QVERIFY(!v.avecTva && v.afficherNotesFacture && !v.enAttente);
    QVERIFY(!v.baseHt && !v.date && !v.clientEstDivers);
    // With neither a final nor a provisional number, a dash is displayed.
    QCOMPARE(v.numeroAffiche(), QStringLiteral("—"));
    QCOMPARE(v.montantReellementPaye().texte(), QStringLiteral("0"));
}

void TestAppVenteResume::lectureComplete()
{
    const AppVenteResume v = AppVenteResume::depuisFirestore(
        "v2", Carte{{"num_facture_provisoire", "P-3"},
                    {"base_ht", 8475.5},
                    {"date", Horodatage(1709622240, 0)},
                    {"afficher_notes_facture", false},
                    {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 6000}}, Carte{{"mode", "cb"}},
                                        Carte{{"montant", 2.5}}}}});
    QCOMPARE(v.numeroAffiche(), QStringLiteral("P-3"));
    QCOMPARE(v.baseHt->texte(), QStringLiteral("8475.5"));
    // The stored instant comes back in local time, so the next check converts it to UTC to hold in
    // any time zone.
    QCOMPARE(v.date->timeSpec(), Qt::LocalTime);
    QCOMPARE(v.date->toUTC(), QDateTime::fromSecsSinceEpoch(1709622240, Qt::UTC));
    QVERIFY(!v.afficherNotesFacture);
    // 6000 + 0 + 2.5 = 6002.5: a payment without an amount counts as zero, and one without a mode
    // still counts.
    QCOMPARE(v.montantReellementPaye().texte(), QStringLiteral("6002.5"));
    // The final invoice number wins when both are present.
    QCOMPARE(AppVenteResume::depuisFirestore("v3",
                                             Carte{{"num_facture", "F-1"}, {"num_facture_provisoire", "P-1"}})
                 .numeroAffiche(),
             QStringLiteral("F-1"));
}

void TestAppVenteResume::mauvaisType()
{
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppVenteResume::depuisFirestore("v", Carte{{"total_ttc", "100"}}));
    // The elements of the list are checked too: a line must be a map, not a number.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppVenteResume::depuisFirestore("v", Carte{{"lignes", Liste{1}}}));
}

QTEST_APPLESS_MAIN(TestAppVenteResume)
#include "test_app_vente_resume.moc"
