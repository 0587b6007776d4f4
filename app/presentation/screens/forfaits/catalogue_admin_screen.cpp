/*
 * Draws an administrators' catalogue whose element type is left to the derived class through
 * elements, ouvrirDialogue and supprimerElement. A stack shows loading, an access message or the
 * list, and construire picks among them from the profile and the signed-in user. Card taps and the
 * add button open the derived dialog, which comes back through enregistrerSaisie. Saves and
 * deletions both end in executer, which shows the progress bar and turns a failure into the red
 * message. The derived constructor must call suivre, or nothing is ever loaded.
 */
#include "app/presentation/screens/forfaits/catalogue_admin_screen.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The values are stack indexes, so they must follow the order in which the constructor adds the
// pages: 0 loading, 1 message, 2 content.
enum Page { chargement, message, contenu };
} // namespace

CatalogueAdminScreen::CatalogueAdminScreen(Conteneur& conteneur,
                                           const QString& titre,
                                           const QString& texteVide,
                                           QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(titre, this));
    m_pages = new QStackedWidget(this);
    colonne->addWidget(m_pages, 1);
    m_pages->addWidget(pageChargement(m_pages));
    m_message = texteCentreEcran(QString(), QStringLiteral("accesRestreint"), m_pages);
    m_pages->addWidget(m_message);

    auto* page = new QWidget(m_pages);
    auto* disposition = new QVBoxLayout(page);
    disposition->setContentsMargins(16, 16, 16, 0);
    m_erreur = texteEcran(QString(), QStringLiteral("erreurCatalogue"),
                          AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), page);
    m_erreur->hide();
    disposition->addWidget(m_erreur);
    m_occupation = new QProgressBar(page);
    m_occupation->setObjectName(QStringLiteral("occupation"));
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    m_occupation->setRange(0, 0);
    m_occupation->setTextVisible(false);
    m_occupation->setFixedHeight(4);
    m_occupation->hide();
    disposition->addWidget(m_occupation);
    m_vide = texteCentreEcran(texteVide, QStringLiteral("aucunElement"), page);
    disposition->addWidget(m_vide, 1);
    // Rows are identified by the element's id. The model exposes only the name as a role; the
    // cards take the full element from the row.
    m_modele =
        new ModeleListe<ElementCatalogue>([](const ElementCatalogue& e) { return e.id; },
                                          [](const ElementCatalogue& e, int role) {
                                              return role == Qt::DisplayRole ? QVariant(e.nom) : QVariant();
                                          },
                                          this);
    m_liste = new VueListeCartes(page, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    m_liste->setObjectName(QStringLiteral("listeCatalogue"));
    m_liste->setModel(m_modele);
    disposition->addWidget(m_liste, 1);
    m_pages->addWidget(page);

    // The button belongs to the screen and not to the layout, so resizeEvent has to position it.
    m_ajouter = boutonAjoutFlottant(QStringLiteral("ajouterElement"), QStringLiteral("Ajouter"), this);
    connect(m_ajouter, &QPushButton::clicked, this, [this] { ajouter(); });
}

// Kept out of the constructor because construire calls the virtual elements, which cannot reach
// the derived class while the base is still being built.
void CatalogueAdminScreen::suivre()
{
    partie([this](Lecteur& l) { construire(l); });
}

CatalogueAdminScreen::~CatalogueAdminScreen() = default;

void CatalogueAdminScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
    // Puts the button above the page stack, which covers the same area.
    m_ajouter->raise();
}

// Settles access first and the list second. The derived list is not watched until the profile is
// accepted and a user is known.
void CatalogueAdminScreen::construire(Lecteur& l)
{
    const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
    // The user is read and not watched: the profile and the list are what make this run again.
    const std::optional<UtilisateurCloud> utilisateur = l.read(firebaseAuthProvider)->utilisateurActuel();
    m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    // Set before the early returns, so that ajouter also sees a loss of access.
    m_administrateur = acces.etat == AccesOperateur::Etat::Operateur;
    if (acces.etat == AccesOperateur::Etat::Chargement) {
        m_pages->setCurrentIndex(Page::chargement);
        return;
    }
    if (acces.refuse()) {
        m_message->setText(acces.message);
        m_pages->setCurrentIndex(Page::message);
        return;
    }
    // An accepted profile without a signed-in user stays on the loading page, since the dialogs
    // need a uid to record as author.
    if (!m_uid) {
        m_pages->setCurrentIndex(Page::chargement);
        return;
    }
    const EtatAsync<QList<ElementCatalogue>> liste = elements(l);
    // A list without a value is treated as empty and shows the empty text.
    const QList<ElementCatalogue> lignes = liste.valeur().value_or(QList<ElementCatalogue>());
    m_modele->remplacer(lignes);
    // Exactly one of the two is visible, and it takes the free height.
    m_vide->setVisible(lignes.isEmpty());
    m_liste->setVisible(!lignes.isEmpty());
    m_pages->setCurrentIndex(Page::contenu);
}

QWidget* CatalogueAdminScreen::carte(const ElementCatalogue& e, QWidget* parent)
{
    const QString nom = QStringLiteral("element_") + e.id;
    // Only the id is captured, not the element, so the dialog can look up the current version when
    // it opens. The optional type is what ouvrirDialogue expects, where no id means a creation.
    const std::optional<QString> id = e.id;
    auto* cadre = new CarteCliquable(
        [this, id] {
            if (m_uid)
                lancerDetache(ouvrirDialogue(*m_uid, id), this);
        },
        parent);
    cadre->setObjectName(nom);
    // The selector uses the card's own name, which keeps the white background off the widgets
    // inside it.
    cadre->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 8px; }").arg(nom));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(e.nom, QStringLiteral("titre"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Bold), cadre));
    // The price is rounded to a whole number for display, halves away from zero: 499.5 shows as
    // 500 and 1250.4 as 1250.
    textes->addWidget(
        texteEcran(QStringLiteral("Tarif : %1 crédits Talvo").arg(std::llround(e.tarif.versReel())),
                   QStringLiteral("tarif"), AppTextStyles::texteLeger(), cadre));
    rangee->addLayout(textes, 1);
    rangee->addWidget(pastilleCarte(e.actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"),
                                    QStringLiteral("statut"),
                                    e.actif ? CouleursApp::succes : CouleursApp::erreur, cadre),
                      0, Qt::AlignVCenter);
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), cadre);
    supprimer->setObjectName(QStringLiteral("supprimer"));
    supprimer->setFlat(true);
    supprimer->setCursor(Qt::PointingHandCursor);
    supprimer->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }")
                                 .arg(CouleursApp::nomCss(CouleursApp::erreur)));
    // The explicit this-> is needed because the local button hides the method. The element is
    // copied, as the reference may not outlive this call.
    connect(supprimer, &QPushButton::clicked, this, [this, e] { lancerDetache(this->supprimer(e), this); });
    rangee->addWidget(supprimer, 0, Qt::AlignVCenter);
    return cadre;
}

// The button floats over all the pages of the stack, so a click during loading or after a refusal
// ends here with nothing done. The user is read at the click, not taken from m_uid.
void CatalogueAdminScreen::ajouter()
{
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    if (m_administrateur && utilisateur)
        lancerDetache(ouvrirDialogue(utilisateur->uid, std::nullopt), this);
}

QCoro::Task<> CatalogueAdminScreen::supprimer(ElementCatalogue element)
{
    QPointer<CatalogueAdminScreen> moi(this);
    OptionsConfirmation options{.titre = QStringLiteral("Supprimer \"%1\" ?").arg(element.nom),
                                .message = QStringLiteral("Supprimer \"%1\" ?").arg(element.nom),
                                .libelleConfirmer = QStringLiteral("Supprimer"),
                                .libelleAnnuler = QStringLiteral("Non"),
                                .destructif = true};
    QCoro::Task<bool> confirmation = demanderConfirmation(this, std::move(options));
    const bool confirme = co_await std::move(confirmation);
    // The screen may have closed during the question, so the pointer is tested before anything
    // else is used.
    if (!moi || !confirme)
        co_return;
    const QString id = element.id;
    // No prefix, and the "Exception: " marker is stripped, so a failed deletion shows the bare
    // reason.
    QCoro::Task<> operation = executer([this, id] { return supprimerElement(id); }, QString(), true);
    co_await std::move(operation);
}

// Runs the dialog and then hands the entry to the derived class's callback. A cancelled dialog
// gives no entry and writes nothing.
QCoro::Task<>
CatalogueAdminScreen::enregistrerSaisie(OptionsDialogueCatalogue options,
                                        VerificationCatalogue verification,
                                        std::function<QCoro::Task<>(SaisieElementCatalogue saisie)> ecrire)
{
    QPointer<CatalogueAdminScreen> moi(this);
    QCoro::Task<std::optional<SaisieElementCatalogue>> dialogue =
        demanderElementCatalogue(this, std::move(options), std::move(verification));
    const std::optional<SaisieElementCatalogue> saisie = co_await std::move(dialogue);
    if (!moi || !saisie)
        co_return;
    // The closure owns copies of the callback and the entry, so neither depends on this method's
    // locals. A failed save is prefixed with "Erreur : " and keeps its full text.
    QCoro::Task<> enregistrement =
        executer([ecrire, saisie = *saisie] { return ecrire(saisie); }, QStringLiteral("Erreur : "), false);
    co_await std::move(enregistrement);
}

// Runs one write under the progress bar and never lets its exception out. The operation is held in
// this coroutine's frame until the end, which matters when it is itself a coroutine lambda: its
// captures live in the closure and are still read after it resumes.
QCoro::Task<>
CatalogueAdminScreen::executer(std::function<QCoro::Task<>()> operation, QString prefixe, bool sansException)
{
    QPointer<CatalogueAdminScreen> moi(this);
    definirOccupe(true);
    std::exception_ptr echec;
    try {
        QCoro::Task<> appel = operation();
        co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    // If the screen was destroyed during the write, the failure goes unreported, since the label
    // and the bar went with it.
    if (!moi)
        co_return;
    if (echec) {
        QString texte = descriptionEchec(echec);
        const QLatin1String exception("Exception: ");
        // Removes the first marker, wherever it stands. "Exception: refus" becomes "refus" for a
        // deletion, while a save shows "Erreur : Exception: refus".
        if (const qsizetype debut = texte.indexOf(exception); sansException && debut >= 0)
            texte.remove(debut, exception.size());
        definirMessage(m_erreur, prefixe + texte);
    }
    definirOccupe(false);
}

// Drives the bar above the list and nothing else; no field records that a write is pending.
void CatalogueAdminScreen::definirOccupe(bool occupe)
{
    m_occupation->setVisible(occupe);
}
