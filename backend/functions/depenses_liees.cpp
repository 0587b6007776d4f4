/*
 * Queries a shop's charges by linked document type and id, both conditions joined in one composite
 * filter, and adds up their amounts.
 */
#include "backend/functions/depenses_liees.h"

#include "backend/functions/contexte_fonction.h"
#include "backend/functions/decimales_devise.h"
#include "backend/store/requete_structuree.h"

MontantMineur depensesLiees(ContexteFonction& contexte,
                            const QString& boutiqueId,
                            const QString& typeDocument,
                            const QString& documentId)
{
    RequeteStructuree requete;
    // The parent path confines the query to this shop's own charges collection.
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
    const int decimales = decimalesDevise(contexte, boutiqueId);
    // The total starts at zero with the shop currency's decimals, and each amount is read with the
    // same decimals, so a document without charges yields a zero of the right scale.
    MontantMineur total = MontantMineur::depuisUnites(0, decimales);
    for (const DocumentStocke& charge : contexte.executer(requete).documents)
        total += MontantMineur::depuisValeur(charge.champs.valeur(QStringLiteral("montant_enc")), decimales);
    return total;
}
