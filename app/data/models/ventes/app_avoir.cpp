/*
 * Reads credit notes and the amounts sales took from them out of their stored maps. The two
 * readers are independent: neither loads the other's documents nor compares the amounts.
 */
#include "app/data/models/ventes/app_avoir.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

AppAvoir AppAvoir::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Avoir");
    AppAvoir a;
    a.id = id;
    a.venteIdOrigine = lireTexte(d, QStringLiteral("vente_id_origine"), QString(), quoi);
    a.clientId = lireTexte(d, QStringLiteral("client_id"), QString(), quoi);
    a.montantEnc = lireNombre(d, QStringLiteral("montant_enc"), Nombre(0), quoi);
    // Passing the member's own initial value as the default keeps "disponible" written in one
    // place, the header.
    a.statut = lireTexte(d, QStringLiteral("statut"), a.statut, quoi);
    a.dateCreation = lireDateLocaleOptionnelle(d, QStringLiteral("date_creation"), quoi);
    a.utiliseSurVenteId = lireTexteOptionnel(d, QStringLiteral("utilise_sur_vente_id"), quoi);
    return a;
}

// The result does not name the credit note it draws on; a caller that needs it must keep the id
// used in the collection path.
AppConsommationAvoir AppConsommationAvoir::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Consommation d'avoir");
    AppConsommationAvoir c;
    c.id = id;
    c.venteId = lireTexte(d, QStringLiteral("vente_id"), QString(), quoi);
    c.montantUtiliseEnc = lireNombre(d, QStringLiteral("montant_utilise_enc"), Nombre(0), quoi);
    c.date = lireDateLocaleOptionnelle(d, QStringLiteral("date"), quoi);
    return c;
}
