/*
 * Shows how many queued operations of the active shop are visible to the user, and opens their
 * list on a click. The constructor builds the chip, then registers a part that watches the active
 * shop and that shop's count; each run of it rewrites the text and decides whether the widget
 * shows.
 */
#include "app/presentation/widgets/shell/operations_en_attente_badge.h"

#include <QStyle>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/operations_en_attente_screen.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_statut.h"
#include "platform/router/routeur.h"

namespace
{

// Keyed by shop id, so a change of active shop makes the badge watch another count.
const auto operationsVisiblesProvider = familleFlux<QString>(
    QStringLiteral("operationsVisiblesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(appDatabaseProvider)->operationsEnAttenteDao().compterOperationsVisibles(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

} // namespace

OperationsEnAttenteBadge::OperationsEnAttenteBadge(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("operationsEnAttenteBadge"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_puce = new PuceStatut(style()->standardIcon(QStyle::SP_BrowserReload), 0xFF374151, this);
    m_puce->setObjectName(QStringLiteral("badgeOperations"));
    disposition->addWidget(m_puce);
    connect(m_puce, &QPushButton::clicked, this, [this] {
        // The constructor parameter hides the accessor of the same name and is not captured, hence
        // this->.
        this->conteneur().lire(appRouterProvider)->pushPage(new OperationsEnAttenteScreen(this->conteneur()));
    });
    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        // Without a shop the count is not watched at all; a count not yet known also reads as 0,
        // which hides the badge.
        const int nombre = boutique ? l.watch(operationsVisiblesProvider(*boutique)).valeur().value_or(0) : 0;
        m_puce->setText(texte(nombre));
        setVisible(nombre > 0);
    });
}

// 0 and 1 take the singular: "1 action en attente", then "2 actions en attente".
QString OperationsEnAttenteBadge::texte(int nombre)
{
    return QString::number(nombre) + QStringLiteral(" action") +
           (nombre >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" en attente");
}
