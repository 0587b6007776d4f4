/*
 * Checks the country reference data as plain values, with no backend or event loop. The tests
 * follow a country through its forms: the built-in starting list, the `AppPays` record read from a
 * stored document, and the documents produced for seeding, creation and update. Seeding writes
 * only the starting countries whose code is not stored yet, and the round trip checks that what it
 * writes can be read back. The expected positions and counts all depend on the order and the 17
 * entries of `paysDepart()`, so changing that list means changing several tests.
 */
#include <QTest>

#include "app/core/constants/app_countries.h"
#include "app/domain/entities/app_pays.h"
#include "app/domain/pays/documents_pays.h"
#include "app/domain/pays/liste_pays.h"
#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/saisie_pays.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

// Keeps the order of the list, so comparing its result checks sorting as well as content.
QStringList noms(const QList<AppPays>& pays)
{
    QStringList l;
    for (const AppPays& p : pays)
        l.append(p.nom);
    return l;
}

// Sets only the fields that filtering and sorting are tested on; the others keep the defaults of
// `AppPays`.
AppPays pays(const QString& code, const QString& nom, bool actif = true)
{
    AppPays p;
    p.code = code;
    p.nom = nom;
    p.actif = actif;
    return p;
}

// CDF, used by one starting country, is absent here on purpose for the tests: it makes "CD" the
// case of a currency the reference data does not know.
const QSet<QString> devisesConnues{"XAF", "XOF", "EUR", "GNF"};

} // namespace

// QTest runs the private slots in order of declaration. `documentMalType_data` is not a test of
// its own: its name ties it to `documentMalType`, which runs once per row.
class TestAppPays final : public QObject
{
    Q_OBJECT

private slots:
    void documentComplet();
    void documentMinimal();
    void documentMalType_data();
    void documentMalType();
    void listeDeDepart();
    void listeDeDepartTrieeParNom();
    void memesPaysQueLeChampTelephone();
    void actifsOuRepli();
    void absents();
    void amorcageReferentielVide();
    void amorcageSansDeviseInconnue();
    void amorcageCompletNEcritRien();
    void creationParSaisie();
    void modificationParSaisie();
};

void TestAppPays::documentComplet()
{
    // `zero_apres_indicatif` and `actif` hold the opposite of their defaults, so a reader that
    // ignored them would be caught. The last three keys have no counterpart in the checks and must
    // simply not disturb the reading.
    const Carte doc{{"code", "SN"},
                    {"nom", "Sénégal"},
                    {"indicatif", "+221"},
                    {"drapeau", "🇸🇳"},
                    {"devise_code_defaut", "XOF"},
                    {"langue_defaut", "fr"},
                    {"zero_apres_indicatif", true},
                    {"actif", false},
                    {"appareil_id", "a1"},
                    {"auteur_id", "u1"},
                    {"modif_timestamp", Horodatage(1, 0)}};
    const AppPays p = AppPays::depuisFirestore("SN", doc);
    QCOMPARE(p.code, QStringLiteral("SN"));
    QCOMPARE(p.nom, QStringLiteral("Sénégal"));
    QCOMPARE(p.indicatif, QStringLiteral("+221"));
    QCOMPARE(p.deviseCodeDefaut, std::optional<QString>("XOF"));
    QCOMPARE(p.langueDefaut, QStringLiteral("fr"));
    QVERIFY(p.zeroApresIndicatif);
    QVERIFY(!p.actif);
    QCOMPARE(p.drapeau, std::optional<QString>("🇸🇳"));
}

// Covers the fields that tolerate bad input: a missing name falls back to the code, a text in
// place of the boolean reads as false, and a number in place of the flag reads as no flag. A
// missing `actif` means active.
void TestAppPays::documentMinimal()
{
    const AppPays p = AppPays::depuisFirestore(
        "XK", Carte{{"devise_code_defaut", ""}, {"zero_apres_indicatif", "true"}, {"drapeau", 3}});
    QCOMPARE(p.nom, QStringLiteral("XK"));
    QCOMPARE(p.indicatif, QString());
    QVERIFY(!p.deviseCodeDefaut);
    QCOMPARE(p.langueDefaut, QStringLiteral("fr"));
    QVERIFY(!p.zeroApresIndicatif);
    QVERIFY(p.actif);
    QVERIFY(!p.drapeau);
    QCOMPARE(AppPays::depuisFirestore("XK", Carte{{"langue_defaut", ""}}).langueDefaut, QString());
}

// Unlike the tolerant fields of `documentMinimal`, these four reject a value of the wrong type.
// Each row holds a single bad field, so a failure names the field at fault.
void TestAppPays::documentMalType_data()
{
    QTest::addColumn<Carte>("doc");
    QTest::newRow("nom nombre") << Carte{{"nom", 1}};
    QTest::newRow("indicatif nombre") << Carte{{"indicatif", 237}};
    QTest::newRow("langue booleen") << Carte{{"langue_defaut", true}};
    QTest::newRow("actif texte") << Carte{{"actif", "oui"}};
}

void TestAppPays::documentMalType()
{
    QFETCH(Carte, doc);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppPays::depuisFirestore("CM", doc));
}

void TestAppPays::listeDeDepart()
{
    // The positions checked pin down the list's own order, which starts with Cameroon and is not
    // alphabetical. Other tests rely on that order.
    const QList<PaysDepart>& l = paysDepart();
    QCOMPARE(l.size(), 17);
    QCOMPARE(l.first().code, QStringLiteral("CM"));
    QCOMPARE(l.first().drapeau, QStringLiteral("🇨🇲"));
    QCOMPARE(l[2].nom, QStringLiteral("Côte d'Ivoire"));
    QCOMPARE(l[10].deviseCode, QStringLiteral("CDF"));
    QCOMPARE(l[13].indicatif, QStringLiteral("+33"));
    QCOMPARE(l.last().drapeau, QStringLiteral("🇨🇫"));
}

void TestAppPays::listeDeDepartTrieeParNom()
{
    const QList<AppPays> l = paysDepartEnAppPays();
    // The order follows character codes, not French collation: "Burkina Faso" comes before "Bénin"
    // because u has a lower code than é, and "Guinée équatoriale" before "Guinée-Bissau" because a
    // space comes before a hyphen. A locale-aware sort would break this expectation.
    QCOMPARE(noms(l),
             QStringList({"Burkina Faso", "Bénin", "Cameroun", "Congo-Brazzaville", "Côte d'Ivoire", "France",
                          "Gabon", "Guinée", "Guinée équatoriale", "Guinée-Bissau", "Mali", "Niger",
                          "RD Congo", "République centrafricaine", "Sénégal", "Tchad", "Togo"}));
    for (const AppPays& p : l) {
        QCOMPARE(p.langueDefaut, QStringLiteral("fr"));
        QVERIFY(!p.zeroApresIndicatif);
        QVERIFY(p.actif);
        // `amorcageReferentielVide` dereferences the currency of these same records without
        // testing it, so each one must have a currency.
        QVERIFY(p.deviseCodeDefaut && p.drapeau);
    }
    QCOMPARE(l[2].deviseCodeDefaut, std::optional<QString>("XAF"));
}

void TestAppPays::memesPaysQueLeChampTelephone()
{
    const QList<AppCountry>& telephone = AppCountry::liste();
    // The sizes are compared first because the loop uses one index for both lists. A failed
    // `QCOMPARE` leaves the function, so a shorter list is never read past its end. Both lists
    // must also keep the same order.
    QCOMPARE(telephone.size(), paysDepart().size());
    for (qsizetype i = 0; i < telephone.size(); ++i) {
        QCOMPARE(telephone[i].nom, paysDepart()[i].nom);
        QCOMPARE(telephone[i].indicatif, paysDepart()[i].indicatif);
        QCOMPARE(telephone[i].drapeau, paysDepart()[i].drapeau);
    }
}

void TestAppPays::actifsOuRepli()
{
    // Three inputs lead to the starting list: no value, an empty list, and a list with no active
    // country. The last matters because filtering alone would leave nothing to choose from.
    QCOMPARE(paysActifsOuRepli(std::nullopt), paysDepartEnAppPays());
    QCOMPARE(paysActifsOuRepli(QList<AppPays>{}), paysDepartEnAppPays());
    QCOMPARE(paysActifsOuRepli(QList<AppPays>{pays("CM", "Cameroun", false)}), paysDepartEnAppPays());
    // One active country is enough to drop the fallback. Cameroon is then filtered out as
    // inactive, while `trierPaysParNom` on the same list only sorts and keeps it.
    const QList<AppPays> stockes{pays("TG", "togo"), pays("CM", "Cameroun", false), pays("BJ", "Bénin"),
                                 pays("BF", "BURKINA")};
    QCOMPARE(noms(paysActifsOuRepli(stockes)), QStringList({"BURKINA", "Bénin", "togo"}));
    QCOMPARE(noms(trierPaysParNom(stockes)), QStringList({"BURKINA", "Bénin", "Cameroun", "togo"}));
}

void TestAppPays::absents()
{
    QCOMPARE(paysDepartAbsents({}).size(), 17);
    // "ZZ" is not a starting country and changes nothing, so three codes are removed: 17 - 3 = 14.
    // The result keeps the starting order, hence "CI" first once "CM" and "SN" are gone.
    const QList<PaysDepart> a = paysDepartAbsents({"CM", "SN", "FR", "ZZ"});
    QCOMPARE(a.size(), 14);
    QCOMPARE(a.first().code, QStringLiteral("CI"));
    QCOMPARE(a.last().code, QStringLiteral("CF"));
}

void TestAppPays::amorcageReferentielVide()
{
    const auto docs =
        documentsPaysDepart({}, devisesConnues, "admin-1", std::optional<QString>("appareil-7"));
    QCOMPARE(docs.size(), 17);
    QCOMPARE(docs.first().first, QStringLiteral("CM"));
    const Carte& cm = docs.first().second;
    // Compares the keys as an ordered list, so the order in which the fields are written is
    // checked too.
    QCOMPARE(cm.cles(),
             QStringList({"code", "nom", "indicatif", "drapeau", "devise_code_defaut", "langue_defaut",
                          "zero_apres_indicatif", "actif", "appareil_id", "auteur_id", "modif_timestamp"}));
    // The modification time is a sentinel that the server replaces on writing, so it can be
    // compared exactly without depending on a clock.
    QCOMPARE(cm, (Carte{{"code", "CM"},
                        {"nom", "Cameroun"},
                        {"indicatif", "+237"},
                        {"drapeau", "🇨🇲"},
                        {"devise_code_defaut", "XAF"},
                        {"langue_defaut", "fr"},
                        {"zero_apres_indicatif", false},
                        {"actif", true},
                        {"appareil_id", "appareil-7"},
                        {"auteur_id", "admin-1"},
                        {"modif_timestamp", Sentinelle::heureServeur()}}));
    // Each written document reads back as the starting record.
    QList<AppPays> relus;
    for (const auto& [code, champs] : docs)
        relus.append(AppPays::depuisFirestore(code, champs));
    // The documents leave out a currency missing from `devisesConnues`, so the expected record
    // must lose it too. In this data that means CDF. The records read back are sorted before
    // comparison because the documents come in starting order while this list is sorted by name.
    QList<AppPays> attendus = paysDepartEnAppPays();
    for (AppPays& p : attendus) {
        if (!devisesConnues.contains(*p.deviseCodeDefaut))
            p.deviseCodeDefaut.reset();
    }
    QCOMPARE(trierPaysParNom(relus), attendus);
}

void TestAppPays::amorcageSansDeviseInconnue()
{
    QSet<QString> presents;
    // Marks every starting country except "CD" as present, which leaves exactly one document to
    // produce.
    for (const PaysDepart& p : paysDepart()) {
        if (p.code != QStringLiteral("CD"))
            presents.insert(p.code);
    }
    const auto docs = documentsPaysDepart(presents, devisesConnues, "admin-1", std::nullopt);
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().first, QStringLiteral("CD"));
    // The key must be absent altogether, not present with a null value. With no device id
    // supplied, the document gets the fixed text "appareil-inconnu".
    QVERIFY(!docs.first().second.contient("devise_code_defaut"));
    QCOMPARE(docs.first().second.valeur("appareil_id"), Valeur("appareil-inconnu"));
}

void TestAppPays::amorcageCompletNEcritRien()
{
    QSet<QString> tous;
    for (const PaysDepart& p : paysDepart())
        tous.insert(p.code);
    // With every starting code already present there is nothing to write, so seeding again neither
    // duplicates nor overwrites a country.
    QVERIFY(documentsPaysDepart(tous, devisesConnues, "admin-1", std::nullopt).isEmpty());
}

void TestAppPays::creationParSaisie()
{
    // The values are positional: language comes before currency, and the two booleans are the zero
    // after the prefix, then the active state. They differ here, so swapping them would fail the
    // comparison below.
    SaisiePays saisie{"KE", "Kenya", "+254", "en", std::optional<QString>("KES"), true, false};
    QCOMPARE(documentCreationPays(saisie, "admin-1", std::nullopt),
             (Carte{{"code", "KE"},
                    {"nom", "Kenya"},
                    {"indicatif", "+254"},
                    {"devise_code_defaut", "KES"},
                    {"langue_defaut", "en"},
                    {"zero_apres_indicatif", true},
                    {"actif", false},
                    {"appareil_id", "appareil-inconnu"},
                    {"auteur_id", "admin-1"},
                    {"modif_timestamp", Sentinelle::heureServeur()}}));
    // The optional still holds a value after this assignment, just an empty one, unlike
    // `std::nullopt`. Creation must treat it as no currency and leave the key out.
    saisie.devise = QString();
    const Carte sansDevise = documentCreationPays(saisie, "admin-1", std::optional<QString>("a9"));
    QVERIFY(!sansDevise.contient("devise_code_defaut"));
    QVERIFY(!sansDevise.contient("drapeau"));
    QCOMPARE(sansDevise.valeur("appareil_id"), Valeur("a9"));
    // A country created by hand reads back without flag.
    QVERIFY(!AppPays::depuisFirestore("KE", sansDevise).drapeau);
}

void TestAppPays::modificationParSaisie()
{
    SaisiePays saisie{"KE", "Kenya", "+254", "en", std::nullopt, false, true};
    const Carte m = miseAJourPays(saisie, "admin-1", std::nullopt);
    // An update carries neither the code nor the flag, so the flag stored by seeding is not
    // touched when a country is edited by hand.
    QCOMPARE(m.cles(),
             QStringList({"nom", "indicatif", "devise_code_defaut", "langue_defaut", "zero_apres_indicatif",
                          "actif", "appareil_id", "auteur_id", "modif_timestamp"}));
    // Creation can omit an absent currency, but an update that omitted it would leave the stored
    // one in place. The key is therefore sent with a deletion sentinel.
    QCOMPARE(m.valeur("devise_code_defaut"), Valeur(Sentinelle::suppression()));
    saisie.devise = QStringLiteral("KES");
    QCOMPARE(miseAJourPays(saisie, "admin-1", std::nullopt).valeur("devise_code_defaut"), Valeur("KES"));
}

// No application object is created, which is enough since these tests only handle values.
QTEST_APPLESS_MAIN(TestAppPays)
#include "test_app_pays.moc"
