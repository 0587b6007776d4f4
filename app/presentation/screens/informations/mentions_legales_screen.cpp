/*
 * Lays out a title bar above a column of document tiles, each a styled button whose click passes
 * its own path to ouvrirPageLegale. The tiles are built once, and afterwards definirProfil changes
 * nothing but the visibility of the dealer contract. The constructor taking a Conteneur first runs
 * the plain one, then installs an observation that feeds the watched profile to definirProfil.
 * Built without a container, the screen leaves it to its owner to call definirProfil.
 */
#include "app/presentation/screens/informations/mentions_legales_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/informations/lien_page_legale.h"
#include "platform/state/observation.h"

namespace
{

QPushButton* tuile(const QString& nom, const QString& texte, const QString& chemin, QWidget* parent)
{
    auto* bouton = new QPushButton(parent);
    bouton->setObjectName(nom);
    // The text sits in a child label and not in the button itself, so a screen reader needs this
    // name to announce the tile.
    bouton->setAccessibleName(texte);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setMinimumHeight(56);
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface), CouleursApp::nomCss(CouleursApp::primaire)));
    auto* contenu = new QHBoxLayout(bouton);
    contenu->setContentsMargins(16, 12, 16, 12);
    auto* libelle = new QLabel(texte, bouton);
    libelle->setObjectName(QStringLiteral("texteDocument"));
    // The label and the icon cover much of the button; letting mouse events through makes a click
    // on them count as a click on the tile.
    libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(libelle, AppTextStyles::texteCourant());
    contenu->addWidget(libelle, 1);
    auto* icone = new QLabel(bouton);
    icone->setPixmap(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)).pixmap(20, 20));
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    contenu->addWidget(icone);
    // The button is also the context object, so the connection ends with it and the captured
    // pointer cannot outlive it.
    QObject::connect(bouton, &QPushButton::clicked, bouton,
                     [bouton, chemin] { ouvrirPageLegale(bouton, chemin); });
    return bouton;
}

} // namespace

bool estDealerPourMentions(const AppUserProfile* profil)
{
    // The null test comes first: short-circuiting keeps the fields from being read through a null
    // pointer.
    return profil && profil->typeCompte == AppTypeCompte::reseau &&
           profil->statutReseau == QStringLiteral("actif") &&
           profil->statutCycleVie.value_or(QStringLiteral("dealer")) == QStringLiteral("dealer");
}

MentionsLegalesScreen::MentionsLegalesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mentionsLegalesScreen"));
    AppTheme::fondEcran(*this);

    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(new BarreApplication(QStringLiteral("Mentions légales"), this));

    auto* colonne = new QVBoxLayout;
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(tuile(QStringLiteral("documentCgu"),
                             QStringLiteral("Conditions Générales d'Utilisation (CGU)"),
                             QStringLiteral("/legal/cgu.html"), this));
    colonne->addWidget(tuile(QStringLiteral("documentConfidentialite"),
                             QStringLiteral("Politique de Confidentialité"),
                             QStringLiteral("/legal/confidentialite.html"), this));
    colonne->addWidget(tuile(QStringLiteral("documentCgv"),
                             QStringLiteral("Conditions Générales de Vente (CGV)"),
                             QStringLiteral("/legal/cgv.html"), this));
    m_contratDealer = tuile(QStringLiteral("documentContratDealer"), QStringLiteral("Contrat Dealer"),
                            QStringLiteral("/legal/contrat-dealer.html"), this);
    colonne->addWidget(m_contratDealer);
    colonne->addStretch(1);
    disposition->addLayout(colonne, 1);

    // Must follow the creation of m_contratDealer, which definirProfil dereferences; a null
    // profile hides the tile.
    definirProfil(nullptr);
}

MentionsLegalesScreen::MentionsLegalesScreen(Conteneur& conteneur, QWidget* parent)
    : MentionsLegalesScreen(parent)
{
    m_profil = std::make_unique<Observation>(conteneur, [this](Lecteur& l) {
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        // The pointer aims at a local optional and is valid for this call alone, which is enough
        // because definirProfil keeps no copy of it.
        definirProfil(profil ? &*profil : nullptr);
    });
}

// Defined here because the header only forward-declares Observation, and unique_ptr needs the
// complete type to delete it.
MentionsLegalesScreen::~MentionsLegalesScreen() = default;

void MentionsLegalesScreen::definirProfil(const AppUserProfile* profil)
{
    m_contratDealer->setVisible(estDealerPourMentions(profil));
}
