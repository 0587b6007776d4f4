/*
 * Reads an expense from its stored map and adapts it to the period calculation of the finance
 * domain. The reader fills in defaults, using the caller's time for a missing start; the free
 * function then converts the local dates to Horodatage and passes on only the fields the
 * calculation takes.
 */
#include "app/data/models/money/app_charge.h"

#include "app/domain/entities/lecture_champs.h"

AppCharge AppCharge::depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant)
{
    const QString quoi = QStringLiteral("Charge");
    AppCharge c;
    c.id = id;
    c.libelle = lireTexte(donnees, QStringLiteral("libelle"), {}, quoi);
    c.montantEnc = lireNombre(donnees, QStringLiteral("montant_enc"), Nombre(0), quoi);
    // The default matches estPonctuelle(), so an expense without a frequency is a one-off.
    c.frequence = lireTexte(donnees, QStringLiteral("frequence"), QStringLiteral("ponctuelle"), quoi);
    c.categorie = lireTexte(donnees, QStringLiteral("categorie"), {}, quoi);
    c.dateDebut = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_debut"), quoi).value_or(maintenant);
    c.dateFin = lireDateLocaleOptionnelle(donnees, QStringLiteral("date_fin"), quoi);
    c.modePaiement =
        lireTexte(donnees, QStringLiteral("mode_paiement"), QStringLiteral("administration"), quoi);
    c.documentLieId = lireTexteOptionnel(donnees, QStringLiteral("document_lie_id"), quoi);
    c.documentLieType = lireTexteOptionnel(donnees, QStringLiteral("document_lie_type"), quoi);
    c.notes = lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    c.auteurId = lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoi);
    c.utilisePourCalculCout =
        lireBooleenOptionnel(donnees, QStringLiteral("utilise_pour_calcul_cout"), quoi).value_or(false);
    c.modifTimestamp = lireDateLocaleOptionnelle(donnees, QStringLiteral("modif_timestamp"), quoi);
    // The same field is read a second time because QDateTime holds only milliseconds: .123456 s
    // would survive as .123 s in modifTimestamp, while this copy keeps the microseconds.
    c.modifTimestampStocke = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoi);
    return c;
}

AppResultatChargeApplicable
chargeApplicablePourPeriode(const AppCharge& charge, const Horodatage& debut, const Horodatage& fin)
{
    // An open-ended expense stays without an end here; it is not replaced by the end of the
    // period.
    const std::optional<Horodatage> dateFin =
        charge.dateFin ? std::optional<Horodatage>(Horodatage::depuisQDateTime(*charge.dateFin))
                       : std::nullopt;
    // Six arguments select the overload of charge_applicable.h, so this is not a recursive call.
    return chargeApplicablePourPeriode(charge.frequence, charge.montantEnc,
                                       Horodatage::depuisQDateTime(charge.dateDebut), dateFin, debut, fin);
}
