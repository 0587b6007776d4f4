/*
 * Assembles the preselected candidate's home page and keeps one part of it live, the welcome
 * message. The constructor lays out the bar, the video card, the hidden message box, the heading
 * and the navigation buttons, then subscribes to the message stream. Each delivery goes through
 * afficherMessage, which alone decides whether the box shows. The buttons and the sign-out reach
 * the container through a guarded pointer, as they run long after the constructor has returned.
 */
#include "app/presentation/screens/recrutement/espace_candidat_preselectionne_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/recrutement/deconnexion_directe.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/informations/cloche_informations_widget.h"
#include "app/presentation/widgets/recrutement/carte_video_bienvenue.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"

namespace
{
// Makes one navigation row; the caller connects the click. The name serves both as object name and
// as the style sheet's #selector, so it must be a valid selector identifier and the border and
// padding stay on this button alone.
QPushButton* entree(const QString& nom, const QString& libelle, const QString& icone, QWidget* parent)
{
    auto* bouton = new QPushButton(iconeApp(icone, QColor(CouleursApp::primaire)), libelle, parent);
    bouton->setObjectName(nom);
    bouton->setIconSize(QSize(24, 24));
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(
        QStringLiteral("QPushButton#%1 { text-align: left; padding: 14px 16px; background: white;"
                       " border: 1px solid #E5E7EB; border-radius: 12px; }")
            .arg(nom));
    appliquerStyleTexte(bouton, AppTextStyles::sousTitre());
    return bouton;
}
} // namespace

EspaceCandidatPreselectionneScreen::EspaceCandidatPreselectionneScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("espaceCandidatPreselectionneScreen"));
    AppTheme::fondEcran(*this);
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    // Zero margins and spacing let the bar reach the window edges; the scrolled column below
    // brings its own margins.
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Mon espace"), this);
    barre->layout()->addWidget(new ClocheInformationsWidget(conteneur, barre));
    auto* deconnexion = new QToolButton(barre);
    deconnexion->setObjectName(QStringLiteral("boutonDeconnexion"));
    deconnexion->setToolTip(QStringLiteral("Se déconnecter"));
    deconnexion->setIcon(iconeApp(QStringLiteral("deconnexion"), Qt::white));
    deconnexion->setIconSize(QSize(24, 24));
    deconnexion->setAutoRaise(true);
    QPointer<Conteneur> c(&conteneur);
    connect(deconnexion, &QToolButton::clicked, this, [c] {
        if (c)
            deconnecterDirectement(*c);
    });
    barre->layout()->addWidget(deconnexion);
    disposition->addWidget(barre);

    ColonneDefilante defilante = colonneDefilante(this, 24, 16);
    disposition->addWidget(defilante.zone, 1);
    QWidget* contenu = defilante.contenu;
    // The card is generic about its source: this function picks the preselected candidates' video
    // stream from the repository the card hands it.
    defilante.colonne->addWidget(new CarteVideoBienvenue(
        conteneur, [](ParcoursDealerRepository& d) { return d.ecouterVideoPreselectionne(); }, contenu));

    m_boiteMessage = boiteTeintee(QStringLiteral("messageAccueil"), CouleursApp::secondaire, 12, contenu);
    auto* colonneMessage = new QVBoxLayout(m_boiteMessage);
    colonneMessage->setContentsMargins(16, 12, 16, 12);
    m_message = new QLabel(m_boiteMessage);
    m_message->setObjectName(QStringLiteral("texteMessageAccueil"));
    m_message->setWordWrap(true);
    // The message is data read at run time, so it is shown literally: with the label's automatic
    // detection, text such as "<b>Bonjour</b>" would be rendered as markup.
    m_message->setTextFormat(Qt::PlainText);
    appliquerStyleTexte(m_message, AppTextStyles::texteCourant());
    colonneMessage->addWidget(m_message);
    // Hidden until a non-blank message arrives, so no empty tinted box appears while the stream
    // has delivered nothing.
    m_boiteMessage->hide();
    defilante.colonne->addWidget(m_boiteMessage);

    auto* titre = new QLabel(QStringLiteral("Félicitations, vous êtes présélectionné(e) !"), contenu);
    titre->setObjectName(QStringLiteral("titrePreselection"));
    titre->setWordWrap(true);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    defilante.colonne->addWidget(titre);
    // The table's order is the display order. Another entry needs just a row here, provided its
    // route exists in the router.
    const struct {
        const char16_t* nom;
        const char16_t* libelle;
        const char16_t* icone;
        const char16_t* route;
    } entrees[] = {
        {u"entreeInformations", u"Informations", u"megaphone", u"/reseau/informations"},
        {u"entreeCentreAide", u"Centre d'aide", u"aide", u"/reseau/centre-aide"},
        {u"entreeExamen", u"Passer l'examen", u"quiz", u"/reseau/examen"},
    };
    for (const auto& e : entrees) {
        QPushButton* bouton = entree(QString::fromUtf16(e.nom), QString::fromUtf16(e.libelle),
                                     QString::fromUtf16(e.icone), contenu);
        // Copied into a local so that the closure owns its route; a reference to the table would
        // dangle after the constructor, since the table lives on its stack.
        const QString route = QString::fromUtf16(e.route);
        connect(bouton, &QPushButton::clicked, this, [c, route] {
            // push leaves this page underneath, so the candidate comes back to it from the entry
            // opened.
            if (c)
                c->lire(appRouterProvider)->push(route);
        });
        defilante.colonne->addWidget(bouton);
    }
    defilante.colonne->addStretch(1);

    // Subscribed last because both callbacks use m_message and m_boiteMessage, which must exist
    // before a first delivery. A stream error is treated like an absent message: the box
    // disappears and the rest of the page stays usable. The subscription is a member because the
    // callbacks capture this.
    m_abonnement = conteneur.lire(parcoursDealerRepositoryProvider)
                       ->ecouterMessageAccueilPreselectionne()
                       .ecouter([this](const std::optional<QString>& message) { afficherMessage(message); },
                                [this](std::exception_ptr) { afficherMessage(std::nullopt); });
}

void EspaceCandidatPreselectionneScreen::afficherMessage(const std::optional<QString>& message)
{
    // Blankness is judged on the trimmed text but the original is displayed: "  " hides the box,
    // while " Bonjour " shows it with its spaces kept.
    const bool visible = message && !message->trimmed().isEmpty();
    m_message->setText(visible ? *message : QString());
    m_boiteMessage->setVisible(visible);
}
