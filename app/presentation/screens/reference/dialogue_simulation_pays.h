#pragma once

#include <QDialog>

struct SimulationMigrationPays;

// The report of a dry run of the country-code migration ("Simulation de la migration"): the heading,
// then the sections "Boutiques" and "Acteurs du réseau" with their counters, their blocks of lines
// that open on demand and the unknown values. "Fermer" ("fermer") closes it.
class DialogueSimulationPays final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueSimulationPays)

public:
    explicit DialogueSimulationPays(const SimulationMigrationPays& simulation, QWidget* parent = nullptr);
};
