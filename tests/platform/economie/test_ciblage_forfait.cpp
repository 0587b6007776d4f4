/*
 * Pins down how a plan's targeting is read from loose data, edited, compared and summarised, and
 * how it decides whether one shop may see the plan. Small helpers build targetings and shops
 * through the same depuisDonnees readers, so the tests also go through their clean-up of the
 * input. The eligibility table then pairs a shop with a targeting and names the criterion expected
 * to fail, with an empty text for an eligible shop.
 */
#include <QTest>

#include "platform/economie/ciblage_forfait.h"
#include "platform/economie/eligibilite_forfait.h"
#include "platform/values/valeur.h"

namespace
{

Valeur liste(std::initializer_list<Valeur> valeurs)
{
    return Valeur(Liste(valeurs));
}

// Reads the map through depuisDonnees, so blanks, duplicates and wrong types in a test's lists are
// cleaned up before any check.
CiblageForfait cible(const Carte& c)
{
    return CiblageForfait::depuisDonnees(Valeur(c));
}

// The default id "b1" matters: the rows that exclude the shop list exactly this id.
BoutiqueCiblable boutique(const Carte& c, const QString& id = QStringLiteral("b1"))
{
    return BoutiqueCiblable::depuisDonnees(id, &c);
}

} // namespace

// A plan's targeting (reading, editing, comparison, summary) and its test against one shop.
class TestCiblageForfait final : public QObject
{
    Q_OBJECT

private slots:
    void lecture();
    void lecturesVides_data();
    void lecturesVides();
    void avecListe();
    void egalite();
    void conflits();
    void resume();
    void eligibilite_data();
    void eligibilite();
};

void TestCiblageForfait::lecture()
{
    // For countries, " cm " is trimmed and put in capitals, "CM" is then a duplicate, 5 is not
    // text and "" is blank, which leaves CM and SN in order of first appearance.
    const Valeur brute = liste({" cm ", "CM", 5, "", "sn"});
    QCOMPARE(cible(Carte{{"pays_inclus", brute}}).liste(QStringLiteral("pays_inclus")),
             (QStringList{QStringLiteral("CM"), QStringLiteral("SN")}));
    // Sector ids are trimmed but keep their case, so "cm" and "CM" stay two different entries.
    QCOMPARE(cible(Carte{{"secteurs_inclus", brute}}).liste(QStringLiteral("secteurs_inclus")),
             (QStringList{QStringLiteral("cm"), QStringLiteral("CM"), QStringLiteral("sn")}));
    // Written back in the targeting's own key order (table order when read).
    const CiblageForfait c =
        cible(Carte{{"boutiques_exclues", liste({"b9"})}, {"pays_inclus", liste({"cm"})}});
    // The shop list was given first, yet the country key is written first: the output order does
    // not follow the input.
    QCOMPARE(c.versFirestore().cles(),
             (QStringList{QStringLiteral("pays_inclus"), QStringLiteral("boutiques_exclues")}));
    QCOMPARE(c.versFirestore().valeur(QStringLiteral("pays_inclus")), liste({"CM"}));
}

// Bad shapes that must read as no targeting at all instead of raising an error: a text where a
// list is due, an unknown key, blank entries, a root that is not a map, and no value.
void TestCiblageForfait::lecturesVides_data()
{
    QTest::addColumn<Valeur>("valeur");
    QTest::newRow("pays_inclus en texte") << Valeur(Carte{{"pays_inclus", "CM"}});
    QTest::newRow("clé inconnue seule") << Valeur(Carte{{"villes", liste({"Douala"})}});
    QTest::newRow("listes de blancs") << Valeur(Carte{{"pays_inclus", liste({" ", ""})}});
    QTest::newRow("ciblage en texte") << Valeur("CM");
    QTest::newRow("ciblage en nombre") << Valeur(3);
    QTest::newRow("absent") << Valeur();
}

void TestCiblageForfait::lecturesVides()
{
    QFETCH(Valeur, valeur);
    const CiblageForfait c = CiblageForfait::depuisDonnees(valeur);
    QVERIFY(c.estVide());
    // An unreadable targeting must equal the empty one, and writing it back gives an empty map, so
    // no key with an empty list is left behind.
    QCOMPARE(c, CiblageForfait::vide());
    QVERIFY(c.versFirestore().estVide());
}

void TestCiblageForfait::avecListe()
{
    const CiblageForfait un = cible(Carte{{"pays_inclus", liste({"CM"})}});
    // An empty list removes the criterion, after which the plan is open to every shop again.
    const CiblageForfait vide = un.avecListe(QStringLiteral("pays_inclus"), {});
    QVERIFY(vide.estVide());
    QCOMPARE(vide.resume(), QStringLiteral("Proposé à toutes les boutiques."));
    // An unknown key changes nothing; the result equals the targeting it started from.
    QCOMPARE(un.avecListe(QStringLiteral("villes"), {QStringLiteral("Douala")}), un);
    // The edited list gets the same clean-up as a list that is read: " sn " and "SN" become a
    // single "SN".
    const CiblageForfait deux =
        un.avecListe(QStringLiteral("pays_exclus"), {QStringLiteral(" sn "), QStringLiteral("SN")});
    QCOMPARE(deux.liste(QStringLiteral("pays_exclus")), QStringList{QStringLiteral("SN")});
    // The new list replaces the old one and is not merged with it, so CM disappears and GA alone
    // remains.
    QCOMPARE(deux.avecListe(QStringLiteral("pays_inclus"), {QStringLiteral("ga")})
                 .liste(QStringLiteral("pays_inclus")),
             QStringList{QStringLiteral("GA")});
}

void TestCiblageForfait::egalite()
{
    const CiblageForfait cmSn = cible(Carte{{"pays_inclus", liste({"CM", "SN"})}});
    const CiblageForfait snCm = cible(Carte{{"pays_inclus", liste({"SN", "CM"})}});
    // Lists compare as sets. The hashes must agree as well, or equal targetings could be held
    // twice in a hashed container.
    QCOMPARE(cmSn, snCm);
    QCOMPARE(cmSn.hash(), snCm.hash());
    QVERIFY(!(cmSn == cible(Carte{{"pays_inclus", liste({"CM"})}})));
    // The same countries under the exclusion key make a different targeting.
    QVERIFY(!(cmSn == cible(Carte{{"pays_exclus", liste({"CM", "SN"})}})));
    QCOMPARE(CiblageForfait::vide().hash(), CiblageForfait().hash());
}

void TestCiblageForfait::conflits()
{
    // A conflict is an entry both allowed and excluded under one criterion, here b2. It is
    // reported under the key "boutique", the same name that the eligibility result gives.
    const auto enConflit =
        cible(Carte{{"boutiques_incluses", liste({"b1", "b2"})}, {"boutiques_exclues", liste({"b2"})}})
            .criteresEnConflit();
    QCOMPARE(enConflit.size(), 1);
    QCOMPARE(enConflit.front().cle, QStringLiteral("boutique"));
    // Both country lists are filled but share no entry, so there is no conflict.
    QVERIFY(cible(Carte{{"pays_inclus", liste({"CM"})}, {"pays_exclus", liste({"SN"})}})
                .criteresEnConflit()
                .isEmpty());
}

void TestCiblageForfait::resume()
{
    // The map names shops first, but the summary puts countries first. It counts entries without
    // listing them and leaves out a side that is empty, so shops show an exclusion count alone.
    QCOMPARE(
        cible(Carte{{"boutiques_exclues", liste({"b1"})}, {"pays_inclus", liste({"CM", "SN"})}}).resume(),
        QStringLiteral(
            "Proposé aux boutiques qui respectent tous ces critères — Pays : 2 autorisé(s) ; Boutiques : "
            "1 exclu(s). Une exclusion l'emporte toujours."));
    // When both sides are filled, the two counts are joined by a comma under one label.
    QCOMPARE(
        cible(Carte{{"dealers_inclus", liste({"d"})}, {"dealers_exclus", liste({"e", "f"})}}).resume(),
        QStringLiteral(
            "Proposé aux boutiques qui respectent tous ces critères — Dealers : 1 autorisé(s), 2 exclu(s). "
            "Une exclusion l'emporte toujours."));
}

void TestCiblageForfait::eligibilite_data()
{
    QTest::addColumn<BoutiqueCiblable>("b");
    QTest::addColumn<CiblageForfait>("c");
    QTest::addColumn<bool>("freemium");
    QTest::addColumn<QString>("echec"); // "" when eligible
    const CiblageForfait inclutCm = cible(Carte{{"pays_inclus", liste({"CM"})}});
    // A shop without a country cannot satisfy an inclusion list, so it fails on "pays".
    QTest::newRow("sans pays, inclusion CM") << boutique({}) << inclutCm << false << "pays";
    // An exclusion list by itself does not reject a shop whose country is unknown.
    QTest::newRow("sans pays, exclusion CM seule")
        << boutique({}) << cible(Carte{{"pays_exclus", liste({"CM"})}}) << false << "";
    // The shop's country gets the same trimming and capitals as the list, so " cm " matches CM.
    QTest::newRow("pays « cm » avec blancs")
        << boutique(Carte{{"pays_code", " cm "}}) << inclutCm << false << "";
    QTest::newRow("pays admis, boutique exclue")
        << boutique(Carte{{"pays_code", "CM"}})
        << cible(Carte{{"pays_inclus", liste({"CM"})}, {"boutiques_exclues", liste({"b1"})}}) << false
        << "boutique";
    // Two criteria fail here, but a single one is reported, and the country comes before the shop.
    QTest::newRow("pays et boutique en échec")
        << boutique(Carte{{"pays_code", "SN"}})
        << cible(Carte{{"pays_inclus", liste({"CM"})}, {"boutiques_exclues", liste({"b1"})}}) << false
        << "pays";
    // The sector is both allowed and excluded, and the exclusion wins.
    QTest::newRow("secteur admis et exclu")
        << boutique(Carte{{"secteur_id", "s1"}})
        << cible(Carte{{"secteurs_inclus", liste({"s1"})}, {"secteurs_exclus", liste({"s1"})}}) << false
        << "secteur";
    // An empty id counts as no sector at all, so the inclusion list is not met. The next row shows
    // the same for a sponsor made of blanks.
    QTest::newRow("secteur vide : aucun")
        << boutique(Carte{{"secteur_id", ""}}) << cible(Carte{{"secteurs_inclus", liste({"s1"})}}) << false
        << "secteur";
    QTest::newRow("parrain blanc : aucun")
        << boutique(Carte{{"dealer_parrain_id", "  "}}) << cible(Carte{{"dealers_inclus", liste({"d1"})}})
        << false << "dealer";
    // The shop and targeting of the first row, which failed on "pays", pass once freemium is true:
    // the targeting is not applied to a freemium plan.
    QTest::newRow("freemium ciblé") << boutique({}) << inclutCm << true << "";
    QTest::newRow("sans ciblage") << boutique({}) << CiblageForfait::vide() << false << "";
    // Sector ids are compared with their case, unlike countries, so "S1" does not match "s1".
    QTest::newRow("secteur comparé tel quel")
        << boutique(Carte{{"secteur_id", "S1"}}) << cible(Carte{{"secteurs_inclus", liste({"s1"})}}) << false
        << "secteur";
}

void TestCiblageForfait::eligibilite()
{
    QFETCH(BoutiqueCiblable, b);
    QFETCH(CiblageForfait, c);
    QFETCH(bool, freemium);
    QFETCH(QString, echec);
    const ResultatEligibilite r = evaluerEligibiliteForfait(b, c, freemium);
    QCOMPARE(r.eligible, echec.isEmpty());
    // critere is optional; value_or turns its absence into the empty text that marks an eligible
    // shop in the table.
    QCOMPARE(r.critere.value_or(QString()), echec);
    // An eligible result must equal the shared constant, and a refused one must differ from it.
    QCOMPARE(r == ResultatEligibilite::eligibleConstant(), echec.isEmpty());
}

QTEST_APPLESS_MAIN(TestCiblageForfait)
#include "test_ciblage_forfait.moc"
