/*
 * Decides whether a client may declare or delete a period of unavailability. The presence of avant
 * and apres tells the operation apart: both means an update, refused outright, and only one means
 * a deletion or a creation. Changing a period therefore takes a deletion and a new creation.
 */
#include "backend/rules/regles_indisponibilites.h"

#include <QSet>

namespace ReglesIndisponibilites
{

namespace
{

bool texteEgal(const Carte& donnees, const QString& cle, const QString& attendu)
{
    const Valeur* v = donnees.trouver(cle);
    return v && v->estTexte() && v->versTexte() == attendu;
}

} // namespace

bool ecritureIndisponibilite(const std::optional<Carte>& avant,
                             const std::optional<Carte>& apres,
                             const QString& uid,
                             bool pourAutrui)
{
    if (avant && apres)
        return false;
    // Ownership of a deletion is judged on the stored employe_id; who declared the period, in
    // auteur_id, does not matter.
    if (avant)
        return pourAutrui || texteEgal(*avant, QStringLiteral("employe_id"), uid);
    if (!apres)
        return false;
    static const QSet<QString> champs = {QStringLiteral("employe_id"),     QStringLiteral("date_debut"),
                                         QStringLiteral("date_fin"),       QStringLiteral("motif"),
                                         QStringLiteral("appareil_id"),    QStringLiteral("auteur_id"),
                                         QStringLiteral("modif_timestamp")};
    const QStringList cles = apres->cles();
    // Set equality refuses a missing field as well as an unknown one, so even an optional-looking
    // motif must be present.
    if (QSet<QString>(cles.begin(), cles.end()) != champs)
        return false;
    // The author must be the caller even with pourAutrui, which relaxes only whose period it is.
    return texteEgal(*apres, QStringLiteral("auteur_id"), uid) &&
           (pourAutrui || texteEgal(*apres, QStringLiteral("employe_id"), uid));
}

} // namespace ReglesIndisponibilites
