#pragma once

#include <QLabel>

// The status badge of a referential's card: "Actif" in green or "Inactif" in red ("badgeStatut").
class BadgeActif final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BadgeActif)

public:
    explicit BadgeActif(bool actif, QWidget* parent = nullptr);
};
