/*
 * Pairs a button that opens the catalogue requests page with a badge counting the requests
 * received by the shop. The count comes from a watched provider, so the badge follows it without a
 * call from outside. Opening the page also arranges for the count to be invalidated when that
 * screen is destroyed, since requests may have been handled there.
 */
#include "app/presentation/widgets/demandes/bouton_demandes_catalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/router/routeur.h"

BoutonDemandesCatalogue::BoutonDemandesCatalogue(Conteneur& conteneur, QString boutiqueId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_boutiqueId(std::move(boutiqueId))
{
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    auto* bouton = new QPushButton(QStringLiteral("Demandes"), this);
    bouton->setObjectName(QStringLiteral("boutonDemandesCatalogue"));
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(
        QStringLiteral("QPushButton#boutonDemandesCatalogue { background: #1E3A8A; color: white; "
                       "border: none; border-radius: 8px; padding: 14px 24px; }"));
    bouton->setFont(AppTextStyles::bouton().police());
    bouton->setIcon(iconeApp(QStringLiteral("panier"), Qt::white));
    connect(bouton, &QPushButton::clicked, this, &BoutonDemandesCatalogue::ouvrir);
    ligne->addWidget(bouton, 1);
    auto* badge = new QLabel(this);
    badge->setObjectName(QStringLiteral("badgeDemandesRecues"));
    badge->setStyleSheet(QStringLiteral("QLabel#badgeDemandesRecues { background: #F2B705; color: #111827; "
                                        "border-radius: 10px; padding: 2px 8px; font-weight: 700; }"));
    ligne->addWidget(badge);
    // The badge is a child of this widget, so the captured pointer stays good as long as the
    // widget does.
    partie([this, badge](Lecteur& l) {
        const EtatAsync<qint64> compte = l.watch(compteDemandesRecuesProvider(m_boutiqueId));
        // The value is dereferenced only in the Donnee state; while loading or after an error the
        // count is 0 and the badge stays hidden.
        const qint64 nombre = compte.genre() == EtatAsync<qint64>::Genre::Donnee ? *compte.valeur() : 0;
        badge->setText(texteBadge(nombre));
        badge->setVisible(nombre > 0);
    });
}

// Caps the text so the badge stays narrow: 99 gives "99", 100 gives "99+", and 0 or less gives an
// empty text.
QString BoutonDemandesCatalogue::texteBadge(qint64 nombre)
{
    if (nombre <= 0)
        return {};
    return nombre >= 100 ? QStringLiteral("99+") : QString::number(nombre);
}

void BoutonDemandesCatalogue::ouvrir()
{
    // The push comes first, because the current screen is then taken as the one just opened. If
    // there is none, no refresh is arranged.
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    routeur->push(QStringLiteral("/demandes-catalogue"));
    QWidget* ecran = routeur->ecranCourant();
    if (!ecran)
        return;
    // The lambda holds the container and a copy of the shop id, not this widget, which may be gone
    // before the screen is. With the container as context object, the connection ends if the
    // container is destroyed first.
    Conteneur* c = &conteneur();
    const QString boutique = m_boutiqueId;
    connect(ecran, &QObject::destroyed, c,
            [c, boutique] { c->invalider(compteDemandesRecuesProvider(boutique)); });
}
