#pragma once

#include "app/presentation/widgets/boutons_app.h"

// Outlined like SecondaryButton, border and label in the error red (a refusal beside a confirmation).
class BoutonContourRouge final : public BoutonApp
{
    Q_OBJECT
public:
    explicit BoutonContourRouge(const QString& libelle,
                                std::function<void()> action = {},
                                QWidget* parent = nullptr);
};
