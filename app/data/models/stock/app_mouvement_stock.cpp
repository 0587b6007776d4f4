/*
 * Turns a stored stock movement document into an AppMouvementStock, one field at a time, stopping
 * at the first value of the wrong kind.
 */
#include "app/data/models/stock/app_mouvement_stock.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"

AppMouvementStock AppMouvementStock::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Mouvement de stock");
    AppMouvementStock m;
    m.id = id;
    m.type = lireTexte(donnees, QStringLiteral("type"), {}, quoi);
    m.articleId = lireTexte(donnees, QStringLiteral("article_id"), {}, quoi);
    m.qte = lireNombre(donnees, QStringLiteral("qte"), Nombre(), quoi);
    m.emplacementSrcId = lireTexteOptionnel(donnees, QStringLiteral("emplacement_src_id"), quoi);
    m.emplacementDestId = lireTexteOptionnel(donnees, QStringLiteral("emplacement_dest_id"), quoi);
    m.employeId = lireTexteOptionnel(donnees, QStringLiteral("employe_id"), quoi);
    // The stored instant is converted to local time here; with no timestamp the member stays
    // empty, not set to the current time.
    if (const std::optional<Horodatage> h =
            lireHorodatageOptionnel(donnees, QStringLiteral("horodatage"), quoi))
        m.horodatage = h->versQDateTimeLocale();
    // These values are read only for their type check: a num_lot that is not text fails the whole
    // movement although no member would hold it.
    for (const char* cle : {"num_lot", "document_lie_id", "document_type"})
        lireTexteOptionnel(donnees, QString::fromLatin1(cle), quoi);
    m.motif = lireTexteOptionnel(donnees, QStringLiteral("motif"), quoi);
    lireTexteOptionnel(donnees, QStringLiteral("notes"), quoi);
    return m;
}
