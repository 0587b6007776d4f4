/*
 * Reads and writes the priced lines of sales documents, and reads the content shared by quotes and
 * client orders. Each document reader calls lireContenu on its new object, which in turn builds
 * every line through the line reader. Totals are taken as stored and are not recomputed from the
 * lines.
 */
#include "app/data/models/ventes/app_ligne_document_vente.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/economie/sous_total_ligne.h"
#include "platform/values/valeur.h"

// Uses its own label instead of the parent document's. Numbers left out become 0, and a missing
// type keeps the member's initial "physique".
AppLigneDocumentVente AppLigneDocumentVente::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Ligne de document");
    AppLigneDocumentVente l;
    l.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoi);
    l.nomArticle = lireTexte(donnees, QStringLiteral("nom_article"), {}, quoi);
    l.refArticle = lireTexte(donnees, QStringLiteral("ref_article"), {}, quoi);
    l.qte = lireNombre(donnees, QStringLiteral("qte"), Nombre(0), quoi);
    l.prixUnitaire = lireNombre(donnees, QStringLiteral("prix_unitaire"), Nombre(0), quoi);
    l.remiseLigne = lireNombre(donnees, QStringLiteral("remise_ligne"), Nombre(0), quoi);
    l.type = lireTexte(donnees, QStringLiteral("type"), l.type, quoi);
    l.tauxTva = lireNombre(donnees, QStringLiteral("taux_tva"), Nombre(0), quoi);
    return l;
}

// Writes all eight keys even when a value is empty or 0, under the same names depuisFirestore
// reads, so rename a key in both.
Carte AppLigneDocumentVente::versFirestore() const
{
    Carte donnees;
    donnees.inserer(QStringLiteral("article_id"), articleId);
    donnees.inserer(QStringLiteral("nom_article"), nomArticle);
    donnees.inserer(QStringLiteral("ref_article"), refArticle);
    donnees.inserer(QStringLiteral("qte"), qte.versValeur());
    donnees.inserer(QStringLiteral("prix_unitaire"), prixUnitaire.versValeur());
    donnees.inserer(QStringLiteral("remise_ligne"), remiseLigne.versValeur());
    donnees.inserer(QStringLiteral("type"), type);
    donnees.inserer(QStringLiteral("taux_tva"), tauxTva.versValeur());
    return donnees;
}

// The discount is an amount taken once off the whole line, not per unit: a price of 500, a
// quantity of 3 and a discount of 100 give 1400.
Nombre AppLigneDocumentVente::sousTotal() const
{
    return sousTotalLigne(prixUnitaire, qte, remiseLigne);
}

// Call it once on a fresh object: lines are appended to the list without clearing it, so a second
// call on a two-line document would leave four. The other members are overwritten.
void ContenuDocumentVente::lireContenu(const Carte& d, const QString& quoi)
{
    for (const Carte& ligne : lireListeCartes(d, QStringLiteral("lignes"), quoi))
        lignes.append(AppLigneDocumentVente::depuisFirestore(ligne));
    remiseGlobale = lireNombre(d, QStringLiteral("remise_globale"), Nombre(0), quoi);
    lireNombreOptionnel(d, QStringLiteral("total_ht"), quoi);
    totalTtc = lireNombre(d, QStringLiteral("total_ttc"), Nombre(0), quoi);
    // Stays optional so that a document without base_ht differs from one whose base is 0.
    baseHt = lireNombreOptionnel(d, QStringLiteral("base_ht"), quoi);
    montantTva = lireNombre(d, QStringLiteral("montant_tva"), Nombre(0), quoi);
    tvaParTaux = lireListeCartes(d, QStringLiteral("tva_par_taux"), quoi);
    modePrix = lireTexte(d, QStringLiteral("mode_prix"), modePrix, quoi);
    avecTva = lireBooleenOptionnel(d, QStringLiteral("avec_tva"), quoi).value_or(false);
    notes = lireTexteOptionnel(d, QStringLiteral("notes"), quoi);
}
