/*
 * Reads quotes and works out the status to show at a given moment. Expiry is computed on demand
 * from the clock and the stored date; the stored statut is left as it is. Convertibility builds on
 * that computed status and on the conversion type read from the document.
 */
#include "app/data/models/ventes/app_devis.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppDevis AppDevis::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Devis");
    AppDevis devis;
    devis.id = id;
    devis.numeroDevis = lireTexte(d, QStringLiteral("numero_devis"), {}, quoi);
    devis.clientId = lireTexte(d, QStringLiteral("client_id"), {}, quoi);
    devis.statut = lireTexte(d, QStringLiteral("statut"), devis.statut, quoi);
    devis.dateCreation = lireDateLocaleOptionnelle(d, QStringLiteral("date_creation"), quoi);
    devis.dateExpiration = lireDateLocaleOptionnelle(d, QStringLiteral("date_expiration"), quoi);
    devis.lireContenu(d, quoi);
    lireTexteOptionnel(d, QStringLiteral("pdf_url"), quoi);
    const Carte conversion = lireCarte(d, QStringLiteral("converti_en"), quoi);
    // Only the type inside converti_en is kept. With an empty map typeConversion stays unset,
    // which estConvertible takes as not yet converted.
    if (!conversion.estVide())
        devis.typeConversion = lireTexteOptionnel(conversion, QStringLiteral("type"), quoi);
    devis.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoi);
    devis.signatureDate = lireDateLocaleOptionnelle(d, QStringLiteral("signature_date"), quoi);
    devis.auteurId = lireTexteOptionnel(d, QStringLiteral("auteur_id"), quoi);
    return devis;
}

// The comparison is strict: a "brouillon" expiring at 18:00:00 still shows "brouillon" at exactly
// 18:00:00 and "expire" just after. estModifiable looks at the stored statut, so that same draft
// still counts as modifiable.
QString AppDevis::statutAffiche(const Horloge& horloge) const
{
    if (statut == QLatin1String("accepte") || statut == QLatin1String("refuse") ||
        statut == QLatin1String("expire") || !dateExpiration)
        return statut;
    return horloge.maintenantDateTime() > *dateExpiration ? QStringLiteral("expire") : statut;
}

// An accepted quote does not expire in statutAffiche, so it stays convertible after its expiry
// date.
bool AppDevis::estConvertible(const Horloge& horloge) const
{
    return statutAffiche(horloge) == QLatin1String("accepte") && !typeConversion;
}
