/*
 * Lists the activity sectors as clickable cards and lets a signed-in user add or edit one through
 * a dialog. The subscription opened by the constructor hands its lists to recevoir(), which stores
 * them and calls afficher(); that method rebuilds the page from m_erreur, m_secteurs and
 * m_enregistrement. A click goes to ouvrirDialogue(), which waits for the answer and passes it to
 * enregistrer(). A save does not touch m_secteurs itself: new content comes in through the
 * subscription.
 */
#include "app/presentation/screens/secteurs_activite_screen.h"

#include <exception>

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/data/repositories/secteur_activite_repository.h"
#include "app/presentation/providers/secteur_activite_repository_provider.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/dialogue_secteur_activite.h"
#include "app/presentation/widgets/badge_actif.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/icones_app.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The values are the page indexes in m_corps, so the constructor inserts the pages in this order:
// PageErreur at 0, PageChargement at 1, PageListe at 2.
enum Page { PageErreur, PageChargement, PageListe };

// The seeding runs without being awaited; its failure is logged, not shown.
QCoro::Task<> semerSansAttendre(std::shared_ptr<SecteurActiviteRepository> depot, QString uid)
{
    // Both parameters are taken by value: the coroutine frame holds the repository and the user id
    // for as long as the write runs.
    co_await depot->preRemplirSecteursDepart(uid);
}

QProgressBar* barreIndeterminee(const QString& nom, QWidget* parent)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(nom);
    // Equal bounds of 0 turn the bar into Qt's busy indicator, which has no percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    return barre;
}

} // namespace

SecteursActiviteScreen::SecteursActiviteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_depot(conteneur.lire(secteurActiviteRepositoryProvider))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Secteurs d'activité"), this);
    m_ajouter =
        new QPushButton(iconeApp(QStringLiteral("plus"), QColor(CouleursApp::surface)), QString(), barre);
    m_ajouter->setObjectName(QStringLiteral("ajouter"));
    m_ajouter->setFlat(true);
    m_ajouter->setToolTip(QStringLiteral("Nouveau secteur"));
    barre->layout()->addWidget(m_ajouter);
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        if (peutModifier())
            lancerDetache(ouvrirDialogue(std::nullopt), this);
    });
    disposition->addWidget(barre);

    m_corps = new QStackedWidget(this);
    m_texteErreur = new QLabel(m_corps);
    m_texteErreur->setObjectName(QStringLiteral("erreur"));
    m_texteErreur->setAlignment(Qt::AlignCenter);
    m_texteErreur->setWordWrap(true);
    appliquerStyleTexte(m_texteErreur,
                        AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    m_corps->insertWidget(PageErreur, m_texteErreur);

    auto* chargement = new QWidget(m_corps);
    auto* centre = new QVBoxLayout(chargement);
    centre->addStretch(1);
    centre->addWidget(barreIndeterminee(QStringLiteral("chargement"), chargement), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_corps->insertWidget(PageChargement, chargement);

    auto* liste = new QWidget(m_corps);
    auto* dispositionListe = new QVBoxLayout(liste);
    dispositionListe->setContentsMargins(0, 0, 0, 0);
    m_barreEnregistrement = barreIndeterminee(QStringLiteral("enregistrementEnCours"), liste);
    m_barreEnregistrement->setMaximumHeight(4);
    dispositionListe->addWidget(m_barreEnregistrement);
    auto* defilement = new QScrollArea(liste);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    m_cartes = new QVBoxLayout(contenu);
    m_cartes->setContentsMargins(16, 16, 16, 16);
    m_cartes->setSpacing(8);
    // This stretch stays the last item: the cards are inserted before it, and it packs them at the
    // top when they are few.
    m_cartes->addStretch(1);
    defilement->setWidget(contenu);
    dispositionListe->addWidget(defilement, 1);
    m_corps->insertWidget(PageListe, liste);
    disposition->addWidget(m_corps, 1);

    partie([this](Lecteur& l) {
        // A state without a value and a signed-out user both give an empty uid: the list is still
        // listened to, but peutModifier() is false.
        const auto utilisateur = l.watch(authStateProvider).valeur().value_or(std::nullopt);
        const std::optional<QString> uid =
            utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
        // The referential is read as the signed-in user: a change of user listens again.
        if (uid != m_uid || !m_abonnement.actif()) {
            // Stored before listening, so that a list delivered from here on is displayed with the
            // new user's right to edit.
            m_uid = uid;
            m_abonnement = m_depot->ecouterSecteurs().ecouter(
                [this](const QList<AppSecteurActivite>& secteurs) { recevoir(secteurs); },
                [](std::exception_ptr) {});
        }
        // The seeding starts once per screen, with the first user known. The flag is raised before
        // the launch, so a later run of this block, after a change of user for instance, does not
        // start a second one.
        if (m_uid && !m_semisLance) {
            m_semisLance = true;
            lancerDetache(semerSansAttendre(m_depot, *m_uid), this);
        }
        afficher();
    });
}

DialogueSecteurActivite* SecteursActiviteScreen::dialogue() const
{
    return m_dialogue;
}

// One save at a time, and only for a signed-in user. This is also what makes the dereference of
// m_uid in enregistrer() valid.
bool SecteursActiviteScreen::peutModifier() const
{
    return m_uid.has_value() && !m_enregistrement;
}

void SecteursActiviteScreen::recevoir(const QList<AppSecteurActivite>& secteurs)
{
    m_secteurs = secteurs;
    afficher();
}

// Chooses the page by priority: an error hides the list, even one received since, until the next
// save clears m_erreur; then an empty list shows the indicator; otherwise the cards are rebuilt
// from scratch. The add button is updated first because it sits in the bar, outside the pages, and
// must follow the state on all of them.
void SecteursActiviteScreen::afficher()
{
    m_ajouter->setEnabled(peutModifier());
    if (m_erreur) {
        m_texteErreur->setText(*m_erreur);
        m_corps->setCurrentIndex(PageErreur);
        return;
    }
    if (m_secteurs.isEmpty()) {
        m_corps->setCurrentIndex(PageChargement);
        return;
    }
    m_barreEnregistrement->setVisible(m_enregistrement);
    // Stops at one item to keep the final stretch. takeAt() only detaches the layout item, so the
    // card and the item are deleted separately.
    while (m_cartes->count() > 1) {
        QLayoutItem* element = m_cartes->takeAt(0);
        delete element->widget();
        delete element;
    }
    for (qsizetype i = 0; i < m_secteurs.size(); ++i) {
        const AppSecteurActivite secteur = m_secteurs[i];
        auto* carte = new QPushButton(m_cartes->parentWidget());
        carte->setObjectName(QStringLiteral("carteSecteur"));
        carte->setMinimumHeight(56);
        carte->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(CouleursApp::nomCss(CouleursApp::surface), CouleursApp::nomCss(CouleursApp::fond)));
        auto* ligne = new QHBoxLayout(carte);
        ligne->setContentsMargins(16, 8, 16, 8);
        auto* nom = new QLabel(secteur.nom, carte);
        nom->setObjectName(QStringLiteral("nomSecteur"));
        // The label and the badge cover the card; letting the mouse through them makes a click
        // anywhere reach the button.
        nom->setAttribute(Qt::WA_TransparentForMouseEvents);
        appliquerStyleTexte(nom, AppTextStyles::sousTitre());
        ligne->addWidget(nom, 1);
        auto* badge = new BadgeActif(secteur.actif, carte);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        ligne->addWidget(badge);
        // The sector is captured by value and copied again into the coroutine, so the dialog is
        // not affected when a new list replaces m_secteurs and deletes this card.
        connect(carte, &QPushButton::clicked, this, [this, secteur] {
            if (peutModifier())
                lancerDetache(ouvrirDialogue(secteur), this);
        });
        m_cartes->insertWidget(static_cast<int>(i), carte);
    }
    m_corps->setCurrentIndex(PageListe);
}

// Opens the dialog for a sector, or for a new one when the argument is empty, and waits without
// blocking the event loop. A second call while a dialog is open returns at once.
QCoro::Task<> SecteursActiviteScreen::ouvrirDialogue(std::optional<AppSecteurActivite> secteur)
{
    if (m_dialogue)
        co_return;
    QPointer<SecteursActiviteScreen> moi(this);
    QPointer<DialogueSecteurActivite> dialogue = new DialogueSecteurActivite(secteur, this);
    m_dialogue = dialogue;
    dialogue->open();
    // The dialog is a child of the screen, so both may be gone when this wait ends; hence the two
    // guarded pointers tested next.
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    if (!moi || !dialogue)
        co_return;
    // The fields are copied before the dialog is released, since the save outlasts it.
    const QString nom = dialogue->nom();
    const QString statut = dialogue->statut();
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat == QDialog::Accepted && peutModifier())
        co_await enregistrer(secteur, nom, statut);
}

// Needs a signed-in user: ouvrirDialogue() tests peutModifier() again just before the call,
// because the user may have changed while the dialog was open.
QCoro::Task<>
SecteursActiviteScreen::enregistrer(std::optional<AppSecteurActivite> secteur, QString nom, QString statut)
{
    QPointer<SecteursActiviteScreen> moi(this);
    // A local copy keeps the repository alive if the screen is destroyed during the write.
    const std::shared_ptr<SecteurActiviteRepository> depot = m_depot;
    const QString uid = *m_uid;
    m_enregistrement = true;
    // Clearing the previous error lets afficher() return to the list, with the saving bar visible
    // and editing blocked.
    m_erreur.reset();
    afficher();
    std::exception_ptr echec;
    try {
        if (secteur)
            co_await depot->modifierSecteur(uid, secteur->id, nom, statut);
        else
            co_await depot->creerSecteur(uid, nom, statut);
    } catch (...) {
        // The failure is kept rather than handled here, so that success and failure both pass the
        // test of moi before any member is touched.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
    // Lowered on failure too, before afficher(), otherwise editing would stay blocked.
    m_enregistrement = false;
    afficher();
}
