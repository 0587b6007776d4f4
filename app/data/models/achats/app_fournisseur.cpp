/*
 * Turns a supplier document into a read-only struct, field by field; the id comes from the caller
 * because it is not read among the fields.
 */
#include "app/data/models/achats/app_fournisseur.h"

#include "app/domain/entities/lecture_champs.h"

AppFournisseur AppFournisseur::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Fournisseur");
    AppFournisseur f;
    f.id = id;
    f.raisonSociale = lireTexte(donnees, QStringLiteral("raison_sociale"), {}, quoi);
    f.contact = lireTexteOptionnel(donnees, QStringLiteral("contact"), quoi);
    f.telephone = lireTexteOptionnel(donnees, QStringLiteral("telephone"), quoi);
    f.email = lireTexteOptionnel(donnees, QStringLiteral("email"), quoi);
    f.pays = lireTexteOptionnel(donnees, QStringLiteral("pays"), quoi);
    f.devise = lireTexteOptionnel(donnees, QStringLiteral("devise"), quoi);
    f.conditionsPaiement = lireTexteOptionnel(donnees, QStringLiteral("conditions_paiement"), quoi);
    // A document without a status counts as "actif", the same value as the struct's own initial
    // one; keep the two alike.
    f.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    f.soldeDetteEnc = lireNombre(donnees, QStringLiteral("solde_dette_enc"), Nombre(0), quoi);
    // Stored as read, without the conversion to a local QDateTime, which holds only milliseconds.
    f.modifTimestamp = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return f;
}
