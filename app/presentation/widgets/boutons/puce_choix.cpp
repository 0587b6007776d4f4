/*
 * Styles a checkable button for both states and cancels Qt's own toggle: clicked arrives with the
 * state already flipped, so a tap on an unselected chip brings true and the handler sets it back
 * to false.
 */
#include "app/presentation/widgets/boutons/puce_choix.h"

#include "app/presentation/theme/couleurs_app.h"

PuceChoix::PuceChoix(const QString& texte, const QString& nom, QWidget* parent)
    : QPushButton(texte, parent)
{
    setObjectName(nom);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    const QString primaire = CouleursApp::nomCss(CouleursApp::primaire);
    setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                                 " background: white; color: %1; }"
                                 " QPushButton:checked { background: %1; color: white; }")
                      .arg(primaire));
    // The owner decides the selected look: a tap does not toggle it.
    connect(this, &QPushButton::clicked, this, [this](bool coche) { setChecked(!coche); });
}
