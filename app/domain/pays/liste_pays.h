#pragma once

#include <optional>

#include <QList>

struct AppPays;

// Sorted by name lower-cased, code unit by code unit (no accent folding: "Burkina Faso" comes
// before "Bénin").
QList<AppPays> trierPaysParNom(QList<AppPays> pays);

// The active countries sorted by name; the starting list when none is active or there is no list.
QList<AppPays> paysActifsOuRepli(const std::optional<QList<AppPays>>& pays);
