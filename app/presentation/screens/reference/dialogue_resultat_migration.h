#pragma once

#include <QDialog>

struct ResultatApplicationPays;

// The report of a country-code migration ("Résultat de la migration"): per collection what was
// written, skipped, failed and left, then whether all was done. "Fermer" ("fermer") accepts it;
// "Relancer la simulation" ("relancer") closes it with the code relancerSimulation.
class DialogueResultatMigration final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueResultatMigration)

public:
    static constexpr int relancerSimulation = 2;

    explicit DialogueResultatMigration(const ResultatApplicationPays& resultat, QWidget* parent = nullptr);
};
