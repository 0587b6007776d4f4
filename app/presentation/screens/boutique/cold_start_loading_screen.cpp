/*
 * Lays out a fixed page, a busy indicator above two centred texts, all in the constructor. It
 * reads no state and starts no work, so the widget that shows it also decides when to leave it.
 */
#include "app/presentation/screens/boutique/cold_start_loading_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"

ColdStartLoadingScreen::ColdStartLoadingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("coldStartLoadingScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(16);
    // This stretch and the equal one at the end share the spare height and keep the group in the
    // middle: 400 spare pixels give 200 on each side.
    colonne->addStretch(1);
    // Without the alignment, the layout could stretch the indicator across the column.
    colonne->addWidget(indicateurProgression(this, QStringLiteral("indicateurPremierChargement")), 0,
                       Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Préparation de votre espace..."), this);
    titre->setObjectName(QStringLiteral("textePreparation"));
    titre->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(titre, AppTextStyles::sousTitre());
    colonne->addWidget(titre);
    auto* detail = new QLabel(QStringLiteral("Premier chargement sur cet appareil"), this);
    detail->setObjectName(QStringLiteral("textePremierChargement"));
    detail->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(detail, AppTextStyles::texteLeger());
    colonne->addWidget(detail);
    colonne->addStretch(1);
}
