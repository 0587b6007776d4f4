/*
 * Reads a service job from its stored map, field by field, with defaults for missing values and an
 * exception at the first value of a wrong kind, so no partly read job is returned.
 */
#include "app/data/models/agenda/app_prestation.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

AppPrestation AppPrestation::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Prestation");
    AppPrestation p;
    p.id = id;
    p.venteId = lireTexte(d, QStringLiteral("vente_id"), QString(), quoi);
    // Stricter than the other number here: a real such as 2.0 throws. Null leaves 0, which cannot
    // be told from a stored 0.
    const Valeur ligne = d.valeur(QStringLiteral("ligne_vente_id"));
    if (ligne.estEntier())
        p.ligneVenteId = ligne.versEntier();
    else if (!ligne.estNul())
        throw ErreurValeur(QStringLiteral("%1 : ligne_vente_id n'est pas un entier.").arg(quoi));
    p.statut = lireTexte(d, QStringLiteral("statut"), p.statut, quoi);
    p.totalDepensesEnc = lireNombre(d, QStringLiteral("total_depenses_enc"), Nombre(0), quoi);
    p.dateDebut = lireDateLocaleOptionnelle(d, QStringLiteral("date_debut"), quoi);
    p.dateFin = lireDateLocaleOptionnelle(d, QStringLiteral("date_fin"), quoi);
    p.notes = lireTexteOptionnel(d, QStringLiteral("notes"), quoi);
    p.modifTimestamp = lireDateLocaleOptionnelle(d, QStringLiteral("modif_timestamp"), quoi);
    return p;
}
