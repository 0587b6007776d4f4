/*
 * Accepts one kind of write: the creation of an unread alert; an update fails because avant is
 * set, a deletion because apres is empty.
 */
#include "backend/rules/regles_notifications.h"

namespace ReglesNotifications
{

bool ecritureNotification(const std::optional<Carte>& avant, const std::optional<Carte>& apres)
{
    if (avant || !apres)
        return false;
    return apres->valeur(QStringLiteral("type")) == Valeur(QStringLiteral("alerte")) &&
           apres->valeur(QStringLiteral("lu")) == Valeur(false) &&
           !apres->contient(QStringLiteral("permission_requise"));
}

} // namespace ReglesNotifications
