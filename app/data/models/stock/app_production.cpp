/*
 * Builds an AppProduction from a stored production document, filling in defaults and checking some
 * fields it does not return.
 */
#include "app/data/models/stock/app_production.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

AppProduction AppProduction::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Production");
    AppProduction p;
    p.id = id;
    p.reference = lireTexte(donnees, QStringLiteral("reference"), {}, quoi);
    p.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoi);
    // Both quantities stay optional so that an absent one can be told from a stored 0, whereas the
    // total of expenses falls back to 0.
    p.quantitePrevue = lireNombreOptionnel(donnees, QStringLiteral("quantite_prevue"), quoi);
    p.quantiteProduite = lireNombreOptionnel(donnees, QStringLiteral("quantite_produite"), quoi);
    // This default repeats the member's initializer in the header, so change both together. A
    // document without statut therefore answers true to estEnCours.
    p.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("en_cours"), quoi);
    p.prixRevientCalculeEnc = lireNombreOptionnel(donnees, QStringLiteral("prix_revient_calcule_enc"), quoi);
    p.totalDepensesEnc = lireNombre(donnees, QStringLiteral("total_depenses_enc"), Nombre(0), quoi);
    p.dateDebut = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_debut"), quoi);
    p.dateFin = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_fin"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("mouvement_stock_id"), quoi);
    lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    p.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    return p;
}
