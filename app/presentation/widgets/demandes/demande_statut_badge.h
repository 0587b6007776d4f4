#pragma once

#include <QLabel>

// A catalogue request's status as a rounded label ("badgeStatutDemande"), coloured by status.
class DemandeStatutBadge final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemandeStatutBadge)

public:
    explicit DemandeStatutBadge(const QString& statut, QWidget* parent = nullptr);
};
