/*
 * Stacks three pages, one visible at a time, and builds the buttons that referential screens place
 * in their bar and list. The constructor creates all the pages up front; the afficher methods then
 * change contents and switch the current index. The scrolled column keeps a fixed order of header,
 * cards and final stretch, and the insert positions are worked out from it. Cards are replaced as
 * a whole, while the header stays.
 */
#include "app/presentation/widgets/reference/corps_referentiel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/reference/badge_actif.h"

namespace
{

// The values serve as indexes for insertWidget() and setCurrentIndex(), so they must match the
// order in which the constructor inserts the pages.
enum Page { PageErreur, PageChargement, PageListe };

QProgressBar* barreIndeterminee(const QString& nom, QWidget* parent)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(nom);
    // A range from 0 to 0 makes Qt draw a busy indicator instead of a percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    return barre;
}

} // namespace

CorpsReferentiel::CorpsReferentiel(QWidget* parent)
    : QStackedWidget(parent)
{
    m_erreur = new QLabel(this);
    m_erreur->setObjectName(QStringLiteral("erreur"));
    m_erreur->setAlignment(Qt::AlignCenter);
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    insertWidget(PageErreur, m_erreur);

    auto* chargement = new QWidget(this);
    auto* centre = new QVBoxLayout(chargement);
    centre->addStretch(1);
    centre->addWidget(barreIndeterminee(QStringLiteral("chargement"), chargement), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    insertWidget(PageChargement, chargement);

    auto* liste = new QWidget(this);
    auto* dispositionListe = new QVBoxLayout(liste);
    dispositionListe->setContentsMargins(0, 0, 0, 0);
    m_barre = barreIndeterminee(QStringLiteral("enregistrementEnCours"), liste);
    m_barre->setMaximumHeight(4);
    dispositionListe->addWidget(m_barre);
    auto* defilement = new QScrollArea(liste);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    m_contenu = new QWidget(defilement);
    m_colonne = new QVBoxLayout(m_contenu);
    m_colonne->setContentsMargins(16, 16, 16, 16);
    m_colonne->setSpacing(8);
    // This stretch must stay the last item: it keeps the cards at the top, and afficherCartes()
    // subtracts it from count() to find where they go.
    m_colonne->addStretch(1);
    defilement->setWidget(m_contenu);
    dispositionListe->addWidget(defilement, 1);
    insertWidget(PageListe, liste);
}

QWidget* CorpsReferentiel::contenu() const
{
    return m_contenu;
}

void CorpsReferentiel::definirEntete(QWidget* entete)
{
    entete->setParent(m_contenu);
    // Index 0 puts the header above cards already present. A second call would add another header
    // above the first, not replace it.
    m_colonne->insertWidget(0, entete);
}

void CorpsReferentiel::afficherErreur(const QString& texte)
{
    m_erreur->setText(texte);
    setCurrentIndex(PageErreur);
}

void CorpsReferentiel::afficherChargement()
{
    setCurrentIndex(PageChargement);
}

void CorpsReferentiel::afficherCartes(const QList<QWidget*>& cartes, bool enregistrement)
{
    m_barre->setVisible(enregistrement);
    // The previous cards are destroyed here, so the caller must hand over new widgets, never ones
    // from an earlier call. Their destruction also takes them out of the layout, which is why
    // count() is read afterwards.
    qDeleteAll(m_cartes);
    m_cartes = cartes;
    // With a header and the stretch, count() is 2 and debut is 1: three cards go to 1, 2 and 3,
    // and the stretch moves to 4. Without a header they start at 0.
    const int debut = m_colonne->count() - 1;
    for (qsizetype i = 0; i < cartes.size(); ++i) {
        cartes[i]->setParent(m_contenu);
        m_colonne->insertWidget(debut + static_cast<int>(i), cartes[i]);
    }
    setCurrentIndex(PageListe);
}

QPushButton* boutonAjouterReferentiel(BarreApplication* barre, const QString& infobulle)
{
    auto* ajouter =
        new QPushButton(iconeApp(QStringLiteral("plus"), QColor(CouleursApp::surface)), QString(), barre);
    ajouter->setObjectName(QStringLiteral("ajouter"));
    ajouter->setFlat(true);
    ajouter->setToolTip(infobulle);
    // The button goes after whatever the bar's layout already holds; the bar must have its layout
    // by now.
    barre->layout()->addWidget(ajouter);
    return ajouter;
}

QPushButton* carteReferentiel(const QString& nom,
                              const QString& nomTitre,
                              const QString& titre,
                              const QString& sousTitre,
                              bool actif,
                              QWidget* parent)
{
    auto* carte = new QPushButton(parent);
    carte->setObjectName(nom);
    carte->setMinimumHeight(sousTitre.isEmpty() ? 56 : 64);
    carte->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface), CouleursApp::nomCss(CouleursApp::fond)));
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 8, 16, 8);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* libelle = new QLabel(titre, carte);
    libelle->setObjectName(nomTitre);
    // The labels cover part of the button. Letting mouse events through makes a click on the text
    // count as a click on the card; the subtitle and badge need the same.
    libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(libelle, AppTextStyles::sousTitre());
    textes->addWidget(libelle);
    if (!sousTitre.isEmpty()) {
        auto* sous = new QLabel(sousTitre, carte);
        sous->setObjectName(QStringLiteral("sousTitreCarte"));
        sous->setAttribute(Qt::WA_TransparentForMouseEvents);
        appliquerStyleTexte(sous, AppTextStyles::texteLeger());
        textes->addWidget(sous);
    }
    // The stretch factor gives the spare width to the texts, which pushes the badge to the far
    // end.
    ligne->addLayout(textes, 1);
    auto* badge = new BadgeActif(actif, carte);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    ligne->addWidget(badge);
    return carte;
}
