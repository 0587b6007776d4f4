/*
 * Turns a stored client document into a record, field by field, with defaults for the balances,
 * loyalty level and status. Some fields are read only to check their kind and are not kept, so a
 * bad value there still rejects the client.
 */
#include "app/data/models/clients/app_client.h"

#include "app/domain/entities/lecture_champs.h"

AppClient AppClient::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Client");
    AppClient c;
    c.id = id;
    c.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    c.prenom = lireTexteOptionnel(donnees, QStringLiteral("prenom"), quoi);
    c.email = lireTexteOptionnel(donnees, QStringLiteral("email"), quoi);
    c.telephone = lireTexteOptionnel(donnees, QStringLiteral("telephone"), quoi);
    c.dateNaissance = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_naissance"), quoi);
    c.adresse = lireTexteOptionnel(donnees, QStringLiteral("adresse"), quoi);
    c.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    c.pointsFidelite = lireNombre(donnees, QStringLiteral("points_fidelite"), Nombre(0), quoi);
    c.niveauFidelite = lireTexte(donnees, QStringLiteral("niveau_fidelite"), QStringLiteral("bronze"), quoi);
    c.soldeAvoir = lireNombre(donnees, QStringLiteral("solde_avoir"), Nombre(0), quoi);
    c.soldeCreanceEnc = lireNombre(donnees, QStringLiteral("solde_creance_enc"), Nombre(0), quoi);
    // Dropped after the check, as are parrain_id, carte_num and compte_actif below. Removing these
    // calls would let documents load that are refused today.
    lireTexteOptionnel(donnees, QStringLiteral("code_parrain"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("parrain_id"), quoi);
    c.qrCode = lireTexteOptionnel(donnees, QStringLiteral("qr_code"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("carte_num"), quoi);
    c.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    // Kept as a Nombre with no integer test, unlike the sales count of a cash session: a stored
    // 2.5 is accepted.
    c.nbVisites = lireNombre(donnees, QStringLiteral("nb_visites"), Nombre(0), quoi);
    c.caCumuleEnc = lireNombre(donnees, QStringLiteral("ca_cumule_enc"), Nombre(0), quoi);
    c.dateDerniereVisite = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_derniere_visite"), quoi);
    c.estClientDivers =
        lireBooleenOptionnel(donnees, QStringLiteral("est_client_divers"), quoi).value_or(false);
    c.compteUid = lireTexteOptionnel(donnees, QStringLiteral("compte_uid"), quoi);
    lireBooleenOptionnel(donnees, QStringLiteral("compte_actif"), quoi);
    // Read as a Horodatage, not as a local date-time like the birth and last-visit dates above.
    c.modifTimestamp = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return c;
}
