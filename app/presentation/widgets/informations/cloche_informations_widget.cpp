/*
 * Ties a BoutonCloche to the current profile and the active announcements. The constructor creates
 * the bell and hands construire to partie; construire sets the visibility, the account kind and
 * the badge from what it watches. The click handler shares m_reseau with construire, so it follows
 * the value of the latest run that found an audience.
 */
#include "app/presentation/widgets/informations/cloche_informations_widget.h"

#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/notification/modele_notifications.h"
#include "app/presentation/providers/informations/informations_plateforme_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/informations/bouton_cloche.h"
#include "platform/router/routeur.h"
#include "platform/values/horodatage.h"

ClocheInformationsWidget::ClocheInformationsWidget(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("clocheInformations"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_cloche = new BoutonCloche(QStringLiteral("cloche"), QStringLiteral("boutonInformations"),
                                QStringLiteral("badgeInformations"), this);
    disposition->addWidget(m_cloche);
    // The route is chosen at the click, not when connecting, because m_reseau is still false here.
    connect(m_cloche, &BoutonCloche::clicked, this, [this] {
        this->conteneur()
            .lire(appRouterProvider)
            ->push(m_reseau ? QStringLiteral("/reseau/informations") : QStringLiteral("/informations"));
    });
    partie([this](Lecteur& l) { construire(l); });
}

void ClocheInformationsWidget::construire(Lecteur& l)
{
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const std::optional<QString> audience = profil ? profil->audiencePublicCible() : std::nullopt;
    setVisible(audience.has_value());
    // An audience exists only with a profile, so profil can be dereferenced below this return. The
    // badge keeps its former text while hidden.
    if (!audience)
        return;
    m_reseau = profil->typeCompte == AppTypeCompte::reseau;
    const auto informations = l.watch(informationsActivesProvider);
    // An error or a value not there yet counts as an empty list, so the bell stays visible.
    const QList<AppInformationPlateforme> liste = !informations.aErreur() && informations.valeur()
                                                      ? *informations.valeur()
                                                      : QList<AppInformationPlateforme>();
    // A profile that has never recorded a reading passes no date.
    const std::optional<QDateTime> derniereLue =
        profil->derniereInfoLue ? std::optional(profil->derniereInfoLue->versQDateTimeUtc()) : std::nullopt;
    m_cloche->definirBadge(texteBadge(nombreInformationsNouvelles(liste, audience, derniereLue)));
}
