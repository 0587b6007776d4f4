#pragma once

#include <QStringList>

// The nine exam themes, in the order of the exam composition, of the question bank's groups and of its
// export.
const QStringList& themesExamenDealer();
