/*
 * Answers the client space's two readings from the files linked to the caller's account. Both
 * start from fichesDuCompte, which refuses a caller without a client account, then read only under
 * the shops of those links. They take no argument, so the request cannot point them at another
 * shop, and they write nothing.
 */
#include "backend/functions/clients/fonctions_espace_client.h"

#include <QSet>

#include "backend/functions/agenda/signature_contrat.h"
#include "backend/functions/clients/fiches_compte_client.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"

namespace
{

QString texte(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// {boutiques: [{boutique_id, nom_boutique}]}: the shops of the linked files that have a name.
Valeur lireNomsBoutiquesClient(ContexteFonction& contexte, const Valeur&)
{
    Liste boutiques;
    QSet<QString> vues;
    for (const FicheLiee& f : fichesDuCompte(contexte)) {
        if (vues.contains(f.boutiqueId))
            continue;
        // Marked before the read, so a shop that is missing or has no name is not read again for
        // the account's next file there.
        vues.insert(f.boutiqueId);
        const std::optional<DocumentStocke> boutique =
            contexte.lire(QStringLiteral("boutiques/") + f.boutiqueId);
        // A shop that no longer exists and one whose name is absent, empty or not a text are left
        // out alike.
        const QString nom = boutique ? texte(boutique->champs, QStringLiteral("nom_enc")) : QString();
        if (nom.isEmpty())
            continue;
        boutiques.push_back(Valeur(
            Carte{{QStringLiteral("boutique_id"), f.boutiqueId}, {QStringLiteral("nom_boutique"), nom}}));
    }
    return Carte{{QStringLiteral("boutiques"), Valeur(std::move(boutiques))}};
}

// False both when the contract has no level-2 signatory for the file and when that signatory has
// signed. The index is a position in signataires and holds only for the contract it was found in.
bool attendLaFiche(const Carte& contrat, const QString& clientId)
{
    const std::optional<qsizetype> index = SignatureContrat::indexNiveau2(contrat, clientId);
    return index && !SignatureContrat::estSigne(
                        contrat.valeur(QStringLiteral("signataires")).liste()[size_t(*index)].carte());
}

// {contrats: [{boutique_id, contrat_id, modele_nom}]}: the contracts of the linked files with a level-2
// signatory for that file still pending.
Valeur lireContratsASignerClient(ContexteFonction& contexte, const Valeur&)
{
    Liste contrats;
    for (const FicheLiee& f : fichesDuCompte(contexte)) {
        // The query has no filter on the signatory: the shop's contracts are all read and sorted
        // out below.
        RequeteStructuree requete;
        requete.parent = QStringLiteral("boutiques/") + f.boutiqueId;
        requete.collectionId = QStringLiteral("contrats");
        for (const DocumentStocke& d : contexte.executer(requete).documents) {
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
