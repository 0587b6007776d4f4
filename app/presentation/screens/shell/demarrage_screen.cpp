/*
 * Paints the background colour at once and reveals the centred label when the future returned by
 * remplirBasePolices() finishes.
 */
#include "app/presentation/screens/shell/demarrage_screen.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/base_polices.h"
#include "app/presentation/theme/couleurs_app.h"

DemarrageScreen::DemarrageScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("demarrageScreen"));
    setWindowTitle(QStringLiteral("TALVO"));
    // Without this a plain child widget would not paint the palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, QColor(CouleursApp::fond));
    setPalette(fond);

    auto* colonne = new QVBoxLayout(this);
    auto* texte = new QLabel(QStringLiteral("Démarrage…"), this);
    texte->setObjectName(QStringLiteral("texteDemarrage"));
    texte->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(texte, AppTextStyles::texteCourant());
    colonne->addWidget(texte);
    // The first frame is the background alone: the text waits for the font database, filled meanwhile.
    texte->hide();
    // Owned by the label, so the watcher and its connection go away with it.
    auto* polices = new QFutureWatcher<void>(texte);
    connect(polices, &QFutureWatcherBase::finished, texte, &QWidget::show);
    // Set after the connection, so that a future that finishes very early still shows the label.
    polices->setFuture(remplirBasePolices());
}
