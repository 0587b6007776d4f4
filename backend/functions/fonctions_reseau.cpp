/*
 * Records when the caller last read the network's information. It looks up the reseau document by
 * its uid field, since the path is taken from the query result and not built from the uid, then
 * stamps it with the server's time.
 */
#include "backend/functions/fonctions_reseau.h"

#include "backend/auth/identite.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"
#include "backend/functions/registre_fonctions.h"

namespace {

// Sets derniere_info_lue to the server time on the caller's reseau document (the one whose uid is his).
Valeur marquerInformationsLuesReseau(ContexteFonction& contexte, const Valeur&)
{
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("reseau");
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("uid")}, QStringLiteral("uid")};
    filtre.valeur = contexte.appelant()->uid;
    requete.filtre = filtre;
    requete.limite = 1;
    const ResultatRequete resultat = contexte.executer(requete);
    if (resultat.documents.isEmpty())
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Aucun document réseau pour ce compte."));

    Ecriture e;
    e.chemin = resultat.documents.front().chemin;
    // The empty mask means that no ordinary field is replaced; the transformation alone changes
    // the document, and the time comes from the server and not from the caller.
    e.masque = QList<CheminChamp>{};
    const CheminChamp champ{{QStringLiteral("derniere_info_lue")}, QStringLiteral("derniere_info_lue")};
    e.transformations.append({champ, Transformation::Genre::HeureServeur, {}, {}});
    // The document must still exist when the write is applied, so the stamp cannot create one.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return {};
}

}  // namespace

void enregistrerFonctionsReseau(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("marquerInformationsLuesReseau"), marquerInformationsLuesReseau);
}
