/*
 * Turns a service job's status into chip text and colour, and derives access to the ranking of
 * services from the user's rights.
 */
#include "app/presentation/screens/agenda/elements_prestations.h"

#include "app/domain/roles/permissions.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"

QString libelleStatutPrestation(const QString& statut)
{
    if (statut == QLatin1String("en_cours"))
        return QStringLiteral("En cours");
    if (statut == QLatin1String("terminee"))
        return QStringLiteral("Terminée");
    return statut;
}

QRgb couleurStatutPrestation(const QString& statut)
{
    return statut == QLatin1String("terminee") ? 0xFF16A34A : 0xFFF2B705;
}

std::optional<bool> accesTopPrestations(Lecteur& l)
{
    const std::optional<DroitsUtilisateur> d = droitsUtilisateur(l);
    // Absent rights give no answer rather than false, so a caller can tell waiting from refusal.
    if (!d)
        return std::nullopt;
    // Being the owner replaces the second test alone; the finance permission is asked either way.
    return aLaPermission(QStringLiteral("voir_tableau_bord_financier"), QStringLiteral("finance"),
                         d->permissions, d->typeCompte) &&
           (d->typeCompte == AppTypeCompte::proprietaire ||
            aAuMoinsUnePermissionDansModule(d->permissions, QStringLiteral("services_rdv")));
}
