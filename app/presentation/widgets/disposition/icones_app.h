#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// An icon of the application's set (resources/icons: "actualiser", "recherche", "scanner", "calendrier",
// "fleche_bas", "lien_externe", "plus", "cercle_coche", "triangle_alerte", "cercle_croix", "sablier",
// "ampoule", "panier", "banque", "echange", "lecture", "aide", "deconnexion", "megaphone", "quiz") drawn in
// one colour, at the given opacity, for every mode of the icon.
QIcon iconeApp(const QString& nom, const QColor& couleur, qreal opacite = 1.0);
