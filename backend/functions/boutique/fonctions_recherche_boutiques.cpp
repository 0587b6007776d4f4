/*
 * Searches shops by a fragment of their name for callers who pass one of two role checks. The term
 * and each shop name are folded the same way, compared in memory, then sorted and cut to the
 * maximum. Only after the cut is the answer built.
 */
#include "backend/functions/boutique/fonctions_recherche_boutiques.h"

#include <algorithm>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/reference/repli_accents.h"

namespace
{

constexpr qsizetype maxResultats = 20;

struct BoutiqueTrouvee {
    QString id;
    QString nom;
    // The folded name is kept beside the original so that sorting does not fold it again at each
    // comparison.
    QString plie;
};

// {resultats: [{id, nom}]}: the shops whose nom_enc holds the term, accents and case aside; at most 20,
// by name. Only the id and the name leave the store.
Valeur rechercherBoutiquesPourCredit(ContexteFonction& contexte, const Valeur& donnees)
{
    // acteurActif runs only when the first check fails, and its result is ignored, so it can
    // refuse the call only by throwing.
    if (!collaborateurDealerActif(contexte))
        acteurActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString terme = arguments.texte(QStringLiteral("terme")).trimmed();
    // Measured after trimming, so "a " counts as one character and is refused.
    if (terme.size() < 2)
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("Saisissez au moins 2 caractères."));
    const QString plie = replierAccents(terme, false);

    // The query has no filter: the match is on a folded substring, so each shop is read and tested
    // here.
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("boutiques");
    QList<BoutiqueTrouvee> trouvees;
    for (const DocumentStocke& d : contexte.executer(requete).documents) {
        const Valeur& nom = d.champs.valeur(QStringLiteral("nom_enc"));
        if (!nom.estTexte())
            continue;
        const QString nomPlie = replierAccents(nom.versTexte(), false);
        if (nomPlie.contains(plie))
            trouvees.append({d.chemin.section(QLatin1Char('/'), -1), nom.versTexte(), nomPlie});
    }
    std::sort(trouvees.begin(), trouvees.end(), [](const BoutiqueTrouvee& a, const BoutiqueTrouvee& b) {
        // The name and then the id break ties between names that fold alike, so the order, and
        // thus which shops survive the cut, does not depend on the order of the query.
        return std::tie(a.plie, a.nom, a.id) < std::tie(b.plie, b.nom, b.id);
    });
    Liste resultats;
    // first() must not be asked for more than the list holds: 3 matches give 3, 25 give 20.
    for (const BoutiqueTrouvee& b : trouvees.first(std::min(trouvees.size(), maxResultats)))
        resultats.push_back(
            Valeur(Carte{{QStringLiteral("id"), Valeur(b.id)}, {QStringLiteral("nom"), Valeur(b.nom)}}));
    return Carte{{QStringLiteral("resultats"), Valeur(std::move(resultats))}};
}

} // namespace

void enregistrerFonctionsRechercheBoutiques(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("rechercherBoutiquesPourCredit"), rechercherBoutiquesPourCredit);
}
