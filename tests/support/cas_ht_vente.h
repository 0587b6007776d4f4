#pragma once

#include <QList>

#include "platform/values/valeur.h"

// Sales and their amounts without VAT, shared by the application's and the backend's tests so that the
// two copies of the computation agree.
struct CasHtVente {
    const char* nom;
    Carte vente;
    double htDesLignes;   // Σ HT of the lines
    double remiseGlobale; // the global discount HT
    double remisesLignes; // Σ line discounts HT
};

inline Valeur ligneCas(double prix, double qte, double remise, double taux)
{
    return Carte{{"prix_unitaire", prix}, {"qte", qte}, {"remise_ligne", remise}, {"taux_tva", taux}};
}

inline QList<CasHtVente> casHtVente()
{
    const Liste deuxTaux{ligneCas(1180, 1, 118, 18), ligneCas(1050, 2, 0, 5)};
    return {
        {"sans TVA", Carte{{"remise_globale", 100}, {"lignes", deuxTaux}}, 1180 - 118 + 2100, 100, 118},
        {"TVA en mode ht",
         Carte{{"avec_tva", true}, {"mode_prix", "ht"}, {"remise_globale", 50}, {"lignes", deuxTaux}},
         1180 - 118 + 2100, 50, 118},
        {"TVA en mode ttc, deux taux",
         Carte{{"avec_tva", true}, {"mode_prix", "ttc"}, {"remise_globale", 316.2}, {"lignes", deuxTaux}},
         1062 / 1.18 + 2100 / 1.05, (316.2 * 1062 / 3162) / 1.18 + (316.2 * 2100 / 3162) / 1.05, 100},
        {"avec_tva écrit en texte: sans TVA",
         Carte{{"avec_tva", "true"}, {"mode_prix", "ttc"}, {"remise_globale", 10}, {"lignes", deuxTaux}},
         1180 - 118 + 2100, 10, 118},
        {"mode ttc sans ligne", Carte{{"avec_tva", true}, {"mode_prix", "ttc"}, {"remise_globale", 30}}, 0,
         30, 0},
        {"vide", Carte{}, 0, 0, 0},
    };
}
