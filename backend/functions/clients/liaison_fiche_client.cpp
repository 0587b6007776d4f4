/*
 * Keeps a client file and the client accounts' lists of linked files in agreement by queuing
 * writes on the function's context. Linking or unlinking first sets the file's own fields, then
 * uses the caller's copy of the file to find the account it named before, and rewrites that
 * account's list. The queued writes are committed together, so neither side changes alone. Moving
 * a file from u1 to u2 queues three writes: the file, u1's list without the entry and u2's list
 * with it.
 */
#include "backend/functions/clients/liaison_fiche_client.h"

#include <optional>

#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"

namespace
{

const QString champFichesLiees = QStringLiteral("fiches_liees");

QString cheminCompte(const QString& uid)
{
    return QStringLiteral("comptes_clients/") + uid;
}

// Both ids must match, since the file's path carries both: the same client_id under another shop
// is another file.
bool estFiche(const Valeur& entree, const QString& boutiqueId, const QString& clientId)
{
    return entree.estCarte() && entree.carte().valeur(QStringLiteral("boutique_id")) == Valeur(boutiqueId) &&
           entree.carte().valeur(QStringLiteral("client_id")) == Valeur(clientId);
}

void ecrireFichesLiees(ContexteFonction& contexte, const QString& chemin, Liste fiches)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs.inserer(champFichesLiees, Valeur(std::move(fiches)));
    // The mask limits the write to this list and leaves the account's other fields as they are;
    // the precondition below keeps it from creating an account document.
    e.masque = QList<CheminChamp>{CheminChamp{{champFichesLiees}, champFichesLiees}};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
}

// The file's two link fields; a field in the mask but not in the map is removed.
void ecrireLien(ContexteFonction& contexte, const QString& chemin, const std::optional<QString>& compteUid)
{
    Ecriture lien;
    lien.chemin = chemin;
    if (compteUid)
        lien.champs.inserer(QStringLiteral("compte_uid"), *compteUid);
    lien.champs.inserer(QStringLiteral("compte_actif"), compteUid.has_value());
    lien.masque =
        QList<CheminChamp>{CheminChamp{{QStringLiteral("compte_uid")}, QStringLiteral("compte_uid")},
                           CheminChamp{{QStringLiteral("compte_actif")}, QStringLiteral("compte_actif")}};
    lien.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(lien));
}

// Takes the file off the account it names, when that account exists and is not `garde`.
void retirerDuCompte(ContexteFonction& contexte,
                     const QString& boutiqueId,
                     const QString& clientId,
                     const Carte& fiche,
                     const QString& garde)
{
    const Valeur precedent = fiche.valeur(QStringLiteral("compte_uid"));
    if (!precedent.estTexte() || precedent.versTexte().isEmpty() || precedent.versTexte() == garde)
        return;
    // This uid comes from stored data, not from a checked argument, and is about to become a path
    // segment.
    validerIdentifiant(precedent.versTexte());
    const QString chemin = cheminCompte(precedent.versTexte());
    const auto ancien = contexte.lire(chemin);
    if (!ancien)
        return;
    Liste restantes;
    // Held in a named value so that the list stays alive throughout the loop.
    const Valeur anciennes = ancien->champs.valeur(champFichesLiees);
    for (const Valeur& entree : anciennes.liste())
        if (!estFiche(entree, boutiqueId, clientId))
            restantes.push_back(entree);
    ecrireFichesLiees(contexte, chemin, std::move(restantes));
}

QString cheminFiche(const QString& boutiqueId, const QString& clientId)
{
    return QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, clientId);
}

} // namespace

namespace LiaisonFicheClient
{

// `fiche` and `compte` are the fields as read before this call. When the file already names
// compteUid, retirerDuCompte skips that account: otherwise it would queue a list without the
// entry, and the loop below, still seeing it in `compte`, would return without putting it back.
void lier(ContexteFonction& contexte,
          const QString& boutiqueId,
          const QString& clientId,
          const Carte& fiche,
          const QString& compteUid,
          const Carte& compte)
{
    ecrireLien(contexte, cheminFiche(boutiqueId, clientId), compteUid);
    retirerDuCompte(contexte, boutiqueId, clientId, fiche, compteUid);
    Liste fiches = compte.valeur(champFichesLiees).liste();
    for (const Valeur& entree : fiches)
        if (estFiche(entree, boutiqueId, clientId))
            return;
    fiches.push_back(Valeur(Carte{{QStringLiteral("boutique_id"), Valeur(boutiqueId)},
                                  {QStringLiteral("client_id"), Valeur(clientId)}}));
    ecrireFichesLiees(contexte, cheminCompte(compteUid), std::move(fiches));
}

void delier(ContexteFonction& contexte,
            const QString& boutiqueId,
            const QString& clientId,
            const Carte& fiche)
{
    ecrireLien(contexte, cheminFiche(boutiqueId, clientId), std::nullopt);
    retirerDuCompte(contexte, boutiqueId, clientId, fiche, QString());
}

} // namespace LiaisonFicheClient
