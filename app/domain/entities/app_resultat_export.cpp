/*
 * Takes over the table of an export and fixes its large flag at construction.
 */
#include "app/domain/entities/app_resultat_export.h"

// The flag reads m_lignes because the parameter has already been moved from. This needs m_lignes
// declared before m_estVolumineux, since members are initialised in declaration order. Exactly
// 5000 rows is not yet large.
AppResultatExport::AppResultatExport(QStringList entetes, std::vector<LigneExport> lignes)
    : m_entetes(std::move(entetes))
    , m_lignes(std::move(lignes))
    , m_estVolumineux(static_cast<qsizetype>(m_lignes.size()) > kSeuilVolumineux)
{
}
