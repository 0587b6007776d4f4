/*
 * Finds a shop's currency decimals in two reads, the shop and then its currency, through a reader
 * given by the caller. The overload for server functions only adapts the context to that reader,
 * so both apply the same fallbacks.
 */
#include "backend/functions/commun/decimales_devise.h"

#include "backend/functions/commun/contexte_fonction.h"

int decimalesDevise(const std::function<std::optional<Carte>(const QString& chemin)>& lire,
                    const QString& boutiqueId)
{
    const std::optional<Carte> boutique = lire(QStringLiteral("boutiques/") + boutiqueId);
    const Valeur code = boutique ? boutique->valeur(QStringLiteral("devise_code")) : Valeur();
    // A slash would add segments to the path and name something other than a currency document.
    if (!code.estTexte() || code.versTexte().isEmpty() || code.versTexte().contains(QLatin1Char('/')))
        return 0;
    const std::optional<Carte> devise = lire(QStringLiteral("devises/") + code.versTexte());
    const Valeur decimales = devise ? devise->valeur(QStringLiteral("decimales")) : Valeur();
    // Accepts 0 to 6: a stored 2 gives 2, while -1, 7 or a text gives 0.
    if (!decimales.estEntier() || decimales.versEntier() < 0 || decimales.versEntier() > 6)
        return 0;
    return static_cast<int>(decimales.versEntier());
}

int decimalesDevise(ContexteFonction& contexte, const QString& boutiqueId)
{
    return decimalesDevise(
        [&contexte](const QString& chemin) {
            const std::optional<DocumentStocke> d = contexte.lire(chemin);
            return d ? std::optional<Carte>(d->champs) : std::nullopt;
        },
        boutiqueId);
}
