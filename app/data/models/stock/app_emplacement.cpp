/*
 * Builds a storage location from its stored map in a single pass, under one fixed label for all
 * reads. Site, warehouse and location number become empty texts when absent, while the finer
 * subdivisions stay none.
 */
#include "app/data/models/stock/app_emplacement.h"

#include "app/domain/entities/lecture_champs.h"

AppEmplacement AppEmplacement::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Emplacement");
    AppEmplacement e;
    e.id = id;
    e.site = lireTexte(donnees, QStringLiteral("site"), {}, quoi);
    e.warehouse = lireTexte(donnees, QStringLiteral("warehouse"), {}, quoi);
    e.bay = lireTexteOptionnel(donnees, QStringLiteral("bay"), quoi);
    e.row = lireTexteOptionnel(donnees, QStringLiteral("row"), quoi);
    e.tier = lireTexteOptionnel(donnees, QStringLiteral("tier"), quoi);
    e.bin = lireTexteOptionnel(donnees, QStringLiteral("bin"), quoi);
    e.locationNum = lireTexte(donnees, QStringLiteral("location_num"), {}, quoi);
    e.code = lireTexteOptionnel(donnees, QStringLiteral("code"), quoi);
    // An absent flag means the location is not the default one.
    e.estDefaut = lireBooleenOptionnel(donnees, QStringLiteral("est_defaut"), quoi).value_or(false);
    e.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    // Stays none when absent, so a missing capacity is not confused with a capacity of 0.
    e.capaciteMax = lireNombreOptionnel(donnees, QStringLiteral("capacite_max"), quoi);
    // Kept as a Horodatage because a QDateTime holds only milliseconds and would lose the finer
    // digits.
    e.modifTimestamp = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return e;
}
