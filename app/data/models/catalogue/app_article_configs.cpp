/*
 * Converts the three settings blocks of an article between their stored maps and typed records.
 * Reading fills gaps with defaults and writing puts out the complete set of keys, so a block that
 * is read and saved comes back fuller than it was. An empty config_service, for example, is
 * written with three nulls and nb_max_rdv_simultanes 1. The defaults given to the readers repeat
 * the member initialisers of the header, and the two must be changed together.
 */
#include "app/data/models/catalogue/app_article_configs.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"

AppArticleConfigStock AppArticleConfigStock::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Article (config_stock)");
    AppArticleConfigStock s;
    s.uniteBase = lireTexte(donnees, QStringLiteral("unite_base"), QStringLiteral("pièce"), quoi);
    s.conditionnements = lireListeCartes(donnees, QStringLiteral("conditionnements"), quoi);
    // The thresholds, order lot and delay have no default number: none means not set, which stays
    // distinct from a stored 0.
    s.seuilMin = lireNombreOptionnel(donnees, QStringLiteral("seuil_min"), quoi);
    s.seuilMax = lireNombreOptionnel(donnees, QStringLiteral("seuil_max"), quoi);
    s.lotCommande = lireNombreOptionnel(donnees, QStringLiteral("lot_commande"), quoi);
    s.delaiReappro = lireNombreOptionnel(donnees, QStringLiteral("delai_reappro"), quoi);
    s.emplacementPrefereId = lireTexteOptionnel(donnees, QStringLiteral("emplacement_prefere_id"), quoi);
    return s;
}

Carte AppArticleConfigStock::versFirestore() const
{
    // Optional fields go through nombreOuNul or texteOuNul so that an unset one still has its key,
    // with null as its value.
    return Carte{
        {QStringLiteral("unite_base"), Valeur(uniteBase)},
        {QStringLiteral("conditionnements"), listeDeCartes(conditionnements)},
        {QStringLiteral("seuil_min"), nombreOuNul(seuilMin)},
        {QStringLiteral("seuil_max"), nombreOuNul(seuilMax)},
        {QStringLiteral("lot_commande"), nombreOuNul(lotCommande)},
        {QStringLiteral("delai_reappro"), nombreOuNul(delaiReappro)},
        {QStringLiteral("emplacement_prefere_id"), texteOuNul(emplacementPrefereId)},
    };
}

AppArticleConfigAchat AppArticleConfigAchat::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Article (config_achat)");
    AppArticleConfigAchat a;
    a.fournisseurPrincipalId = lireTexteOptionnel(donnees, QStringLiteral("fournisseur_principal_id"), quoi);
    // A missing purchase price reads as 1, unlike the three amounts below, which read as 0. Saving
    // the block then stores that 1 as if it had been entered.
    a.prixAchatPrincipalEnc =
        lireNombre(donnees, QStringLiteral("prix_achat_principal_enc"), Nombre(1), quoi);
    // The alternative suppliers stay raw maps: only the list's shape is checked here, and keys
    // inside an entry that this code does not know survive a save.
    a.fournisseursAlt = lireListeCartes(donnees, QStringLiteral("fournisseurs_alt"), quoi);
    a.prpEnc = lireNombre(donnees, QStringLiteral("prp_enc"), Nombre(0), quoi);
    a.prfEnc = lireNombre(donnees, QStringLiteral("prf_enc"), Nombre(0), quoi);
    a.margeEnc = lireNombre(donnees, QStringLiteral("marge_enc"), Nombre(0), quoi);
    return a;
}

Carte AppArticleConfigAchat::versFirestore() const
{
    // These four amounts always hold a number, so they are written with versValeur directly and
    // can never become null.
    return Carte{
        {QStringLiteral("fournisseur_principal_id"), texteOuNul(fournisseurPrincipalId)},
        {QStringLiteral("prix_achat_principal_enc"), prixAchatPrincipalEnc.versValeur()},
        {QStringLiteral("fournisseurs_alt"), listeDeCartes(fournisseursAlt)},
        {QStringLiteral("prp_enc"), prpEnc.versValeur()},
        {QStringLiteral("prf_enc"), prfEnc.versValeur()},
        {QStringLiteral("marge_enc"), margeEnc.versValeur()},
    };
}

AppArticleConfigService AppArticleConfigService::depuisFirestore(const Carte& donnees)
{
    const QString quoi = QStringLiteral("Article (config_service)");
    AppArticleConfigService s;
    s.dureeExecutionMinutes = lireNombreOptionnel(donnees, QStringLiteral("duree_execution_minutes"), quoi);
    s.ressourceNecessaire = lireTexteOptionnel(donnees, QStringLiteral("ressource_necessaire"), quoi);
    s.disponibilite = lireTexteOptionnel(donnees, QStringLiteral("disponibilite"), quoi);
    // Falls back to 1, so a service without this key accepts one appointment at a time rather than
    // none.
    s.nbMaxRdvSimultanes = lireNombre(donnees, QStringLiteral("nb_max_rdv_simultanes"), Nombre(1), quoi);
    return s;
}

Carte AppArticleConfigService::versFirestore() const
{
    return Carte{
        {QStringLiteral("duree_execution_minutes"), nombreOuNul(dureeExecutionMinutes)},
        {QStringLiteral("ressource_necessaire"), texteOuNul(ressourceNecessaire)},
        {QStringLiteral("disponibilite"), texteOuNul(disponibilite)},
        {QStringLiteral("nb_max_rdv_simultanes"), nbMaxRdvSimultanes.versValeur()},
    };
}
