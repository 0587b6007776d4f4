/*
 * Checks how texts typed in the network settings forms become the values sent to the backend, and
 * how stored documents and answers are read back. Each case starts from texts that are all valid
 * and spoils or changes a few of them, so a refusal can only come from those. The per-country
 * builder answers with either a document or an error, and takes the texts, the stored groups and
 * the own groups together. The global form goes through lire, then construire, which share the
 * same two maps of texts and types. The two forms do not accept the same input: a decimal comma
 * passes in the first and is refused in the second. The cases use plain values only and share no
 * state between slots.
 */
#include <QTest>

#include "app/domain/entities/bareme_reseau.h"
#include "app/domain/reseau/formulaire_config_reseau.h"
#include "app/domain/reseau/surcharge_pays_reseau.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

using namespace SurchargePaysReseau;
using G = GroupeReseau;

namespace
{

using Groupes = std::set<GroupeReseau>;
using Textes = std::map<QString, QString>;

// Every field of the own groups filled with a valid number.
Textes textesValides()
{
    // The keys come from groupesReseau() and cleTexte rather than from a written list, so a new
    // group or field is filled in here without a change. The value 10 suits amounts and
    // percentages alike, being neither negative nor above 100.
    Textes t;
    for (const DefinitionGroupe& g : groupesReseau())
        for (const ChampGroupe& c : g.champs)
            t[cleTexte(g, c)] = QStringLiteral("10");
    return t;
}

} // namespace

// The per-country document, the global form's texts and arguments, and the scale read from its answer.
class TestParametresReseau final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name: construction_data() runs first, then
    // construction() once for each row. Renaming one without the other breaks the pair.
    void construction_data();
    void construction();
    void exempleDocument();
    void lectureDesGroupes();
    void formulaireGlobalLu();
    void formulaireGlobalRefus_data();
    void formulaireGlobalRefus();
    void argumentsGlobaux();
    void bareme();
    void baremeIllisible();
    void nombres_data();
    void nombres();
};

// An empty erreur means that the row must succeed. A null envoye then has two readings, settled in
// construction(): a stored group given back to the global values must go as null, and otherwise
// the changed field must hold 100.
void TestParametresReseau::construction_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("stocke"); // -1: none
    QTest::addColumn<int>("propre");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<Valeur>("envoye");
    // The groups travel through the int columns as their enumerator values, so that -1 can stand
    // for no group; construction() casts them back.
    const int seuil = int(G::seuilRetraitMinimum);
    const int recharge = int(G::commissionRechargeCredit);
    const int retrait = int(G::fraisRetraitWallet);
    const QString r = QStringLiteral("commissionRechargeCredit.pourcentageDealer");
    const QString f = QStringLiteral("fraisRetraitWallet.valeur");
    const QString s = QStringLiteral("seuilRetraitMinimum");
    const QString pct = QStringLiteral("pourcentage");
    // The group and its text are valid here, so the lower-case country code alone causes the
    // refusal.
    QTest::newRow("code en minuscules")
        << "cm" << -1 << seuil << s << "5" << pct << "Code pays invalide." << Valeur();
    // With nothing stored and nothing own there is neither a value to write nor an override to
    // remove, so the builder refuses instead of giving a document with the country code alone.
    QTest::newRow("rien")
        << "CM" << -1 << -1 << s << "5" << pct
        << "Rien à enregistrer : tous les groupes sont « comme le global » et aucune surcharge "
           "n'existe pour ce pays."
        << Valeur();
    // The comma is read as a decimal separator: "2,5" is sent as the number 2.5.
    QTest::newRow("virgule") << "CM" << -1 << seuil << s << "2,5" << pct << "" << Valeur(2.5);
    QTest::newRow("espaces") << "CM" << -1 << seuil << s << " 7 " << pct << "" << Valeur(7);
    // A negative and an unreadable number get different messages, and both name the group and the
    // field by their labels.
    QTest::newRow("négatif") << "CM" << -1 << seuil << s << "-1" << pct
                             << "Seuil minimum de retrait : « Montant » ne peut pas être négatif."
                             << Valeur();
    QTest::newRow("lettres") << "CM" << -1 << seuil << s << "abc" << pct
                             << "Seuil minimum de retrait : « Montant » doit être un nombre valide."
                             << Valeur();
    QTest::newRow("vide") << "CM" << -1 << seuil << s << "" << pct
                          << "Seuil minimum de retrait : « Montant » doit être un nombre valide." << Valeur();
    // The limit is inclusive: 100 passes and 100.5 in the next row does not. envoye stays null
    // because the group is sent as a map, of which construction() checks the changed field alone.
    QTest::newRow("recharge 100") << "CM" << -1 << recharge << r << "100" << pct << "" << Valeur();
    QTest::newRow("recharge 100.5")
        << "CM" << -1 << recharge << r << "100.5" << pct
        << "Commission de recharge de crédit Talvo : « Pourcentage dealer (%) » ne peut pas dépasser 100."
        << Valeur();
    // The limit of 100 depends on the type and not on the field: the same 150 is refused as a
    // percentage and accepted as a fixed amount in the next row.
    QTest::newRow("pourcentage 150") << "CM" << -1 << retrait << f << "150" << pct
                                     << "Frais de retrait de Ovami : un pourcentage ne peut pas dépasser 100."
                                     << Valeur();
    QTest::newRow("montant fixe 150") << "CM" << -1 << retrait << f << "150"
                                      << "montant_fixe"
                                      << "" << Valeur(Carte{{"type", "montant_fixe"}, {"valeur", 150}});
    // The value 5 is valid under both known types, which leaves the type as the one reason to
    // refuse.
    QTest::newRow("type inconnu") << "CM" << -1 << retrait << f << "5"
                                  << "forfait"
                                  << "Frais de retrait de Ovami : type invalide." << Valeur();
    // The group is stored but no longer own, so its text "5" must not be sent; a null takes its
    // place.
    QTest::newRow("stocké repassé au global") << "CM" << seuil << -1 << s << "5" << pct << "" << Valeur();
}

// One group stored and/or own, its one changed text; every other text valid.
void TestParametresReseau::construction()
{
    QFETCH(QString, code);
    QFETCH(int, stocke);
    QFETCH(int, propre);
    QFETCH(QString, cle);
    QFETCH(QString, texte);
    QFETCH(QString, type);
    QFETCH(QString, erreur);
    QFETCH(Valeur, envoye);
    Groupes stockes, propres;
    // The test is >= 0 and not > 0, so that an enumerator worth 0 still counts as a group.
    if (stocke >= 0)
        stockes.insert(GroupeReseau(stocke));
    if (propre >= 0)
        propres.insert(GroupeReseau(propre));
    Textes textes = textesValides();
    textes[cle] = texte;
    // One type is given, for fraisRetraitWallet; it matters in the rows where that group is own.
    const ResultatConstruction r =
        construireDonneesPays(stockes, propres, code, textes, {{G::fraisRetraitWallet, type}});
    // Exactly one of the two is set: never a document along with an error, and never neither.
    QVERIFY(r.document.has_value() != r.erreur.has_value());
    // A refused row has no document, so the checks below must not be reached.
    if (!erreur.isEmpty()) {
        QCOMPARE(r.erreur.value_or(QString()), erreur);
        return;
    }
    QCOMPARE(r.document->valeur("pays_code"), Valeur(code));
    // The two entries are pays_code and the one group of the row. A further group slipping into
    // the document would change the size.
    QCOMPARE(r.document->taille(), 2);
    // The part before the dot is the key of the group: "fraisRetraitWallet.valeur" gives
    // "fraisRetraitWallet", and a key without a dot, such as "seuilRetraitMinimum", is kept whole.
    const QString groupe = cle.section(QLatin1Char('.'), 0, 0);
    // The default text tells a missing key from a key present with a null. The first branch below
    // needs the null to be really there, since it is what gives the group back to the global
    // values.
    const Valeur v = r.document->valeur(groupe, Valeur(QStringLiteral("absent")));
    if (stocke >= 0 && propre < 0)
        QVERIFY(v.estNul());
    else if (!envoye.estNul())
        QCOMPARE(v, envoye);
    else
        QCOMPARE(v.carte().valeur(cle.section(QLatin1Char('.'), 1)), Valeur(100));
}

// A stored group dropped goes as null, the other own groups again, in group order; integers stay integers.
void TestParametresReseau::exempleDocument()
{
    Textes textes = textesValides();
    textes[QStringLiteral("fraisTransfertWallet.valeur")] = QStringLiteral("150");
    // This text has no effect on the first document, whose groups do not include
    // seuilValidationAutomatique; it serves the second one.
    textes[QStringLiteral("seuilValidationAutomatique")] = QStringLiteral("1.5");
    // commissionCreation is stored and no longer own, while fraisTransfertWallet is both. The
    // first must become null and the second must be sent again in full, with its type.
    ResultatConstruction r = construireDonneesPays(
        {G::commissionCreation, G::fraisTransfertWallet}, {G::fraisTransfertWallet}, QStringLiteral("CM"),
        textes, {{G::fraisTransfertWallet, QStringLiteral("montant_fixe")}});
    QCOMPARE(r.document.value(),
             (Carte{{"pays_code", "CM"},
                    {"commissionCreation", Valeur()},
                    {"fraisTransfertWallet", Carte{{"type", "montant_fixe"}, {"valeur", 150}}}}));

    // Nothing is stored for this country, so no null is expected: the two own groups are sent and
    // the others are left out.
    r = construireDonneesPays({}, {G::commissionCreation, G::seuilValidationAutomatique},
                              QStringLiteral("SN"), textes, {});
    QCOMPARE(r.document.value(),
             (Carte{{"pays_code", "SN"},
                    {"commissionCreation",
                     Carte{{"montantDealer", 10}, {"montantSuperdealer", 10}, {"montantDistributeur", 10}}},
                    {"seuilValidationAutomatique", 1.5}}));
    // Checks the kind of the number besides its value: "1.5" gives a real, where the texts "10"
    // above give integers.
    QVERIFY(r.document->valeur("seuilValidationAutomatique").estReel());

    // Three texts are wrong at once and one message comes back. It is the first in group and field
    // order: montantDealer still holds "10", so montantSuperdealer is reported before
    // montantDistributeur and before the next group.
    textes[QStringLiteral("commissionCreation.montantSuperdealer")] = QStringLiteral("x");
    textes[QStringLiteral("commissionCreation.montantDistributeur")] = QStringLiteral("-2");
    textes[QStringLiteral("seuilValidationAutomatique")] = QStringLiteral("-1");
    r = construireDonneesPays({}, {G::commissionCreation, G::seuilValidationAutomatique},
                              QStringLiteral("SN"), textes, {});
    QCOMPARE(r.erreur.value(),
             QStringLiteral(
                 "Commission de création : « Montant super-dealer (remontée) » doit être un nombre valide."));
}

// A group stored as a plain number where a map is expected gives none for its named fields.
void TestParametresReseau::lectureDesGroupes()
{
    // The stored keys are in snake case, unlike the camel-case keys of the document that is sent.
    // Each entry but frais_retrait_wallet has a shape that must read as none: a number for a map,
    // a number for a type, and a null.
    const std::optional<Carte> doc =
        Carte{{"commission_creation", 5},
              {"frais_retrait_wallet", Carte{{"type", "montant_fixe"}, {"valeur", 3}}},
              {"frais_transfert_wallet", Carte{{"type", 7}}},
              {"seuil_retrait_minimum_enc", Valeur()}};
    const DefinitionGroupe& creation = definitionGroupe(G::commissionCreation);
    QVERIFY(!valeurChamp(doc, G::commissionCreation, creation.champs.front()));
    const ChampGroupe& valeur = definitionGroupe(G::fraisRetraitWallet).champs.front();
    QCOMPARE(valeurChamp(doc, G::fraisRetraitWallet, valeur).value(), Valeur(3));
    QCOMPARE(typeGroupe(doc, G::fraisRetraitWallet).value(), QStringLiteral("montant_fixe"));
    QVERIFY(!typeGroupe(doc, G::fraisTransfertWallet));
    // A country without a document reads like one whose groups are all unset.
    QVERIFY(!typeGroupe(std::nullopt, G::fraisRetraitWallet));
    QVERIFY(
        !valeurChamp(doc, G::seuilRetraitMinimum, definitionGroupe(G::seuilRetraitMinimum).champs.front()));
    QCOMPARE(cleTexte(creation, creation.champs.front()), QStringLiteral("commissionCreation.montantDealer"));
    QVERIFY(!lireNombre(std::nullopt));
    // 1e999 is beyond the range of a double, and must be refused instead of becoming an infinity.
    QVERIFY(!lireNombre(QStringLiteral("1e999")));
}

// Both documents missing give the defaults; a private value comes first, the public one otherwise.
void TestParametresReseau::formulaireGlobalLu()
{
    // With no document the form still gets a text for each of its 16 fields, so it can be shown
    // and sent at once. The two day counts of activity start at 1 and 30, not 0.
    FormulaireConfigReseau::Textes t = FormulaireConfigReseau::lire(std::nullopt, std::nullopt);
    QCOMPARE(t.valeurs.size(), size_t(16));
    QCOMPARE(t.valeurs.at("seuilRetraitMinimum"), QStringLiteral("0"));
    QCOMPARE(t.valeurs.at("joursActivationBoutique"), QStringLiteral("30"));
    QCOMPARE(t.valeurs.at("joursActiviteMinRequis"), QStringLiteral("1"));
    QCOMPARE(t.valeurs.at("fenetreActiviteJours"), QStringLiteral("30"));
    QCOMPARE(t.valeurs.at("pourcentageParrainBoutique"), QStringLiteral("0"));
    QCOMPARE(t.types.at("fraisTransfertWallet"), QStringLiteral("pourcentage"));

    // The first argument is the public document and the second the private one. The choice is made
    // field by field, even inside commission_creation: joursActiviteMinRequis comes from the
    // private map as 4, while fenetreActiviteJours, missing there, falls back to the public 12.
    const Carte reseau{
        {"seuil_validation_automatique_enc", 1000},
        {"jours_activation_boutique", 10},
        {"commission_creation", Carte{{"montant_dealer_enc", 5000.0}, {"fenetre_activite_jours", 12}}},
        {"frais_retrait_wallet", Carte{{"type", "montant_fixe"}, {"valeur", 200}}}};
    t = FormulaireConfigReseau::lire(reseau,
                                     Carte{{"seuil_validation_automatique_enc", 2000},
                                           {"commission_creation", Carte{{"jours_activite_min_requis", 4}}}});
    QCOMPARE(t.valeurs.at("seuilValidationAutomatique"), QStringLiteral("2000"));
    QCOMPARE(t.valeurs.at("joursActivationBoutique"), QStringLiteral("10"));
    // A stored real keeps its decimal part in the text, so 5000.0 does not turn into the integer
    // 5000.
    QCOMPARE(t.valeurs.at("montantDealer"), QStringLiteral("5000.0"));
    QCOMPARE(t.valeurs.at("joursActiviteMinRequis"), QStringLiteral("4"));
    QCOMPARE(t.valeurs.at("fenetreActiviteJours"), QStringLiteral("12"));
    QCOMPARE(t.valeurs.at("fraisRetraitWallet"), QStringLiteral("200"));
    QCOMPARE(t.types.at("fraisRetraitWallet"), QStringLiteral("montant_fixe"));
    // A private document that exists but is empty hides nothing: the public 1000 shows again.
    QCOMPARE(FormulaireConfigReseau::lire(reseau, Carte()).valeurs.at("seuilValidationAutomatique"),
             QStringLiteral("1000"));

    // The global form is stricter than valeurChamp and typeGroupe, which give none for a number in
    // place of a map or of a type; here both throw.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             FormulaireConfigReseau::lire(Carte{{"commission_recharge_credit", 5}}, {}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, FormulaireConfigReseau::lire(
                                               Carte{{"frais_transfert_wallet", Carte{{"type", 1}}}}, {}));
}

void TestParametresReseau::formulaireGlobalRefus_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("erreur");
    // The fields are checked in two families, each with its own message: thresholds, amounts and
    // day counts in the first, fees, bonuses and percentages in the second. Neither message names
    // the faulty field.
    const QString premier = QStringLiteral("Tous les champs doivent être des nombres valides.");
    const QString second =
        QStringLiteral("Les valeurs de frais/bonus/commission doivent être des nombres valides.");
    QTest::newRow("virgule dans un seuil") << "seuilRetraitMinimum"
                                           << "2,5" << premier;
    // Day counts must be written as integers, so "30.0" is refused although its value is whole.
    QTest::newRow("jours en réel") << "fenetreActiviteJours"
                                   << "30.0" << premier;
    QTest::newRow("montant vide") << "montantDealer"
                                  << "" << premier;
    QTest::newRow("virgule dans des frais") << "fraisTransfertWallet"
                                            << "2,5" << second;
    // A lone space counts as no number; blanks are not turned into 0.
    QTest::newRow("pourcentage vide") << "pourcentageDealer"
                                      << " " << second;
}

void TestParametresReseau::formulaireGlobalRefus()
{
    QFETCH(QString, cle);
    QFETCH(QString, texte);
    QFETCH(QString, erreur);
    // The default texts are accepted as they stand, as argumentsGlobaux() shows, so the one
    // replaced below is the sole cause of the refusal.
    FormulaireConfigReseau::Textes t = FormulaireConfigReseau::lire(std::nullopt, std::nullopt);
    t.valeurs[cle] = texte;
    const FormulaireConfigReseau::Arguments a = FormulaireConfigReseau::construire(t);
    QVERIFY(!a.arguments);
    QCOMPARE(a.erreur.value(), erreur);
}

// The keys in the form's order; integers stay integers, reals reals; a negative is sent as typed.
void TestParametresReseau::argumentsGlobaux()
{
    FormulaireConfigReseau::Textes t = FormulaireConfigReseau::lire(std::nullopt, std::nullopt);
    // The spaces around the number are dropped and the result stays the integer 5000.
    t.valeurs["seuilRetraitMinimum"] = QStringLiteral(" 5000 ");
    // Unlike the per-country builder, which refuses "-1", the global form lets a negative through.
    t.valeurs["fraisRetraitWallet"] = QStringLiteral("-3");
    t.valeurs["pourcentageDealer"] = QStringLiteral("2.5");
    t.types["fraisRetraitWallet"] = QStringLiteral("montant_fixe");
    const Carte a = FormulaireConfigReseau::construire(t).arguments.value();
    // The keys are compared as lists, so a change of order fails as much as a missing key.
    QCOMPARE(a.cles(),
             (QStringList{"seuilRetraitMinimum", "seuilValidationAutomatique", "joursActivationBoutique",
                          "commissionCreation", "commissionParrainageBoutique", "fraisTransfertWallet",
                          "fraisRetraitWallet", "bonusConversionWalletCredit", "commissionRechargeCredit"}));
    QCOMPARE(a.valeur("seuilRetraitMinimum"), Valeur(5000));
    QVERIFY(a.valeur("seuilRetraitMinimum").estEntier());
    QCOMPARE(a.valeur("commissionCreation").carte().cles(),
             (QStringList{"montantDealer", "montantSuperdealer", "montantDistributeur",
                          "joursActiviteMinRequis", "fenetreActiviteJours"}));
    // Untouched fields are sent too, with their defaults: the window of 30 days here and the
    // percentages at 0 below.
    QCOMPARE(a.valeur("commissionCreation").carte().valeur("fenetreActiviteJours"), Valeur(30));
    QCOMPARE(a.valeur("fraisRetraitWallet"), Valeur(Carte{{"type", "montant_fixe"}, {"valeur", -3}}));
    QCOMPARE(a.valeur("commissionRechargeCredit"), Valeur(Carte{{"pourcentageDealer", 2.5},
                                                                {"pourcentageSuperdealer", 0},
                                                                {"pourcentageDistributeur", 0},
                                                                {"pourcentageParrainBoutique", 0}}));
}

// Missing or ill-typed values inside the maps read as none; sources only from maps with a text source.
void TestParametresReseau::bareme()
{
    // An answer without any key is valid and leaves each part of the scale unset.
    BaremeReseau b = BaremeReseau::depuisReponse(Carte());
    for (const auto& n : b.commissionCreation)
        QVERIFY(!n);
    QVERIFY(!b.fraisTransfertOvami && !b.derniereMaj && !b.sourceCommissionCreation &&
            !b.sourceCommissionRecharge);

    // niveau2 holds a text and must not spoil its neighbours: niveau1 and niveau3 are still read.
    // A null commissionRecharge is accepted like a missing one.
    b = BaremeReseau::depuisReponse(
        Carte{{"commissionCreation", Carte{{"niveau1", 5000}, {"niveau2", "x"}, {"niveau3", 2.5}}},
              {"commissionRecharge", Valeur()},
              {"fraisTransfertOvami", Carte{{"type", "montant_fixe"}, {"valeur", 150}}},
              {"derniereMajMs", 1773014400999.9},
              {"sourcesBareme", Carte{{"commissionCreation", Carte{{"source", "pays"}, {"paysCode", "CM"}}},
                                      {"commissionRecharge", Carte{{"source", "indisponible"}}}}}});
    QCOMPARE(b.commissionCreation[0].value(), 5000.0);
    QVERIFY(!b.commissionCreation[1]);
    QCOMPARE(b.commissionCreation[2].value(), 2.5);
    QCOMPARE(b.fraisTransfertOvami->type, QStringLiteral("montant_fixe"));
    // The fraction of a millisecond is cut off, not rounded: 1773014400999.9 gives 1773014400999,
    // where rounding would give 1773014401000.
    QCOMPARE(b.derniereMaj->toMSecsSinceEpoch(), qint64(1773014400999));
    QVERIFY(b.sourceCommissionCreation->estPays());
    QCOMPARE(b.sourceCommissionCreation->paysCode.value(), QStringLiteral("CM"));
    QVERIFY(b.sourceCommissionRecharge->estIndisponible());
    QCOMPARE(dateCourte(QDate(2026, 3, 9)), QStringLiteral("09/03/2026"));
    // The day and the month are padded to two digits, but the year is not padded to four.
    QCOMPARE(dateCourte(QDate(987, 1, 2)), QStringLiteral("02/01/987"));

    // The amount "2" is a text, so the whole fee is dropped and its valid type is not kept alone.
    // The source 3 is no text either, which drops the source.
    b = BaremeReseau::depuisReponse(
        Carte{{"fraisTransfertOvami", Carte{{"type", "pourcentage"}, {"valeur", "2"}}},
              {"sourcesBareme", Carte{{"commissionCreation", Carte{{"source", 3}}}}}});
    QVERIFY(!b.fraisTransfertOvami);
    QVERIFY(!b.sourceCommissionCreation);
}

void TestParametresReseau::baremeIllisible()
{
    // A group that is neither missing, null nor a map makes the whole answer unreadable, whereas a
    // wrong value inside a map is merely skipped.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             BaremeReseau::depuisReponse(Carte{{"commissionCreation", "beaucoup"}}));
}

void TestParametresReseau::nombres_data()
{
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QString>("texte");
    // Thousands are set apart in groups of three, the decimal mark is a comma, and a whole number
    // shows no decimals: 5000.0 gives no ",0".
    QTest::newRow("milliers") << 5000.0 << "5 000";
    QTest::newRow("décimal") << 2.5 << "2,5";
    QTest::newRow("grand décimal") << 1234567.25 << "1 234 567,25";
    // The sign does not count as a digit when grouping: -1500 is cut after the 1.
    QTest::newRow("négatif") << -1500.0 << "-1 500";
    QTest::newRow("petit") << 150.0 << "150";
    QTest::newRow("zéro") << 0.0 << "0";
    QTest::newRow("million") << 1000000.0 << "1 000 000";
}

void TestParametresReseau::nombres()
{
    QFETCH(double, valeur);
    QFETCH(QString, texte);
    QCOMPARE(_formaterNombre(valeur), texte);
}

// No application object is created, so a case that needs an event loop or widgets cannot be added
// here without another main macro.
QTEST_APPLESS_MAIN(TestParametresReseau)
#include "test_parametres_reseau.moc"
