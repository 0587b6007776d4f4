/*
 * Builds one shop's row from its document. The label passed to each read holds the shop's path,
 * such as "boutiques/b12", so that a failed reading can be tied to its document; the optional
 * fields stay none when absent.
 */
#include "app/data/models/reseau/app_admin_monitoring.h"

#include "app/domain/entities/lecture_champs.h"

AppBoutiqueMonitoring AppBoutiqueMonitoring::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("boutiques/") + id;
    AppBoutiqueMonitoring b;
    b.id = id;
    b.nom = lireTexte(donnees, QStringLiteral("nom_enc"), id, quoi);
    b.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    b.forfaitId = lireTexteOptionnel(donnees, QStringLiteral("forfait_id"), quoi);
    b.dealerParrainId = lireTexteOptionnel(donnees, QStringLiteral("dealer_parrain_id"), quoi);
    b.secteur = lireTexteOptionnel(donnees, QStringLiteral("secteur"), quoi);
    b.pays = lireTexteOptionnel(donnees, QStringLiteral("pays"), quoi);
    return b;
}
