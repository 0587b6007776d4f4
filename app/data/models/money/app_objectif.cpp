/*
 * Reads a shop's target for a period from its stored map, with defaults for what is missing.
 */
#include "app/data/models/money/app_objectif.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

AppObjectif AppObjectif::depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant)
{
    const QString quoi = QStringLiteral("Objectif");
    AppObjectif o;
    o.id = id;
    o.periodeType = lireTexte(donnees, QStringLiteral("periode_type"), QStringLiteral("mensuel"), quoi);
    // Both bounds fall back on the same instant, so a document without dates gives a period that
    // starts and ends at maintenant.
    o.dateDebut = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_debut"), quoi).value_or(maintenant);
    o.dateFin = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_fin"), quoi).value_or(maintenant);
    // The targets stay optional, so one that was not set can be told from a target of 0.
    o.objectifCaEnc = lireNombreOptionnel(donnees, QStringLiteral("objectif_ca_enc"), quoi);
    o.objectifMargeEnc = lireNombreOptionnel(donnees, QStringLiteral("objectif_marge_enc"), quoi);
    o.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("en_cours"), quoi);
    // Read only for its check: a value of the wrong kind throws, and a valid one is not kept.
    lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return o;
}
