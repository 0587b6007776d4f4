/*
 * Writes a table as a minimal .xlsx workbook, a ZIP archive of five XML parts with a single sheet.
 * Four parts are fixed strings; only the sheet is built from the data, as one string to which each
 * cell is appended in turn. The parts refer to one another by path and relationship id, so
 * renaming one means changing the strings that point to it. There is no style part and no shared
 * string table: text is stored inside its cell.
 */
#include "app/core/services/exports/excel_generation_service.h"

#include <cmath>

#include "platform/archive/archive_zip.h"
#include "platform/system/horloge.h"
#include "platform/values/texte_nombre.h"

namespace
{

// Must stay above the constants below: they are initialised in order of definition and each one
// copies this text.
const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");

// The two Override paths must match the names under which genererFichierExcel stores the workbook
// and the sheet.
const QString kTypesContenu =
    kDeclaration +
    QStringLiteral(
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(</Types>)");

const QString kRelationsPaquet =
    kDeclaration +
    QStringLiteral(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(</Relationships>)");

// The r:id of the sheet is looked up in kRelationsClasseur, so the two ids must stay equal.
const QString kClasseur =
    kDeclaration +
    QStringLiteral(
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="Export" sheetId="1" r:id="rId1"/></sheets></workbook>)");

// The target is relative to the folder of the workbook, so it leads to xl/worksheets/sheet1.xml.
const QString kRelationsClasseur =
    kDeclaration +
    QStringLiteral(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)");

// Leaves worksheet and sheetData open; _construireSheetXml closes them after the last row.
const QString kDebutFeuille =
    kDeclaration +
    QStringLiteral(
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)");

// Characters XML 1.0 cannot hold, written in no file: C0 controls but tab, LF, CR; U+FFFE, U+FFFF.
bool estInterditXml(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Appends the text with the five XML special characters replaced and the characters XML cannot
// carry dropped: a<b & c becomes a&lt;b &amp; c. Each continue inside the switch moves on to the
// next character of the loop.
void echapperDans(QString& sortie, const QString& texte)
{
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = texte.at(i).unicode();
        switch (c) {
        case u'&':
            sortie += QLatin1String("&amp;");
            continue;
        case u'<':
            sortie += QLatin1String("&lt;");
            continue;
        case u'>':
            sortie += QLatin1String("&gt;");
            continue;
        case u'"':
            sortie += QLatin1String("&quot;");
            continue;
        case u'\'':
            sortie += QLatin1String("&apos;");
            continue;
        default:
            break;
        }
        // A character outside the basic plane takes two UTF-16 units, which must be copied
        // together; the inner increment skips the second. Half a pair on its own is no valid
        // character and is dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(texte.at(i + 1).unicode())) {
                sortie += texte.at(i);
                sortie += texte.at(++i);
            }
            continue;
        }
        if (QChar::isLowSurrogate(c) || estInterditXml(c))
            continue;
        sortie += texte.at(i);
    }
}

// The inlineStr type lets the text sit in the cell itself, with no shared string part to keep in
// step. The reference is written unescaped and must be a plain cell name such as B3.
void chaineEnLigne(QString& sortie, const QString& reference, const QString& texte)
{
    sortie += QLatin1String("<c r=\"");
    sortie += reference;
    sortie += QLatin1String("\" t=\"inlineStr\"><is><t>");
    echapperDans(sortie, texte);
    sortie += QLatin1String("</t></is></c>");
}

// The digits go in unescaped and must already be in the form XML expects, with a point as decimal
// separator and no grouping.
void nombre(QString& sortie, const QString& reference, const QString& chiffres)
{
    sortie += QLatin1String("<c r=\"");
    sortie += reference;
    sortie += QLatin1String("\"><v>");
    sortie += chiffres;
    sortie += QLatin1String("</v></c>");
}

} // namespace

// Column letters from a zero-based index. There is no zero digit in this numbering, hence the
// minus one at each step: 0 gives A and 25 gives Z; for 27 the remainder 1 gives B, then 27 / 26 -
// 1 = 0 puts A in front, making AB. 702 is the first with three letters, AAA. A negative index
// gives an empty string.
QString ExcelGenerationService::lettresColonne(qsizetype n)
{
    QString lettres;
    while (n >= 0) {
        lettres.prepend(QChar(u'A' + static_cast<char16_t>(n % 26)));
        n = n / 26 - 1;
    }
    return lettres;
}

QString ExcelGenerationService::_echapperXml(const QString& texte)
{
    QString sortie;
    sortie.reserve(texte.size());
    echapperDans(sortie, texte);
    return sortie;
}

// Picks the cell form from the type of the value: finite numbers become numeric cells, null an
// empty cell that keeps its place, and the rest text. Booleans are written as the words true and
// false, not as the boolean cells of the format.
void ExcelGenerationService::_construireCellule(QString& sortie,
                                                const QString& reference,
                                                const Valeur& valeur)
{
    switch (valeur.type()) {
    case Valeur::Type::Nul:
        sortie += QLatin1String("<c r=\"");
        sortie += reference;
        sortie += QLatin1String("\"/>");
        return;
    case Valeur::Type::Entier:
        nombre(sortie, reference, QString::number(valeur.versEntier()));
        return;
    case Valeur::Type::Reel: {
        const double x = valeur.versReel();
        // NaN and the infinities are no number a reader accepts: kept visible as text.
        if (std::isfinite(x))
            nombre(sortie, reference, texteNombre(x));
        else
            chaineEnLigne(sortie, reference, texteNombre(x));
        return;
    }
    case Valeur::Type::Booleen:
        chaineEnLigne(sortie, reference,
                      valeur.versBooleen() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    default:
        chaineEnLigne(sortie, reference, valeur.versTexte());
        return;
    }
}

QString ExcelGenerationService::_construireCellule(const QString& reference, const Valeur& valeur)
{
    QString sortie;
    _construireCellule(sortie, reference, valeur);
    return sortie;
}

// Row 1 holds the headings and the data follows from row 2. A row may be longer or shorter than
// the headings, since each cell carries its own reference.
QString ExcelGenerationService::_construireSheetXml(const QStringList& entetes,
                                                    const std::vector<LigneExport>& lignes)
{
    QStringList colonnes;
    // Works out each column's letters once and reuses them for every row. The list grows on
    // demand, so a row wider than the headings is covered. The returned reference is used at once,
    // before another call can enlarge the list.
    const auto colonne = [&colonnes](qsizetype j) -> const QString& {
        while (colonnes.size() <= j)
            colonnes.append(lettresColonne(colonnes.size()));
        return colonnes.at(j);
    };

    QString sortie;
    // An estimate that avoids repeated reallocation, not a limit: 32 characters per cell, with one
    // spare column and the heading row counted in. For 2 headings and 3 rows that is 4 * 3 * 32 =
    // 384, plus the opening text and 64.
    sortie.reserve(kDebutFeuille.size() + 64 +
                   (static_cast<qsizetype>(lignes.size()) + 1) * (entetes.size() + 1) * 32);
    sortie += kDebutFeuille;
    sortie += QLatin1String("<row r=\"1\">");
    for (qsizetype i = 0; i < entetes.size(); ++i)
        chaineEnLigne(sortie, colonne(i) + u'1', entetes.at(i));
    sortie += QLatin1String("</row>");
    for (std::size_t k = 0; k < lignes.size(); ++k) {
        // Sheet rows count from 1 and the headings take the first, so index 0 is row 2. The same
        // number goes into the row and its cell references, which have to agree.
        const QString numero = QString::number(static_cast<qint64>(k) + 2);
        sortie += QLatin1String("<row r=\"");
        sortie += numero;
        sortie += QLatin1String("\">");
        const LigneExport& ligne = lignes[k];
        for (std::size_t j = 0; j < ligne.size(); ++j)
            _construireCellule(sortie, colonne(static_cast<qsizetype>(j)) + numero, ligne[j]);
        sortie += QLatin1String("</row>");
    }
    sortie += QLatin1String("</sheetData></worksheet>");
    return sortie;
}

EntreeArchive ExcelGenerationService::_fichierTexte(const QString& nom, const QString& texte)
{
    // The encoding must be UTF-8, as the XML declaration at the top of each part announces.
    return EntreeArchive{nom, texte.toUtf8()};
}

// With no headings and no rows the result is still a complete workbook, holding one empty row. A
// null clock means the system clock; a given one is only read during the call and stays the
// caller's.
QByteArray ExcelGenerationService::genererFichierExcel(const QStringList& entetes,
                                                       const std::vector<LigneExport>& lignes,
                                                       const Horloge* horloge)
{
    std::vector<EntreeArchive> entrees;
    entrees.reserve(5);
    entrees.push_back(_fichierTexte(QStringLiteral("[Content_Types].xml"), kTypesContenu));
    entrees.push_back(_fichierTexte(QStringLiteral("_rels/.rels"), kRelationsPaquet));
    entrees.push_back(_fichierTexte(QStringLiteral("xl/workbook.xml"), kClasseur));
    entrees.push_back(_fichierTexte(QStringLiteral("xl/_rels/workbook.xml.rels"), kRelationsClasseur));
    entrees.push_back(
        _fichierTexte(QStringLiteral("xl/worksheets/sheet1.xml"), _construireSheetXml(entetes, lignes)));
    return ecrireArchiveZip(entrees, horloge ? *horloge : Horloge::systeme());
}
