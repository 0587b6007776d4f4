/*
 * Decides who may write staff records and activity journal entries. For a record, the owner's pass
 * comes first, then the refusal of creations, deletions and changes to reserved fields; what
 * remains is sorted into a case name for autorise. A journal entry can only be created, under the
 * caller's own uid.
 */
#include "backend/rules/regles_employes.h"

#include <QStringList>

namespace ReglesEmployes
{

namespace
{

// Absent on both sides counts as unchanged, but a key present on one side only is a change, even
// if its value is null.
bool inchange(const Carte& avant, const Carte& apres, const QString& cle)
{
    const Valeur* a = avant.trouver(cle);
    const Valeur* b = apres.trouver(cle);
    return (!a && !b) || (a && b && *a == *b);
}

} // namespace

bool ecritureEmploye(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     bool proprietaire,
                     bool soiMeme,
                     const std::function<bool(const QString& cas)>& autorise)
{
    if (proprietaire)
        return true;
    if (!avant || !apres)
        return false;
    static const QStringList champsReserves = {
        QStringLiteral("uid"), QStringLiteral("email"), QStringLiteral("boutiques_ids"),
        QStringLiteral("invitations_en_attente"), QStringLiteral("autorise_auto_gestion")};
    for (const QString& cle : champsReserves)
        if (!inchange(*avant, *apres, cle))
            return false;
    if (!soiMeme)
        return autorise({});
    bool marqueursSeuls = true;
    // Both versions are walked so that removed keys are seen as well as added ones. A single
    // changed key without the prefix, say nom beside derniere_x, takes the write out of the
    // markers case.
    for (const Carte* c : {&*avant, &*apres})
        for (const auto& [cle, v] : *c)
            marqueursSeuls = marqueursSeuls &&
                             (inchange(*avant, *apres, cle) || cle.startsWith(QLatin1String("derniere_")));
    if (marqueursSeuls)
        return autorise(QStringLiteral("marqueurs"));
    // The flag is read from the stored record, and the reserved fields check has already refused a
    // write that alters it, so employees cannot grant it to themselves.
    return avant->valeur(QStringLiteral("autorise_auto_gestion")) == Valeur(true) &&
           autorise(QStringLiteral("auto_gestion"));
}

bool ecritureJournal(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& uid)
{
    if (avant || !apres)
        return false;
    const Valeur* auteur = apres->trouver(QStringLiteral("auteur_id"));
    return auteur && auteur->estTexte() && auteur->versTexte() == uid;
}

} // namespace ReglesEmployes
