/*
 * Decides whether a client may create or update an expense, refusing deletions and writes whose
 * auteur_id is not the caller. The rights themselves are left to autorise, which is asked with the
 * linked document's type as its case, or with an empty case. An update can pass by the general
 * right or, failing that, by the narrower right to change only the link.
 */
#include "backend/rules/regles_charges.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesCharges
{

namespace
{

const QString champType = QStringLiteral("document_lie_type");

// A missing or non-text type gives an empty string, the same case as an expense linked to nothing.
QString typeLie(const Carte& charge)
{
    const Valeur* type = charge.trouver(champType);
    return type && type->estTexte() ? type->versTexte() : QString();
}

} // namespace

bool ecritureCharge(const std::optional<Carte>& avant,
                    const std::optional<Carte>& apres,
                    const QString& uid,
                    const std::function<bool(const QString& cas)>& autorise)
{
    if (!apres || apres->valeur(QStringLiteral("auteur_id")) != Valeur(uid))
        return false;
    if (!avant)
        return autorise(typeLie(*apres));
    static const QSet<QString> lien = {QStringLiteral("document_lie_id"),
                                       champType,
                                       QStringLiteral("utilise_pour_calcul_cout"),
                                       QStringLiteral("appareil_id"),
                                       QStringLiteral("auteur_id"),
                                       QStringLiteral("modif_timestamp")};
    // The type comes from the new state: moving a link from type A to type B asks for the right on
    // B.
    const QString type = typeLie(*apres);
    // The general right is tried first and covers whatever fields changed. Without it, an update
    // that clears the type is refused, since the link right needs a type to ask about.
    return autorise({}) || (!type.isEmpty() && changementsParmi(*avant, *apres, lien) && autorise(type));
}

} // namespace ReglesCharges
