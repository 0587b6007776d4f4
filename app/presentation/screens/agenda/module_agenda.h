#pragma once

#include <QString>

// The module whose permissions the agenda's screens (appointments, contracts) check.
inline const QString moduleAgenda = QStringLiteral("services_rdv");
