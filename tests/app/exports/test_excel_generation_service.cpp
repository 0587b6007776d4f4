/*
 * Checks the spreadsheet writer from the inside out: column letters, one cell's XML, a whole
 * sheet's XML, then a finished .xlsx archive handed to outside readers. The early steps compare
 * exact strings; the last writes the bytes into a temporary directory and runs unzip, zipinfo,
 * xmllint and a Python script with openpyxl there, so those programs must be installed. A fixed
 * clock makes the dates inside the archive predictable. The closing test pins the row count above
 * which a result counts as large.
 */
#include <limits>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/services/exports/excel_generation_service.h"
#include "app/domain/entities/app_resultat_export.h"
#include "platform/system/horloge.h"

namespace
{

// Runs a reader program; its standard output, or a test failure naming what went wrong.
QString lancer(const QString& programme, const QStringList& arguments, const QString& dossier)
{
    QProcess processus;
    // The callers pass relative names such as export.xlsx and parts/, which resolve against this
    // directory.
    processus.setWorkingDirectory(dossier);
    processus.start(programme, arguments);
    // -1 lifts QProcess's default limit of 30 seconds, so a slow reader is not mistaken for a
    // missing one.
    if (!processus.waitForStarted() || !processus.waitForFinished(-1))
        return QStringLiteral("ÉCHEC %1 introuvable").arg(programme);
    const QString sortie = QString::fromUtf8(processus.readAllStandardOutput());
    // The exit code only means something after a normal exit, so a crash is tested separately.
    // Both cases return a text starting with "ÉCHEC", the prefix the callers look for, with the
    // program's own messages appended.
    if (processus.exitStatus() != QProcess::NormalExit || processus.exitCode() != 0)
        return QStringLiteral("ÉCHEC %1 : %2 %3")
            .arg(programme, sortie, QString::fromUtf8(processus.readAllStandardError()));
    return sortie;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills a table, and
// the slot of the same name without the suffix then runs once per row.
class TestExcelGenerationService : public QObject
{
    Q_OBJECT

private slots:
    void lettresColonne_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("attendu");
        // Indexes start at 0 and the letters have no zero digit: 26 one-letter names cover 0 to
        // 25, 26 × 26 = 676 two-letter names cover 26 to 701, so 702 is the first with three. The
        // cases sit on both sides of each such step.
        const std::pair<int, const char*> cas[] = {{0, "A"},   {25, "Z"},  {26, "AA"},  {27, "AB"},
                                                   {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
        for (const auto& [n, attendu] : cas)
            QTest::newRow(attendu) << n << QString::fromLatin1(attendu);
    }

    void lettresColonne()
    {
        QFETCH(int, n);
        QFETCH(QString, attendu);
        QCOMPARE(ExcelGenerationService::lettresColonne(n), attendu);
    }

    void cellule_data()
    {
        QTest::addColumn<Valeur>("valeur");
        QTest::addColumn<QString>("attendu");
        // The text goes in unescaped, so each row has to spell out the escaped form it expects. B7
        // is the address cellule() passes.
        const auto texte = [](const QString& t) {
            return R"(<c r="B7" t="inlineStr"><is><t>)" + t + "</t></is></c>";
        };
        const auto nombre = [](const QString& n) { return R"(<c r="B7"><v>)" + n + "</v></c>"; };
        // No value still gives an addressed cell, only without content.
        QTest::newRow("aucune") << Valeur() << R"(<c r="B7"/>)";
        QTest::newRow("entier") << Valeur(12) << nombre("12");
        QTest::newRow("entier negatif") << Valeur(-40) << nombre("-40");
        // A real keeps its ".0" even when whole, which is what lets a reader tell 12.0 from the
        // integer 12; the Python script below checks the resulting types.
        QTest::newRow("reel entier") << Valeur(12.0) << nombre("12.0");
        QTest::newRow("demi") << Valeur(0.5) << nombre("0.5");
        QTest::newRow("negatif") << Valeur(-2.25) << nombre("-2.25");
        QTest::newRow("petit") << Valeur(1e-7) << nombre("1e-7");
        QTest::newRow("grand") << Valeur(1e21) << nombre("1e+21");
        QTest::newRow("zero reel") << Valeur(0.0) << nombre("0.0");
        QTest::newRow("zero negatif") << Valeur(-0.0) << nombre("-0.0");
        // Text made of digits stays text, otherwise the leading zeros would be lost.
        QTest::newRow("zeros en tete") << Valeur("007") << texte("007");
        QTest::newRow("texte vide") << Valeur("") << texte("");
        QTest::newRow("entites") << Valeur(R"(A & <b> "q" 'a')")
                                 << texte("A &amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;");
        // Input is taken as literal text, never as ready-made XML: the "&" of "&amp;" is escaped
        // again, so the reader gets back exactly the five characters given.
        QTest::newRow("entite deja ecrite") << Valeur("&amp;") << texte("&amp;amp;");
        // Tab, line feed and carriage return are the control characters XML 1.0 allows, so they
        // stay, as do the outer blanks.
        QTest::newRow("tabulation, sauts de ligne, blancs") << Valeur(" a\tb\nc\r ") << texte(" a\tb\nc\r ");
        // These five code points are not legal in XML 1.0, even escaped. They are dropped without
        // a replacement, since a single one would make the whole sheet unreadable.
        QTest::newRow("controles retires")
            << Valeur(QString::fromUtf16(u"a\u0001b\u000Bc\u001Fd\uFFFEe\uFFFF")) << texte("abcde");
        // Half of a surrogate pair encodes no character and cannot be written as valid UTF-8. The
        // next row shows that a complete pair, the emoji, passes through.
        QTest::newRow("substitut isole retire")
            << Valeur(QString(QChar(0xD800)) + "x" + QChar(0xDC00)) << texte("x");
        QTest::newRow("paire de substituts gardee") << Valeur(QString::fromUtf8("€ 😀 é")) << texte("€ 😀 é");
        // A numeric cell has no notation for NaN or the infinities, so these reals become text
        // cells.
        QTest::newRow("NaN") << Valeur(std::numeric_limits<double>::quiet_NaN()) << texte("NaN");
        QTest::newRow("infini") << Valeur(std::numeric_limits<double>::infinity()) << texte("Infinity");
        QTest::newRow("moins infini")
            << Valeur(-std::numeric_limits<double>::infinity()) << texte("-Infinity");
        // Booleans are written as the word in a text cell, not as a spreadsheet boolean.
        QTest::newRow("booleen") << Valeur(true) << texte("true");
    }

    void cellule()
    {
        QFETCH(Valeur, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(ExcelGenerationService::_construireCellule(QStringLiteral("B7"), valeur), attendu);
    }

    void feuilleEntiere()
    {
        // The headers take row 1, so the line at index i lands on row i + 2. The empty line still
        // uses up row 3, and the last line may be wider than the two headers, reaching column C.
        const std::vector<LigneExport> lignes = {
            {Valeur(1), Valeur("x")}, {}, {Valeur(2.5), Valeur(), Valeur("z")}};
        const QString attendu = QStringLiteral(
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c><c r="B1" t="inlineStr"><is><t>B</t></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2" t="inlineStr"><is><t>x</t></is></c></row>)"
            R"(<row r="3"></row>)"
            R"(<row r="4"><c r="A4"><v>2.5</v></c><c r="B4"/><c r="C4" t="inlineStr"><is><t>z</t></is></c></row>)"
            R"(</sheetData></worksheet>)");
        QCOMPARE(ExcelGenerationService::_construireSheetXml({"A", "B"}, lignes), attendu);
        // Without data the header row is the last thing in the sheet.
        QVERIFY(ExcelGenerationService::_construireSheetXml({"A", "B"}, {})
                    .endsWith(R"(</t></is></c></row></sheetData></worksheet>)"));
    }

    void fichierLuParDesLecteursReels()
    {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        // ZIP entries store time in steps of two seconds; the even 30 comes back unchanged as
        // 090730.
        const HorlogeFixe horloge(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 30)));
        const std::vector<LigneExport> lignes = {
            {Valeur(12), Valeur(12.5), Valeur("007"), Valeur(QString::fromUtf16(u"a\u0001b"))},
            {Valeur(), Valeur(-3.0), Valeur(QString::fromUtf8("Café & <thé>")), Valeur(1e-7)}};
        const QByteArray octets =
            ExcelGenerationService::genererFichierExcel({"Entier", "Réel", "Code", "Note"}, lignes, &horloge);
        QFile fichier(dossier.filePath("export.xlsx"));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(octets);
        // Closing flushes the buffered bytes before another process opens the file.
        fichier.close();

        QVERIFY2(!lancer("unzip", {"-tq", "export.xlsx"}, dossier.path()).startsWith("ÉCHEC"), "unzip -t");

        const QStringList zipinfo =
            lancer("zipinfo", {"-T", "export.xlsx"}, dossier.path()).split('\n', Qt::SkipEmptyParts);
        const QStringList noms = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                  "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"};
        QStringList lus;
        // Entry lines start with their permissions, hence the "-" filter that skips zipinfo's
        // heading and totals. Split on blanks, an entry gives permissions, version, system, size,
        // type, method, date and name.
        for (const QString& ligne : zipinfo) {
            if (!ligne.startsWith("-"))
                continue;
            const QStringList champs = ligne.split(' ', Qt::SkipEmptyParts);
            QCOMPARE(champs.at(0), "-rw-r--r--");
            QCOMPARE(champs.at(2), "unx");
            QCOMPARE(champs.at(5), "defN");
            QCOMPARE(champs.at(6), "20260305.090730");
            lus.append(champs.at(7));
        }
        // Comparing lists also fixes the order of the entries and rules out extra ones.
        QCOMPARE(lus, noms);

        QVERIFY(!lancer("unzip", {"-q", "export.xlsx", "-d", "parts"}, dossier.path()).startsWith("ÉCHEC"));
        for (const QString& nom : noms) {
            const QString resultat = lancer("xmllint", {"--noout", "parts/" + nom}, dossier.path());
            QVERIFY2(!resultat.startsWith("ÉCHEC"), qPrintable(nom + " " + resultat));
            QFile partie(dossier.filePath("parts/" + nom));
            QVERIFY(partie.open(QIODevice::ReadOnly));
            const QByteArray contenu = partie.readAll();
            // The closing "<" requires the root element to follow the declaration directly.
            QVERIFY2(contenu.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><)"),
                     qPrintable(nom));
            QVERIFY(!contenu.contains('\n'));
        }

        // A failed assert makes Python exit with an error, so lancer returns its message and the
        // final comparison shows it instead of "ok".
        const QString script = QStringLiteral("import openpyxl\n"
                                              "c = openpyxl.load_workbook('export.xlsx')\n"
                                              "assert c.sheetnames == ['Export'], c.sheetnames\n"
                                              "f = c['Export']\n"
                                              "r = [[x.value for x in l] for l in f.iter_rows()]\n"
                                              "assert r[0] == ['Entier', 'Réel', 'Code', 'Note'], r[0]\n"
                                              "assert r[1] == [12, 12.5, '007', 'ab'], r[1]\n"
                                              "assert type(r[1][0]) is int and type(r[1][1]) is float\n"
                                              "assert r[2] == [None, -3.0, 'Café & <thé>', 1e-7], r[2]\n"
                                              "assert type(r[2][1]) is float\n"
                                              "print('ok')\n");
        // The system interpreter, where Debian installs openpyxl.
        QCOMPARE(lancer("/usr/bin/python3", {"-c", script}, dossier.path()), "ok\n");
    }

    void volumineuxAuDelaDe5000Lignes()
    {
        // The limit is exclusive: 5000 lines are still ordinary, 5001 are not.
        QVERIFY(!AppResultatExport({"A"}, std::vector<LigneExport>(5000, LigneExport{Valeur(1)}))
                     .estVolumineux());
        QVERIFY(
            AppResultatExport({"A"}, std::vector<LigneExport>(5001, LigneExport{Valeur(1)})).estVolumineux());
        QVERIFY(!AppResultatExport({"A"}, {}).estVolumineux());
    }
};

QTEST_GUILESS_MAIN(TestExcelGenerationService)
#include "test_excel_generation_service.moc"
