/*
 * Recognises a client's write to a document exactly one collection below a shop, which makes four
 * path segments, and returns the second, the shop's id.
 */
#include "backend/rules/document_controle.h"

#include <QStringList>

std::optional<QString> boutiqueControlee(const MagasinDocuments::ChangementValidation& changement,
                                         QLatin1StringView collection)
{
    if (!changement.ecritureCliente || !changement.apres)
        return std::nullopt;
    const QStringList s = changement.chemin.split(QLatin1Char('/'));
    if (s.size() != 4 || s[0] != QLatin1String("boutiques") || s[2] != collection)
        return std::nullopt;
    return s[1];
}
