/*
 * Reads plans, add-ons and a shop's active add-ons from stored maps, and writes an active add-on
 * back. Plans and add-ons go through one shared template for their common fields, then each adds
 * its own flag. Active add-ons take the clock as a parameter, both to fill a missing start and to
 * judge whether they still run, and their dates are cut to the microsecond in both directions.
 */
#include "app/data/models/forfaits/app_forfait.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/system/horloge.h"
#include "platform/values/valeur.h"

namespace
{

// Serves both as the default when reading and as the value estActif() compares with, so a plan or
// add-on without a statut counts as active.
const QString actif = QStringLiteral("actif");

// The fields that plans and add-ons share.
template <typename T> void lireCommun(T& r, const QString& id, const Carte& donnees, const QString& quoi)
{
    // The template relies on AppForfait and AppAddonForfait using the same member names; renaming
    // one of these in a single struct breaks the build.
    r.id = id;
    r.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    r.description = lireTexteOptionnel(donnees, QStringLiteral("description"), quoi);
    r.tarifMensuelEnc = lireNombre(donnees, QStringLiteral("tarif_mensuel_enc"), Nombre(0), quoi);
    r.statut = lireTexte(donnees, QStringLiteral("statut"), actif, quoi);
    r.dureeJours = lireNombre(donnees, QStringLiteral("duree_jours"), Nombre(30), quoi);
}

} // namespace

AppForfait AppForfait::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Forfait");
    AppForfait f;
    lireCommun(f, id, donnees, quoi);
    f.estFreemium = lireBooleenOptionnel(donnees, QStringLiteral("est_freemium"), quoi).value_or(false);
    // The raw value is handed over unchecked, so what a missing or odd ciblage means is decided by
    // CiblageForfait alone.
    f.ciblage = CiblageForfait::depuisDonnees(donnees.valeur(QStringLiteral("ciblage")));
    return f;
}

bool AppForfait::estActif() const
{
    return statut == actif;
}

AppAddonForfait AppAddonForfait::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Add-on");
    AppAddonForfait a;
    lireCommun(a, id, donnees, quoi);
    a.estBienvenue = lireBooleenOptionnel(donnees, QStringLiteral("est_bienvenue"), quoi).value_or(false);
    return a;
}

bool AppAddonForfait::estActif() const
{
    return statut == actif;
}

AppAddonActif AppAddonActif::depuisFirestore(const Carte& donnees, const Horloge& horloge)
{
    const QString quoi = QStringLiteral("Add-on actif");
    AppAddonActif a;
    a.addonId = lireTexte(donnees, QStringLiteral("addon_id"), {}, quoi);
    // The cut comes after the fallback, so a start taken from the clock has the same precision as
    // a stored one: .123456789 s becomes .123456 s.
    a.dateDebut = lireHorodatageOptionnel(donnees, QStringLiteral("date_debut"), quoi)
                      .value_or(horloge.maintenant())
                      .tronqueMicrosecondes();
    if (const auto fin = lireHorodatageOptionnel(donnees, QStringLiteral("date_fin"), quoi))
        a.dateFin = fin->tronqueMicrosecondes();
    return a;
}

Carte AppAddonActif::versFirestore() const
{
    Carte c;
    c.inserer(QStringLiteral("addon_id"), addonId);
    // The fields are public and may have been set without depuisFirestore, so the cut is applied
    // again before writing.
    c.inserer(QStringLiteral("date_debut"), dateDebut.tronqueMicrosecondes());
    c.inserer(QStringLiteral("date_fin"), dateFin ? Valeur(dateFin->tronqueMicrosecondes()) : Valeur());
    return c;
}

bool AppAddonActif::estActifMaintenant(const Horloge& horloge) const
{
    // An add-on ending at 12:00:00 is already inactive when the clock reads exactly 12:00:00.
    return !dateFin || *dateFin > horloge.maintenant();
}
