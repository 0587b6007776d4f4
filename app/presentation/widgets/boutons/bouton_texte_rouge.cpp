/*
 * Creates a push button styled to look like a text link; the caller connects its click.
 */
#include "app/presentation/widgets/boutons/bouton_texte_rouge.h"

#include <QPushButton>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

QPushButton* boutonTexteRouge(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    bouton->setFlat(true);
    bouton->setCursor(Qt::PointingHandCursor);
    // Colour and font go into one style sheet, the font as CSS declarations from the shared button
    // text style.
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; %2 }")
            .arg(CouleursApp::nomCss(CouleursApp::erreur), AppTextStyles::bouton().declarationsCss()));
    return bouton;
}
