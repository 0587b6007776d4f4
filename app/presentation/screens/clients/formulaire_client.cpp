/*
 * Builds the page frame for a form and returns the empty inner column, which the caller then
 * fills.
 */
#include "app/presentation/screens/clients/formulaire_client.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/ecrans/barre_application.h"

QVBoxLayout* colonneFormulaire(const QString& titre, QWidget* ecran)
{
    AppTheme::fondEcran(*ecran);
    auto* exterieur = new QVBoxLayout(ecran);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->addWidget(new BarreApplication(titre, ecran));
    // Equal stretches here and after the row centre it vertically.
    exterieur->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    auto* cadre = new QWidget(ecran);
    cadre->setMaximumWidth(420);
    cadre->setMinimumWidth(320);
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setSpacing(12);
    // Takes half the width until the 420 limit: 700 gives about 350, 1000 stops at 420.
    centre->addWidget(cadre, 2);
    centre->addStretch(1);
    exterieur->addLayout(centre);
    exterieur->addStretch(1);
    return colonne;
}
