/*
 * Reads quotes and their lines from stored maps, and writes a line back to its map. The quote
 * reader hands each map of "lignes" to the line reader, and one malformed line makes the whole
 * quote fail. Totals are copied from the document rather than derived from the lines; a line's
 * subtotal is computed on request by the shared totals function. Client orders build their own
 * lines on this line reader, so a change to it reaches them too.
 */
#include "app/core/models/app_devis.h"

#include "app/core/utils/calcul_totaux.h"
#include "app/domain/entities/lecture_champs.h"

AppLigneDevis AppLigneDevis::depuisFirestore(const Carte& ligne)
{
    const QString quoi = QStringLiteral("Ligne de devis");
    AppLigneDevis l;
    l.articleId = lireTexte(ligne, QStringLiteral("article_id"), {}, quoi);
    l.nomArticle = lireTexte(ligne, QStringLiteral("nom_article"), {}, quoi);
    l.refArticle = lireTexte(ligne, QStringLiteral("ref_article"), {}, quoi);
    l.qte = lireNombre(ligne, QStringLiteral("qte"), Nombre(0), quoi);
    l.prixUnitaire = lireNombre(ligne, QStringLiteral("prix_unitaire"), Nombre(0), quoi);
    l.remiseLigne = lireNombre(ligne, QStringLiteral("remise_ligne"), Nombre(0), quoi);
    // A line stored without a type is treated as a physical article.
    l.type = lireTexte(ligne, QStringLiteral("type"), QStringLiteral("physique"), quoi);
    l.tauxTva = lireNombre(ligne, QStringLiteral("taux_tva"), Nombre(0), quoi);
    return l;
}

Carte AppLigneDevis::versFirestore() const
{
    // Writes the same eight keys that depuisFirestore reads, so a new field has to be added in
    // both places. The subtotal is not among them, since it follows from price, quantity and
    // discount.
    return Carte{{QStringLiteral("article_id"), articleId},
                 {QStringLiteral("nom_article"), nomArticle},
                 {QStringLiteral("ref_article"), refArticle},
                 {QStringLiteral("qte"), qte.versValeur()},
                 {QStringLiteral("prix_unitaire"), prixUnitaire.versValeur()},
                 {QStringLiteral("remise_ligne"), remiseLigne.versValeur()},
                 {QStringLiteral("type"), type},
                 {QStringLiteral("taux_tva"), tauxTva.versValeur()}};
}

Nombre AppLigneDevis::sousTotal() const
{
    return sousTotalLigne(prixUnitaire, qte, remiseLigne);
}

AppDevis AppDevis::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Devis");
    AppDevis d;
    d.id = id;
    d.numeroDevis = lireTexte(donnees, QStringLiteral("numero_devis"), {}, quoi);
    d.clientId = lireTexte(donnees, QStringLiteral("client_id"), {}, quoi);
    d.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("brouillon"), quoi);
    d.dateCreation = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_creation"), quoi);
    d.dateExpiration = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_expiration"), quoi);
    // Lines are appended in stored order; a document without any gives an empty list.
    for (const Carte& ligne : lireListeCartes(donnees, QStringLiteral("lignes"), quoi))
        d.lignes.append(AppLigneDevis::depuisFirestore(ligne));
    d.remiseGlobale = lireNombre(donnees, QStringLiteral("remise_globale"), Nombre(0), quoi);
    // The value is discarded and only its type is checked; pdf_url below is treated the same way.
    lireNombre(donnees, QStringLiteral("total_ht"), Nombre(0), quoi);
    d.totalTtc = lireNombre(donnees, QStringLiteral("total_ttc"), Nombre(0), quoi);
    // Kept optional, unlike the other amounts: a missing base remains distinguishable from a base
    // of 0.
    d.baseHt = lireNombreOptionnel(donnees, QStringLiteral("base_ht"), quoi);
    d.montantTva = lireNombre(donnees, QStringLiteral("montant_tva"), Nombre(0), quoi);
    d.tvaParTaux = lireListeCartes(donnees, QStringLiteral("tva_par_taux"), quoi);
    d.modePrix = lireTexte(donnees, QStringLiteral("mode_prix"), QStringLiteral("ht"), quoi);
    d.avecTva = lireBooleenOptionnel(donnees, QStringLiteral("avec_tva"), quoi).value_or(false);
    d.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("pdf_url"), quoi);
    // Held in a named variable so that it is still alive when the pointer obtained from it is used
    // below.
    const Valeur convertiEn = donnees.valeur(QStringLiteral("converti_en"));
    const Carte* converti = carteOuAucune(convertiEn, QStringLiteral("converti_en"), quoi);
    // Of the nested map only the type is kept. Without a map, convertiEnType stays empty, which
    // also happens when the map has no type, so an empty value does not prove that converti_en is
    // absent.
    if (converti)
        d.convertiEnType = lireTexteOptionnel(*converti, QStringLiteral("type"), quoi);
    d.signatureUrl = lireTexteOptionnel(donnees, QStringLiteral("signature_url"), quoi);
    d.signatureDate = lireDateLocaleOptionnelle(donnees, QStringLiteral("signature_date"), quoi);
    d.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoi);
    return d;
}
