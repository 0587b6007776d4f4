/*
 * Answers one request with a map from uid to display name for the people of one shop. The
 * arguments are checked first, then the caller's rights on the shop, and only then are names read,
 * one document per uid. The shop document is read once beforehand, because its owner's name is
 * kept in a different place from those of the employees.
 */
#include "backend/functions/boutique/fonctions_noms_collaborateurs.h"

#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/store/erreur_backend.h"

namespace
{

constexpr qsizetype uidsMax = 100;

// Gives nothing when the document is missing or when its nom is not text or is empty, so the
// caller has a single case to leave out.
std::optional<QString> nomDe(ContexteFonction& contexte, const QString& chemin)
{
    const std::optional<DocumentStocke> document = contexte.lire(chemin);
    if (!document)
        return std::nullopt;
    const Valeur& nom = document->champs.valeur(QStringLiteral("nom"));
    return nom.estTexte() && !nom.versTexte().isEmpty() ? std::optional<QString>(nom.versTexte())
                                                        : std::nullopt;
}

Valeur resoudreNomsCollaborateurs(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const Liste& uids = arguments.liste(QStringLiteral("uids"));
    if (qsizetype(uids.size()) > uidsMax)
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("Au plus %1 collaborateurs par demande.").arg(uidsMax));
    for (const Valeur& uid : uids)
        if (!uid.estTexte())
            throw ErreurFonction(CodeStatut::ArgumentInvalide,
                                 QStringLiteral("uids : une liste d'identifiants est attendue."));
    // Nothing uses droits afterwards: building it is the access check, so it must stay ahead of
    // the reads below.
    const DroitsBoutique droits(contexte, boutiqueId);

    const QString cheminBoutique = QStringLiteral("boutiques/") + boutiqueId;
    const std::optional<DocumentStocke> boutique = contexte.lire(cheminBoutique);
    // For a missing shop this stays an empty value, which equals no text uid, so each lookup then
    // goes to employes.
    const Valeur proprietaire =
        boutique ? boutique->champs.valeur(QStringLiteral("proprietaire_uid")) : Valeur();
    Carte noms;
    for (const Valeur& valeur : uids) {
        const QString uid = valeur.versTexte();
        try {
            // The uid becomes part of a document path, hence the check first; a malformed one is
            // skipped and the other names are still returned.
            validerIdentifiant(uid);
        } catch (const ErreurBackend&) {
            continue; // names no document
        }
        const std::optional<QString> nom =
            proprietaire == valeur ? nomDe(contexte, QStringLiteral("utilisateurs/") + uid)
                                   : nomDe(contexte, cheminBoutique + QStringLiteral("/employes/") + uid);
        if (nom)
            noms.inserer(uid, *nom);
    }
    return Carte{{QStringLiteral("noms"), Valeur(std::move(noms))}};
}

} // namespace

void enregistrerFonctionsNomsCollaborateurs(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("resoudreNomsCollaborateurs"), resoudreNomsCollaborateurs);
}
