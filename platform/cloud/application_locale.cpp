/*
 * Computes what a document becomes after one write, without changing the document passed in.
 * appliquerLocalement picks the starting map from the kind of write, then fusionner walks nested
 * maps or poser sets single paths. Both end in resoudre, which turns a sentinel into a plain value
 * using what the field holds at that moment.
 */
#include "platform/cloud/application_locale.h"

#include "platform/cloud/ecriture_cloud.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/comparaison.h"

namespace
{

Valeur resoudre(const Valeur* actuelle, const Valeur& v, const std::optional<Horodatage>& heureServeur)
{
    if (!v.estSentinelle()) {
        return v;
    }
    const Sentinelle& s = v.sentinelle();
    switch (s.genre) {
    case Sentinelle::Genre::HeureServeur:
        // Rebuilt from whole milliseconds, so any finer part of the commit's time is not carried
        // over.
        return heureServeur ? Valeur(Horodatage::depuisMillisecondes(heureServeur->millisecondes()))
                            : Valeur();
    case Sentinelle::Genre::Suppression:
        return {};
    case Sentinelle::Genre::Increment:
        // A missing or non-numeric field counts as nothing to add to: the increment itself becomes
        // the value.
        if (!actuelle || !actuelle->estNombre()) {
            return s.increment;
        }
        // Integer plus integer stays an integer (5 and 2 give 7); one real operand makes the
        // result real (5 and 0.5 give 5.5).
        if (actuelle->estEntier() && s.increment.estEntier()) {
            return actuelle->versEntier() + s.increment.versEntier();
        }
        return actuelle->versReel() + s.increment.versReel();
    case Sentinelle::Genre::UnionTableau: {
        Liste l = actuelle && actuelle->estListe() ? actuelle->liste() : Liste{};
        for (const Valeur& e : s.elements) {
            bool present = false;
            // Compared with the list as it grows, so an element given twice is added once: [1, 2]
            // with [2, 3, 3] gives [1, 2, 3].
            for (const Valeur& x : l) {
                present = present || egalesEnBase(x, e);
            }
            if (!present) {
                l.push_back(e);
            }
        }
        return l;
    }
    case Sentinelle::Genre::RetraitTableau: {
        Liste l;
        // Drops each occurrence that equals a removed element: [1, 2, 1] without [1] gives [2].
        for (const Valeur& x : actuelle && actuelle->estListe() ? actuelle->liste() : Liste{}) {
            bool retire = false;
            for (const Valeur& e : s.elements) {
                retire = retire || egalesEnBase(x, e);
            }
            if (!retire) {
                l.push_back(x);
            }
        }
        return l;
    }
    }
    return {};
}

void poser(Carte& document,
           const QStringList& chemin,
           const Valeur& v,
           const std::optional<Horodatage>& heure)
{
    // Deletion is settled here because resoudre can only hand back a value, and its null would
    // leave the key present.
    if (v.estSentinelle() && v.sentinelle().genre == Sentinelle::Genre::Suppression) {
        document.retirerChemin(chemin);
        return;
    }
    document.definirChemin(chemin, resoudre(document.trouverChemin(chemin), v, heure));
}

// Merge: maps are merged level by level, other values replace.
void fusionner(Carte& document,
               const QStringList& prefixe,
               const Carte& champs,
               const std::optional<Horodatage>& heure)
{
    for (const auto& [cle, v] : champs) {
        QStringList chemin = prefixe;
        chemin.append(cle);
        // An empty map is not merged but set, so it clears the field: {a: {x: 1}} with {a: {}}
        // gives {a: {}}, while {a: {y: 2}} gives {a: {x: 1, y: 2}}.
        if (v.estCarte() && !v.carte().estVide()) {
            const Valeur* actuelle = document.trouverChemin(chemin);
            if (!actuelle || !actuelle->estCarte()) {
                document.definirChemin(chemin, Carte());
            }
            fusionner(document, chemin, v.carte(), heure);
        } else {
            poser(document, chemin, v, heure);
        }
    }
}

} // namespace

std::optional<Carte> appliquerLocalement(const std::optional<Carte>& document,
                                         const EcritureCloud& ecriture,
                                         const std::optional<Horodatage>& heure)
{
    switch (ecriture.genre) {
    case EcritureCloud::Genre::Supprimer:
        return std::nullopt;
    case EcritureCloud::Genre::Definir: {
        // Starting from an empty map makes sentinels ignore the old fields: an increment of 3 on a
        // field holding 10 gives 3 here, 13 under Fusionner.
        Carte resultat;
        fusionner(resultat, {}, ecriture.champs, heure);
        return resultat;
    }
    case EcritureCloud::Genre::Fusionner: {
        Carte resultat = document.value_or(Carte());
        fusionner(resultat, {}, ecriture.champs, heure);
        return resultat;
    }
    case EcritureCloud::Genre::MettreAJour: {
        // An update does not create a document: an absent one stays absent.
        if (!document) {
            return std::nullopt;
        }
        Carte resultat = *document;
        for (const auto& [cle, v] : ecriture.champs) {
            // Here the key is a path to split, whereas a merge takes each key as one segment; a
            // map value replaces the whole field.
            poser(resultat, decouperCheminChamp(cle), v, heure);
        }
        return resultat;
    }
    }
    return document;
}
