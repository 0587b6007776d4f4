/*
 * Extracts the plan, its renewal and the credit balance from a shop's document, and tells whether
 * the plan has run out at an instant the caller gives.
 */
#include "app/data/models/forfaits/app_forfait_boutique.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiForfaitBoutique = QStringLiteral("Boutique");

} // namespace

AppForfaitBoutique AppForfaitBoutique::depuisFirestore(const Carte& donnees)
{
    AppForfaitBoutique f;
    f.forfaitId = lireTexteOptionnel(donnees, QStringLiteral("forfait_id"), quoiForfaitBoutique);
    f.forfaitExpireLe =
        lireHorodatageOptionnel(donnees, QStringLiteral("forfait_expire_le"), quoiForfaitBoutique);
    f.renouvellementAuto =
        lireBooleenOptionnel(donnees, QStringLiteral("renouvellement_auto"), quoiForfaitBoutique)
            .value_or(false);
    // Held in a local because carteOuAucune returns a pointer, which must not outlive the value it
    // points into.
    const Valeur suivantLu = donnees.valeur(QStringLiteral("forfait_suivant"));
    // Without a map the next plan stays none; a map lacking forfait_id gives a present but empty
    // id, so the two cases remain distinguishable.
    if (const Carte* suivant =
            carteOuAucune(suivantLu, QStringLiteral("forfait_suivant"), quoiForfaitBoutique))
        f.forfaitSuivantId =
            lireTexte(*suivant, QStringLiteral("forfait_id"), QString(), quoiForfaitBoutique);
    f.soldeCreditsTalvoEnc =
        lireNombre(donnees, QStringLiteral("solde_credits_talvo_enc"), Nombre(0), quoiForfaitBoutique);
    f.addonsActifs = lireListeCartes(donnees, QStringLiteral("addons_actifs"), quoiForfaitBoutique);
    return f;
}

bool AppForfaitBoutique::estExpire(const Horodatage& maintenant) const
{
    // The comparison is strict: a plan ending at 12:00:00 is not yet expired at exactly 12:00:00.
    return forfaitExpireLe && *forfaitExpireLe < maintenant;
}
