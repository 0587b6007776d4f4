/*
 * Reads credit debts, their repayments and the dealers who may owe them from stored maps into
 * plain structs. The debt and the repayment share the two local helpers, so their amounts become
 * doubles and their dates local times in the same way. Texts and amounts go through the strict
 * field readers, while dates and the debtor's fields are read leniently.
 */
#include "app/data/models/forfaits/app_dette_credit_talvo.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

double montant(const Carte& donnees, const QString& cle, const QString& quoi)
{
    // The default of 0 is applied before the conversion, so a missing amount reads as 0.0.
    return lireNombre(donnees, cle, Nombre(0), quoi).versReel();
}

// Anything but a timestamp reads as no date.
std::optional<QDateTime> dateSiHorodatage(const Carte& donnees, const QString& cle)
{
    const Valeur& v = donnees.valeur(cle);
    // The kind is tested before the conversion, so a badly typed date costs only the date, whereas
    // a badly typed text or amount throws and loses the record.
    if (!v.estHorodatage())
        return std::nullopt;
    return v.versHorodatage().versQDateTimeLocale();
}

} // namespace

AppDetteCreditTalvo AppDetteCreditTalvo::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Dette de crédit");
    AppDetteCreditTalvo d;
    d.id = id;
    d.acteurId = lireTexte(donnees, QStringLiteral("acteur_id"), {}, quoi);
    d.acteurNom = lireTexte(donnees, QStringLiteral("acteur_nom"), {}, quoi);
    d.creditsTalvoEnc = montant(donnees, QStringLiteral("credits_talvo_enc"), quoi);
    d.montantFcfaEnc = montant(donnees, QStringLiteral("montant_fcfa_enc"), quoi);
    d.resteFcfaEnc = montant(donnees, QStringLiteral("reste_fcfa_enc"), quoi);
    // Without a statut the text is empty, so estOuverte() is false and the debt counts as settled.
    d.statut = lireTexte(donnees, QStringLiteral("statut"), {}, quoi);
    d.motif = lireTexte(donnees, QStringLiteral("motif"), {}, quoi);
    d.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    d.dateCreation = dateSiHorodatage(donnees, QStringLiteral("date_creation"));
    return d;
}

namespace credit
{

// The credit namespace keeps this type apart from the global AppRemboursementDette of the
// purchases models, which AppRemboursementCreance aliases.
AppRemboursementDette AppRemboursementDette::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Remboursement de dette");
    AppRemboursementDette r;
    r.id = id;
    r.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    r.montantFcfaEnc = montant(donnees, QStringLiteral("montant_fcfa_enc"), quoi);
    r.moyen = lireTexte(donnees, QStringLiteral("moyen"), {}, quoi);
    r.reference = lireTexteOptionnel(donnees, QStringLiteral("reference"), quoi);
    r.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    r.resteApresFcfaEnc = montant(donnees, QStringLiteral("reste_apres_fcfa_enc"), quoi);
    r.date = dateSiHorodatage(donnees, QStringLiteral("date"));
    return r;
}

} // namespace credit

AppActeurDebiteur AppActeurDebiteur::depuisFirestore(const QString& id, const Carte& donnees)
{
    // The braces fill id, nom and type in declaration order; the three are texts, so reordering
    // the struct's fields would swap them without a compile error. A document "d7" without a nom
    // is named "d7".
    return {id, formeTexte(donnees.valeur(QStringLiteral("nom")), id),
            formeTexte(donnees.valeur(QStringLiteral("type")))};
}
