/*
 * Passes the error colour to BoutonApp for both label and border, over a surface-coloured fill;
 * drawing and clicks come from there.
 */
#include "app/presentation/widgets/bouton_contour_rouge.h"

#include "app/presentation/theme/couleurs_app.h"

BoutonContourRouge::BoutonContourRouge(const QString& libelle, std::function<void()> action, QWidget* parent)
    : BoutonApp(libelle,
                std::move(action),
                {QColor(CouleursApp::surface), QColor(CouleursApp::erreur), QColor(CouleursApp::erreur)},
                parent)
{
}
