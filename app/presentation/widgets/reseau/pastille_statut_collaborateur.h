#pragma once

#include <QLabel>

// A dealer collaborator's status badge ("pastilleStatut"): "Actif" in blue on light blue, or "Inactif" in
// near-black on light grey.
class PastilleStatutCollaborateur final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PastilleStatutCollaborateur)

public:
    explicit PastilleStatutCollaborateur(bool actif, QWidget* parent = nullptr);
};
