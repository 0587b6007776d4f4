/*
 * Builds a thin busy bar, and a page that centres one between two equal stretches.
 */
#include "app/presentation/widgets/disposition/indicateur_progression.h"

#include <QProgressBar>
#include <QVBoxLayout>

QProgressBar* indicateurProgression(QWidget* parent, const QString& nom, int largeur)
{
    auto* indicateur = new QProgressBar(parent);
    indicateur->setObjectName(nom);
    // A minimum equal to the maximum, both 0, puts QProgressBar in its busy state, so no value
    // ever has to be fed.
    indicateur->setRange(0, 0);
    indicateur->setTextVisible(false);
    indicateur->setFixedSize(largeur, 6);
    return indicateur;
}

QWidget* pageChargement(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    colonne->addStretch(1);
    colonne->addWidget(indicateurProgression(page, QStringLiteral("indicateurChargement")), 0,
                       Qt::AlignHCenter);
    colonne->addStretch(1);
    return page;
}
