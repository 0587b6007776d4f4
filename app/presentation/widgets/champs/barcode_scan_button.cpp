/*
 * Builds a scan button that is shown but cannot be clicked, and that undoes any attempt to enable
 * it.
 */
#include "app/presentation/widgets/champs/barcode_scan_button.h"

#include <QEvent>

#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"

BarcodeScanButton::BarcodeScanButton(QWidget* parent, const QColor& couleur)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("boutonScan"));
    setIcon(iconeApp(QStringLiteral("scanner"), couleur.isValid() ? couleur : QColor(CouleursApp::primaire),
                     0.3));
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Scan indisponible sur cette plateforme — saisie manuelle uniquement"));
    setEnabled(false);
}

void BarcodeScanButton::changeEvent(QEvent* evenement)
{
    QToolButton::changeEvent(evenement);
    // Disabling here triggers a nested changeEvent, but isEnabled() is false by then, so the
    // recursion stops after one step.
    if (evenement->type() == QEvent::EnabledChange && isEnabled()) {
        setEnabled(false);
    }
}
