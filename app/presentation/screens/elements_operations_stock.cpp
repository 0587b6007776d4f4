/*
 * Resolves stock permissions from the watched profile and permission map, and gives the stock
 * screens their shared refusal label and failure text.
 */
#include "app/presentation/screens/elements_operations_stock.h"

#include <QLabel>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/screens/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "platform/state/observation.h"

std::optional<bool> permissionStock(Lecteur& l, const QString& action, const QString& module)
{
    // Both watches come before the test, so the caller depends on both providers whichever loads
    // first.
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!permissions.aDonnee() || !etatProfil.aDonnee())
        return std::nullopt;
    // A loaded profile can still be empty; type is then empty too and is passed on as such.
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    return aLaPermission(action, module, *permissions.valeur(), type);
}

QLabel* texteAccesRestreint(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("— Accès restreint —"), parent);
    label->setObjectName(QStringLiteral("accesRestreint"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    return label;
}

QString texteEchecOperation(std::exception_ptr erreur)
{
    try {
        // The pointer must not be null, as rethrowing an empty exception_ptr is undefined.
        std::rethrow_exception(erreur);
    } catch (const ErreurFonctionServeur& e) {
        // This handler has to precede the catch-all, which would otherwise take the server error
        // and bypass texte().
        return QStringLiteral("Erreur : ") + e.texte();
    } catch (...) {
        return QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
}
