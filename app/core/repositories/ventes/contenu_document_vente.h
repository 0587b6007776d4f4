#pragma once

#include <QList>
#include <QString>

#include "app/data/models/ventes/app_ligne_document_vente.h"

class Carte;
class Nombre;

// Appends the priced fields that a quote and a client order store, in their stored order: lignes,
// remise_globale (as given), total_ht, total_ttc, base_ht, montant_tva, tva_par_taux, mode_prix and
// avec_tva, the last two from the totals. Throws CalculTvaException (unknown mode, invalid rate) before
// touching champs.
void ajouterContenuDocumentVente(Carte& champs,
                                 bool avecTva,
                                 int decimales,
                                 const QList<AppLigneDocumentVente>& lignes,
                                 const QString& modePrix,
                                 Nombre remiseGlobale);
