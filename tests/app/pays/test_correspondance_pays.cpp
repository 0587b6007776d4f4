/*
 * Checks how free-text country names and stored country fields become entries of a reference list,
 * and how a default country, language and currency are picked. The name cases build on one
 * another: normalisation first, then the analysis that sorts a name into converti, ambigu or
 * inconnu, then the resolution that combines code, name and list. Each _data slot fills a table
 * whose rows Qt Test feeds one by one to the slot of the same name without the suffix. The lists
 * are built in memory, so the tests run without an application object.
 */
#include <QTest>

#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/regle_zero_indicatif.h"
#include "app/domain/pays/selection_pays.h"
#include "platform/reference/correspondance_pays.h"

namespace
{

AppPays pays(const QString& code, const QString& nom)
{
    AppPays p;
    p.code = code;
    p.nom = nom;
    return p;
}

// Code and name are the same for each entry built here, so only the prefix and the flag can make a
// difference in zeroConserve().
AppPays paysZero(const QString& indicatif, bool zero)
{
    AppPays p = pays(QStringLiteral("XX"), QStringLiteral("X"));
    p.indicatif = indicatif;
    p.zeroApresIndicatif = zero;
    return p;
}

// A referential holding the country CI under a typographic apostrophe, CM, a country named "Congo",
// CG under another name and Mali under a code of its own.
const QList<AppPays>& referentiel()
{
    // The order matters to choixParDefaut(): CI comes before CM, so a default of CM cannot come
    // from simply taking the first entry. The list is built once, at the first call, and the
    // returned reference stays valid for the whole run.
    static const QList<AppPays> l{
        pays("CI", QStringLiteral("Côte d’Ivoire")), pays("CM", "Cameroun"), pays("ZC", "Congo"),
        pays("CG", "République du Congo"),           pays("KE", "Kenya"),    pays("ZM", "MALI")};
    return l;
}

} // namespace

class TestCorrespondancePays final : public QObject
{
    Q_OBJECT

private slots:
    void normaliser_data();
    void normaliser();
    void analyser_data();
    void analyser();
    void tableDesNomsCouvreLaListeDeDepart();
    void resoudre_data();
    void resoudre();
    void choixParDefaut();
    void langueEtDeviseInitiales();
    void zeroConserve();
};

void TestCorrespondancePays::normaliser_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("apostrophe typographique et blancs")
        << QStringLiteral("  Côte d’Ivoire ") << "cote d'ivoire";
    // The dash turns into a blank and the run of blanks then shrinks to one, so the three
    // characters between the words end up as a single space.
    QTest::newRow("tiret demi-cadratin entre blancs")
        << QStringLiteral("CONGO – BRAZZAVILLE") << "congo brazzaville";
    QTest::newRow("souligne") << QStringLiteral("Guinée_Bissau") << "guinee bissau";
    QTest::newRow("majuscule accentuee et deux blancs")
        << QStringLiteral("RÉPUBLIQUE  Centrafricaine") << "republique centrafricaine";
    // Apostrophe variants all become the straight one and stay in the text, whereas the dash
    // variants of the next row become blanks. The two must not be mixed up, since the name table
    // tells "cote d'ivoire" from "cote d ivoire".
    QTest::newRow("autres apostrophes") << QStringLiteral("a‘b`cʼd´e") << "a'b'c'd'e";
    QTest::newRow("autres tirets") << QStringLiteral("a‐b‑c—d-e") << "a b c d e";
    // One character can give two, as Œ gives oe and Æ gives ae, so the result may be longer than
    // the input.
    QTest::newRow("ligatures et y") << QStringLiteral("Œuvre Æther ÿý ñ") << "oeuvre aether yy n";
    QTest::newRow("tabulation et saut de ligne") << QStringLiteral("rd\tcongo\n") << "rd congo";
    QTest::newRow("autres caracteres gardes")
        << QStringLiteral("São Tomé & Príncipe (2)") << "sao tome & principe (2)";
    QTest::newRow("vide") << QString() << "";
}

void TestCorrespondancePays::normaliser()
{
    QFETCH(QString, nom);
    QFETCH(QString, attendu);
    QCOMPARE(normaliserNomPays(nom), attendu);
}

void TestCorrespondancePays::analyser_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("etat");
    QTest::addColumn<QString>("code");
    // The states travel through the table as int and analyser() casts its result the same way, so
    // both sides of the comparison have one type that Qt Test can print.
    const int converti = int(EtatCorrespondancePays::converti);
    const int ambigu = int(EtatCorrespondancePays::ambigu);
    const int inconnu = int(EtatCorrespondancePays::inconnu);
    // The bare name could mean either CD or CG, the codes given by the two longer names below, so
    // no code comes back with the state.
    QTest::newRow("Congo") << "Congo" << ambigu << "";
    QTest::newRow("congo en majuscules et blancs") << "  CONGO " << ambigu << "";
    QTest::newRow("rd congo") << "rd congo" << converti << "CD";
    QTest::newRow("Congo Brazzaville") << "Congo Brazzaville" << converti << "CG";
    QTest::newRow("Guinée équatoriale sans accents") << "guinee equatoriale" << converti << "GQ";
    QTest::newRow("vide") << "" << inconnu << "";
    QTest::newRow("blancs") << "   " << inconnu << "";
    // Kenya is in referentiel(), yet the analysis takes the name alone and does not see that list.
    // Finding it there is left to resoudrePaysEnregistre().
    QTest::newRow("hors table") << "Kenya" << inconnu << "";
    QTest::newRow("sans apostrophe") << "cote d ivoire" << inconnu << "";
}

void TestCorrespondancePays::analyser()
{
    QFETCH(QString, nom);
    QFETCH(int, etat);
    QFETCH(QString, code);
    const ResultatCorrespondancePays r = analyserNomPays(nom);
    QCOMPARE(int(r.etat), etat);
    // An absent code is compared as an empty string, which is what the ambiguous and unknown rows
    // expect.
    QCOMPARE(r.code.value_or(QString()), code);
}

void TestCorrespondancePays::tableDesNomsCouvreLaListeDeDepart()
{
    // Ties the name table to the starting list: a country added to that list fails here until its
    // name converts to its own code. QCOMPARE leaves the method on failure, so the code is
    // dereferenced only after the state has proved to be converti.
    for (const PaysDepart& p : paysDepart()) {
        const ResultatCorrespondancePays r = analyserNomPays(p.nom);
        QCOMPARE(int(r.etat), int(EtatCorrespondancePays::converti));
        QCOMPARE(*r.code, p.code);
    }
}

void TestCorrespondancePays::resoudre_data()
{
    QTest::addColumn<QString>("code");  // "-" = none
    QTest::addColumn<QString>("nom");   // "-" = none
    QTest::addColumn<QString>("pays");  // the designated code, or ""
    QTest::addColumn<QString>("texte"); // the free text, "-" for none

    // The code is trimmed and upper-cased, " cm " to CM, and once it is found in the list the name
    // is not used, even when it says another country.
    QTest::newRow("code minuscule gagne") << " cm "
                                          << "Sénégal"
                                          << "CM"
                                          << "-";
    // SN is not in the list, so the name is tried, and when that fails too the trimmed name is
    // kept as text in preference to the code.
    QTest::newRow("code inconnu, nom") << "SN"
                                       << " Sénégal "
                                       << ""
                                       << "Sénégal";
    // As free text the code is trimmed but keeps its case, sn and not SN.
    QTest::newRow("code inconnu sans nom: code tel quel") << " sn "
                                                          << "-"
                                                          << ""
                                                          << "sn";
    QTest::newRow("rien") << "-"
                          << "-"
                          << ""
                          << "-";
    QTest::newRow("blancs seulement") << "  "
                                      << "  "
                                      << ""
                                      << "-";
    // The list does hold an entry named "Congo", under ZC, but an ambiguous name must not be
    // matched by name, or the doubt would be settled silently.
    QTest::newRow("nom ambigu garde en texte") << "-"
                                               << " Congo "
                                               << ""
                                               << "Congo";
    QTest::newRow("nom converti et liste") << ""
                                           << "CÔTE D'IVOIRE"
                                           << "CI"
                                           << "-";
    // The name converts to CG and the entry is then found by that code, so its different name in
    // the list does not matter.
    QTest::newRow("nom converti, pays de la liste sous un autre nom") << "-"
                                                                      << "Congo–Brazzaville"
                                                                      << "CG"
                                                                      << "-";
    // The converted code is missing from the list, so the normalised names are compared: "Mali"
    // and "MALI" both give "mali", which leads to ZM.
    QTest::newRow("converti mais absent, nom normalise egal") << "-"
                                                              << "Mali"
                                                              << "ZM"
                                                              << "-";
    QTest::newRow("converti mais absent, sinon texte") << "-"
                                                       << " Togo"
                                                       << ""
                                                       << "Togo";
    QTest::newRow("nom hors table, nom normalise egal") << "-"
                                                        << "KENYA"
                                                        << "KE"
                                                        << "-";
    QTest::newRow("nom sans apostrophe") << "-"
                                         << "cote d ivoire"
                                         << ""
                                         << "cote d ivoire";
    QTest::newRow("nom inconnu") << "-"
                                 << "Atlantide"
                                 << ""
                                 << "Atlantide";
}

void TestCorrespondancePays::resoudre()
{
    QFETCH(QString, code);
    QFETCH(QString, nom);
    QFETCH(QString, pays);
    QFETCH(QString, texte);
    // The dash stands for an absent value, which keeps it apart from a value that is present but
    // empty or blank.
    auto option = [](const QString& v) { return v == QStringLiteral("-") ? std::nullopt : std::optional(v); };
    const PaysEnregistre r = resoudrePaysEnregistre(option(code), option(nom), referentiel());
    QCOMPARE(r.pays ? r.pays->code : QString(), pays);
    // An empty text would differ from the dash, so the blank rows also prove that blanks give no
    // text at all.
    QCOMPARE(r.texteLibre.value_or(QStringLiteral("-")), texte);
}

void TestCorrespondancePays::choixParDefaut()
{
    QVERIFY(!choisirPaysParDefaut({}));
    QCOMPARE(choisirPaysParDefaut(referentiel())->code, QStringLiteral("CM"));
    // Without CM the first entry of the list is taken, SN here, and not the first by alphabetical
    // order, which would be FR.
    QCOMPARE(choisirPaysParDefaut({pays("SN", "Sénégal"), pays("FR", "France")})->code, QStringLiteral("SN"));
    QCOMPARE(paysEffectif(referentiel(), "KE")->code, QStringLiteral("KE"));
    // The wanted code is compared exactly: "ke" is not upper-cased as it is in
    // resoudrePaysEnregistre(), and falls back to the default like the unknown "ZZ".
    QCOMPARE(paysEffectif(referentiel(), "ke")->code, QStringLiteral("CM"));
    QCOMPARE(paysEffectif(referentiel(), "ZZ")->code, QStringLiteral("CM"));
    QVERIFY(!paysEffectif({}, "CM"));
}

void TestCorrespondancePays::langueEtDeviseInitiales()
{
    AppPays p = pays("KE", "Kenya");
    QCOMPARE(langueInitiale(std::nullopt), QStringLiteral("fr"));
    p.langueDefaut = QStringLiteral("en");
    QCOMPARE(langueInitiale(p), QStringLiteral("en"));
    // A default language is not taken on trust: "en" was kept above, while "es" falls back to
    // "fr".
    p.langueDefaut = QStringLiteral("es");
    QCOMPARE(langueInitiale(p), QStringLiteral("fr"));

    const QSet<QString> connues{"XAF", "KES"};
    QCOMPARE(deviseInitiale(std::nullopt, connues), QStringLiteral("XAF"));
    // The country has no default currency yet, so this is the fallback for a missing value. The
    // last line below is the fallback for KES when the known set lacks it.
    QCOMPARE(deviseInitiale(p, connues), QStringLiteral("XAF"));
    p.deviseCodeDefaut = QStringLiteral("KES");
    QCOMPARE(deviseInitiale(p, connues), QStringLiteral("KES"));
    QCOMPARE(deviseInitiale(p, {"XAF"}), QStringLiteral("XAF"));
}

void TestCorrespondancePays::zeroConserve()
{
    // Three entries drop out for different reasons: +12345 is flagged but has five digits, the
    // empty prefix has none, and +237 is not flagged. The others are reduced to their digits, so
    // "+1 (684)" gives 1684.
    const QList<AppPays> l{paysZero("+225", true), paysZero("+1 (684)", true), paysZero("+12345", true),
                           paysZero("", true),     paysZero("+237", false),    paysZero("+33", true)};
    QCOMPARE(indicatifsZeroConserveDe(l), (QSet<QString>{"225", "1684", "33"}));
    QVERIFY(indicatifsZeroConserveDe({}).isEmpty());
}

QTEST_APPLESS_MAIN(TestCorrespondancePays)
#include "test_correspondance_pays.moc"
