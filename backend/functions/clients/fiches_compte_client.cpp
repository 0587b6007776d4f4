/*
 * Turns the fiches_liees list of a client account into pairs of shop and file identifiers. The
 * caller's uid leads to the account document, its list is parsed, and the lookup for one shop
 * scans the pairs. Nothing is kept between calls, so the account is read again each time.
 */
#include "backend/functions/clients/fiches_compte_client.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"

namespace
{

// A missing or non-text field gives an empty text, which fichesLiees takes for an incomplete
// entry.
QString texte(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

} // namespace

QList<FicheLiee> fichesLiees(const Carte& compte)
{
    QList<FicheLiee> fiches;
    const Valeur& liees = compte.valeur(QStringLiteral("fiches_liees"));
    if (!liees.estListe())
        return fiches;
    for (const Valeur& f : liees.liste()) {
        if (!f.estCarte())
            continue;
        const FicheLiee fiche{texte(f.carte(), QStringLiteral("boutique_id")),
                              texte(f.carte(), QStringLiteral("client_id"))};
        if (!fiche.boutiqueId.isEmpty() && !fiche.clientId.isEmpty())
            fiches.append(fiche);
    }
    return fiches;
}

QList<FicheLiee> fichesDuCompte(ContexteFonction& contexte)
{
    const Identite* appelant = contexte.appelant();
    // Without a caller nothing is read, and the refusal is the same as for an account that does
    // not exist.
    const std::optional<DocumentStocke> compte =
        appelant ? contexte.lire(QStringLiteral("comptes_clients/") + appelant->uid) : std::nullopt;
    if (!compte)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Ce compte n'est pas un compte client."));
    return fichesLiees(compte->champs);
}

FicheLiee ficheDansBoutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    // The first match wins when the account links several files of the shop.
    for (const FicheLiee& f : fichesDuCompte(contexte))
        if (f.boutiqueId == boutiqueId)
            return f;
    throw ErreurFonction(CodeStatut::PermissionRefusee,
                         QStringLiteral("Cette boutique n'est pas liée à votre compte."));
}
