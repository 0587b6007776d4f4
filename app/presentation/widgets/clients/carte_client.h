#pragma once

#include <QPushButton>

struct AppClient;

// One client of the list ("carteClient", accessible name the id): a group icon for the walk-in client
// or a person icon, in the status colour; the name ("nomClient"); for the walk-in client the badge
// "Générique" ("badgeGenerique"); the phone ("telephoneClient") and e-mail ("emailClient") when present;
// for any other client the raw status ("puceStatut"). Status colours: "actif" green, "bloque" red,
// anything else dark grey.
class CarteClient final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteClient)

public:
    explicit CarteClient(const AppClient& client, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
