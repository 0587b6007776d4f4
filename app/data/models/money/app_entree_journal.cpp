/*
 * Reads a journal entry back for display, with its data before and after the action. Absent texts
 * get a default, while an absent date or map stays none.
 */
#include "app/data/models/money/app_entree_journal.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

namespace
{

const QString quoiEntreeJournal = QStringLiteral("Entrée du journal");

std::optional<Carte> lireCarteOptionnelle(const Carte& donnees, const QString& cle)
{
    // Null is tested first, so that missing data stays none and is not confused with an empty map,
    // which is returned as present.
    if (donnees.valeur(cle).estNul())
        return std::nullopt;
    return lireCarte(donnees, cle, quoiEntreeJournal);
}

} // namespace

AppEntreeJournal AppEntreeJournal::depuisFirestore(const QString& id, const Carte& donnees)
{
    // The result is dropped on purpose: the struct has no author id, but a value that is not a
    // text must still throw ErreurValeur.
    lireTexteOptionnel(donnees, QStringLiteral("auteur_id"), quoiEntreeJournal);

    AppEntreeJournal e;
    e.id = id;
    e.typeAction = lireTexte(donnees, QStringLiteral("type_action"), QString(), quoiEntreeJournal);
    e.description = lireTexte(donnees, QStringLiteral("description"), QString(), quoiEntreeJournal);
    e.auteurNom =
        lireTexte(donnees, QStringLiteral("auteur_nom"), QStringLiteral("Utilisateur"), quoiEntreeJournal);
    if (const auto date = lireHorodatageOptionnel(donnees, QStringLiteral("date"), quoiEntreeJournal))
        e.date = date->versQDateTimeLocale();
    e.donneesAvant = lireCarteOptionnelle(donnees, QStringLiteral("donnees_avant"));
    e.donneesApres = lireCarteOptionnelle(donnees, QStringLiteral("donnees_apres"));
    return e;
}
