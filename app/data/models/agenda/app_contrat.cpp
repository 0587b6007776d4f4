/*
 * Converts contracts and their signatories from stored maps to values, and signatories back to
 * maps. AppContrat::depuisFirestore fills the contract's own fields first, then gets the
 * signatories in one of two ways: from the maps of `signataires`, or from fields of the contract
 * itself when that key is absent. Callers therefore handle one list in both cases. Reading and
 * writing a signatory use the same key names, so a key changed on one side must change on the
 * other.
 */
#include "app/data/models/agenda/app_contrat.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiSignataire = QStringLiteral("Signataire");

// Shared by both ways of building a signatory, so that a missing level is 1 in either.
qint64 lireNiveau(const Carte& d, const QString& quoi)
{
    return lireNombre(d, QStringLiteral("niveau_signature"), Nombre(1), quoi).versEntier();
}

} // namespace

AppSignataire AppSignataire::depuisFirestore(const Carte& d)
{
    AppSignataire s;
    s.type = lireTexte(d, QStringLiteral("type"), s.type, quoiSignataire);
    s.personneId = lireTexte(d, QStringLiteral("personne_id"), {}, quoiSignataire);
    s.nomAffiche = lireTexte(d, QStringLiteral("nom_affiche"), {}, quoiSignataire);
    s.niveauSignature = lireNiveau(d, quoiSignataire);
    s.statut = lireTexte(d, QStringLiteral("statut"), s.statut, quoiSignataire);
    s.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoiSignataire);
    // Absent and false read the same: the PIN counts as validated only when true is stored.
    s.signaturePinValidee =
        lireBooleenOptionnel(d, QStringLiteral("signature_pin_validee"), quoiSignataire).value_or(false);
    s.dateSignature = lireDateLocaleOptionnelle(d, QStringLiteral("date_signature"), quoiSignataire);
    return s;
}

Carte AppSignataire::versFirestore() const
{
    Carte d;
    d.inserer(QStringLiteral("type"), type);
    d.inserer(QStringLiteral("personne_id"), personneId);
    d.inserer(QStringLiteral("nom_affiche"), nomAffiche);
    d.inserer(QStringLiteral("niveau_signature"), niveauSignature);
    d.inserer(QStringLiteral("statut"), statut);
    // A missing signature is written as an explicit null, so the key is present in every map
    // written.
    d.inserer(QStringLiteral("signature_url"), signatureUrl ? Valeur(*signatureUrl) : Valeur(nullptr));
    d.inserer(QStringLiteral("signature_pin_validee"), signaturePinValidee);
    d.inserer(QStringLiteral("date_signature"),
              dateSignature ? Valeur(Horodatage::depuisQDateTime(*dateSignature)) : Valeur(nullptr));
    return d;
}

AppContrat AppContrat::depuisFirestore(const QString& id, const Carte& d)
{
    const QString quoi = QStringLiteral("Contrat");
    AppContrat c;
    c.id = id;
    // The result is dropped: the call only checks the field's type, as do those for pdf_url and
    // modif_timestamp below.
    lireTexteOptionnel(d, QStringLiteral("rdv_id"), quoi);
    c.modeleNom = lireTexte(d, QStringLiteral("modele_nom"), {}, quoi);
    c.contenu = lireTexte(d, QStringLiteral("contenu"), {}, quoi);
    c.statut = lireTexte(d, QStringLiteral("statut"), c.statut, quoi);
    // The test is on the key's presence, not on the list's length: an empty list gives a contract
    // without signatories, for which signataireClient returns none.
    if (d.contient(QStringLiteral("signataires"))) {
        for (const Carte& s : lireListeCartes(d, QStringLiteral("signataires"), quoi))
            c.signataires.append(AppSignataire::depuisFirestore(s));
    } else {
        AppSignataire client;
        client.personneId = lireTexte(d, QStringLiteral("client_id"), {}, quoi);
        client.niveauSignature = lireNiveau(d, quoi);
        // The contract's status stands for the client's: "signe" gives "signe", and another such
        // as "brouillon" gives "en_attente". This needs c.statut to have been read already.
        client.statut = c.estSigne() ? QStringLiteral("signe") : QStringLiteral("en_attente");
        client.signatureUrl = lireTexteOptionnel(d, QStringLiteral("signature_url"), quoi);
        client.signaturePinValidee =
            lireBooleenOptionnel(d, QStringLiteral("signature_pin_validee"), quoi).value_or(false);
        client.dateSignature = lireDateLocaleOptionnelle(d, QStringLiteral("date_signature"), quoi);
        c.signataires.append(client);
    }
    lireTexteOptionnel(d, QStringLiteral("pdf_url"), quoi);
    c.dateCreation = lireDateLocaleOptionnelle(d, QStringLiteral("date_creation"), quoi);
    c.auteurId = lireTexteOptionnel(d, QStringLiteral("auteur_id"), quoi);
    lireHorodatageOptionnel(d, QStringLiteral("modif_timestamp"), quoi);
    return c;
}

// Returns a copy of the first client in list order, or none when the signatories are all of
// another type; changing the copy leaves the contract as it was.
std::optional<AppSignataire> AppContrat::signataireClient() const
{
    for (const AppSignataire& s : signataires)
        if (s.estClient())
            return s;
    return std::nullopt;
}
