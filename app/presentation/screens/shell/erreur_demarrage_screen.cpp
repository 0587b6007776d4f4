/*
 * Stacks the title, the detail and the quit button in a column centred in the window, with both
 * texts supplied by the caller and wrapped to the available width.
 */
#include "app/presentation/screens/shell/erreur_demarrage_screen.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"

ErreurDemarrageScreen::ErreurDemarrageScreen(const QString& titre, const QString& detail, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("erreurDemarrageScreen"));
    setWindowTitle(QStringLiteral("TALVO"));
    AppTheme::fondEcran(*this);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(32, 32, 32, 32);
    colonne->setSpacing(16);
    // This stretch and the one added last share the spare height equally, which keeps the block
    // vertically centred.
    colonne->addStretch(1);
    auto* texteTitre = new QLabel(titre, this);
    texteTitre->setObjectName(QStringLiteral("titreErreurDemarrage"));
    texteTitre->setAlignment(Qt::AlignCenter);
    texteTitre->setWordWrap(true);
    appliquerStyleTexte(texteTitre, AppTextStyles::titre().avecCouleur(QColor(CouleursApp::erreur)));
    colonne->addWidget(texteTitre);
    auto* texteDetail = new QLabel(detail, this);
    texteDetail->setObjectName(QStringLiteral("detailErreurDemarrage"));
    texteDetail->setAlignment(Qt::AlignCenter);
    texteDetail->setWordWrap(true);
    // Lets the user select the detail with the mouse and copy it, for instance to report the
    // failure.
    texteDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appliquerStyleTexte(texteDetail, AppTextStyles::texteCourant());
    colonne->addWidget(texteDetail);
    // The action captures nothing: it ends the application's event loop and does not depend on
    // this widget.
    auto* quitter = new PrimaryButton(
        QStringLiteral("Quitter"), [] { QApplication::quit(); }, this);
    quitter->setObjectName(QStringLiteral("quitterApplication"));
    colonne->addWidget(quitter, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
}
