/*
 * Displays the session-reset error held in a shared provider. The observer turns its value into
 * text and visibility, and the close button writes an empty value there instead of hiding the band
 * directly, so provider and display stay in step.
 */
#include "app/presentation/widgets/session/bandeau_erreur_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/core/session/reinitialisation_session.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

BandeauErreurSession::BandeauErreurSession(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("bandeauErreurSession"));
    // A plain QWidget subclass needs this attribute to paint the background set by its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#bandeauErreurSession { background: %1; }"
                                 "#bandeauErreurSession QToolButton { color: white; border: none; }")
                      .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(16, 12, 8, 12);
    m_texte = new QLabel(this);
    m_texte->setObjectName(QStringLiteral("texteErreurSession"));
    m_texte->setWordWrap(true);
    appliquerStyleTexte(m_texte, AppTextStyles::texteCourant().avecCouleur(Qt::white));
    disposition->addWidget(m_texte, 1);
    auto* fermer = new QToolButton(this);
    fermer->setObjectName(QStringLiteral("fermerErreurSession"));
    fermer->setText(QStringLiteral("✕"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    fermer->setCursor(Qt::PointingHandCursor);
    disposition->addWidget(fermer, 0, Qt::AlignTop);
    connect(fermer, &QToolButton::clicked, this, [this] {
        // The explicit `this->` is required: the constructor's parameter hides the method of the
        // same name.
        this->conteneur().ecrire(erreurReinitialisationSessionProvider, std::optional<QString>());
    });

    observer(erreurReinitialisationSessionProvider, [this](const std::optional<QString>& erreur) {
        m_texte->setText(erreur.value_or(QString()));
        // Visibility depends on the optional, not on its text: a present but empty string would
        // still show the band.
        setVisible(erreur.has_value());
    });
}
