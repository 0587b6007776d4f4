/*
 * Decides whether the application may update a catalogue request. The checks run from the general
 * to the particular: the request must exist on both sides and not be anonymised, the fields
 * outside a short list must stay as they were, the author and timestamp must be valid, and only
 * then are the status and the note examined. Both of these are judged against the stored status,
 * not the new one.
 */
#include "backend/rules/regles_demandes_catalogue.h"

#include <QStringList>

namespace
{

const QString statut = QStringLiteral("statut");
const QString notes = QStringLiteral("notes_boutique");
const QString modif = QStringLiteral("modif_timestamp");
const QStringList champsModifiables = {statut, notes, QStringLiteral("appareil_id"),
                                       QStringLiteral("auteur_id"), modif};

// An absent or non-text status becomes an empty string, which matches none of the known statuses
// and so permits no transition.
QString texte(const Carte& c, const QString& cle)
{
    const Valeur* v = c.trouver(cle);
    return v && v->estTexte() ? v->versTexte() : QString();
}

// A missing conversion, a wrong type or an empty list all count as nothing attached.
bool aDesElements(const Carte& c)
{
    const Valeur* conversion = c.trouver(QStringLiteral("conversion"));
    if (!conversion || !conversion->estCarte())
        return false;
    const Valeur* elements = conversion->carte().trouver(QStringLiteral("elements"));
    return elements && elements->estListe() && !elements->liste().empty();
}

// The attachment test applies only towards "refusee" and reads the stored request, so emptying the
// list in the same write would not help.
bool transitionAutorisee(const Carte& avant, const QString& vers)
{
    const QString de = texte(avant, statut);
    if (vers == QLatin1String("acceptee"))
        return de == QLatin1String("recue") || de == QLatin1String("refusee");
    if (vers == QLatin1String("refusee"))
        return (de == QLatin1String("recue") || de == QLatin1String("acceptee")) && !aDesElements(avant);
    return false;
}

} // namespace

bool modificationDemandeAutorisee(const QString& uid,
                                  const std::optional<Carte>& avant,
                                  const std::optional<Carte>& apres)
{
    if (!avant || !apres || avant->contient(QStringLiteral("anonymisee_le")))
        return false;
    // Two passes are needed: this one finds stored fields whose value changed, but cannot see a
    // key that exists only in apres; the next one catches those.
    for (const auto& [cle, v] : *avant)
        if (!champsModifiables.contains(cle) && apres->valeur(cle) != v)
            return false;
    for (const auto& [cle, v] : *apres)
        if (!champsModifiables.contains(cle) && !avant->contient(cle))
            return false;
    const Valeur* auteur = apres->trouver(QStringLiteral("auteur_id"));
    const Valeur* horodatage = apres->trouver(modif);
    const Valeur precedent = avant->valeur(modif);
    // An equal timestamp is accepted, only an earlier one is refused. When the stored value is not
    // a timestamp there is nothing to compare with, and the order test is skipped.
    if (!auteur || !auteur->estTexte() || auteur->versTexte() != uid || !horodatage ||
        !horodatage->estHorodatage() ||
        (precedent.estHorodatage() && horodatage->versHorodatage() < precedent.versHorodatage()))
        return false;
    const Valeur nouveauStatut = apres->valeur(statut);
    // An unchanged status skips the transition test, so a note can be edited alone.
    if (nouveauStatut != avant->valeur(statut) &&
        (!nouveauStatut.estTexte() || !transitionAutorisee(*avant, nouveauStatut.versTexte())))
        return false;
    const Valeur nouvelleNote = apres->valeur(notes);
    if (nouvelleNote != avant->valeur(notes)) {
        const QString de = texte(*avant, statut);
        // The length is counted in UTF-16 units, so a character outside the basic plane, such as
        // most emoji, counts for two. A note of 1000 units passes, one of 1001 does not.
        if (!nouvelleNote.estTexte() || nouvelleNote.versTexte().size() > 1000 ||
            !(de == QLatin1String("recue") || de == QLatin1String("acceptee") ||
              de == QLatin1String("refusee")))
            return false;
    }
    return true;
}
