// RequeteCloud's local evaluation: the query answered from documents held by the kit.

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/comparaison.h"
#include "platform/values/condition_champ.h"

namespace
{

// The pseudo-field by which a query designates the document itself. It is not in the document's
// fields, so its value is built from the path with reference().
const QString nomDocumentChamp = QStringLiteral("__name__");

bool estNaN(const Valeur& v)
{
    return v.estReel() && std::isnan(v.versReel());
}

// The condition of a field filter; == null and == NaN (and their negations) are the unary ones.
OperateurCondition condition(const FiltreCloud& f)
{
    const bool unaire = f.valeur.estNul() || estNaN(f.valeur);
    switch (f.operateur) {
    case OperateurFiltre::Egal:
        return !unaire             ? OperateurCondition::Egal
               : f.valeur.estNul() ? OperateurCondition::EstNul
                                   : OperateurCondition::EstNaN;
    case OperateurFiltre::Different:
        return !unaire             ? OperateurCondition::Different
               : f.valeur.estNul() ? OperateurCondition::NEstPasNul
                                   : OperateurCondition::NEstPasNaN;
    case OperateurFiltre::Inferieur:
        return OperateurCondition::Inferieur;
    case OperateurFiltre::InferieurOuEgal:
        return OperateurCondition::InferieurOuEgal;
    case OperateurFiltre::Superieur:
        return OperateurCondition::Superieur;
    case OperateurFiltre::SuperieurOuEgal:
        return OperateurCondition::SuperieurOuEgal;
    case OperateurFiltre::ContientTableau:
        return OperateurCondition::TableauContient;
    case OperateurFiltre::ContientUnDe:
        return OperateurCondition::TableauContientUnDe;
    case OperateurFiltre::Dans:
        return OperateurCondition::Dans;
    case OperateurFiltre::PasDans:
        return OperateurCondition::PasDans;
    }
    return OperateurCondition::Egal;
}

// Descends into the And and Or groups and keeps each field once, however many conditions bear on
// it.
void collecterInegalites(const FiltreCloud& f, QStringList& champs)
{
    if (f.genre != FiltreCloud::Genre::Champ) {
        for (const FiltreCloud& s : f.filtres) {
            collecterInegalites(s, champs);
        }
        return;
    }
    if (estConditionInegalite(condition(f)) && !champs.contains(f.champ)) {
        champs.append(f.champ);
    }
}

Valeur reference(const QString& racineNoms, const QString& chemin)
{
    return Valeur(ReferenceDocument{racineNoms + QLatin1Char('/') + chemin});
}

} // namespace

// Gives the full order that the cursors and the sort-field check rely on. Filters on a > 1 and z <
// 5 sorted by b descending give b, a, z, __name__, all descending.
std::vector<RequeteCloud::Tri> RequeteCloud::trisComplets() const
{
    std::vector<Tri> tris = m_tris;
    // Added sorts take the direction of the last explicit one, or ascending when there is none.
    const bool descendant = !tris.empty() && tris.back().descendant;
    QStringList inegalites;
    for (const FiltreCloud& f : m_filtres) {
        collecterInegalites(f, inegalites);
    }
    // Sorted by name, so that the result does not depend on the order in which the filters were
    // added.
    inegalites.sort();
    for (const QString& champ : inegalites) {
        if (std::none_of(tris.begin(), tris.end(), [&champ](const Tri& t) { return t.champ == champ; })) {
            tris.push_back({champ, descendant});
        }
    }
    if (std::none_of(tris.begin(), tris.end(), [](const Tri& t) { return t.champ == nomDocumentChamp; })) {
        tris.push_back({nomDocumentChamp, descendant});
    }
    return tris;
}

bool RequeteCloud::couvre(const QString& cheminDocument) const
{
    // For "pays/fr/villes/paris", the collection id is "villes" and the parent "pays/fr".
    const QStringList segments = cheminDocument.split(QLatin1Char('/'));
    if (segments.size() < 2 || segments[segments.size() - 2] != m_idCollection) {
        return false;
    }
    const QString parent = segments.mid(0, segments.size() - 2).join(QLatin1Char('/'));
    if (!m_groupe) {
        return parent == m_parent;
    }
    // A group covers its parent at any depth, or the whole database when the parent is empty. The
    // added slash keeps "pays/france" from passing as a descendant of "pays/fr".
    return m_parent.isEmpty() || parent == m_parent || parent.startsWith(m_parent + QLatin1Char('/'));
}

bool RequeteCloud::correspond(const QString& chemin, const Carte& champs, const QString& racineNoms) const
{
    // A __name__ operand may be a path or, in a collection, a bare id.
    const auto nom = [&](const Valeur& v) {
        const QString texte = v.estReference() ? v.versReference().chemin
                              : v.estTexte()   ? v.versTexte()
                                               : QString();
        // Already a full resource name: prefixing the root again would make it match nothing.
        if (texte.startsWith(QLatin1String("projects/"))) {
            return Valeur(ReferenceDocument{texte});
        }
        // In the collection "villes" under "pays/fr", the operand "paris" becomes the full name of
        // pays/fr/villes/paris. A group has no single collection to complete a bare id with, so
        // there the text is taken as a path.
        if (!texte.contains(QLatin1Char('/')) && !m_groupe) {
            const QString collection =
                m_parent.isEmpty() ? m_idCollection : m_parent + QLatin1Char('/') + m_idCollection;
            return reference(racineNoms, collection + QLatin1Char('/') + texte);
        }
        return reference(racineNoms, texte);
    };
    // A std::function rather than a plain lambda, so that it can refer to itself for nested
    // groups.
    const std::function<bool(const FiltreCloud&)> satisfait = [&](const FiltreCloud& f) {
        if (f.genre == FiltreCloud::Genre::Et) {
            return std::all_of(f.filtres.begin(), f.filtres.end(), satisfait);
        }
        if (f.genre == FiltreCloud::Genre::Ou) {
            return std::any_of(f.filtres.begin(), f.filtres.end(), satisfait);
        }
        if (f.champ == nomDocumentChamp) {
            Valeur operande = f.valeur;
            // An operand that is a list has each element turned into a reference, since references
            // are what the document's name is compared with.
            if (operande.estListe()) {
                Liste noms;
                for (const Valeur& e : operande.liste()) {
                    noms.push_back(nom(e));
                }
                operande = Valeur(std::move(noms));
            } else {
                operande = nom(operande);
            }
            const Valeur valeur = reference(racineNoms, chemin);
            return satisfaitCondition(&valeur, condition(f), operande);
        }
        // A missing field gives a null pointer, which satisfaitCondition can tell from a field
        // that holds null.
        return satisfaitCondition(champs.trouverChemin(decouperCheminChamp(f.champ)), condition(f), f.valeur);
    };
    // True for a query without filters. The collection is not looked at here: that is the part of
    // couvre.
    return std::all_of(m_filtres.begin(), m_filtres.end(), satisfait);
}

// Negative when the document comes before the cursor in the query's order, positive when after, 0
// when it equals the cursor on the values compared.
int RequeteCloud::comparerAuCurseur(const QString& chemin,
                                    const Carte& champs,
                                    const Curseur& curseur,
                                    const QString& racineNoms) const
{
    const std::vector<Tri> tris = trisComplets();
    Liste valeurs = curseur.valeurs;
    // The document's name goes after the explicit values, to line up with the __name__ sort. With
    // sorts prix, __name__, value 10 and document villes/b, a document villes/a whose prix is 10
    // compares as before the cursor.
    if (curseur.document) {
        valeurs.push_back(reference(racineNoms, *curseur.document));
    }
    // A cursor may give fewer values than there are sorts: with prix alone, every document of that
    // prix compares as 0, and inclus decides for them together.
    for (size_t i = 0; i < valeurs.size() && i < tris.size(); ++i) {
        const Tri& t = tris[i];
        int c = 0;
        if (t.champ == nomDocumentChamp) {
            const Valeur& v = valeurs[i];
            const Valeur operande = v.estTexte() ? reference(racineNoms, v.versTexte()) : v;
            c = comparerValeurs(reference(racineNoms, chemin), operande);
        } else {
            const Valeur* v = champs.trouverChemin(decouperCheminChamp(t.champ));
            c = comparerValeurs(v ? *v : Valeur(), valeurs[i]);
        }
        if (c != 0) {
            // Reversed for a descending sort, so that the sign follows the query's order and not
            // that of the values.
            return t.descendant ? -c : c;
        }
    }
    return 0;
}

std::vector<InstantaneDocument> RequeteCloud::evaluer(std::vector<InstantaneDocument> documents,
                                                      const QString& racineNoms) const
{
    const std::vector<Tri> tris = trisComplets();
    std::erase_if(documents, [&](const InstantaneDocument& d) {
        if (!d.existe() || !couvre(d.chemin()) || !correspond(d.chemin(), d.donnees(), racineNoms)) {
            return true;
        }
        // A document without one of the sort fields is left out, as on the backend. This includes
        // fields sorted on only because an inequality bears on them.
        for (const Tri& t : tris) {
            if (t.champ != nomDocumentChamp && !d.donnees().trouverChemin(decouperCheminChamp(t.champ))) {
                return true;
            }
        }
        if (m_debut) {
            const int c = comparerAuCurseur(d.chemin(), d.donnees(), *m_debut, racineNoms);
            // With a start at 10 ascending, a document at 10 gives 0: kept when inclus is true,
            // dropped otherwise. The end below mirrors this.
            if (m_debut->inclus ? c < 0 : c <= 0) {
                return true;
            }
        }
        if (m_fin) {
            const int c = comparerAuCurseur(d.chemin(), d.donnees(), *m_fin, racineNoms);
            if (m_fin->inclus ? c > 0 : c >= 0) {
                return true;
            }
        }
        return false;
    });
    std::sort(documents.begin(), documents.end(),
              [this](const InstantaneDocument& a, const InstantaneDocument& b) {
                  return comparer(a.chemin(), a.donnees(), b.chemin(), b.donnees()) < 0;
              });
    // The limit applies after filtering and sorting, and a negative one counts as 0. As the size
    // exceeds it here, the iterators computed from n stay within the vector.
    if (m_limite && documents.size() > static_cast<size_t>(std::max(*m_limite, 0))) {
        const auto n = static_cast<std::ptrdiff_t>(std::max(*m_limite, 0));
        // With a limit of 2 on a, b, c, d, this keeps c, d, still in the query's order; the other
        // branch keeps a, b.
        if (m_auxDerniers) {
            documents.erase(documents.begin(), documents.end() - n);
        } else {
            documents.erase(documents.begin() + n, documents.end());
        }
    }
    return documents;
}
