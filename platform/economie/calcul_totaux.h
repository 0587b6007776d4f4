#pragma once

#include <utility>

#include <QList>
#include <QString>

#include "platform/economie/sous_total_ligne.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// Totals of a commercial document by VAT rate, in whole minor units of the currency.

// One input line, named after the sale-line fields that feed it.
struct LigneTotaux {
    Nombre prixUnitaire; // prix_unitaire, in the price mode's terms
    Nombre qte;          // qte
    Nombre remiseLigne;  // remise_ligne, an amount subtracted once from the line
    Nombre tauxTva;      // taux_tva, in percent
};

// One VAT group of a result.
struct GroupeTva {
    Nombre taux; // the rate exactly as the last line of the group gave it
    double baseHt = 0;
    double montantTva = 0;

    // {taux, base_ht, montant_tva}, the form stored in a document's tva_par_taux list.
    Carte versMap() const;
};

struct ResultatTotaux {
    Nombre totalHt;                          // total_ht: the lines' total before the global discount
    Nombre remiseGlobale;                    // remise_globale
    Nombre totalTtc;                         // total_ttc
    Nombre baseHt;                           // base_ht
    Nombre montantTva;                       // montant_tva
    QList<GroupeTva> groupes;                // ascending rate; empty with VAT off
    bool avecTva = false;                    // avec_tva
    QString modePrix = QStringLiteral("ht"); // mode_prix

    // tva_par_taux: versMap of each group, in the groups' order.
    Liste parTauxMaps() const;
};

// Throws CalculTvaException with VAT on: unknown mode, invalid line rate, decimals
// outside 0..6 when there is at least one line.
ResultatTotaux calculerTotaux(bool avecTva,
                              int decimales,
                              const QList<LigneTotaux>& lignes,
                              const QString& modePrix,
                              Nombre remiseGlobale);

struct PrixEtTaux {
    double prixUnitaire = 0;
    double tauxTva = 0;
};

// The unit price and rate that a new document line takes from an article.
PrixEtTaux prixEtTauxPourDocument(bool articleTvaActive,
                                  int decimales,
                                  const QString& modePrix,
                                  std::optional<double> prixVenteTtc,
                                  bool boutiqueTvaActive,
                                  double tauxArticle,
                                  double prixVenteHt);
