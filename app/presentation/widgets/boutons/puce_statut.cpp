/*
 * Derives the whole look from one colour: the border and text take it in full, while the
 * background takes the same red, green and blue at alpha 28 out of 255, about 11 %.
 */
#include "app/presentation/widgets/boutons/puce_statut.h"

#include <QColor>

#include "app/presentation/theme/couleurs_app.h"

PuceStatut::PuceStatut(const QIcon& icone, QRgb couleur, QWidget* parent)
    : QPushButton(icone, QString(), parent)
{
    setCursor(Qt::PointingHandCursor);
    QColor teinte(couleur);
    teinte.setAlpha(28);
    setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 12px; "
                       "background: rgba(%2, %3, %4, %5); color: %1; font-weight: bold; }")
            .arg(CouleursApp::nomCss(couleur))
            .arg(teinte.red())
            .arg(teinte.green())
            .arg(teinte.blue())
            .arg(teinte.alpha()));
}
