#include "backend/functions/depenses_liees.h"

#include "backend/functions/contexte_fonction.h"
#include "backend/store/requete_structuree.h"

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
    Nombre total;
    for (const DocumentStocke& charge : contexte.executer(requete).documents) {
        const Valeur& montant = charge.champs.valeur(QStringLiteral("montant_enc"));
        if (montant.estNombre())
            total += Nombre::depuisValeur(montant);
    }
    return total;
}
