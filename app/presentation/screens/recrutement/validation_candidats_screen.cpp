/*
 * Shows the live list of preselected candidates and carries out the decision taken on each one,
 * validation as a dealer or rejection. A stacked layout holds a loading page, a text page and the
 * card list; the candidate subscription moves between them through afficherCandidats and
 * afficherEtat. Cards are built on request by carte, which ties each decision to a detached
 * coroutine. The pass threshold is read separately and the cards are rebuilt when it arrives, so
 * the list does not wait for it. The screen can close while a coroutine is suspended, so each one
 * holds it by QPointer and tests it again before use.
 */
#include "app/presentation/screens/recrutement/validation_candidats_screen.h"

#include <QDialog>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/core/utils/recrutement/validation_candidats.h"
#include "app/presentation/providers/recrutement/candidats_reseau_repository_provider.h"
#include "app/presentation/providers/recrutement/examen_dealer_repository_provider.h"
#include "app/presentation/providers/recrutement/parcours_dealer_repository_provider.h"
#include "app/presentation/screens/recrutement/carte_candidat_preselectionne.h"
#include "app/presentation/screens/recrutement/dialogue_validation_dealer.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

ValidationCandidatsScreen::ValidationCandidatsScreen(Conteneur& conteneur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(&conteneur)
{
    setObjectName(QStringLiteral("validationCandidatsScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Validation des candidats"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    // The first page added to a QStackedLayout becomes the current one, so the loading page shows
    // until the subscription delivers a list or an error.
    m_pages->addWidget(pageChargement(this));
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatListe"), this);
    m_pages->addWidget(m_etat);
    // Rows are identified by candidate id. The data function returns an empty QVariant because the
    // content comes from the widgets built by carte, not from item data.
    m_modele = new ModeleListe<AppCandidatReseau>([](const AppCandidatReseau& c) { return c.id; },
                                                  [](const AppCandidatReseau&, int) { return QVariant(); });
    // The candidate is looked up by row when the card is built, so a rebuilt card shows what the
    // model holds at that moment.
    m_vue = new VueListeCartes(this, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    m_vue->setObjectName(QStringLiteral("listeCandidats"));
    // Parenting the model to the view ties their lifetimes: Qt deletes the model with the view.
    m_modele->setParent(m_vue);
    m_vue->setModel(m_modele);
    m_pages->addWidget(m_vue);

    // Started once m_vue exists, because _chargerSeuil rebuilds the cards through it.
    lancerDetache(_chargerSeuil(this), this);
    // An error moves to the text page; if another list follows, afficherCandidats leaves that page
    // again.
    m_abonnement = conteneur.lire(candidatsReseauRepositoryProvider)
                       ->ecouterCandidats(QStringLiteral("preselectionne"))
                       .ecouter([this](const QList<AppCandidatReseau>& c) { afficherCandidats(c); },
                                [this](std::exception_ptr e) {
                                    afficherEtat(QStringLiteral("Erreur : ") + texteErreur(e));
                                });
}

void ValidationCandidatsScreen::afficherCandidats(const QList<AppCandidatReseau>& candidats)
{
    // Every card, and its read of the attempts, starts again with the list: the model rebuilds the cards
    // of new and changed rows, the others are rebuilt here.
    const QList<AppCandidatReseau> avant = m_modele->lignes();
    // The previous rows had to be copied before this call, which replaces them.
    m_modele->remplacer(candidats);
    // With old rows A, B and new rows A, B changed, C, the model takes care of B and C; only A
    // equals a previous row, so the loop rebuilds A alone. Without it, A would keep its old card
    // and its old attempts.
    for (int rangee = 0; rangee < m_modele->rowCount(); ++rangee)
        if (avant.contains(m_modele->ligne(rangee)))
            m_vue->reconstruireLigne(rangee);
    // Tested after the model is replaced, so no card of the former list remains behind the
    // message.
    if (candidats.isEmpty()) {
        afficherEtat(QStringLiteral("Aucun candidat présélectionné."));
        return;
    }
    m_pages->setCurrentWidget(m_vue);
}

void ValidationCandidatsScreen::afficherEtat(const QString& texte)
{
    m_etat->setText(texte);
    m_pages->setCurrentWidget(m_etat);
}

// The buttons are clicked long after this call, when the list may have been replaced, so the
// closures capture copies of the id, name and code and a QPointer to the screen, not the candidate
// reference.
QWidget* ValidationCandidatsScreen::carte(const AppCandidatReseau& c, QWidget* parent)
{
    const QPointer<ValidationCandidatsScreen> ecran(this);
    const QString id = c.id;
    const QString nom = c.nom;
    // An empty code becomes an absent one, which leaves _ouvrirValidation a single case to test
    // for "no code entered".
    const std::optional<QString> code =
        c.codeParrainageSaisi && !c.codeParrainageSaisi->isEmpty() ? c.codeParrainageSaisi : std::nullopt;
    return new CarteCandidatPreselectionne(
        c, m_seuil, m_conteneur->lire(examenDealerRepositoryProvider),
        [ecran, id, nom, code] { lancerDetache(_ouvrirValidation(ecran, id, nom, code), ecran); },
        [ecran, id, nom] { lancerDetache(_rejeter(ecran, id, nom), ecran); }, parent);
}

// A failed read or an absent value leaves m_seuil at its initial 70. If 60 is read, the cards
// already built against 70 are all rebuilt with 60.
QCoro::Task<> ValidationCandidatsScreen::_chargerSeuil(QPointer<ValidationCandidatsScreen> ecran)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    const std::shared_ptr<ParcoursDealerRepository> depot =
        ecran->m_conteneur->lire(parcoursDealerRepositoryProvider);
    std::optional<double> seuil;
    try {
        seuil = co_await depot->lireSeuilReussite();
    } catch (...) {
        co_return;
    }
    if (!ecran || !seuil)
        co_return;
    ecran->m_seuil = *seuil;
    ecran->m_vue->reconstruireTout();
}

// Runs one validation: read the active actors, suggest a parent, wait for the dialog, write,
// report. The parameters are taken by value because they must outlive the card that was clicked,
// which a list update may rebuild while the dialog is open.
QCoro::Task<> ValidationCandidatsScreen::_ouvrirValidation(QPointer<ValidationCandidatsScreen> ecran,
                                                           QString candidatId,
                                                           QString nom,
                                                           std::optional<QString> code)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    // Both repositories are obtained before the first suspension and held as shared pointers, so
    // the later steps need neither the screen nor the container to reach them.
    const std::shared_ptr<CandidatsReseauRepository> candidats =
        ecran->m_conteneur->lire(candidatsReseauRepositoryProvider);
    const std::shared_ptr<ExamenDealerRepository> examens =
        ecran->m_conteneur->lire(examenDealerRepositoryProvider);
    QList<AppActeurActif> acteurs;
    try {
        acteurs = co_await candidats->lireActeursActifs();
    } catch (...) {
        co_return;
    }
    if (!ecran)
        co_return;
    std::optional<QString> parent;
    QString suggestion;
    // A code that matches an actor preselects that actor as parent; a code without a match only
    // asks for a manual choice; with no code, both the parent and the suggestion stay empty.
    if (code) {
        const std::optional<AppActeurActif> suggere = parentSuggere(acteurs, *code);
        if (suggere)
            parent = suggere->id;
        suggestion = suggere ? QStringLiteral("Parent suggéré automatiquement : ") +
                                   suggere->nom.value_or(QString()) + QLatin1Char('.')
                             : QStringLiteral("Aucun acteur ne correspond à ce code — sélectionnez le parent "
                                              "manuellement.");
    }
    // The dialog is a child of the screen and is destroyed with it, possibly during the wait,
    // hence a QPointer here too.
    QPointer<DialogueValidationDealer> dialogue =
        new DialogueValidationDealer(nom, code, suggestion, acteurs, parent, ecran);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!ecran || !dialogue)
        co_return;
    // The choice is read before the dialog is scheduled for deletion. The deletion comes before
    // the answer is tested, so a cancelled dialog does not linger as a child of the screen.
    const std::optional<QString> parentId = dialogue->parentChoisi();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    QString texte;
    BarreMessage::Genre genre = BarreMessage::Genre::Succes;
    try {
        const Carte resultat = co_await examens->validerCandidatEnDealer(candidatId, parentId);
        // For the name "Awa" and a returned code "D12", the message reads "Awa validé en Dealer
        // (code : D12).".
        texte = nom + QStringLiteral(" validé en Dealer (code : ") +
                resultat.valeur(QStringLiteral("codeParrain")).versTexte() + QStringLiteral(").");
    } catch (...) {
        texte = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
        genre = BarreMessage::Genre::Erreur;
    }
    // Only the message depends on the screen: if it has gone, the outcome is not displayed.
    if (ecran)
        afficherMessage(ecran, texte, genre);
}

// Rejects a candidate after confirmation. The card is not removed here: the model changes only in
// afficherCandidats, when the subscription delivers a new list.
QCoro::Task<> ValidationCandidatsScreen::_rejeter(QPointer<ValidationCandidatsScreen> ecran,
                                                  QString candidatId,
                                                  QString nom)
{
    if (!ecran || !ecran->m_conteneur)
        co_return;
    const std::shared_ptr<CandidatsReseauRepository> depot =
        ecran->m_conteneur->lire(candidatsReseauRepositoryProvider);
    OptionsConfirmation options{.titre = QStringLiteral("Rejeter ") + nom + QStringLiteral(" ?"),
                                .message =
                                    QStringLiteral("Le compte sera désactivé, ses données conservées."),
                                .libelleConfirmer = QStringLiteral("Rejeter"),
                                .destructif = true};
    const bool oui = co_await demanderConfirmation(ecran, std::move(options));
    // A refusal, or a screen closed during the question, ends here before anything is written.
    if (!oui || !ecran)
        co_return;
    // The success text is prepared first and replaced if the write throws, so one call at the end
    // serves both outcomes.
    QString texte = nom + QStringLiteral(" rejeté.");
    BarreMessage::Genre genre = BarreMessage::Genre::Succes;
    try {
        co_await depot->changerStatut(candidatId, QStringLiteral("rejete"));
    } catch (...) {
        texte = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
        genre = BarreMessage::Genre::Erreur;
    }
    if (ecran)
        afficherMessage(ecran, texte, genre);
}
