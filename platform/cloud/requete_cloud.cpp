/*
 * Describes a query step by step, writes it as structuredQuery JSON and compares two documents in
 * its order. Each builder copies the query and changes the copy, so a base query can be extended
 * in several directions. Filters and sorts accumulate, while a new limit or cursor replaces the
 * previous one. A cursor taken from a document copies the values of the sorts present at that
 * moment, so trierPar must come before it.
 */
#include "platform/cloud/requete_cloud.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/references_cloud.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/comparaison.h"
#include "platform/values/json_rest.h"

using Json = nlohmann::ordered_json;

namespace
{

std::string s(const QString& t)
{
    return t.toStdString();
}

const char* nomOperateur(OperateurFiltre op)
{
    switch (op) {
    case OperateurFiltre::Egal:
        return "EQUAL";
    case OperateurFiltre::Different:
        return "NOT_EQUAL";
    case OperateurFiltre::Inferieur:
        return "LESS_THAN";
    case OperateurFiltre::InferieurOuEgal:
        return "LESS_THAN_OR_EQUAL";
    case OperateurFiltre::Superieur:
        return "GREATER_THAN";
    case OperateurFiltre::SuperieurOuEgal:
        return "GREATER_THAN_OR_EQUAL";
    case OperateurFiltre::ContientTableau:
        return "ARRAY_CONTAINS";
    case OperateurFiltre::ContientUnDe:
        return "ARRAY_CONTAINS_ANY";
    case OperateurFiltre::Dans:
        return "IN";
    case OperateurFiltre::PasDans:
        return "NOT_IN";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "EQUAL";
}

// The outer braces hold one pair led by a string, which the JSON library reads as an object, here
// {"fieldPath": "client.nom"}. The nested lists below rely on the same rule.
Json champ(const QString& chemin)
{
    return {{"fieldPath", s(chemin)}};
}

// Calls itself on the sub-filters, so AND and OR groups can be nested in each other.
Json filtreJson(const FiltreCloud& f)
{
    if (f.genre != FiltreCloud::Genre::Champ) {
        Json filtres = Json::array();
        for (const FiltreCloud& sous : f.filtres) {
            filtres.push_back(filtreJson(sous));
        }
        return {{"compositeFilter",
                 {{"op", f.genre == FiltreCloud::Genre::Et ? "AND" : "OR"}, {"filters", filtres}}}};
    }
    // == null and == NaN are unary filters on the wire.
    const bool egalite = f.operateur == OperateurFiltre::Egal || f.operateur == OperateurFiltre::Different;
    // NaN is not equal to itself, hence isnan rather than a comparison. The estReel test comes
    // first so that versReel is called only on a real number.
    const bool nan = f.valeur.estReel() && std::isnan(f.valeur.versReel());
    // Only equality and its negation have a unary form. Different with null becomes IS_NOT_NULL,
    // while Superieur with null goes on as an ordinary fieldFilter.
    if (egalite && (f.valeur.estNul() || nan)) {
        const bool egal = f.operateur == OperateurFiltre::Egal;
        const char* op =
            f.valeur.estNul() ? (egal ? "IS_NULL" : "IS_NOT_NULL") : (egal ? "IS_NAN" : "IS_NOT_NAN");
        return {{"unaryFilter", {{"op", op}, {"field", champ(f.champ)}}}};
    }
    return {
        {"fieldFilter",
         {{"field", champ(f.champ)}, {"op", nomOperateur(f.operateur)}, {"value", versJsonRest(f.valeur)}}}};
}

} // namespace

FiltreCloud FiltreCloud::sur(QString champ, OperateurFiltre operateur, Valeur valeur)
{
    FiltreCloud f;
    f.champ = std::move(champ);
    f.operateur = operateur;
    f.valeur = std::move(valeur);
    return f;
}

FiltreCloud FiltreCloud::et(std::vector<FiltreCloud> filtres)
{
    FiltreCloud f;
    f.genre = Genre::Et;
    f.filtres = std::move(filtres);
    return f;
}

FiltreCloud FiltreCloud::ou(std::vector<FiltreCloud> filtres)
{
    FiltreCloud f;
    f.genre = Genre::Ou;
    f.filtres = std::move(filtres);
    return f;
}

RequeteCloud::RequeteCloud(const RefCollection& collection)
    : m_parent(collection.cheminParent())
    , m_idCollection(collection.id())
{
}

// The parent stays empty, so the query starts at the documents root. No RefCollection has checked
// the identifier here, hence the test: it must be a single segment, not a path.
RequeteCloud RequeteCloud::groupeCollections(const QString& idCollection)
{
    if (idCollection.isEmpty() || idCollection.contains(QLatin1Char('/'))) {
        throw ErreurCloud(
            QStringLiteral("invalid-argument"),
            QStringLiteral("Identifiant de groupe de collections invalide : « %1 ».").arg(idCollection));
    }
    RequeteCloud r;
    r.m_idCollection = idCollection;
    r.m_groupe = true;
    return r;
}

RequeteCloud RequeteCloud::filtrer(const QString& champ, OperateurFiltre operateur, Valeur valeur) const
{
    return filtrer(FiltreCloud::sur(champ, operateur, std::move(valeur)));
}

// Adds a condition to those already there; versStructuredQuery joins them with AND. An OR has to
// be passed as one filter built with FiltreCloud::ou.
RequeteCloud RequeteCloud::filtrer(FiltreCloud filtre) const
{
    RequeteCloud r = *this;
    r.m_filtres.push_back(std::move(filtre));
    return r;
}

RequeteCloud RequeteCloud::trierPar(const QString& champ, bool descendant) const
{
    // Sorts keep the order of the calls: the first one decides and the next ones only break its
    // ties.
    RequeteCloud r = *this;
    r.m_tris.push_back({champ, descendant});
    return r;
}

RequeteCloud RequeteCloud::limiter(int n) const
{
    RequeteCloud r = *this;
    r.m_limite = n;
    // Cleared because both kinds of limit share m_limite and the last call wins:
    // limiterAuxDerniers(5) followed by limiter(3) asks for the first three.
    r.m_auxDerniers = false;
    return r;
}

RequeteCloud RequeteCloud::limiterAuxDerniers(int n) const
{
    RequeteCloud r = *this;
    r.m_limite = n;
    r.m_auxDerniers = true;
    return r;
}

RequeteCloud RequeteCloud::commencerA(Liste valeurs) const
{
    RequeteCloud r = *this;
    // Plain values designate no document, hence the nullopt; the last member says whether
    // documents equal to the values are kept.
    r.m_debut = Curseur{std::move(valeurs), std::nullopt, true};
    return r;
}

RequeteCloud RequeteCloud::commencerApres(Liste valeurs) const
{
    RequeteCloud r = *this;
    r.m_debut = Curseur{std::move(valeurs), std::nullopt, false};
    return r;
}

RequeteCloud RequeteCloud::finirA(Liste valeurs) const
{
    RequeteCloud r = *this;
    r.m_fin = Curseur{std::move(valeurs), std::nullopt, true};
    return r;
}

RequeteCloud RequeteCloud::finirAvant(Liste valeurs) const
{
    RequeteCloud r = *this;
    r.m_fin = Curseur{std::move(valeurs), std::nullopt, false};
    return r;
}

// Takes one value for each sort, in the same order, and keeps the path to separate documents whose
// sorted values are equal.
RequeteCloud::Curseur RequeteCloud::curseurDepuis(const InstantaneDocument& document, bool inclus) const
{
    // An absent document has no field values from which to place the cursor.
    if (!document.existe()) {
        throw ErreurCloud(QStringLiteral("invalid-argument"),
                          QStringLiteral("Un curseur ne peut pas partir d'un document absent (%1).")
                              .arg(document.chemin()));
    }
    Curseur c{{}, document.chemin(), inclus};
    for (const Tri& t : m_tris) {
        c.valeurs.push_back(document.champ(t.champ));
    }
    return c;
}

RequeteCloud RequeteCloud::commencerA(const InstantaneDocument& document) const
{
    RequeteCloud r = *this;
    r.m_debut = curseurDepuis(document, true);
    return r;
}

RequeteCloud RequeteCloud::commencerApres(const InstantaneDocument& document) const
{
    RequeteCloud r = *this;
    r.m_debut = curseurDepuis(document, false);
    return r;
}

RequeteCloud RequeteCloud::finirA(const InstantaneDocument& document) const
{
    RequeteCloud r = *this;
    r.m_fin = curseurDepuis(document, true);
    return r;
}

RequeteCloud RequeteCloud::finirAvant(const InstantaneDocument& document) const
{
    RequeteCloud r = *this;
    r.m_fin = curseurDepuis(document, false);
    return r;
}

Json RequeteCloud::versStructuredQuery(const QString& racineNoms) const
{
    // The last n are obtained by reversing the sorts, so there must be at least one to reverse.
    if (m_auxDerniers && m_tris.empty()) {
        throw ErreurCloud(QStringLiteral("invalid-argument"),
                          QStringLiteral("limiterAuxDerniers demande au moins un tri."));
    }
    Json q = Json::object();
    Json from = {{"collectionId", s(m_idCollection)}};
    if (m_groupe) {
        from["allDescendants"] = true;
    }
    q["from"] = Json::array({from});
    // A lone filter is sent as it is; two or more are wrapped in one AND group.
    if (m_filtres.size() == 1) {
        q["where"] = filtreJson(m_filtres.front());
    } else if (m_filtres.size() > 1) {
        q["where"] = filtreJson(FiltreCloud::et(m_filtres));
    }
    // Reversed for limiterAuxDerniers: the first n of the reversed order are the last n.
    const bool inverser = m_auxDerniers;
    if (!m_tris.empty()) {
        Json tris = Json::array();
        for (const Tri& t : m_tris) {
            // The inequality flips the direction only when reversing: an ascending sort (false)
            // gives ASCENDING normally and DESCENDING under limiterAuxDerniers.
            tris.push_back({{"field", champ(t.champ)},
                            {"direction", (t.descendant != inverser) ? "DESCENDING" : "ASCENDING"}});
        }
        q["orderBy"] = tris;
    }
    const auto curseur = [&racineNoms](const Curseur& c, bool avant) {
        Json valeurs = Json::array();
        for (const Valeur& v : c.valeurs) {
            valeurs.push_back(versJsonRest(v));
        }
        // The path comes after the sorted values and is sent as a full name: "boutiques/b1" is
        // appended to racineNoms after a slash.
        if (c.document) {
            valeurs.push_back({{"referenceValue", s(racineNoms + QLatin1Char('/') + *c.document)}});
        }
        return Json{{"values", valeurs}, {"before", avant}};
    };
    // A start cursor is before its values when inclusive; an end cursor is before them when exclusive.
    const std::optional<Curseur>& debut = inverser ? m_fin : m_debut;
    // Reversing the order also swaps the bounds. With an ascending sort, commencerApres(10) and
    // limiterAuxDerniers, the start cursor becomes endAt with before true: the reversed order runs
    // downwards and stops just before 10, so 10 stays excluded.
    const std::optional<Curseur>& fin = inverser ? m_debut : m_fin;
    if (debut) {
        q["startAt"] = curseur(*debut, debut->inclus);
    }
    if (fin) {
        q["endAt"] = curseur(*fin, !fin->inclus);
    }
    if (m_limite) {
        q["limit"] = *m_limite;
    }
    return q;
}

// Goes through the sorts of trisComplets and stops at the first one that separates the documents;
// the later ones count only on a tie.
int RequeteCloud::comparer(const QString& cheminA,
                           const Carte& a,
                           const QString& cheminB,
                           const Carte& b) const
{
    const std::vector<Tri> tris = trisComplets();
    for (const Tri& t : tris) {
        int c = 0;
        if (t.champ == QLatin1String("__name__")) {
            // Paths are compared as references, not as plain text, so that they follow the order
            // comparerValeurs gives to references.
            c = comparerValeurs(Valeur(ReferenceDocument{cheminA}), Valeur(ReferenceDocument{cheminB}));
        } else {
            // The field path is split to reach nested values: "client.nom" is looked up as nom
            // inside client. A missing field is compared as a default Valeur instead of failing.
            const QStringList chemin = decouperCheminChamp(t.champ);
            const Valeur* va = a.trouverChemin(chemin);
            const Valeur* vb = b.trouverChemin(chemin);
            c = comparerValeurs(va ? *va : Valeur(), vb ? *vb : Valeur());
        }
        if (c != 0) {
            // Only the sign changes for a descending sort, so callers should test the sign and not
            // the magnitude.
            return t.descendant ? -c : c;
        }
    }
    return 0;
}
