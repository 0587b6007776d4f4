#pragma once

#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

// "Créances en cours": the clients who owe money, from the backend, largest receivable first, in a
// search by name, first name and phone ("Rechercher un client..."), one row per client ("ligneCreance":
// wallet icon, name, phone, receivable in red) that opens /creances/:clientId; "Aucune créance en cours."
// ("aucuneCreance") for none, also before the first list. Needs clients.voir_solde_creance.
class CreancesListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreancesListScreen)

public:
    explicit CreancesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreancesListScreen() override;

private:
    void construire(Lecteur& l);
};
