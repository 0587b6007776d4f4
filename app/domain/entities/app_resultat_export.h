#pragma once

#include <vector>

#include <QStringList>

#include "platform/values/valeur.h"

// One row of an export: cells in column order; a cell is none, a text, an integer or a real.
using LigneExport = std::vector<Valeur>;

// The table of one export: column headers, rows, and the large flag (more than 5000 rows).
class AppResultatExport
{
public:
    static constexpr qsizetype kSeuilVolumineux = 5000;

    AppResultatExport(QStringList entetes, std::vector<LigneExport> lignes);

    const QStringList& entetes() const { return m_entetes; }
    const std::vector<LigneExport>& lignes() const { return m_lignes; }
    bool estVolumineux() const { return m_estVolumineux; }

private:
    QStringList m_entetes;
    std::vector<LigneExport> m_lignes;
    bool m_estVolumineux;
};
