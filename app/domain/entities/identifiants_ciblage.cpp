/*
 * Shortens ids for display, alone or inside the missing-document label: "abcdefgh" gives
 * "abcdef…", while "abcdef" stays whole.
 */
#include "app/domain/entities/identifiants_ciblage.h"

QString identifiantRaccourci(const QString& id)
{
    return id.size() <= 6 ? id : id.left(6) + QStringLiteral("…");
}

QString libelleIntrouvable(const QString& id)
{
    return QStringLiteral("introuvable (") + identifiantRaccourci(id) + QLatin1Char(')');
}
