/*
 * Answers two read-only questions of a signed-in client: which shops hold a file linked to the
 * account, and which contracts there still await the client's signature. Both functions start from
 * fichesDuCompte, which refuses a caller without a client account and turns fiches_liees into shop
 * and client id pairs. They then read each shop's data through the same context and return a list,
 * empty when nothing matches.
 */
#include "backend/functions/fonctions_espace_client.h"

#include <QSet>

#include "backend/auth/identite.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"
#include "backend/functions/registre_fonctions.h"

namespace
{

// One linked file: the client's record clientId inside the shop boutiqueId. fichesDuCompte yields
// only pairs with both ids filled in.
struct FicheLiee {
    QString boutiqueId;
    QString clientId;
};

// A missing field and one that is not text both give an empty string, which the callers treat as
// absent.
QString texte(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// The linked files of the caller's client account; refused without one.
QList<FicheLiee> fichesDuCompte(ContexteFonction& contexte)
{
    const Identite* appelant = contexte.appelant();
    // Without a caller identity nothing is read, and the call ends in the same refusal as an
    // account that has no client document.
    const std::optional<DocumentStocke> compte =
        appelant ? contexte.lire(QStringLiteral("comptes_clients/") + appelant->uid) : std::nullopt;
    if (!compte)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Ce compte n'est pas un compte client."));
    QList<FicheLiee> fiches;
    const Valeur& liees = compte->champs.valeur(QStringLiteral("fiches_liees"));
    // An account without a fiches_liees list is valid and simply has no linked files, so the
    // result is empty and not an error.
    if (!liees.estListe())
        return fiches;
    for (const Valeur& f : liees.liste()) {
        // Malformed entries are skipped one by one, so a single bad entry does not hide the
        // others.
        if (!f.estCarte())
            continue;
        const FicheLiee fiche{texte(f.carte(), QStringLiteral("boutique_id")),
                              texte(f.carte(), QStringLiteral("client_id"))};
        if (!fiche.boutiqueId.isEmpty() && !fiche.clientId.isEmpty())
            fiches.append(fiche);
    }
    return fiches;
}

// {boutiques: [{boutique_id, nom_boutique}]}: the shops of the linked files that have a name.
Valeur lireNomsBoutiquesClient(ContexteFonction& contexte, const Valeur&)
{
    Liste boutiques;
    QSet<QString> vues;
    for (const FicheLiee& f : fichesDuCompte(contexte)) {
        // Several linked files can belong to one shop; it is read and listed once. The id is noted
        // before the read, so a shop without a name is not read again either.
        if (vues.contains(f.boutiqueId))
            continue;
        vues.insert(f.boutiqueId);
        const std::optional<DocumentStocke> boutique =
            contexte.lire(QStringLiteral("boutiques/") + f.boutiqueId);
        // A shop document that no longer exists and a name that is not text both end as an empty
        // name, and the shop is left out.
        const QString nom = boutique ? texte(boutique->champs, QStringLiteral("nom_enc")) : QString();
        if (nom.isEmpty())
            continue;
        boutiques.push_back(Valeur(
            Carte{{QStringLiteral("boutique_id"), f.boutiqueId}, {QStringLiteral("nom_boutique"), nom}}));
    }
    return Carte{{QStringLiteral("boutiques"), Valeur(std::move(boutiques))}};
}

// True when one single signatory meets all the conditions at once: type "client", this client id,
// level 2 and status "en_attente". A level-1 entry for the client beside a pending level-2 entry
// for someone else gives false.
bool attendLaFiche(const Carte& contrat, const QString& clientId)
{
    const Valeur& signataires = contrat.valeur(QStringLiteral("signataires"));
    if (!signataires.estListe())
        return false;
    for (const Valeur& s : signataires.liste()) {
        if (!s.estCarte())
            continue;
        const Carte& signataire = s.carte();
        // The level is tested as a number first and then compared as a real.
        const Valeur& niveau = signataire.valeur(QStringLiteral("niveau_signature"));
        if (texte(signataire, QStringLiteral("type")) == QLatin1String("client") &&
            texte(signataire, QStringLiteral("personne_id")) == clientId && niveau.estNombre() &&
            niveau.versReel() == 2 &&
            texte(signataire, QStringLiteral("statut")) == QLatin1String("en_attente"))
            return true;
    }
    return false;
}

// {contrats: [{boutique_id, contrat_id, modele_nom}]}: the contracts of the linked files with a level-2
// signatory for that file still pending.
Valeur lireContratsASignerClient(ContexteFonction& contexte, const Valeur&)
{
    Liste contrats;
    for (const FicheLiee& f : fichesDuCompte(contexte)) {
        // The parent confines the query to this shop's own contracts. It carries no filter, so the
        // selection by signatory happens in the loop, against the client id of the file being
        // handled.
        RequeteStructuree requete;
        requete.parent = QStringLiteral("boutiques/") + f.boutiqueId;
        requete.collectionId = QStringLiteral("contrats");
        for (const DocumentStocke& d : contexte.executer(requete).documents) {
            // Only a boolean true marks a contract as temporary; a contract without the field goes
            // on to the signatory test.
            if (d.champs.valeur(QStringLiteral("temporaire")) == Valeur(true) ||
                !attendLaFiche(d.champs, f.clientId))
                continue;
            contrats.push_back(
                Valeur(Carte{{QStringLiteral("boutique_id"), f.boutiqueId},
                             {QStringLiteral("contrat_id"), d.chemin.section(QLatin1Char('/'), -1)},
                             {QStringLiteral("modele_nom"), texte(d.champs, QStringLiteral("modele_nom"))}}));
        }
    }
    return Carte{{QStringLiteral("contrats"), Valeur(std::move(contrats))}};
}

} // namespace

void enregistrerFonctionsEspaceClient(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("lireNomsBoutiquesClient"), lireNomsBoutiquesClient);
    registre.enregistrer(QStringLiteral("lireContratsASignerClient"), lireContratsASignerClient);
}
