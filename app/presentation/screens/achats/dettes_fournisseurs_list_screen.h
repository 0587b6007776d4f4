#pragma once

#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

// "Dettes fournisseurs": the suppliers the shop owes, largest balance first, from the backend, with a
// search by name ("Rechercher un fournisseur...") and one row per supplier ("listeDettes": the name and
// the balance in red); a row opens the supplier's debt screen. "Aucune dette fournisseur en cours."
// ("aucuneDette") when none; needs voir_fournisseurs ("— Accès restreint —" without it).
class DettesFournisseursListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DettesFournisseursListScreen)

public:
    explicit DettesFournisseursListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~DettesFournisseursListScreen() override;

private:
    void construire(Lecteur& l);
};
