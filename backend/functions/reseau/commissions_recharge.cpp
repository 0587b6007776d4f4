/*
 * Works out which accounts earn from a shop's recharge and credits each its percentage. The
 * sponsors are found first, by reading the actor chain or the sponsoring shop through the
 * function's context; each one's level then picks a percentage from the configured rules, and the
 * credit goes into the ledger that the caller supplies. Missing rules or sponsors raise no error
 * here: the recharge simply carries no commission.
 */
#include "backend/functions/reseau/commissions_recharge.h"

#include <cmath>
#include <optional>

#include "backend/functions/commun/contexte_fonction.h"
#include "platform/values/identifiant.h"
#include "platform/values/valeur.h"

namespace
{

// An id read from a document, when it can name one document.
std::optional<QString> identifiantLu(const Valeur& v)
{
    // The id is appended to a path such as "reseau/", where a slash would add a segment and name
    // another document.
    const QString id = v.versTexte();
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String(".") ||
        id == QLatin1String(".."))
        return std::nullopt;
    return id;
}

double pourcentage(const Carte& regles, const QString& cle)
{
    // A missing, non-numeric, infinite or NaN rate becomes 0, which pays nothing.
    const Valeur v = regles.valeur(cle);
    return v.estNombre() && std::isfinite(v.versReel()) ? v.versReel() : 0.0;
}

void verser(
    GrandLivre& livre, const QString& compte, const QString& boutiqueId, Centimes montant, double taux)
{
    if (!(taux > 0))
        return;
    // 12345 at 2.5 % is 308.625 and pays 309; 10 at 4 % is 0.4, rounds to 0 and books no movement.
    const Centimes part = std::llround(static_cast<double>(montant) * taux / 100.0);
    if (part <= 0)
        return;
    Carte mouvement;
    mouvement.inserer(QStringLiteral("type"), Valeur(QStringLiteral("commission_recharge")));
    mouvement.inserer(QStringLiteral("boutique_source_id"), Valeur(boutiqueId));
    mouvement.inserer(QStringLiteral("statut"), Valeur(QStringLiteral("valide")));
    livre.crediter(compte, GrandLivre::Solde::Wallet, part, std::move(mouvement), genererIdDocument());
}

} // namespace

QList<Parrain>
parrainsDeLaBoutique(ContexteFonction& contexte, const QString& boutiqueId, const Carte& boutique)
{
    QList<Parrain> parrains;
    // A readable dealer id settles the branch: even if that actor is missing, the sponsoring shop
    // is not consulted.
    if (std::optional<QString> id = identifiantLu(boutique.valeur(QStringLiteral("dealer_parrain_id")))) {
        for (const Parrain::Niveau niveau :
             {Parrain::Niveau::Dealer, Parrain::Niveau::Superdealer, Parrain::Niveau::Distributeur}) {
            const QString compte = QStringLiteral("reseau/") + *id;
            const auto acteur = contexte.lire(compte);
            if (!acteur)
                break;
            // An inactive actor is skipped but the climb goes on, and its parent keeps its own
            // level and rate.
            if (acteur->champs.valeur(QStringLiteral("statut"), Valeur(QStringLiteral("actif"))) ==
                Valeur(QStringLiteral("actif")))
                parrains.append({compte, niveau});
            id = identifiantLu(acteur->champs.valeur(QStringLiteral("parent_id")));
            if (!id)
                break;
        }
        return parrains;
    }
    const std::optional<QString> parrain =
        identifiantLu(boutique.valeur(QStringLiteral("parrain_boutique_id")));
    if (!parrain || *parrain == boutiqueId)
        return parrains;
    const QString compte = QStringLiteral("boutiques/") + *parrain;
    if (contexte.lire(compte))
        parrains.append({compte, Parrain::Niveau::Boutique});
    return parrains;
}

void verserCommissionsRecharge(ContexteFonction& contexte,
                               GrandLivre& livre,
                               const QString& boutiqueId,
                               const Carte& boutique,
                               Centimes montant)
{
    const auto config = contexte.lire(QStringLiteral("config/reseau"));
    const Valeur regles =
        config ? config->champs.valeur(QStringLiteral("commission_recharge_credit")) : Valeur();
    if (!regles.estCarte())
        return;
    // Indexed by Parrain::Niveau, so the order must follow that enum.
    static const char* const taux[] = {"pourcentage_dealer", "pourcentage_superdealer",
                                       "pourcentage_distributeur", "pourcentage_parrain_boutique"};
    for (const Parrain& p : parrainsDeLaBoutique(contexte, boutiqueId, boutique))
        verser(livre, p.compte, boutiqueId, montant,
               pourcentage(regles.carte(), QString::fromLatin1(taux[static_cast<int>(p.niveau)])));
}
