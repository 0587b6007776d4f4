/*
 * Reduces a shop's map to the few values of the sponsorship view, choosing the sponsor from two
 * keys in order of priority.
 */
#include "app/data/models/reseau/document_snapshot_adapter.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

// A value that is not a text or is empty counts as absent, so an empty dealer_parrain_id lets
// parrain_boutique_id be tried. Spaces are not trimmed: " " is kept.
std::optional<QString> texteNonVide(const Carte& donnees, const QString& cle)
{
    const Valeur& v = donnees.valeur(cle);
    if (!v.estTexte() || v.versTexte().isEmpty())
        return std::nullopt;
    return v.versTexte();
}

} // namespace

DocumentSnapshotAdapter DocumentSnapshotAdapter::depuisFirestore(const Carte& donnees)
{
    DocumentSnapshotAdapter d;
    d.parrainId = texteNonVide(donnees, QStringLiteral("dealer_parrain_id"));
    if (!d.parrainId)
        d.parrainId = texteNonVide(donnees, QStringLiteral("parrain_boutique_id"));
    d.walletEnc =
        lireNombre(donnees, QStringLiteral("wallet_enc"), Nombre(0), QStringLiteral("Boutique")).versReel();
    d.codeParrain = texteNonVide(donnees, QStringLiteral("code_parrain"));
    return d;
}
