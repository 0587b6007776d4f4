/*
 * Shows a busy indicator beside a line of text and ties their visibility to the cold-start state.
 * The content is built once in the constructor; afterwards the observer only shows or hides the
 * whole widget.
 */
#include "app/presentation/widgets/boutique/cold_start_phase3_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "app/core/session/cold_start_controller.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"

ColdStartPhase3Indicator::ColdStartPhase3Indicator(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("coldStartPhase3Indicator"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 4, 0, 4);
    ligne->addWidget(indicateurProgression(this, QStringLiteral("indicateurHistorique"), 24));
    auto* texte = new QLabel(QStringLiteral("Synchronisation des données historiques en cours..."), this);
    texte->setObjectName(QStringLiteral("texteHistorique"));
    appliquerStyleTexte(texte, AppTextStyles::texteLeger());
    ligne->addWidget(texte, 1);
    // The same call works both ways: phase3 shows the row, and a state with another phase hides it
    // again.
    observer(coldStartStateProvider,
             [this](const ColdStartState& etat) { setVisible(etat.phase == ColdStartPhase::phase3); });
}
