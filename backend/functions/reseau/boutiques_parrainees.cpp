/*
 * Adds a shop to a dealer's list or takes it off through field transformations, without reading
 * the dealer first.
 */
#include "backend/functions/reseau/boutiques_parrainees.h"

#include "backend/functions/commun/contexte_fonction.h"

namespace
{

const CheminChamp champIds{{QStringLiteral("boutiques_ids")}, QStringLiteral("boutiques_ids")};

// The base of both updates: the empty mask leaves the plain fields alone, the dealer must already
// exist, and the caller appends the transformations.
Ecriture transformationDealer(const QString& cheminDealer)
{
    Ecriture e;
    e.chemin = cheminDealer;
    e.masque = QList<CheminChamp>{};
    e.precondition.genre = Precondition::Genre::Existe;
    return e;
}

} // namespace

void inscrireBoutiqueParrainee(ContexteFonction& contexte,
                               const QString& cheminDealer,
                               const QString& boutiqueId)
{
    Ecriture e = transformationDealer(cheminDealer);
    const CheminChamp total{{QStringLiteral("nb_boutiques_total")}, QStringLiteral("nb_boutiques_total")};
    e.transformations.append(
        {champIds, Transformation::Genre::AjoutManquants, {}, Liste{Valeur(boutiqueId)}});
    // The list ignores an id it already holds, but the increment applies on each call, so this
    // must run once per joining.
    e.transformations.append({total, Transformation::Genre::Increment, Valeur(qint64(1)), {}});
    contexte.ecrire(std::move(e));
}

void retirerBoutiqueParrainee(ContexteFonction& contexte,
                              const QString& cheminDealer,
                              const QString& boutiqueId)
{
    Ecriture e = transformationDealer(cheminDealer);
    e.transformations.append({champIds, Transformation::Genre::RetraitTous, {}, Liste{Valeur(boutiqueId)}});
    contexte.ecrire(std::move(e));
}
