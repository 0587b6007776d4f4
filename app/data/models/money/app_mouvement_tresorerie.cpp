/*
 * Reads a treasury movement from its stored map, so that a listener and a REST query yield equal
 * structs for the same data.
 */
#include "app/data/models/money/app_mouvement_tresorerie.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

AppMouvementTresorerie AppMouvementTresorerie::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Mouvement de trésorerie");
    AppMouvementTresorerie m;
    m.id = id;
    // A movement without a type counts as an outflow, the same default as the struct's own.
    m.type = lireTexte(donnees, QStringLiteral("type"), QStringLiteral("sortie"), quoi);
    m.source = lireTexte(donnees, QStringLiteral("source"), {}, quoi);
    m.destination = lireTexte(donnees, QStringLiteral("destination"), {}, quoi);
    m.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    m.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    m.receptionLieeId = lireTexteOptionnel(donnees, QStringLiteral("reception_liee_id"), quoi);
    m.motif = lireTexteOptionnel(donnees, QStringLiteral("motif"), quoi);
    // Only a present timestamp is converted to local time; otherwise modifTimestamp stays none,
    // with no fallback to the current time.
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi))
        m.modifTimestamp = date->versQDateTimeLocale();
    return m;
}
