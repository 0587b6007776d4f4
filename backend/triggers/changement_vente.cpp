/*
 * Compares a sale before and after a write and names the one change that matters for its postings,
 * so that its callers need not read statuses themselves.
 */
#include "backend/triggers/changement_vente.h"

#include "platform/values/valeur.h"

namespace
{

QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

QString statut(const Carte& vente)
{
    const Valeur& s = vente.valeur(QStringLiteral("statut"));
    return s.estTexte() ? s.versTexte() : QStringLiteral("validee");
}

} // namespace

// A sale annulled without ever being validated gives none, as there is nothing to take back.
// Delivery needs "validee" on both sides, so a sale validated and delivered in one write gives
// Validation.
std::optional<ChangementVente> changementDeVente(const std::optional<Carte>& avant, const Carte& apres)
{
    const bool etaitValidee = avant && statut(*avant) == QLatin1String("validee");
    const QString maintenant = statut(apres);
    if (maintenant == QLatin1String("validee") && !etaitValidee)
        return ChangementVente::Validation;
    if (etaitValidee && maintenant == QLatin1String("annulee"))
        return ChangementVente::Annulation;
    if (etaitValidee && maintenant == QLatin1String("validee") &&
        texte(*avant, QStringLiteral("statut_livraison")) == QLatin1String("reserve_paye") &&
        texte(apres, QStringLiteral("statut_livraison")) == QLatin1String("livre"))
        return ChangementVente::Livraison;
    return std::nullopt;
}
