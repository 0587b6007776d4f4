/*
 * Reads a dealer collaborator from its stored map without refusing a value: texts, amounts and
 * dates each go through a helper that turns an unsuitable value into a default. A damaged field
 * thus costs only itself, and the rest of the record stays readable.
 */
#include "app/data/models/app_collaborateur_dealer.h"

#include <cmath>
#include <limits>

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

namespace
{

// Nearest whole number, halves away from zero; 0 for what is not a finite number, and the bounds
// of the integer range for reals beyond them.
qint64 arrondiEntier(const Valeur& v)
{
    // Integers return before any conversion to double, which would lose digits beyond 2^53.
    if (v.estEntier())
        return v.versEntier();
    // NaN must leave here: it compares false with both bounds below and would reach the cast.
    if (!v.estReel() || !std::isfinite(v.versReel()))
        return 0;
    // 2.5 gives 3 and -2.5 gives -3.
    const double arrondi = std::round(v.versReel());
    // The constant is 2^63, one above the largest qint64. The comparison includes equality because
    // casting that value would be undefined.
    if (arrondi >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (arrondi <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(arrondi);
}

std::optional<QDateTime> dateLocale(const Valeur& v)
{
    if (!v.estHorodatage())
        return std::nullopt;
    return v.versHorodatage().versQDateTimeLocale();
}

} // namespace

AppCollaborateurDealer AppCollaborateurDealer::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppCollaborateurDealer c;
    c.id = id;
    c.nom = formeTexte(donnees.valeur(QStringLiteral("nom")));
    c.email = formeTexte(donnees.valeur(QStringLiteral("email")));
    const Valeur telephone = donnees.valeur(QStringLiteral("telephone"));
    // Trimming serves the test only; a number with spaces around it is kept as stored.
    if (telephone.estTexte() && !telephone.versTexte().trimmed().isEmpty())
        c.telephone = telephone.versTexte();
    // With "inactif" as default, a record without a status is not active for estActif.
    c.statut = formeTexte(donnees.valeur(QStringLiteral("statut")), QStringLiteral("inactif"));
    c.enveloppeRestante = arrondiEntier(donnees.valeur(QStringLiteral("enveloppe_restante_enc")));
    c.totalDistribue = arrondiEntier(donnees.valeur(QStringLiteral("total_distribue_enc")));
    c.nbOperations = arrondiEntier(donnees.valeur(QStringLiteral("nb_operations")));
    c.derniereDistribution = dateLocale(donnees.valeur(QStringLiteral("derniere_distribution")));
    c.dateCreation = dateLocale(donnees.valeur(QStringLiteral("date_creation")));
    return c;
}

bool AppCollaborateurDealer::estActif() const
{
    return statut == QStringLiteral("actif");
}
