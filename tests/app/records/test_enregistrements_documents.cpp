/*
 * Covers reading quotes and client orders, the rules that decide whether they can be edited or
 * converted, and the form in which a quote line is written back. Rules that depend on the date
 * receive a fixed clock, so results do not change with the day of the run. The status cases and
 * the refused types are tables filled by the _data slots. The refused documents are passed to both
 * record types, so the two readers must agree on the fields they have in common.
 */
#include <QTest>

#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// The quote and client-order records read from their documents.
class TestEnregistrementsDocuments final : public QObject
{
    Q_OBJECT

private slots:
    void devisLu();
    void statutAffiche_data();
    void statutAffiche();
    void commandeClientLue();
    void typesRefuses_data();
    void typesRefuses();
};

void TestEnregistrementsDocuments::devisLu()
{
    // An empty document gives an editable draft priced before tax, with optional values left empty
    // rather than set to zero.
    const AppDevis vide = AppDevis::depuisFirestore("d0", Carte{});
    QCOMPARE(vide.statut, QStringLiteral("brouillon"));
    QCOMPARE(vide.modePrix, QStringLiteral("ht"));
    QVERIFY(!vide.baseHt && !vide.dateCreation && !vide.typeConversion && vide.lignes.isEmpty());
    QVERIFY(vide.estModifiable());

    // The line leaves out its type, article id, reference and VAT rate, to show below what reading
    // and writing fill in.
    const Carte d{
        {"numero_devis", "D-1"},
        {"lignes",
         Liste{Carte{{"nom_article", "Riz"}, {"qte", 1.5}, {"prix_unitaire", 1000}, {"remise_ligne", 100}}}},
        {"total_ht", 1400.0},
        {"base_ht", 1400},
        {"statut", "accepte"},
        {"converti_en", Carte{{"type", "vente"}, {"id", "v9"}}}};
    const AppDevis devis = AppDevis::depuisFirestore("d1", d);
    // 1.5 × 1000 − 100 = 1400. The text ends in ".0" because the decimal quantity makes the result
    // a decimal, while the integer base_ht below stays "1400".
    QCOMPARE(devis.lignes.first().sousTotal().texte(), QStringLiteral("1400.0"));
    QCOMPARE(devis.lignes.first().type, QStringLiteral("physique"));
    QCOMPARE(devis.baseHt->texte(), QStringLiteral("1400"));
    QCOMPARE(devis.typeConversion, std::optional<QString>("vente"));
    // The quote is accepted but already carries converti_en, which blocks a second conversion. An
    // accepted quote without it is convertible, as the status table shows.
    QVERIFY(!devis.estConvertible(HorlogeFixe(QDateTime(QDate(2024, 6, 1), QTime(12, 0)))));
    // The eight keys are written in this order, including those the source document did not have.
    QCOMPARE(devis.lignes.first().versFirestore().cles(),
             (QStringList{"article_id", "nom_article", "ref_article", "qte", "prix_unitaire", "remise_ligne",
                          "type", "taux_tva"}));
}

void TestEnregistrementsDocuments::statutAffiche_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<int>("joursAvantExpiration"); // 0: no validity date; 99: today at 00:00
    QTest::addColumn<QString>("affiche");
    QTest::addColumn<bool>("convertible");
    // Expiry is worked out when the status is shown: the stored value stays "envoye" and the
    // displayed one becomes "expire".
    QTest::newRow("envoyé, expiré") << "envoye" << -1 << "expire" << false;
    QTest::newRow("envoyé, valable") << "envoye" << 3 << "envoye" << false;
    // A past date neither changes the display of an accepted quote nor prevents its conversion.
    QTest::newRow("accepté, date passée") << "accepte" << -1 << "accepte" << true;
    QTest::newRow("brouillon sans date") << "brouillon" << 0 << "brouillon" << false;
    QTest::newRow("refusé, date passée") << "refuse" << -1 << "refuse" << false;
    // Midnight is already past at the fixed noon, so a quote dated today at 00:00 shows as expired
    // during that same day.
    QTest::newRow("envoyé, valable jusqu'à aujourd'hui") << "envoye" << 99 << "expire" << false;
}

void TestEnregistrementsDocuments::statutAffiche()
{
    QFETCH(QString, statut);
    QFETCH(int, joursAvantExpiration);
    QFETCH(QString, affiche);
    QFETCH(bool, convertible);
    const QDateTime maintenant(QDate(2024, 6, 1), QTime(12, 0));
    Carte d{{"statut", statut}};
    // The marker 99 must be tested before the general case, which would otherwise add 99 days and
    // give a quote that is still valid.
    if (joursAvantExpiration == 99)
        d.inserer("date_expiration", Horodatage::depuisQDateTime(maintenant.date().startOfDay()));
    else if (joursAvantExpiration != 0)
        d.inserer("date_expiration", Horodatage::depuisQDateTime(maintenant.addDays(joursAvantExpiration)));
    const HorlogeFixe horloge(maintenant);
    const AppDevis devis = AppDevis::depuisFirestore("d1", d);
    QCOMPARE(devis.statutAffiche(horloge), affiche);
    QCOMPARE(devis.estConvertible(horloge), convertible);
}

void TestEnregistrementsDocuments::commandeClientLue()
{
    // devis_id_origine is an explicit null, which an order not made from a quote may hold without
    // being refused.
    const Carte d{{"numero_bc_client", "BCC-2024-0001"},
                  {"statut", "confirme"},
                  {"devis_id_origine", nullptr},
                  {"notes", "Livrer"},
                  {"signature_date", Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 4)))}};
    const AppBonCommandeClient bc = AppBonCommandeClient::depuisFirestore("c1", d);
    QCOMPARE(bc.numeroBcClient, QStringLiteral("BCC-2024-0001"));
    // A confirmed order can be converted but no longer edited.
    QVERIFY(bc.estConvertible() && !bc.estModifiable());
    QCOMPARE(bc.signatureDate, QDateTime(QDate(2024, 3, 5), QTime(7, 4)));
    QCOMPARE(bc.notes, std::optional<QString>("Livrer"));

    // Works on a copy, so the confirmed order differs from this one just by the two added keys,
    // and the sale id alone explains the change in estConvertible.
    Carte converti = d;
    converti.inserer("converti_en_vente_id", "v1");
    converti.inserer("remise_globale", 0.0);
    const AppBonCommandeClient vendu = AppBonCommandeClient::depuisFirestore("c2", converti);
    QVERIFY(!vendu.estConvertible());
    // A stored 0.0 keeps its decimal form, while the absent discount of the first order reads as
    // the integer 0.
    QCOMPARE(vendu.remiseGlobale.texte(), QStringLiteral("0.0"));
    QCOMPARE(bc.remiseGlobale.texte(), QStringLiteral("0"));
}

void TestEnregistrementsDocuments::typesRefuses_data()
{
    QTest::addColumn<Carte>("donnees");
    // Each row breaks one field that both record types read, since the test expects the same
    // refusal from the two of them.
    QTest::newRow("remise en texte") << Carte{{"remise_globale", "10"}};
    QTest::newRow("total_ht en texte") << Carte{{"total_ht", "1400"}};
    QTest::newRow("ligne qui n'est pas une table") << Carte{{"lignes", Liste{Valeur("Riz")}}};
    QTest::newRow("pdf_url en nombre") << Carte{{"pdf_url", 3}};
}

void TestEnregistrementsDocuments::typesRefuses()
{
    QFETCH(Carte, donnees);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppDevis::depuisFirestore("d", donnees));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppBonCommandeClient::depuisFirestore("c", donnees));
}

QTEST_APPLESS_MAIN(TestEnregistrementsDocuments)
#include "test_enregistrements_documents.moc"
