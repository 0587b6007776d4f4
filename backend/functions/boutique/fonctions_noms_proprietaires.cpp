/*
 * Gives administrators a map from uid to a readable name for a list of owners. The role check
 * comes before the arguments are even parsed. Each distinct uid is then resolved through a chain
 * of fallbacks, from the user document to the account, and those that yield nothing are absent
 * from the answer.
 */
#include "backend/functions/boutique/fonctions_noms_proprietaires.h"

#include <QSet>

#include "backend/auth/compte.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/store/erreur_backend.h"

namespace
{

// utilisateurs/{uid}.nom, else the account's display name, else its e-mail; none for an unknown uid.
std::optional<QString> nomProprietaire(ContexteFonction& contexte, const QString& uid)
{
    const std::optional<DocumentStocke> utilisateur = contexte.lire(QStringLiteral("utilisateurs/") + uid);
    // An absent document and an absent nom both become a value that is not text, so one test below
    // sends either to the account.
    const Valeur nom = utilisateur ? utilisateur->champs.valeur(QStringLiteral("nom")) : Valeur();
    if (nom.estTexte() && !nom.versTexte().isEmpty())
        return nom.versTexte();
    // The account is looked up only when the document gave no name, which spares a lookup for the
    // others.
    const std::optional<Compte> compte = contexte.comptes().compte(uid);
    if (!compte)
        return std::nullopt;
    if (!compte->nomAffiche.isEmpty())
        return compte->nomAffiche;
    if (!compte->email.isEmpty())
        return compte->email;
    return std::nullopt;
}

// Read-only.
Valeur resoudreNomsProprietaires(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    const ArgumentsFonction arguments(donnees);
    const Liste& uids = arguments.liste(QStringLiteral("uids"));
    for (const Valeur& uid : uids)
        if (!uid.estTexte())
            throw ErreurFonction(CodeStatut::ArgumentInvalide,
                                 QStringLiteral("uids : une liste d'identifiants est attendue."));
    Carte noms;
    // A repeated uid costs one lookup: for [a, b, a] the third entry is skipped.
    QSet<QString> vus;
    for (const Valeur& valeur : uids) {
        const QString uid = valeur.versTexte();
        if (vus.contains(uid))
            continue;
        // Marked before validation, so a malformed uid that is repeated is also tried only once.
        vus.insert(uid);
        try {
            validerIdentifiant(uid);
        } catch (const ErreurBackend&) {
            continue; // names no document nor account
        }
        if (const std::optional<QString> nom = nomProprietaire(contexte, uid))
            noms.inserer(uid, *nom);
    }
    return Carte{{QStringLiteral("noms"), Valeur(std::move(noms))}};
}

} // namespace

void enregistrerFonctionsNomsProprietaires(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("resoudreNomsProprietaires"), resoudreNomsProprietaires);
}
