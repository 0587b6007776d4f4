/*
 * Checks the totals block of a sale and the conversions to amounts before tax that go with it. The
 * recap turns totals and a breakdown by rate into labelled rows, which lignes flattens to one
 * string so that order, amounts and flags are compared together. The other tests compute the
 * amount before tax of a line, of the global discount and of the line discounts, reading sale
 * documents in which fields may be missing or of the wrong type. The last test runs cases supplied
 * by a shared helper through those same functions.
 */
#include <cmath>

#include <QTest>

#include "app/core/utils/ventes/ca_ht_utils.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/support/cas_ht_vente.h"

namespace
{

// "libellé=montant[G][D]" per row, joined by " | ".
QString lignes(const QList<LigneRecapTotaux>& recap)
{
    // Amounts are written with texto(), so an integer 500 and a real 500.0 give different strings
    // and a change of number kind makes a row fail.
    QStringList t;
    for (const LigneRecapTotaux& l : recap) {
        t << l.libelle + QLatin1Char('=') + l.montant.texte() + (l.gras ? QStringLiteral("[G]") : QString()) +
                 (l.deduction ? QStringLiteral("[D]") : QString());
    }
    return t.join(QStringLiteral(" | "));
}

// A null argument leaves the key out altogether, which is how the rows test a missing rate or a
// missing VAT amount. base_ht is always 0.0, and no expected row shows it.
Valeur entree(Valeur taux, Valeur montant)
{
    Carte c;
    if (!taux.estNul())
        c.inserer(QStringLiteral("taux"), taux);
    if (!montant.estNul())
        c.inserer(QStringLiteral("montant_tva"), montant);
    c.inserer(QStringLiteral("base_ht"), 0.0);
    return Valeur(c);
}

// The arguments are Valeur so that a test can pass an integer, a real or, in typesFaux, a text as
// the rate.
Valeur ligne(Valeur prix, Valeur qte, Valeur remise, Valeur taux)
{
    return Valeur(Carte{{"prix_unitaire", prix}, {"qte", qte}, {"remise_ligne", remise}, {"taux_tva", taux}});
}

} // namespace

class TestRecapTotaux final : public QObject
{
    Q_OBJECT

private slots:
    void recap_data();
    void recap();
    void recapEntreeFausse();
    void prixUnitaire();
    void htLigne();
    void remiseGlobaleHt_data();
    void remiseGlobaleHt();
    void remisesLignesHt();
    void typesFaux();
    void casPartagesAvecLeBackend_data();
    void casPartagesAvecLeBackend();
};

void TestRecapTotaux::recap_data()
{
    QTest::addColumn<bool>("avecTva");
    QTest::addColumn<std::optional<Nombre>>("base");
    QTest::addColumn<Nombre>("tva");
    QTest::addColumn<Nombre>("remise");
    QTest::addColumn<Nombre>("ttc");
    QTest::addColumn<Liste>("parTaux");
    QTest::addColumn<QString>("attendu");

    const std::optional<Nombre> aucune;
    QTest::newRow("TVA, sans remise, un taux")
        << true << std::optional<Nombre>(1000.0) << Nombre(180.0) << Nombre(0) << Nombre(1180.0)
        << Liste{entree(18, 180.0)} << "Total HT=1000.0 | TVA 18 %=180.0 | Total TTC=1180.0[G]";
    // The discount is announced as already deducted: it carries no [D] and 2200 is shown as given.
    // The rate 18.0 prints as 18, 5.5 takes a decimal comma, and the missing VAT amount prints as
    // 0.
    QTest::newRow("TVA, remise, deux taux dont 0 et taux réels")
        << true << std::optional<Nombre>(2200.0) << Nombre(317.0) << Nombre(300.0) << Nombre(2517.0)
        << Liste{entree(0, 0.0), entree(18.0, 317.0), entree(5.5, Valeur())}
        << "Remise globale (déjà déduite)=300.0 | Total HT=2200.0 | TVA 0 %=0.0 | TVA 18 %=317.0 | TVA 5,5 "
           "%=0"
           " | Total TTC=2517.0[G]";
    QTest::newRow("TVA, répartition vide, TVA nulle")
        << true << std::optional<Nombre>(500) << Nombre(0) << Nombre(0) << Nombre(500) << Liste{}
        << "Total HT=500 | Total TTC=500[G]";
    // Without a breakdown the VAT still has to appear, or 1000 and 1180 would not add up on the
    // receipt; the single row then names no rate. In the row above, a VAT of 0 is left out.
    QTest::newRow("TVA, répartition vide, TVA non nulle: une ligne TVA")
        << true << std::optional<Nombre>(1000) << Nombre(180) << Nombre(0) << Nombre(1180) << Liste{}
        << "Total HT=1000 | TVA=180 | Total TTC=1180[G]";
    // When the base is unknown, the total including tax takes its place, rather than 0 or no row.
    QTest::newRow("TVA, base absente: le TTC") << true << aucune << Nombre(0) << Nombre(0) << Nombre(700)
                                               << Liste{} << "Total HT=700 | Total TTC=700[G]";
    QTest::newRow("TVA, taux absent compte pour 0")
        << true << std::optional<Nombre>(10) << Nombre(1) << Nombre(0) << Nombre(11)
        << Liste{entree(Valeur(), 1)} << "Total HT=10 | TVA 0 %=1 | Total TTC=11[G]";
    QTest::newRow("TVA, remise négative non montrée")
        << true << std::optional<Nombre>(1000) << Nombre(0) << Nombre(-50) << Nombre(1000) << Liste{}
        << "Total HT=1000 | Total TTC=1000[G]";
    // The subtotal is not passed in; it is rebuilt as 4500 + 500 = 5000. Here the discount is
    // marked as a deduction because it really leads from one total to the other.
    QTest::newRow("sans TVA, remise 500, TTC 4500")
        << false << aucune << Nombre(0) << Nombre(500) << Nombre(4500) << Liste{}
        << "Sous-total=5000 | Remise=500[D] | Total=4500[G]";
    QTest::newRow("sans TVA, sans remise")
        << false << aucune << Nombre(0) << Nombre(0) << Nombre(4500) << Liste{} << "Total=4500[G]";
    // A negative discount counts as none: there is no subtotal either, and the total stays at 120.
    QTest::newRow("sans TVA, remise négative non montrée")
        << false << aucune << Nombre(0) << Nombre(-20) << Nombre(120) << Liste{} << "Total=120[G]";
}

void TestRecapTotaux::recap()
{
    QFETCH(bool, avecTva);
    QFETCH(std::optional<Nombre>, base);
    QFETCH(Nombre, tva);
    QFETCH(Nombre, remise);
    QFETCH(Nombre, ttc);
    QFETCH(Liste, parTaux);
    QFETCH(QString, attendu);
    QCOMPARE(lignes(construireRecapTotaux(avecTva, base, tva, remise, ttc, parTaux)), attendu);
}

void TestRecapTotaux::recapEntreeFausse()
{
    // An entry that is not a map, or a rate given as text, throws instead of being skipped, as
    // skipping it would print a recap with VAT missing.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, construireRecapTotaux(true, Nombre(1), Nombre(0), Nombre(0),
                                                                 Nombre(1), Liste{Valeur("18")}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, construireRecapTotaux(true, Nombre(1), Nombre(0), Nombre(0),
                                                                 Nombre(1), Liste{entree("18", 1)}));
}

void TestRecapTotaux::prixUnitaire()
{
    // Without VAT the label has no suffix, whatever the price mode. With VAT, any mode other than
    // "ttc" reads as HT.
    QCOMPARE(libellePrixUnitaire(false, QStringLiteral("ttc")), QStringLiteral("P.U."));
    QCOMPARE(libellePrixUnitaire(true, QStringLiteral("ttc")), QStringLiteral("P.U. TTC"));
    QCOMPARE(libellePrixUnitaire(true, QStringLiteral("ht")), QStringLiteral("P.U. HT"));
    QCOMPARE(libellePrixUnitaire(true, QStringLiteral("autre")), QStringLiteral("P.U. HT"));
}

void TestRecapTotaux::htLigne()
{
    const QString ttc = QStringLiteral("ttc");
    // 1000 × 2 − 100 = 1900: the discount applies to the whole line, not to each unit, and in "ht"
    // mode the rate plays no part.
    QCOMPARE(htDeLigne(true, QStringLiteral("ht"), 1000, 2, 100, 18).texte(), QStringLiteral("1900"));
    QCOMPARE(htDeLigne(false, ttc, 1180, 1, 0, 18).texte(), QStringLiteral("1180"));
    // In "ttc" mode with VAT, the tax is taken out by dividing by 1 + 18 / 100, which gives about
    // 1000.
    QCOMPARE(htDeLigne(true, ttc, 1180, 1, 0, 18).versReel(), 1180 / 1.18);

    const Carte venteHt{{"avec_tva", true}, {"mode_prix", "ht"}};
    // The same calculation read from documents: price, quantity, discount and rate come from the
    // line, avec_tva and mode_prix from the sale.
    const Carte l = ligne(1000, 2, 100, 18).carte();
    QCOMPARE(htDeLigneDeVente(l, venteHt).texte(), QStringLiteral("1900"));
    const Carte venteTtc{{"avec_tva", true}, {"mode_prix", "ttc"}};
    QCOMPARE(htDeLigneDeVente(ligne(1180, 1, 0, 18).carte(), venteTtc).versReel(), 1180 / 1.18);
    // avec_tva missing (or not a boolean true): no division; mode_prix missing: "ht".
    QCOMPARE(htDeLigneDeVente(ligne(1180, 1, 0, 18).carte(), Carte{{"mode_prix", "ttc"}}).texte(),
             QStringLiteral("1180"));
    QCOMPARE(
        htDeLigneDeVente(ligne(1180, 1, 0, 18).carte(), Carte{{"avec_tva", "true"}, {"mode_prix", "ttc"}})
            .texte(),
        QStringLiteral("1180"));
    QCOMPARE(htDeLigneDeVente(ligne(1180, 1, 0, 18).carte(), Carte{{"avec_tva", true}}).texte(),
             QStringLiteral("1180"));
    // Missing line values are 0.
    QCOMPARE(htDeLigneDeVente(Carte{{"prix_unitaire", 50}}, venteTtc).texte(), QStringLiteral("0.0"));
    // With no discount and no rate on the line, 50 × 3 stays the integer 150, whereas the "ttc"
    // sale above yields the real 0.0.
    QCOMPARE(htDeLigneDeVente(Carte{{"prix_unitaire", 50}, {"qte", 3}}, venteHt).texte(),
             QStringLiteral("150"));
}

void TestRecapTotaux::remiseGlobaleHt_data()
{
    QTest::addColumn<Carte>("vente");
    QTest::addColumn<double>("attendu");

    const Liste deuxTaux{ligne(1180, 1, 0, 18), ligne(1050, 1, 0, 5)};
    // The discount is shared in proportion to the lines: 223 is a tenth of 1180 + 1050 = 2230, so
    // 118 falls at 18 % and 105 at 5 %. Each share is divided by its own rate, giving 100 + 100.
    QTest::newRow("ttc, 1180 @18 et 1050 @5, remise 223: 200")
        << Carte{{"avec_tva", true}, {"mode_prix", "ttc"}, {"remise_globale", 223}, {"lignes", deuxTaux}}
        << 118 / 1.18 + 105 / 1.05;
    QTest::newRow("ht: la remise telle quelle")
        << Carte{{"avec_tva", true}, {"mode_prix", "ht"}, {"remise_globale", 223}, {"lignes", deuxTaux}}
        << 223.0;
    QTest::newRow("avec_tva absent: telle quelle")
        << Carte{{"mode_prix", "ttc"}, {"remise_globale", 223}, {"lignes", deuxTaux}} << 223.0;
    QTest::newRow("sans lignes: telle quelle")
        << Carte{{"avec_tva", true}, {"mode_prix", "ttc"}, {"remise_globale", 50}} << 50.0;
    // The line is worth 10 − 20 = −10. Shares of a total that is zero or negative make no sense,
    // so the discount is kept as it stands.
    QTest::newRow("total des lignes <= 0: telle quelle") << Carte{{"avec_tva", true},
                                                                  {"mode_prix", "ttc"},
                                                                  {"remise_globale", 50},
                                                                  {"lignes", Liste{ligne(10, 1, 20, 18)}}}
                                                         << 50.0;
    QTest::newRow("remise absente: 0")
        << Carte{{"avec_tva", true}, {"mode_prix", "ttc"}, {"lignes", deuxTaux}} << 0.0;
    // An integer 18 and a real 18.0 must act as the same rate: 118 over 500 + 680 gives 118 / 1.18
    // = 100.
    QTest::newRow("deux lignes au même taux (18 et 18.0)")
        << Carte{{"avec_tva", true},
                 {"mode_prix", "ttc"},
                 {"remise_globale", 118},
                 {"lignes", Liste{ligne(500, 1, 0, 18), ligne(680, 1, 0, 18.0)}}}
        << 100.0;
}

void TestRecapTotaux::remiseGlobaleHt()
{
    QFETCH(Carte, vente);
    QFETCH(double, attendu);
    const double r = remiseGlobaleHtVente(vente).versReel();
    // The shares come from divisions, hence the tolerance. The message prints 17 digits, enough to
    // tell any two doubles apart.
    QVERIFY2(std::fabs(r - attendu) < 1e-9, qPrintable(QString::number(r, 'g', 17)));
}

void TestRecapTotaux::remisesLignesHt()
{
    const Liste lignesVente{ligne(1180, 1, 118, 18), ligne(1050, 1, 105, 5), ligne(10, 1, 3, 0)};
    const Carte ttc{{"avec_tva", true}, {"mode_prix", "ttc"}, {"lignes", lignesVente}};
    // Each line's discount is converted at its own rate: 118 / 1.18 + 105 / 1.05 + 3 = 203, the
    // line at 0 % staying whole.
    QVERIFY(std::fabs(remisesLignesHtVente(ttc).versReel() - 203) < 1e-9);
    const Carte ht{{"avec_tva", true}, {"mode_prix", "ht"}, {"lignes", lignesVente}};
    // In "ht" mode the discounts are simply added, 118 + 105 + 3, and remain an exact integer. A
    // sale without lines gives 0.
    QCOMPARE(remisesLignesHtVente(ht).texte(), QStringLiteral("226"));
    QCOMPARE(remisesLignesHtVente(Carte{}).texte(), QStringLiteral("0"));
}

void TestRecapTotaux::typesFaux()
{
    const Carte vente{{"avec_tva", true}, {"mode_prix", "ttc"}};
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, htDeLigneDeVente(Carte{{"prix_unitaire", "10"}}, vente));
    // The discount's type is checked even though this sale has no VAT and no lines, so it would
    // have been returned as it stands.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, remiseGlobaleHtVente(Carte{{"remise_globale", "10"}}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             remiseGlobaleHtVente(Carte{{"avec_tva", true},
                                                        {"mode_prix", "ttc"},
                                                        {"remise_globale", 10},
                                                        {"lignes", Liste{ligne(10, 1, 0, "18")}}}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, remisesLignesHtVente(Carte{{"lignes", "aucune"}}));
    // A wrong mode_prix throws even with an empty line: the sale's fields are checked whatever the
    // line contains.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, htDeLigneDeVente(Carte{}, Carte{{"mode_prix", 3}}));
}

void TestRecapTotaux::casPartagesAvecLeBackend_data()
{
    QTest::addColumn<int>("indice");
    // The rows carry an index rather than the case itself, so CasHtVente need not be a type Qt
    // Test can store in a column.
    const QList<CasHtVente> cas = casHtVente();
    for (int i = 0; i < cas.size(); ++i)
        QTest::newRow(cas[i].nom) << i;
}

void TestRecapTotaux::casPartagesAvecLeBackend()
{
    QFETCH(int, indice);
    // The list is built again here, so the index holds only if casHtVente returns its cases in the
    // same order each time. The case is copied because that list is a temporary.
    const CasHtVente c = casHtVente()[indice];
    // Adds up the lines one by one, as the shared case gives a single total before tax for them.
    // This local variable hides the lignes function above.
    double lignes = 0;
    for (const Valeur& l : c.vente.valeur("lignes").liste())
        lignes += htDeLigneDeVente(l.carte(), c.vente).versReel();
    QVERIFY(std::fabs(lignes - c.htDesLignes) < 1e-9);
    QVERIFY(std::fabs(remiseGlobaleHtVente(c.vente).versReel() - c.remiseGlobale) < 1e-9);
    QVERIFY(std::fabs(remisesLignesHtVente(c.vente).versReel() - c.remisesLignes) < 1e-9);
}

QTEST_APPLESS_MAIN(TestRecapTotaux)
#include "test_recap_totaux.moc"
