#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/domain/entities/app_resultat_export.h"

class Horloge;
struct EntreeArchive;

// Writes a table as a one-sheet workbook (.xlsx: sheet "Export", inline strings and plain numbers, no
// styles). Pure and synchronous: callers run it on a worker.
class ExcelGenerationService
{
public:
    // The archive's entries are dated `horloge`'s now; none means the system clock.
    static QByteArray genererFichierExcel(const QStringList& entetes,
                                          const std::vector<LigneExport>& lignes,
                                          const Horloge* horloge = nullptr);

    // Bijective base 26: 0 → A, 25 → Z, 26 → AA, 702 → AAA.
    static QString lettresColonne(qsizetype n);

private:
    friend class TestExcelGenerationService;

    static QString _construireSheetXml(const QStringList& entetes, const std::vector<LigneExport>& lignes);
    static void _construireCellule(QString& sortie, const QString& reference, const Valeur& valeur);
    static QString _construireCellule(const QString& reference, const Valeur& valeur);
    static QString _echapperXml(const QString& texte);
    static EntreeArchive _fichierTexte(const QString& nom, const QString& texte);
};
