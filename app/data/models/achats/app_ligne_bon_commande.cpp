/*
 * Converts one purchase-order line between its struct and its stored map. Reading and writing use
 * the same five keys, so a key renamed on one side only would come back as its default.
 */
#include "app/data/models/achats/app_ligne_bon_commande.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppLigneBonCommande AppLigneBonCommande::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Ligne de bon de commande");
    AppLigneBonCommande l;
    l.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoi);
    l.nomArticle = lireTexte(donnees, QStringLiteral("nom_article"), {}, quoi);
    l.quantite = lireNombre(donnees, QStringLiteral("quantite"), Nombre(0), quoi);
    l.prixAchatUnitaireEnc = lireNombre(donnees, QStringLiteral("prix_achat_unitaire_enc"), Nombre(0), quoi);
    // Read as stored and not derived from quantity and price, so a line shows the amount its
    // writer recorded.
    l.sousTotalEnc = lireNombre(donnees, QStringLiteral("sous_total_enc"), Nombre(0), quoi);
    return l;
}

Carte AppLigneBonCommande::versFirestore() const
{
    Carte donnees;
    donnees.inserer(QStringLiteral("article_id"), articleId);
    donnees.inserer(QStringLiteral("nom_article"), nomArticle);
    // versValeur hands the Nombre over as a Valeur, the form in which a Carte holds its entries.
    donnees.inserer(QStringLiteral("quantite"), quantite.versValeur());
    donnees.inserer(QStringLiteral("prix_achat_unitaire_enc"), prixAchatUnitaireEnc.versValeur());
    donnees.inserer(QStringLiteral("sous_total_enc"), sousTotalEnc.versValeur());
    return donnees;
}
