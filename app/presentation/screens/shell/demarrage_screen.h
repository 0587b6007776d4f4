#pragma once

#include <QWidget>

// The window shown at once while the application starts: its background, then "Démarrage…"
// ("texteDemarrage") once the font database is filled (remplirBasePolices()).
class DemarrageScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemarrageScreen)

public:
    explicit DemarrageScreen(QWidget* parent = nullptr);
};
