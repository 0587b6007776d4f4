/*
 * Shows the dealer applications on a stack of three pages: loading, message and list. construire()
 * decides from the watched profile whether the user may see them, and on the first grant makes the
 * model follow the repository's stream. From then on the model's signals lead to afficherListe(),
 * which picks the page from the model's state and row count, while carte() builds the widget of a
 * row on demand. m_suivi links the two paths: while it is false, nothing the model emits can
 * change the page. The card's actions open WhatsApp links or write the treated status, whose
 * result comes back through the followed list.
 */
#include "app/presentation/screens/recrutement/candidatures_dealer_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/utils/recrutement/liens_candidature.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/recrutement/candidatures_dealer_repository.h"
#include "app/presentation/providers/recrutement/candidatures_dealer_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/liens.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The values are indexes into m_pages, so their order must match the order of the addWidget()
// calls in the constructor: 0 loading, 1 message, 2 list. A page added or moved there must be
// added or moved here too.
enum Page { chargement, message, liste };

QToolButton* boutonIcone(const QString& nom, const QString& icone, const QString& bulle, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setIcon(iconeApp(icone, QColor(CouleursApp::primaire)));
    bouton->setToolTip(bulle);
    bouton->setAutoRaise(true);
    bouton->setCursor(Qt::PointingHandCursor);
    return bouton;
}
} // namespace

CandidaturesDealerScreen::CandidaturesDealerScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("candidaturesDealerScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Candidatures Dealer"), this));
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    m_message = texteCentreEcran(QString(), QStringLiteral("messageCandidatures"), m_pages);
    m_pages->addWidget(m_message);
    // The first function gives the id that identifies an application, the second the data of a
    // row. Only the name is exposed, under DisplayRole; the rest of a card is read straight from
    // the row by carte().
    m_modele = new ModeleListe<AppCandidatureDealer>([](const AppCandidatureDealer& c) { return c.id; },
                                                     [](const AppCandidatureDealer& c, int role) {
                                                         return role == Qt::DisplayRole ? QVariant(c.nom)
                                                                                        : QVariant();
                                                     },
                                                     this);
    // The view asks for a card by index, and the row is looked up at that moment, so m_modele must
    // already exist whenever a card is built.
    m_liste = new VueListeCartes(m_pages, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeCandidatures"));
    m_liste->setModel(m_modele);
    m_pages->addWidget(m_liste);
    // The state alone is not enough to choose the page: in the ready state, a first row inserted
    // or the last one removed must switch between the list and the "Aucune candidature." message.
    // Hence the two row signals beside etatChange.
    connect(m_modele, &ModeleListeBase::etatChange, this, [this] { afficherListe(); });
    connect(m_modele, &QAbstractItemModel::rowsInserted, this, [this] { afficherListe(); });
    connect(m_modele, &QAbstractItemModel::rowsRemoved, this, [this] { afficherListe(); });
    // Registered last because construire() uses m_pages, m_message and m_modele, which must all be
    // set by then.
    partie([this](Lecteur& l) { construire(l); });
}

CandidaturesDealerScreen::~CandidaturesDealerScreen() = default;

// Chooses between waiting, refusal and the list from the profile. The profile is watched because
// access can change while the screen is open; the repository is only read, at the moment the
// following starts.
void CandidaturesDealerScreen::construire(Lecteur& l)
{
    const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
    if (acces.etat == AccesOperateur::Etat::Chargement) {
        m_pages->setCurrentIndex(Page::chargement);
        return;
    }
    if (acces.refuse()) {
        // Restricted access ends the following. Clearing the flag keeps afficherListe() from
        // replacing the refusal, and lets a later grant subscribe again. The message is set after
        // both, so it wins over a page chosen while the model was stopping.
        if (acces.etat == AccesOperateur::Etat::Restreint) {
            m_modele->arreterSuivi();
            m_suivi = false;
        }
        afficherMessage(acces.message);
        return;
    }
    // construire() can run again for each profile change; the flag keeps a second run from
    // subscribing twice.
    if (!m_suivi) {
        m_suivi = true;
        m_modele->suivre(l.read(candidaturesDealerRepositoryProvider)->ecouterCandidatures());
    }
    // The model may already hold its rows when access is confirmed, in which case no signal would
    // come to leave the page shown before.
    afficherListe();
}

void CandidaturesDealerScreen::afficherListe()
{
    if (!m_suivi)
        return;
    switch (m_modele->etat()) {
    case ModeleListeBase::Etat::Chargement:
        m_pages->setCurrentIndex(Page::chargement);
        return;
    case ModeleListeBase::Etat::Erreur:
        // A list that cannot be read says so instead of loading for ever.
        afficherMessage(QStringLiteral("Erreur : ") + m_modele->erreur());
        return;
    case ModeleListeBase::Etat::Pret:
        break;
    }
    // Tested only in the ready state, because a model still loading or in error can have zero rows
    // without the list being empty.
    if (m_modele->rowCount() == 0) {
        afficherMessage(QStringLiteral("Aucune candidature."));
        return;
    }
    m_pages->setCurrentIndex(Page::liste);
}

void CandidaturesDealerScreen::afficherMessage(const QString& texte)
{
    m_message->setText(texte);
    m_pages->setCurrentIndex(Page::message);
}

// Builds the whole card from one application: texts on the left, actions on the right. The click
// handlers keep copies of what they need, since the reference to the application is not theirs to
// hold after this call.
QWidget* CandidaturesDealerScreen::carte(const AppCandidatureDealer& c, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("candidature_") + c.id);
    // The selector carries the card's own name, for example QFrame#candidature_a1 for the id a1.
    // QLabel derives from QFrame, so a plain QFrame rule would also paint the labels inside the
    // card.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                             .arg(cadre->objectName(), CouleursApp::nomCss(CouleursApp::surface)));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(4);
    textes->addWidget(texteEcran(c.nom, QStringLiteral("nom"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    textes->addWidget(texteEcran(c.whatsapp + QStringLiteral(" — ") + c.villePays,
                                 QStringLiteral("coordonnees"), AppTextStyles::texteLeger(), cadre));
    textes->addWidget(texteEcran(libelleActivite(c.activite) + QStringLiteral(" • ") +
                                     formaterDateCandidature(c.dateCreation),
                                 QStringLiteral("activiteDate"), AppTextStyles::texteLeger(), cadre));
    rangee->addLayout(textes, 1);

    auto* actions = new QVBoxLayout;
    auto* icones = new QHBoxLayout;
    auto* contacter = boutonIcone(QStringLiteral("contacter"), QStringLiteral("discussion"),
                                  QStringLiteral("Contacter via WhatsApp (présélection)"), cadre);
    connect(contacter, &QToolButton::clicked, this, [c] { _contacterViaWhatsapp(c.whatsapp, c.nom); });
    icones->addWidget(contacter);
    auto* inviter = boutonIcone(QStringLiteral("inviter"), QStringLiteral("personne_ajout"),
                                QStringLiteral("Inviter à compléter son espace"), cadre);
    connect(inviter, &QToolButton::clicked, this,
            [c] { _inviterACompleterEspace(c.whatsapp, c.nom, c.villePays, c.activite); });
    icones->addWidget(inviter);
    actions->addLayout(icones);
    // A treated application shows a badge in the place of the button, so it cannot be marked a
    // second time from its card.
    if (c.estTraitee()) {
        actions->addWidget(pastilleCarte(QStringLiteral("Traitée"), QStringLiteral("badgeTraitee"),
                                         CouleursApp::succes, cadre),
                           0, Qt::AlignHCenter);
    } else {
        auto* marquer = new QPushButton(QStringLiteral("Marquer traitée"), cadre);
        marquer->setObjectName(QStringLiteral("marquerTraitee"));
        marquer->setFlat(true);
        marquer->setCursor(Qt::PointingHandCursor);
        marquer->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }")
                                   .arg(CouleursApp::nomCss(CouleursApp::secondaire)));
        const QString id = c.id;
        connect(marquer, &QPushButton::clicked, this,
                [this, id] { lancerDetache(_marquerTraitee(id), this); });
        actions->addWidget(marquer);
    }
    rangee->addLayout(actions);
    return cadre;
}

// The id is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the write suspends.
QCoro::Task<> CandidaturesDealerScreen::_marquerTraitee(QString id)
{
    // Fetched before the suspension and held in a local, so nothing after the await needs the
    // screen.
    const auto depot = conteneur().lire(candidaturesDealerRepositoryProvider);
    try {
        co_await depot->marquerTraitee(id);
    } catch (const std::exception&) {
        // Nothing is reported: the badge shows once the list delivers the new status.
    }
}

void CandidaturesDealerScreen::_contacterViaWhatsapp(const QString& whatsapp, const QString& nom)
{
    // A link the platform cannot open is ignored.
    ouvrirLien(lienConversationWhatsapp(whatsapp, messagePreselection(nom)));
}

void CandidaturesDealerScreen::_inviterACompleterEspace(const QString& whatsapp,
                                                        const QString& nom,
                                                        const QString& villePays,
                                                        const QString& activite)
{
    // The completion link is built first because it goes inside the text of the invitation, which
    // is then itself carried by the WhatsApp link.
    const QString lien = lienCompletionProfil(nom, whatsapp, villePays, activite);
    ouvrirLien(lienConversationWhatsapp(whatsapp, messageInvitation(nom, lien)));
}
