/*
 * Builds a notification from a stored map and works out where opening it leads. depuisDonnee
 * tolerates missing or mistyped text fields, and _lireLiens keeps only the link fields that hold
 * an id. routePourNotification then looks those links up by field name and returns the first
 * destination that applies. decouperPermission stands apart and splits a permission text at its
 * dot.
 */
#include "app/domain/notification/app_notification.h"

#include "app/domain/diagnostic/calcul_stock_diagnostic.h"
#include "app/domain/valeurs/encodage_uri.h"
#include "platform/values/valeur.h"

namespace
{

// Stored field names, used both to read the links and to find them again in routePourNotification.
const QString lienVente = QStringLiteral("lien_vente_id");
const QString lienRdv = QStringLiteral("lien_rdv_id");
const QString lienFournisseur = QStringLiteral("lien_fournisseur_id");
const QString lienConflit = QStringLiteral("lien_conflit_id");
const QString lienReception = QStringLiteral("lien_reception_id");
const QString lienCharge = QStringLiteral("lien_charge_id");
const QString lienMouvement = QStringLiteral("lien_mouvement_id");

// Gives an empty text for a missing field or another type, so one bad field does not stop the
// notification from being built.
QString texteOuVide(const Carte& donnees, const QString& champ)
{
    const Valeur* v = donnees.trouver(champ);
    return v && v->estTexte() ? v->versTexte() : QString();
}

} // namespace

AppNotification AppNotification::depuisDonnee(const QString& id, const Carte& donnees)
{
    AppNotification n;
    n.id = id;
    n.titre = texteOuVide(donnees, QStringLiteral("titre"));
    n.corps = texteOuVide(donnees, QStringLiteral("corps"));
    n.dateCreation = lireDateTolerante(donnees.valeur(QStringLiteral("date_creation")));
    // A missing or blank permission leaves permissionRequise as it was constructed.
    const QString permission = texteOuVide(donnees, QStringLiteral("permission_requise")).trimmed();
    if (!permission.isEmpty())
        n.permissionRequise = permission;
    n.liens = _lireLiens(donnees);
    return n;
}

QList<QPair<QString, QString>> AppNotification::_lireLiens(const Carte& donnees)
{
    QList<QPair<QString, QString>> liens;
    for (const QString& champ :
         {lienVente, lienRdv, lienFournisseur, lienConflit, lienReception, lienCharge, lienMouvement}) {
        const QString id = texteOuVide(donnees, champ).trimmed();
        if (!id.isEmpty())
            liens.append({champ, id});
    }
    return liens;
}

std::optional<QString> AppNotification::lien(const QString& champ) const
{
    for (const auto& [nom, id] : liens) {
        if (nom == champ)
            return id;
    }
    return std::nullopt;
}

std::optional<PermissionDecoupee> decouperPermission(const std::optional<QString>& permission)
{
    if (!permission)
        return std::nullopt;
    const qsizetype point = permission->indexOf(QLatin1Char('.'));
    // point is -1 without a dot and 0 with a leading one. Only the first dot splits: "a.b.c" gives
    // "a" and "b.c".
    if (point <= 0 || point == permission->size() - 1)
        return std::nullopt;
    PermissionDecoupee p{permission->left(point).trimmed(), permission->mid(point + 1).trimmed()};
    // Tested again after trimming, since " .x" passes the position test with a blank module.
    if (p.module.isEmpty() || p.action.isEmpty())
        return std::nullopt;
    return p;
}

std::optional<DestinationNotification> routePourNotification(const AppNotification& notification)
{
    const auto route = [](QString chemin) {
        return DestinationNotification{TypeDestinationNotification::route, std::move(chemin)};
    };
    // The order of the tests is the priority: with both lienVente and lienFournisseur set, the
    // "/vente/" route wins.
    if (const auto id = notification.lien(lienVente))
        return route(QStringLiteral("/vente/") + encoderComposantUri(*id));
    if (const auto id = notification.lien(lienRdv))
        return route(QStringLiteral("/rdv/") + encoderComposantUri(*id));
    if (const auto id = notification.lien(lienFournisseur))
        return route(QStringLiteral("/fournisseurs/") + encoderComposantUri(*id) + QStringLiteral("/dette"));
    // No path goes with this destination; its type alone identifies it.
    if (notification.lien(lienConflit))
        return DestinationNotification{TypeDestinationNotification::ecranConflits, {}};
    if (notification.lien(lienReception))
        return route(QStringLiteral("/receptions"));
    if (notification.lien(lienCharge))
        return route(QStringLiteral("/charges"));
    // Reached with no link at all, or with lienMouvement alone.
    return std::nullopt;
}
