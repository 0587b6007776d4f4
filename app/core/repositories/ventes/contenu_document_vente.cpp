/*
 * Prices the lines of a quote or client order and adds the results to the map its repository is
 * about to write. One pass over the lines feeds both the computation and the stored list, then a
 * single call gives all the totals. Callers add their own fields before and after.
 */
#include "app/core/repositories/ventes/contenu_document_vente.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

void ajouterContenuDocumentVente(Carte& champs,
                                 bool avecTva,
                                 int decimales,
                                 const QList<AppLigneDocumentVente>& lignes,
                                 const QString& modePrix,
                                 Nombre remiseGlobale)
{
    QList<LigneTotaux> lignesTotaux;
    QList<Carte> cartes;
    for (const AppLigneDocumentVente& l : lignes) {
        // The four values are matched by position: unit price, quantity, line discount, VAT rate.
        lignesTotaux.append({l.prixUnitaire, l.qte, l.remiseLigne, l.tauxTva});
        cartes.append(l.versFirestore());
    }
    // Must stay before the first insertion, so that an exception leaves champs as it was.
    const ResultatTotaux totaux = calculerTotaux(avecTva, decimales, lignesTotaux, modePrix, remiseGlobale);
    champs.inserer(QStringLiteral("lignes"), listeDeCartes(cartes));
    champs.inserer(QStringLiteral("remise_globale"), remiseGlobale.versValeur());
    champs.inserer(QStringLiteral("total_ht"), totaux.totalHt.versValeur());
    champs.inserer(QStringLiteral("total_ttc"), totaux.totalTtc.versValeur());
    champs.inserer(QStringLiteral("base_ht"), totaux.baseHt.versValeur());
    champs.inserer(QStringLiteral("montant_tva"), totaux.montantTva.versValeur());
    champs.inserer(QStringLiteral("tva_par_taux"), Valeur(totaux.parTauxMaps()));
    // Mode and VAT flag are read from the result, not the parameters, so they match the amounts
    // stored beside them.
    champs.inserer(QStringLiteral("mode_prix"), totaux.modePrix);
    champs.inserer(QStringLiteral("avec_tva"), totaux.avecTva);
}
