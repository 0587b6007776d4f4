/*
 * Builds location, supplier and catalogue item records from in-memory documents through their
 * static depuisFirestore and compares the resulting fields. Locations and suppliers go through the
 * same three cases: a full document, one made of nulls and absent keys, and documents holding a
 * value of the wrong type. The wrong-type cases are table driven: a slot ending in _data fills the
 * rows, then Qt Test runs the slot of the same name once per row. The slots share no state, so
 * they can run in any order or alone. The main macro creates no application object, so the records
 * must be readable without one.
 */
#include <QTest>

#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/data/models/stock/app_emplacement.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

class TestAppEmplacementFournisseurCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void emplacementComplet();
    void emplacementParDefaut();
    // Qt Test links this slot to the test below by its _data suffix. Renaming one without the
    // other would leave the QFETCH calls without a table.
    void emplacementTypesInattendus_data();
    void emplacementTypesInattendus();
    void fournisseurComplet();
    void fournisseurParDefaut();
    void fournisseurTypesInattendus_data();
    void fournisseurTypesInattendus();
    void elementCatalogue();
};

void TestAppEmplacementFournisseurCatalogue::emplacementComplet()
{
    const Horodatage modif(1718000000, 123456000); // microseconds, as the backend stores them
    const Carte doc{{"site", "Douala"},     {"warehouse", "Dépôt A"},
                    {"bay", "B2"},          {"row", "R1"},
                    {"tier", "N3"},         {"bin", "C7"},
                    {"location_num", "12"}, {"code", "EMP-1718000000000"},
                    {"capacite_max", 500},  {"est_defaut", true},
                    {"statut", "inactif"},  {"appareil_id", "a1"},
                    {"auteur_id", "u1"},    {"modif_timestamp", modif}};
    const AppEmplacement e = AppEmplacement::depuisFirestore("e1", doc);
    QCOMPARE(e.id, QStringLiteral("e1"));
    QCOMPARE(e.site, QStringLiteral("Douala"));
    QCOMPARE(e.warehouse, QStringLiteral("Dépôt A"));
    QCOMPARE(e.bay, std::optional<QString>("B2"));
    QCOMPARE(e.row, std::optional<QString>("R1"));
    QCOMPARE(e.tier, std::optional<QString>("N3"));
    QCOMPARE(e.bin, std::optional<QString>("C7"));
    QCOMPARE(e.locationNum, QStringLiteral("12"));
    QCOMPARE(e.code, std::optional<QString>("EMP-1718000000000"));
    QVERIFY(e.estDefaut);
    QCOMPARE(e.statut, QStringLiteral("inactif"));
    // The optional is tested before it is dereferenced, so a missing capacity fails the check
    // instead of reading an empty optional.
    QVERIFY(e.capaciteMax && e.capaciteMax->identique(Nombre(500)));
    // The known modification time keeps its microseconds for the conflict check.
    QCOMPARE(e.modifTimestamp, std::optional<Horodatage>(modif));

    // A document holding a single key is enough: the other fields fall back without an error. The
    // value 12.5 shows that a capacity is not cut to a whole number.
    const AppEmplacement fractionnaire = AppEmplacement::depuisFirestore("e2", Carte{{"capacite_max", 12.5}});
    QVERIFY(fractionnaire.capaciteMax->identique(Nombre(12.5)));
}

// Mixes the two ways a value can be missing: bay, row, tier, bin and capacite_max are explicit
// nulls, while site, warehouse, code, statut and the timestamp have no key. Absent required texts
// become empty strings, whereas absent optional ones become empty optionals.
void TestAppEmplacementFournisseurCatalogue::emplacementParDefaut()
{
    // Optional levels and capacity written as explicit nulls read as none.
    const AppEmplacement e = AppEmplacement::depuisFirestore("e1", Carte{{"bay", nullptr},
                                                                         {"row", nullptr},
                                                                         {"tier", nullptr},
                                                                         {"bin", nullptr},
                                                                         {"capacite_max", nullptr}});
    QCOMPARE(e.site, QString());
    QCOMPARE(e.warehouse, QString());
    QCOMPARE(e.locationNum, QString());
    QVERIFY(!e.bay && !e.row && !e.tier && !e.bin && !e.code);
    QVERIFY(!e.estDefaut);
    // The full document uses "inactif", so the fallback "actif" seen here cannot be confused with
    // a value that was read.
    QCOMPARE(e.statut, QStringLiteral("actif"));
    QVERIFY(!e.capaciteMax);
    QVERIFY(!e.modifTimestamp);
}

void TestAppEmplacementFournisseurCatalogue::emplacementTypesInattendus_data()
{
    // The column names and types must match the QFETCH calls of the test that reads them, because
    // Qt Test looks columns up by name at run time.
    QTest::addColumn<Carte>("doc");
    QTest::addColumn<QString>("message");
    QTest::newRow("site nombre") << Carte{{"site", 1}} << "Emplacement : le champ site doit être un texte.";
    QTest::newRow("bay nombre") << Carte{{"bay", 2}} << "Emplacement : le champ bay doit être un texte.";
    // A text that looks like a number is still refused: "500" is not converted to 500.
    QTest::newRow("capacité texte") << Carte{{"capacite_max", "500"}}
                                    << "Emplacement : le champ capacite_max doit être un nombre.";
    QTest::newRow("défaut texte") << Carte{{"est_defaut", "true"}}
                                  << "Emplacement : le champ est_defaut doit être un booléen.";
    // A plain integer is refused even when it could pass for a time in milliseconds; the field
    // takes a timestamp value.
    QTest::newRow("horodatage entier") << Carte{{"modif_timestamp", 1718000000000}}
                                       << "Emplacement : le champ modif_timestamp doit être un horodatage.";
}

void TestAppEmplacementFournisseurCatalogue::emplacementTypesInattendus()
{
    QFETCH(Carte, doc);
    QFETCH(QString, message);
    try {
        AppEmplacement::depuisFirestore("e1", doc);
        // Reached when no exception was thrown. Without this line, a reader that accepted the bad
        // document would let the row pass.
        QFAIL("ErreurValeur attendue");
    } catch (const ErreurValeur& e) {
        // The whole message is compared, so its wording, with the record name and the stored key,
        // is part of what callers may rely on.
        QCOMPARE(e.message(), message);
    }
}

void TestAppEmplacementFournisseurCatalogue::fournisseurComplet()
{
    // A fraction of 5000 is 5 microseconds when counted in nanoseconds, too small to survive a
    // conversion to milliseconds.
    const Horodatage modif(1718000000, 5000);
    // The address "pas-un-email" is deliberately malformed and must come back unchanged: reading
    // checks the type of a value, not its form.
    const Carte doc{{"raison_sociale", "Fournisseur par défaut"},
                    {"contact", "Awa"},
                    {"telephone", "+237690000000"},
                    {"email", "pas-un-email"},
                    {"pays", "Cameroun"},
                    {"devise", "XAF"},
                    {"conditions_paiement", "30 jours"},
                    {"statut", "inactif"},
                    {"solde_dette_enc", 150000},
                    {"appareil_id", "a1"},
                    {"auteur_id", "u1"},
                    {"modif_timestamp", modif}};
    const AppFournisseur f = AppFournisseur::depuisFirestore("f1", doc);
    QCOMPARE(f.id, QStringLiteral("f1"));
    QCOMPARE(f.raisonSociale, QStringLiteral("Fournisseur par défaut"));
    QCOMPARE(f.contact, std::optional<QString>("Awa"));
    QCOMPARE(f.telephone, std::optional<QString>("+237690000000"));
    QCOMPARE(f.email, std::optional<QString>("pas-un-email"));
    QCOMPARE(f.pays, std::optional<QString>("Cameroun"));
    QCOMPARE(f.devise, std::optional<QString>("XAF"));
    QCOMPARE(f.conditionsPaiement, std::optional<QString>("30 jours"));
    QCOMPARE(f.statut, QStringLiteral("inactif"));
    QVERIFY(f.soldeDetteEnc.identique(Nombre(150000)));
    QCOMPARE(f.modifTimestamp, std::optional<Horodatage>(modif));

    // The balance keeps its decimals, as 1250.75 must come back identical and not rounded.
    const AppFournisseur decimal = AppFournisseur::depuisFirestore("f2", Carte{{"solde_dette_enc", 1250.75}});
    QVERIFY(decimal.soldeDetteEnc.identique(Nombre(1250.75)));
}

void TestAppEmplacementFournisseurCatalogue::fournisseurParDefaut()
{
    // Emptied optional fields are stored as nulls.
    const AppFournisseur f = AppFournisseur::depuisFirestore("f1", Carte{{"contact", nullptr},
                                                                         {"telephone", nullptr},
                                                                         {"email", nullptr},
                                                                         {"pays", nullptr},
                                                                         {"devise", nullptr},
                                                                         {"conditions_paiement", nullptr}});
    QCOMPARE(f.raisonSociale, QString());
    QVERIFY(!f.contact && !f.telephone && !f.email && !f.pays && !f.devise && !f.conditionsPaiement);
    QCOMPARE(f.statut, QStringLiteral("actif"));
    // An absent debt balance reads as zero, unlike the location's capacity, where absence stays
    // visible as an empty optional.
    QVERIFY(f.soldeDetteEnc.identique(Nombre(0)));
    QVERIFY(!f.modifTimestamp);
}

void TestAppEmplacementFournisseurCatalogue::fournisseurTypesInattendus_data()
{
    QTest::addColumn<Carte>("doc");
    QTest::addColumn<QString>("message");
    QTest::newRow("raison sociale nombre")
        << Carte{{"raison_sociale", 7}} << "Fournisseur : le champ raison_sociale doit être un texte.";
    QTest::newRow("téléphone nombre")
        << Carte{{"telephone", 690000000}} << "Fournisseur : le champ telephone doit être un texte.";
    QTest::newRow("solde texte") << Carte{{"solde_dette_enc", "0"}}
                                 << "Fournisseur : le champ solde_dette_enc doit être un nombre.";
    // A field that has a fallback still refuses a wrong type. The default "actif" covers an absent
    // status, not a boolean one.
    QTest::newRow("statut booléen") << Carte{{"statut", true}}
                                    << "Fournisseur : le champ statut doit être un texte.";
}

void TestAppEmplacementFournisseurCatalogue::fournisseurTypesInattendus()
{
    QFETCH(Carte, doc);
    QFETCH(QString, message);
    try {
        AppFournisseur::depuisFirestore("f1", doc);
        QFAIL("ErreurValeur attendue");
    } catch (const ErreurValeur& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestAppEmplacementFournisseurCatalogue::elementCatalogue()
{
    // The document also carries auteur_id, which does not stop the record from equalling one built
    // from the id and the name. The parentheses around the braced value keep its comma from
    // splitting the macro's arguments.
    QCOMPARE(AppCatalogItem::depuisFirestore("c1", Carte{{"nom", "Fruits"}, {"auteur_id", "u1"}}),
             (AppCatalogItem{"c1", "Fruits"}));
    QCOMPARE(AppCatalogItem::depuisFirestore("c2", Carte{}), (AppCatalogItem{"c2", ""}));
    // This checks the exception's type but not its text, unlike the table-driven cases above.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppCatalogItem::depuisFirestore("c3", Carte{{"nom", 3}}));
}

QTEST_APPLESS_MAIN(TestAppEmplacementFournisseurCatalogue)
#include "test_app_emplacement_fournisseur_catalogue.moc"
