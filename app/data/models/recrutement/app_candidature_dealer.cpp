/*
 * Turns an application document into a record and maps its activity key to a label. The record
 * keeps the raw key, so a caller applies libelleActivite at display time and the key stays
 * available for comparisons.
 */
#include "app/data/models/recrutement/app_candidature_dealer.h"

#include "app/domain/entities/lecture_champs.h"

namespace
{
const QString quoiCandidatureDealer = QStringLiteral("Candidature");
} // namespace

AppCandidatureDealer AppCandidatureDealer::depuisFirestore(const QString& id, const Carte& d)
{
    AppCandidatureDealer c;
    c.id = id;
    c.nom = lireTexte(d, QStringLiteral("nom"), QString(), quoiCandidatureDealer);
    c.whatsapp = lireTexte(d, QStringLiteral("whatsapp"), QString(), quoiCandidatureDealer);
    c.villePays = lireTexte(d, QStringLiteral("ville_pays"), QString(), quoiCandidatureDealer);
    c.activite = lireTexte(d, QStringLiteral("activite"), QString(), quoiCandidatureDealer);
    // Stays none when the document has no date, so a reader must test it before use.
    c.dateCreation = lireDateLocaleOptionnelle(d, QStringLiteral("date_creation"), quoiCandidatureDealer);
    c.statut = lireTexte(d, QStringLiteral("statut"), QString(), quoiCandidatureDealer);
    return c;
}

// Keys match by exact case: "independant" gives "Indépendant", but "INDEPENDANT" or an empty text
// comes back unchanged.
QString libelleActivite(const QString& activite)
{
    if (activite == QLatin1String("commercial"))
        return QStringLiteral("Commercial");
    if (activite == QLatin1String("independant"))
        return QStringLiteral("Indépendant");
    if (activite == QLatin1String("commercant"))
        return QStringLiteral("Commerçant");
    if (activite == QLatin1String("autre"))
        return QStringLiteral("Autre");
    return activite;
}
