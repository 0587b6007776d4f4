/*
 * Computes a sale line's margin and builds the map stored for it. The map starts with the keys
 * common to all lines, then gains those for rentals, packages and component shares as the line
 * calls for them. The margin is computed at writing time from the line's own figures.
 */
#include "app/core/models/app_ligne_vente.h"

#include "app/core/utils/ventes/ca_ht_utils.h"

Nombre AppLigneVente::margeHt(bool avecTva, const QString& modePrix) const
{
    // prfEnc is a cost per unit: 200 with a quantity of 3 takes off 600. The result is not
    // floored, so a line sold under cost gives a negative margin.
    return htDeLigne(avecTva, modePrix, prixUnitaire, qte, remiseLigne, tauxTva) - prfEnc * qte;
}

Carte AppLigneVente::versFirestore(const Valeur& categorieId, bool avecTva, const QString& modePrix) const
{
    Carte ligne{
        {QStringLiteral("article_id"), articleId},
        {QStringLiteral("nom_article"), nomArticle},
        {QStringLiteral("ref_article"), refArticle ? Valeur(*refArticle) : Valeur(nullptr)},
        {QStringLiteral("categorie_id"), categorieId},
        {QStringLiteral("type"), type},
        {QStringLiteral("qte"), qte.versValeur()},
        {QStringLiteral("prix_unitaire"), prixUnitaire.versValeur()},
        {QStringLiteral("remise_ligne"), remiseLigne.versValeur()},
        {QStringLiteral("taux_tva"), tauxTva.versValeur()},
    };
    if (estLocation)
        ligne.inserer(QStringLiteral("statut_location"), QStringLiteral("en_cours"));
    if (estForfait) {
        // A package starts with nothing consumed; its number of sessions is null when unknown.
        ligne.inserer(QStringLiteral("quantite_consommee"), 0);
        ligne.inserer(QStringLiteral("nombre_seances"),
                      nombreSeances ? nombreSeances->versValeur() : Valeur(nullptr));
    }
    ligne.inserer(QStringLiteral("repartition"), Valeur(repartitionVersFirestore(repartition)));
    // Tests presence, not content: an empty list that is set still writes the key.
    if (composantsRepartition) {
        Liste composants;
        for (const AppRepartitionComposant& c : *composantsRepartition)
            composants.push_back(Valeur(c.versFirestore()));
        ligne.inserer(QStringLiteral("composants_repartition"), Valeur(std::move(composants)));
    }
    ligne.inserer(QStringLiteral("prf_enc"), prfEnc.versValeur());
    ligne.inserer(QStringLiteral("marge_enc"), margeHt(avecTva, modePrix).versValeur());
    return ligne;
}
