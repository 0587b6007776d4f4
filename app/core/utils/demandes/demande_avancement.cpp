/*
 * Compares the lines of a request with the elements already attached to it, and derives a status
 * and a text for each line, overall counters and a list of what remains. Services are followed one
 * by one, by counting their appointments, whereas products are all settled together by a single
 * client order. ligneService both returns its line and updates the shared AvancementDemande, so it
 * must run once per service line.
 */
#include "app/core/utils/demandes/demande_avancement.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

namespace
{

// Only an explicit false in the map counts: without a map, or for an article it does not contain,
// the answer is false.
bool indisponible(const std::optional<QHash<QString, bool>>& dispo, const QString& articleId)
{
    return dispo && dispo->contains(articleId) && !dispo->value(articleId);
}

// French plural: 0 and 1 take no "s", 2 and above do.
QString pluriel(int n)
{
    return n >= 2 ? QStringLiteral("s") : QString();
}

LigneAvancement ligneService(const AppLigneDemande& ligne,
                             const QList<AppElementConversion>& elements,
                             const std::optional<QHash<QString, bool>>& servicesDispo,
                             AvancementDemande& avancement)
{
    // One appointment per started unit, and at least one: 2.5 requires 3, and 0 still requires 1.
    const int requis = std::max(1, static_cast<int>(std::ceil(ligne.quantite)));
    const int planifies =
        static_cast<int>(std::count_if(elements.begin(), elements.end(), [&](const auto& e) {
            return e.type == QLatin1String("rdv") && e.articleId == ligne.articleId;
        }));
    const bool horsService = indisponible(servicesDispo, ligne.articleId);
    // Starts as done and is downgraded only when appointments are missing, so a fully planned
    // service stays done even if it has since become unavailable.
    LigneAvancement resultat{ligne.nom, ligne.quantite, StatutLigneDemande::fait, {}};
    if (planifies < requis) {
        // With 3 required, 0 planned gives "Non traitée", 1 gives "1 rendez-vous planifié sur 3"
        // and 2 gives "2 rendez-vous planifiés sur 3".
        resultat.texte = planifies == 0 ? QStringLiteral("Non traitée")
                                        : QStringLiteral("%1 rendez-vous planifié%2 sur %3")
                                              .arg(planifies)
                                              .arg(pluriel(planifies))
                                              .arg(requis);
        if (horsService)
            resultat.texte += QStringLiteral(" (service indisponible)");
        // Unavailability takes precedence over partial progress; the count of planned appointments
        // still shows in the texts.
        resultat.statut = horsService     ? StatutLigneDemande::indisponible
                          : planifies > 0 ? StatutLigneDemande::partiel
                                          : StatutLigneDemande::nonTraitee;
        avancement.restes.append(horsService
                                     ? QStringLiteral("Service « %1 » : indisponible (%2 sur %3 planifié%4)")
                                           .arg(ligne.nom)
                                           .arg(planifies)
                                           .arg(requis)
                                           .arg(pluriel(planifies))
                                     : QStringLiteral("Service « %1 » : %2 sur %3 planifié%4")
                                           .arg(ligne.nom)
                                           .arg(planifies)
                                           .arg(requis)
                                           .arg(pluriel(planifies)));
    } else {
        // The real count is shown even above the need, as in "3 rendez-vous planifiés sur 2",
        // except when one was enough.
        resultat.texte = requis == 1
                             ? QStringLiteral("Rendez-vous planifié")
                             : QStringLiteral("%1 rendez-vous planifiés sur %2").arg(planifies).arg(requis);
    }
    avancement.totalRdv += requis;
    // Capped at the need, so that extra appointments on one service do not hide missing ones on
    // another: 3 planned for 2 required add 2, and rdvPlanifies never exceeds totalRdv.
    avancement.rdvPlanifies += std::min(requis, planifies);
    avancement.aServices = true;
    return resultat;
}

} // namespace

AvancementDemande calculerAvancement(const std::optional<QString>& clientId,
                                     const QList<AppElementConversion>& elements,
                                     const QList<AppLigneDemande>& lignes,
                                     const std::optional<QHash<QString, bool>>& produitsDispo,
                                     const std::optional<QHash<QString, bool>>& servicesDispo)
{
    AvancementDemande avancement;
    avancement.aClient = clientId.has_value();
    // Computed before the loop because every physical line depends on it.
    avancement.aBc = std::any_of(elements.begin(), elements.end(),
                                 [](const auto& e) { return e.type == QLatin1String("bc_client"); });
    bool produitSansBc = false;
    for (const AppLigneDemande& ligne : lignes) {
        if (ligne.type == QLatin1String("service")) {
            avancement.lignes.append(ligneService(ligne, elements, servicesDispo, avancement));
        } else if (ligne.type == QLatin1String("physique")) {
            LigneAvancement resultat{ligne.nom, ligne.quantite, StatutLigneDemande::fait,
                                     QStringLiteral("Bon de commande rattaché")};
            // Availability matters only while no order is attached; once there is one, the line
            // stays done.
            if (!avancement.aBc) {
                const bool horsStock = indisponible(produitsDispo, ligne.articleId);
                resultat.statut =
                    horsStock ? StatutLigneDemande::indisponible : StatutLigneDemande::nonTraitee;
                resultat.texte =
                    horsStock ? QStringLiteral("Produit indisponible") : QStringLiteral("Non traitée");
                if (horsStock)
                    avancement.restes.append(QStringLiteral("Produit « %1 » : indisponible").arg(ligne.nom));
                // Set for unavailable products too, so such a product leaves its own entry in
                // restes as well as the common one added after the loop.
                produitSansBc = true;
            }
            avancement.aProduits = true;
            avancement.lignes.append(resultat);
        } else {
            // A line of any other type is listed but adds nothing to restes or to the counters, so
            // it never counts as work left.
            avancement.lignes.append({ligne.nom, ligne.quantite, StatutLigneDemande::horsApplication,
                                      QStringLiteral("Pas de traitement prévu dans l'application")});
        }
    }
    // One entry for all the products, however many lines lack an order.
    if (produitSansBc)
        avancement.restes.append(QStringLiteral("Produits : aucun bon de commande rattaché"));
    return avancement;
}

QString texteQuantite(double quantite)
{
    // The bound keeps the cast within the range of qint64, beyond which it would be undefined, and
    // sends infinity to the general format.
    if (quantite == std::floor(quantite) && std::abs(quantite) < 1e15)
        return QString::number(static_cast<qint64>(quantite));
    return QString::number(quantite, 'g', QLocale::FloatingPointShortest);
}
