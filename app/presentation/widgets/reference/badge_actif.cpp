/*
 * Builds a small outlined label whose wording and colour both follow from one flag, read once at
 * construction.
 */
#include "app/presentation/widgets/reference/badge_actif.h"

#include "app/presentation/theme/couleurs_app.h"

BadgeActif::BadgeActif(bool actif, QWidget* parent)
    : QLabel(actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"), parent)
{
    setObjectName(QStringLiteral("badgeStatut"));
    const QRgb couleur = actif ? CouleursApp::succes : CouleursApp::erreur;
    // The single arg() fills both places marked %1, so text and border share one colour.
    setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 10px;"
                                 " padding: 2px 10px; font-weight: 500; }")
                      .arg(CouleursApp::nomCss(couleur)));
}
