#include "app/core/utils/texte/date_courte_collaborateur.h"

QString formaterDateCourteCollaborateur(const std::optional<QDateTime>& moment)
{
    return moment ? moment->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Aucune");
}
