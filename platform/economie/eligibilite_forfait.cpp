/*
 * Decides whether a plan may be offered to a shop. A shop record is reduced to a few cleaned
 * texts, then evaluerEligibiliteForfait compares them with the targeting's lists and stops at the
 * first criterion that fails, naming it in the result.
 */
#include "platform/economie/eligibilite_forfait.h"

#include "platform/economie/ciblage_forfait.h"
#include "platform/values/valeur.h"

BoutiqueCiblable BoutiqueCiblable::depuisDonnees(const QString& id, const Carte* donnees)
{
    BoutiqueCiblable b;
    b.id = id;
    if (!donnees)
        return b;
    b.paysCode = ciblage::_texteNettoye(donnees->valeur(QStringLiteral("pays_code")), true);
    b.secteurId = ciblage::_texteNettoye(donnees->valeur(QStringLiteral("secteur_id")), false);
    b.dealerParrainId = ciblage::_texteNettoye(donnees->valeur(QStringLiteral("dealer_parrain_id")), false);
    return b;
}

const ResultatEligibilite& ResultatEligibilite::eligibleConstant()
{
    static const ResultatEligibilite oui;
    return oui;
}

ResultatEligibilite ResultatEligibilite::non(const QString& critere)
{
    return ResultatEligibilite{false, critere};
}

namespace ciblage
{

std::optional<QString> _texteNettoye(const Valeur& valeur, bool majuscules)
{
    if (!valeur.estTexte())
        return std::nullopt;
    const QString texte = valeur.versTexte().trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    return majuscules ? texte.toUpper() : texte;
}

std::optional<QString> _valeurBoutique(const QString& critere, const BoutiqueCiblable& boutique)
{
    // Cleans again because the struct's fields are public and may be filled without depuisDonnees.
    const auto nettoye = [](const std::optional<QString>& v, bool majuscules) {
        return v ? _texteNettoye(Valeur(*v), majuscules) : std::nullopt;
    };
    if (critere == QLatin1String("pays"))
        return nettoye(boutique.paysCode, true);
    if (critere == QLatin1String("secteur"))
        return nettoye(boutique.secteurId, false);
    if (critere == QLatin1String("dealer"))
        return nettoye(boutique.dealerParrainId, false);
    // depuisDonnees keeps the id as given, so this is where it gets trimmed.
    if (critere == QLatin1String("boutique"))
        return _texteNettoye(Valeur(boutique.id), false);
    return std::nullopt;
}

} // namespace ciblage

ResultatEligibilite
evaluerEligibiliteForfait(const BoutiqueCiblable& boutique, const CiblageForfait& c, bool freemium)
{
    if (freemium || c.estVide())
        return ResultatEligibilite::eligibleConstant();
    for (const CritereCiblage& critere : criteresCiblage()) {
        const std::optional<QString> v = ciblage::_valeurBoutique(critere.cle, boutique);
        // Tested before inclusion, so a value in both lists is refused. A shop without a value
        // cannot match an exclusion.
        if (v && c.liste(critere.cleExclusion).contains(*v))
            return ResultatEligibilite::non(critere.cle);
        const QStringList inclus = c.liste(critere.cleInclusion);
        if (inclus.isEmpty())
            continue;
        // A shop in "ML" fails an include list holding only "SN", with critere "pays"; so does a
        // shop with no country, as nothing shows that it belongs.
        if (!v || !inclus.contains(*v))
            return ResultatEligibilite::non(critere.cle);
    }
    return ResultatEligibilite::eligibleConstant();
}
