/*
 * Offers a welcome video on a foldable card: a header button shows or hides a text and a dark
 * panel, whose own button opens the video's link. The constructor builds the card hidden, then
 * subscribes to the source it was given; each video received goes through afficher, which stores
 * it and decides whether the card is seen. _ouvrirVideo works from the stored video, so a click
 * opens the latest one received.
 */
#include "app/presentation/widgets/recrutement/carte_video_bienvenue.h"

#include <QLabel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/core/utils/texte/youtube_utils.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/conteneur.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"

CarteVideoBienvenue::CarteVideoBienvenue(Conteneur& conteneur, SourceVideo source, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("carteVideoBienvenue"));
    // The selector names this frame alone, so the border and background do not spread to the child
    // widgets. It must match the object name set above.
    setStyleSheet(QStringLiteral("#carteVideoBienvenue { background: white; border: 1px solid #E5E7EB; "
                                 "border-radius: 12px; }"));
    // The card stays hidden until afficher receives a video that may be shown.
    hide();
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 8, 12, 12);

    m_entete = new QToolButton(this);
    m_entete->setObjectName(QStringLiteral("ouvrirVideoBienvenue"));
    m_entete->setText(QStringLiteral("Message vidéo de bienvenue"));
    m_entete->setIcon(iconeApp(QStringLiteral("lecture"), QColor(CouleursApp::erreur)));
    m_entete->setIconSize(QSize(24, 24));
    m_entete->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_entete->setCheckable(true);
    m_entete->setAutoRaise(true);
    appliquerStyleTexte(m_entete, AppTextStyles::sousTitre());
    colonne->addWidget(m_entete, 0, Qt::AlignLeft);

    m_contenu = new QWidget(this);
    // Matches the unchecked header button, since the content is shown or hidden only on toggled.
    m_contenu->hide();
    auto* colonneContenu = new QVBoxLayout(m_contenu);
    colonneContenu->setContentsMargins(0, 0, 0, 0);
    colonneContenu->setSpacing(12);
    m_texte = new QLabel(m_contenu);
    m_texte->setObjectName(QStringLiteral("texteVideoBienvenue"));
    m_texte->setWordWrap(true);
    appliquerStyleTexte(m_texte, AppTextStyles::texteCourant());
    colonneContenu->addWidget(m_texte);
    auto* panneau = new QFrame(m_contenu);
    panneau->setObjectName(QStringLiteral("panneauVideoBienvenue"));
    panneau->setStyleSheet(
        QStringLiteral("#panneauVideoBienvenue { background: #111827; border-radius: 8px; }"));
    auto* colonnePanneau = new QVBoxLayout(panneau);
    colonnePanneau->setContentsMargins(16, 24, 16, 16);
    colonnePanneau->setSpacing(16);
    auto* grandeIcone = new QLabel(panneau);
    grandeIcone->setPixmap(iconeApp(QStringLiteral("lecture"), Qt::white).pixmap(64, 64));
    grandeIcone->setAlignment(Qt::AlignCenter);
    colonnePanneau->addWidget(grandeIcone);
    auto* regarder = new PrimaryButton(
        QStringLiteral("Regarder la vidéo"), [this] { _ouvrirVideo(); }, panneau);
    regarder->setObjectName(QStringLiteral("regarderVideo"));
    colonnePanneau->addWidget(regarder);
    colonneContenu->addWidget(panneau);
    colonne->addWidget(m_contenu);
    connect(m_entete, &QToolButton::toggled, m_contenu, &QWidget::setVisible);

    // Subscribing comes after the widgets are built because afficher writes to m_texte.
    ParcoursDealerRepository& depot = *conteneur.lire(parcoursDealerRepositoryProvider);
    m_abonnement = source(depot).ecouter([this](const VideoPreselectionne& video) { afficher(video); });
}

void CarteVideoBienvenue::afficher(const VideoPreselectionne& video)
{
    m_video = video;
    m_texte->setText(video.texte);
    // A text of spaces alone hides the label; any other text is shown untrimmed.
    m_texte->setVisible(!video.texte.trimmed().isEmpty());
    // A later video that is not affichable hides the whole card again, while the fold keeps its
    // state.
    setVisible(video.affichable());
}

void CarteVideoBienvenue::_ouvrirVideo()
{
    bool ouvert = false;
    // No address from the id, an invalid link, a false result from ouvrirLien and an exception all
    // leave ouvert false and end in the same message.
    if (const std::optional<QString> adresse = urlYoutubePourOuverture(m_video.videoId)) {
        const QUrl lien(*adresse, QUrl::StrictMode);
        // This runs from a button click, and Qt does not support exceptions thrown through its
        // signal and event handling.
        try {
            ouvert = lien.isValid() && ouvrirLien(lien);
        } catch (const std::exception&) {
            ouvert = false;
        }
    }
    if (!ouvert)
        afficherMessage(this, QStringLiteral("Impossible d'ouvrir la vidéo."), BarreMessage::Genre::Erreur,
                        4000);
}
