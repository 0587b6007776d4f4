/*
 * Builds a dark strip with one centred, wrapping sentence and ties its visibility to the
 * connectivity provider, so the band shows and hides itself without help from its parent.
 */
#include "app/presentation/widgets/shell/offline_banner.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/data/sources/session_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

OfflineBanner::OfflineBanner(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("offlineBanner"));
    // A child widget normally lets its parent's background show through; without this flag the
    // Window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, QColor(0xFF1F2937));
    setPalette(fond);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 8, 16, 8);
    auto* texte =
        new QLabel(QStringLiteral("Hors ligne — les données affichées peuvent être obsolètes"), this);
    texte->setObjectName(QStringLiteral("texteHorsLigne"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    appliquerStyleTexte(texte, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::surface)));
    ligne->addWidget(texte);
    // Visibility is the inverse of the flag.
    observer(estEnLigneProvider, [this](bool enLigne) { setVisible(!enLigne); });
}
