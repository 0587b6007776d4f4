/*
 * Shows a link to the conflict screen when the user may resolve conflicts and the shop has some.
 * peutResoudreConflits() gathers the account type and permissions and leaves the decision to
 * aLaPermission(). The widget then derives the link's text and its own visibility from the number
 * of unresolved conflicts.
 */
#include "app/presentation/widgets/shell/lien_conflits_sync.h"

#include <QStyle>
#include <QVBoxLayout>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/repositories/shell/conflit_sync_repository.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/conflits_sync_screen.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_statut.h"
#include "platform/router/routeur.h"

bool peutResoudreConflits(Lecteur& l)
{
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // While the permissions are loading or have failed, an empty map is passed, so the check still
    // runs with the account type.
    const Carte carte =
        permissions.genre() == EtatAsync<Carte>::Genre::Donnee ? *permissions.valeur() : Carte();
    return aLaPermission(QStringLiteral("resoudre_conflits_sync"), QStringLiteral("administration_boutique"),
                         carte, profil ? std::optional(profil->typeCompte) : std::nullopt);
}

LienConflitsSync::LienConflitsSync(Conteneur& conteneur, std::optional<QString> boutiqueId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("lienConflitsSync"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_puce =
        new PuceStatut(style()->standardIcon(QStyle::SP_FileDialogContentsView), CouleursApp::erreur, this);
    m_puce->setObjectName(QStringLiteral("lienConflits"));
    disposition->addWidget(m_puce);
    connect(m_puce, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->pushPage(new ConflitsSyncScreen(this->conteneur()));
    });
    partie([this, boutiqueId](Lecteur& l) {
        int nombre = 0;
        // The shop id is tested first because it is dereferenced below. Without a shop or the
        // right, the conflicts are not watched and the count stays 0, which hides the link.
        if (boutiqueId && peutResoudreConflits(l)) {
            const auto conflits = l.watch(conflitsNonResolusProvider(*boutiqueId)).valeur();
            // No value yet counts as 0, so the link stays hidden until a list arrives.
            nombre = conflits ? static_cast<int>(conflits->size()) : 0;
        }
        m_puce->setText(texte(nombre));
        setVisible(nombre > 0);
    });
}

QString LienConflitsSync::texte(int nombre)
{
    // The plural starts at 2: 1 gives "1 modification en désaccord", 3 gives "3 modifications en
    // désaccord".
    return QString::number(nombre) + QStringLiteral(" modification") +
           (nombre >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" en désaccord");
}
