#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// A dealer collaborator's short date: "dd/MM/yyyy" in local time; "Aucune" without a date.
QString formaterDateCourteCollaborateur(const std::optional<QDateTime>& moment);
