#pragma once

#include <QWidget>

// The screen of the warm-up's first phase: on light grey, a busy indicator, "Préparation de votre
// espace..." and, lighter, "Premier chargement sur cet appareil".
class ColdStartLoadingScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColdStartLoadingScreen)

public:
    explicit ColdStartLoadingScreen(QWidget* parent = nullptr);
};
