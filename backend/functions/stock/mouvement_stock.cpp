/*
 * Turns a MouvementStock into a journal document and hands it to the caller's write context.
 * ecritureMouvementStock builds the write without performing it, so it can be used where no
 * context is at hand; journaliserMouvement calls it with the caller's uid, then queues the result
 * through the context. Both give each movement its own generated document id.
 */
#include "backend/functions/stock/mouvement_stock.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "platform/values/identifiant.h"

namespace
{

Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur();
}

} // namespace

Ecriture
ecritureMouvementStock(const QString& boutiqueId, const MouvementStock& mouvement, const QString& employeId)
{
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/%1/mouvements_stock/%2").arg(boutiqueId, genererIdDocument());
    e.champs = Carte{
        {QStringLiteral("type"), mouvement.type},
        {QStringLiteral("article_id"), mouvement.articleId},
        {QStringLiteral("qte"), mouvement.qte},
        {QStringLiteral("emplacement_src_id"), texteOuNul(mouvement.emplacementSourceId)},
        {QStringLiteral("emplacement_dest_id"), texteOuNul(mouvement.emplacementDestId)},
        {QStringLiteral("employe_id"), employeId},
        {QStringLiteral("num_lot"), texteOuNul(mouvement.numLot)},
        {QStringLiteral("document_lie_id"), texteOuNul(mouvement.documentLieId)},
        {QStringLiteral("document_type"), texteOuNul(mouvement.documentType)},
        {QStringLiteral("motif"), texteOuNul(mouvement.motif)},
        {QStringLiteral("notes"), texteOuNul(mouvement.notes)},
    };
    // Unlike the optional texts above, an absent supplier leaves the field out entirely instead of
    // storing null.
    if (mouvement.fournisseurId)
        e.champs.inserer(QStringLiteral("fournisseur_id"), *mouvement.fournisseurId);
    e.transformations.append({CheminChamp{{QStringLiteral("horodatage")}, QStringLiteral("horodatage")},
                              Transformation::Genre::HeureServeur,
                              {},
                              {}});
    // The write must create the document: if the generated id were already taken, it must not
    // overwrite an earlier movement.
    e.precondition.genre = Precondition::Genre::NExistePas;
    return e;
}

QString
journaliserMouvement(ContexteFonction& contexte, const QString& boutiqueId, const MouvementStock& mouvement)
{
    // The caller is dereferenced without a test, so this needs a context that has one.
    Ecriture e = ecritureMouvementStock(boutiqueId, mouvement, contexte.appelant()->uid);
    // The id exists only as the last segment of the path, and must be taken before the write is
    // moved away.
    const QString id = e.chemin.section(QLatin1Char('/'), -1);
    contexte.ecrire(std::move(e));
    return id;
}
