/*
 * Sums the expenses linked to one document in two passes over a single query result. The first
 * adds the numeric amounts and notes whether they are all integers; the second runs only when a
 * real is among them and adds again in whole millionths, falling back on the first sum if a value
 * cannot be converted.
 */
#include "backend/functions/money/depenses_liees.h"

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/store/requete_structuree.h"
#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/valeur.h"

Nombre depensesLiees(ContexteFonction& contexte,
                     const QString& boutiqueId,
                     const QString& typeDocument,
                     const QString& documentId)
{
    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = QStringLiteral("charges");
    Filtre type;
    type.champ = CheminChamp{{QStringLiteral("document_lie_type")}, QStringLiteral("document_lie_type")};
    type.valeur = typeDocument;
    Filtre lien;
    lien.champ = CheminChamp{{QStringLiteral("document_lie_id")}, QStringLiteral("document_lie_id")};
    lien.valeur = documentId;
    Filtre et;
    et.genre = Filtre::Genre::Composite;
    et.sousFiltres = {type, lien};
    requete.filtre = et;
    const QList<DocumentStocke> charges = contexte.executer(requete).documents;
    Nombre binaire;
    // Stays true when no expense matches or none has a numeric amount, so the untouched starting
    // sum is returned.
    bool entier = true;
    for (const DocumentStocke& charge : charges) {
        const Valeur& montant = charge.champs.valeur(QStringLiteral("montant_enc"));
        if (montant.estNombre()) {
            binaire += Nombre::depuisValeur(montant);
            entier = entier && montant.estEntier();
        }
    }
    if (entier)
        return binaire;
    // Reals are added to the millionth, beyond which a sum is left as a real sum.
    try {
        // Whole millionths avoid binary drift: 0.1 + 0.2 becomes 100000 + 200000 = 300000, hence
        // 0.3 rather than 0.30000000000000004.
        MontantMineur total = MontantMineur::depuisUnites(0, decimalesQuantite);
        for (const DocumentStocke& charge : charges)
            total += MontantMineur::depuisValeur(charge.champs.valeur(QStringLiteral("montant_enc")),
                                                 decimalesQuantite);
        return Nombre(total.versNombre().versReel());
    } catch (const ErreurValeur&) {
        return binaire;
    }
}
