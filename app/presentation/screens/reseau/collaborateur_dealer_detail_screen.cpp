/*
 * Shows one collaborator's record and lets the dealer change the envelope, switch the status or
 * read the envelope's history. The screen works on its own copy, m_collaborateur, and afficher
 * rebuilds the whole body from the members after each change of state. The three changes first ask
 * the user, then wrap the repository call in an Operation that _executer runs under the m_occupe
 * lock, merging the reply into the copy. The history follows a separate path with its own flag,
 * error and result. Code that uses members after a wait first checks that the screen still exists.
 */
#include "app/presentation/screens/reseau/collaborateur_dealer_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/core/utils/texte/date_courte_collaborateur.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/reseau/collaborateurs_dealer_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/reseau/dialogue_montant.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "app/presentation/widgets/reseau/pastille_statut_collaborateur.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

const QString erreurGenerique = QStringLiteral("Une erreur est survenue. Réessayez.");

QString montant(qint64 valeur)
{
    return formaterMontantEntier(double(valeur));
}

QString libelleType(const QString& type)
{
    if (type == QLatin1String("creation"))
        return QStringLiteral("Création");
    if (type == QLatin1String("ajout"))
        return QStringLiteral("Ajout");
    if (type == QLatin1String("remise_a_valeur"))
        return QStringLiteral("Remise à valeur");
    // An unknown type is shown as received, so a new kind of entry still appears in the history.
    return type;
}

QLabel* message(const QString& texte, const QString& nom, QRgb couleur, QWidget* parent)
{
    QLabel* l =
        texteEcran(texte, nom, AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(couleur)), parent);
    l->setWordWrap(true);
    return l;
}

using ReponseOperation = CollaborateurDealerDetailScreen::ReponseOperation;

// The parameters are taken by value because the coroutine keeps them in its frame across the wait,
// when the caller's variables may be gone.
QCoro::Task<ReponseOperation> modifierEnveloppe(std::shared_ptr<CollaborateurDealerRepository> depot,
                                                QString id,
                                                QString mode,
                                                qint64 valeur)
{
    // The message and the copy use the remainder returned by the repository, not a sum made here.
    // The empty status in the reply tells _executer that this operation did not touch it.
    const qint64 reste = co_await depot->modifierEnveloppe(id, mode, valeur);
    co_return ReponseOperation{QStringLiteral("Enveloppe restante : ") + montant(reste) + QLatin1Char('.'),
                               std::nullopt, reste};
}

QCoro::Task<ReponseOperation>
changerStatut(std::shared_ptr<CollaborateurDealerRepository> depot, QString id, QString cible)
{
    // The message follows the status that came back, not the one requested: "actif" reads as
    // reactivated and anything else as deactivated.
    const QString statut = co_await depot->changerStatut(id, cible);
    co_return ReponseOperation{statut == QLatin1String("actif") ? QStringLiteral("Collaborateur réactivé.")
                                                                : QStringLiteral("Collaborateur désactivé."),
                               statut, std::nullopt};
}

} // namespace

CollaborateurDealerDetailScreen::CollaborateurDealerDetailScreen(
    Conteneur& conteneur, std::optional<AppCollaborateurDealer> collaborateur, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_collaborateur(std::move(collaborateur))
{
    setObjectName(QStringLiteral("collaborateurDealerDetailScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // The bar sits outside m_zoneCorps, so it stays in place while the body under it is rebuilt.
    colonne->addWidget(new BarreApplication(QStringLiteral("Collaborateur"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    afficher();
}

// Nothing watches the members, so each method that changes what corps() reads has to call this
// afterwards for the change to show.
void CollaborateurDealerDetailScreen::afficher()
{
    remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
}

// Builds a complete body from the current members and changes none of them. The state that must
// survive a rebuild, such as messages and the loaded history, therefore lives in the members and
// not in the widgets.
QWidget* CollaborateurDealerDetailScreen::corps()
{
    // Without a record there is nothing to act on, so the page offers only the way back to the
    // list.
    if (!m_collaborateur) {
        auto* page = new QWidget(this);
        auto* colonne = new QVBoxLayout(page);
        colonne->addStretch(1);
        colonne->addWidget(
            texteCentreEcran(QStringLiteral("Ce collaborateur n'est plus affiché. Revenez à la liste."),
                             QStringLiteral("collaborateurAbsent"), page));
        auto* retour = new PrimaryButton(
            QStringLiteral("Retour à la liste"),
            [this] {
                remplacer(*m_conteneur.lire(appRouterProvider), QStringLiteral("/reseau/collaborateurs"));
            },
            page);
        retour->setObjectName(QStringLiteral("retourListe"));
        colonne->addWidget(retour, 0, Qt::AlignHCenter);
        colonne->addStretch(1);
        return page;
    }
    // This reference serves only while the body is being built. The button actions capture this
    // and read m_collaborateur again when clicked, since a successful operation assigns a new
    // record to it.
    const AppCollaborateurDealer& c = *m_collaborateur;
    const ColonneDefilante zone = colonneDefilante(this, 24, 12);
    QWidget* p = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;

    QFrame* fiche = carteDette(QStringLiteral("ficheCollaborateur"), p);
    auto* lignes = qobject_cast<QVBoxLayout*>(fiche->layout());
    auto* entete = new QHBoxLayout;
    entete->addWidget(texteEcran(c.nom, QStringLiteral("nomCollaborateur"), AppTextStyles::titre(), fiche));
    entete->addWidget(new PastilleStatutCollaborateur(c.estActif(), fiche));
    entete->addStretch(1);
    lignes->addLayout(entete);
    ajouterLigneDetail(lignes, QStringLiteral("E-mail"), c.email, QStringLiteral("email"));
    ajouterLigneDetail(lignes, QStringLiteral("Téléphone"), c.telephone.value_or(QStringLiteral("—")),
                       QStringLiteral("telephone"));
    ajouterLigneDetail(lignes, QStringLiteral("Enveloppe restante"), montant(c.enveloppeRestante),
                       QStringLiteral("enveloppe"));
    ajouterLigneDetail(lignes, QStringLiteral("Total distribué"), montant(c.totalDistribue),
                       QStringLiteral("distribue"));
    ajouterLigneDetail(lignes, QStringLiteral("Opérations"), QString::number(c.nbOperations),
                       QStringLiteral("operations"));
    ajouterLigneDetail(lignes, QStringLiteral("Dernière distribution"),
                       formaterDateCourteCollaborateur(c.derniereDistribution),
                       QStringLiteral("derniereDistribution"));
    ajouterLigneDetail(lignes, QStringLiteral("Créé le"), formaterDateHeure(c.dateCreation),
                       QStringLiteral("dateCreation"));
    colonne->addWidget(fiche);
    // _executer clears both messages at its start and sets one at its end, so at most one of them
    // shows.
    if (m_info)
        colonne->addWidget(message(*m_info, QStringLiteral("messageInfo"), CouleursApp::secondaire, p));
    if (m_erreur)
        colonne->addWidget(message(*m_erreur, QStringLiteral("messageErreur"), CouleursApp::erreur, p));

    auto* ajouter = new PrimaryButton(
        QStringLiteral("Ajouter à l'enveloppe"), [this] { lancerDetache(_ajouter(), this); }, p);
    ajouter->setObjectName(QStringLiteral("ajouterEnveloppe"));
    auto* fixer = new SecondaryButton(
        QStringLiteral("Fixer l'enveloppe"), [this] { lancerDetache(_fixer(), this); }, p);
    fixer->setObjectName(QStringLiteral("fixerEnveloppe"));
    // The label uses the same test on statut as _changerStatut, so the text on the button and the
    // change it starts agree.
    auto* statut = new SecondaryButton(
        c.statut == QLatin1String("actif") ? QStringLiteral("Désactiver") : QStringLiteral("Réactiver"),
        [this] { lancerDetache(_changerStatut(), this); }, p);
    statut->setObjectName(QStringLiteral("changerStatut"));
    auto* historique = new SecondaryButton(
        QStringLiteral("Voir l'historique"), [this] { lancerDetache(_voirHistorique(), this); }, p);
    historique->setObjectName(QStringLiteral("voirHistorique"));
    // The casts give the four buttons the common type that the braced list needs.
    for (BoutonApp* b : {static_cast<BoutonApp*>(ajouter), static_cast<BoutonApp*>(fixer),
                         static_cast<BoutonApp*>(statut), static_cast<BoutonApp*>(historique)}) {
        b->setEnabled(!m_occupe);
        colonne->addWidget(b);
    }
    // This replaces the value set in the loop: the history button is also disabled while its own
    // load runs, whereas the other three stay usable then.
    historique->setEnabled(!m_occupe && !m_historiqueEnChargement);

    // The order decides what shows when several members are set. A load in progress hides an older
    // list, and a failed reload shows its error in place of that list, which stays in
    // m_historique.
    if (m_historiqueEnChargement) {
        colonne->addWidget(indicateurProgression(p, QStringLiteral("chargementHistorique")), 0,
                           Qt::AlignHCenter);
    } else if (m_erreurHistorique) {
        colonne->addWidget(
            message(*m_erreurHistorique, QStringLiteral("erreurHistorique"), CouleursApp::erreur, p));
    } else if (m_historique) {
        QFrame* bloc = carteDette(QStringLiteral("historiqueEnveloppe"), p);
        auto* lignesHistorique = qobject_cast<QVBoxLayout*>(bloc->layout());
        // An empty list means the history was read and holds nothing, which gets its own text. An
        // unset m_historique means it was never read, and then no card is added.
        if (m_historique->isEmpty()) {
            ajouterLigneTexte(lignesHistorique, QStringLiteral("Aucun historique."),
                              QStringLiteral("aucunHistorique"));
        } else {
            // The 20 in this title is fixed text: the loop below shows each line the repository
            // returned and does no counting.
            lignesHistorique->addWidget(
                texteEcran(QStringLiteral("Historique de l'enveloppe (20 dernières lignes)"),
                           QStringLiteral("titreHistorique"),
                           AppTextStyles::texteCourant().avecGraisse(QFont::Bold), bloc));
            for (const AppLigneHistoriqueEnveloppe& h : *m_historique) {
                lignesHistorique->addWidget(
                    texteEcran(libelleType(h.type), QStringLiteral("typeHistorique"),
                               AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), bloc));
                // An entry that goes from 500 to 700 reads "500 → 700", amounts formatted, with
                // its date on the next line. One without an old value reads "— → 500".
                ajouterLigneTexte(lignesHistorique,
                                  (h.ancienneValeur ? montant(*h.ancienneValeur) : QStringLiteral("—")) +
                                      QStringLiteral(" → ") + montant(h.nouvelleValeur) + QLatin1Char('\n') +
                                      formaterDateHeure(h.date),
                                  QStringLiteral("ligneHistorique"));
            }
        }
        colonne->addWidget(bloc);
    }
    colonne->addStretch(1);
    return zone.zone;
}

// Common path of the three changes: it locks the screen, runs the operation, then unlocks and
// shows either the reply or the error. Callers pass only the repository call, so the lock and the
// error handling stay in one place.
QCoro::Task<> CollaborateurDealerDetailScreen::_executer(Operation operation)
{
    if (m_occupe || !m_collaborateur)
        co_return;
    // The lock is set before the first wait, so another click handled meanwhile is stopped by the
    // test above. Redrawing at once disables the buttons and removes the messages of the previous
    // operation.
    m_occupe = true;
    m_info.reset();
    m_erreur.reset();
    afficher();
    QPointer<CollaborateurDealerDetailScreen> moi(this);
    Conteneur* conteneur = &m_conteneur;
    std::optional<ReponseOperation> reussite;
    std::optional<QString> echec;
    try {
        std::shared_ptr<CollaborateurDealerRepository> depot =
            conteneur->lire(collaborateurDealerRepositoryProvider);
        // The operation is a parameter held by value, so it and its captures live in this
        // coroutine's frame for the whole wait.
        reussite = co_await operation(std::move(depot));
    } catch (const CollaborateurDealerException& e) {
        // Only the repository's own exception carries a text meant for display; any other failure
        // gets the general message.
        echec = e.message();
    } catch (...) {
        echec = erreurGenerique;
    }
    // The wait may outlast the screen, and everything below writes to members.
    if (!moi)
        co_return;
    m_occupe = false;
    if (reussite) {
        // Raised only on success, because a failed call gives the list nothing new to read.
        conteneur->ecrire(collaborateursDealerAActualiserProvider, true);
        // The reply fills only the field its operation concerns. After an addition that leaves
        // 700, statut is empty and enveloppeRestante is 700; after a status change it is the other
        // way round.
        m_collaborateur = m_collaborateur->copieAvec(reussite->statut, reussite->enveloppeRestante);
        m_info = reussite->message;
    } else {
        m_erreur = echec;
    }
    afficher();
}

QCoro::Task<> CollaborateurDealerDetailScreen::_ajouter()
{
    // Tested here so that no dialog opens during an operation. _executer tests again, since
    // another operation may have started while the dialog was open.
    if (m_occupe || !m_collaborateur)
        co_return;
    QPointer<CollaborateurDealerDetailScreen> moi(this);
    QCoro::Task<std::optional<qint64>> dialogue = demanderMontant(
        this, QStringLiteral("Ajouter à l'enveloppe"), QStringLiteral("Montant à ajouter"), 1);
    const std::optional<qint64> ajout = co_await std::move(dialogue);
    // An empty result means the dialog gave no amount, and the method ends without touching the
    // state.
    if (!moi || !ajout || !m_collaborateur)
        co_return;
    const QString id = m_collaborateur->id;
    const qint64 valeur = *ajout;
    // The lambda holds copies of the identifier and the amount and not this, so the call does not
    // depend on the screen while it runs.
    Operation operation = [id, valeur](std::shared_ptr<CollaborateurDealerRepository> depot) {
        return modifierEnveloppe(std::move(depot), id, QStringLiteral("ajouter"), valeur);
    };
    co_await _executer(std::move(operation));
}

// Asks for the amount, then for a confirmation that quotes it, because this mode replaces the
// remainder instead of adding to it. With 500 left, entering 200 here requests a remainder of 200,
// while the same entry in _ajouter requests 200 more.
QCoro::Task<> CollaborateurDealerDetailScreen::_fixer()
{
    if (m_occupe || !m_collaborateur)
        co_return;
    QPointer<CollaborateurDealerDetailScreen> moi(this);
    const QString titre = QStringLiteral("Fixer l'enveloppe");
    QCoro::Task<std::optional<qint64>> dialogue =
        demanderMontant(this, titre, QStringLiteral("Nouvelle enveloppe restante"), 0);
    const std::optional<qint64> nouvelle = co_await std::move(dialogue);
    // The screen has to be checked after each of the two dialogs: _confirmer is called on this
    // object, so it may run only if the first wait left the screen alive.
    if (!moi || !nouvelle)
        co_return;
    const QString texte =
        QStringLiteral("L'enveloppe restante sera remplacée par ") + montant(*nouvelle) + QLatin1Char('.');
    QCoro::Task<bool> confirmation = _confirmer(titre, texte);
    const bool confirme = co_await std::move(confirmation);
    if (!moi || !confirme || !m_collaborateur)
        co_return;
    const QString id = m_collaborateur->id;
    const qint64 valeur = *nouvelle;
    Operation operation = [id, valeur](std::shared_ptr<CollaborateurDealerRepository> depot) {
        return modifierEnveloppe(std::move(depot), id, QStringLiteral("fixer"), valeur);
    };
    co_await _executer(std::move(operation));
}

QCoro::Task<> CollaborateurDealerDetailScreen::_changerStatut()
{
    if (m_occupe || !m_collaborateur)
        co_return;
    QPointer<CollaborateurDealerDetailScreen> moi(this);
    // The target is fixed before the confirmation, so the request matches the text the user
    // accepted even if the record changes meanwhile. Any status other than "actif" leads to a
    // reactivation.
    const bool desactiver = m_collaborateur->statut == QLatin1String("actif");
    const QString cible = desactiver ? QStringLiteral("inactif") : QStringLiteral("actif");
    const QString titre = desactiver ? QStringLiteral("Désactiver le collaborateur")
                                     : QStringLiteral("Réactiver le collaborateur");
    const QString texte =
        m_collaborateur->nom +
        (desactiver ? QStringLiteral(" ne pourra plus distribuer de Crédit Talvo.")
                    : QStringLiteral(" pourra de nouveau distribuer, dans la limite de son enveloppe."));
    QCoro::Task<bool> confirmation = _confirmer(titre, texte);
    const bool confirme = co_await std::move(confirmation);
    if (!moi || !confirme || !m_collaborateur)
        co_return;
    const QString id = m_collaborateur->id;
    Operation operation = [id, cible](std::shared_ptr<CollaborateurDealerRepository> depot) {
        return changerStatut(std::move(depot), id, cible);
    };
    co_await _executer(std::move(operation));
}

// Wraps the confirmation dialog for _fixer and _changerStatut. It touches no member after its
// wait, so checking that the screen still exists is left to the caller.
QCoro::Task<bool> CollaborateurDealerDetailScreen::_confirmer(QString titre, QString texte)
{
    OptionsConfirmation options;
    options.titre = std::move(titre);
    options.message = std::move(texte);
    QCoro::Task<bool> confirmation = demanderConfirmation(this, std::move(options));
    co_return co_await std::move(confirmation);
}

QCoro::Task<> CollaborateurDealerDetailScreen::_voirHistorique()
{
    // The history is read with the signed-in user's uid as well as the collaborator's identifier.
    // Without a user the method returns before it changes any state.
    const std::optional<UtilisateurCloud> utilisateur =
        m_conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!m_collaborateur || !utilisateur || m_historiqueEnChargement)
        co_return;
    // This flag is separate from m_occupe, so a change can be started while the history loads.
    // Each path then updates its own members and redraws.
    m_historiqueEnChargement = true;
    m_erreurHistorique.reset();
    afficher();
    QPointer<CollaborateurDealerDetailScreen> moi(this);
    const QString id = m_collaborateur->id;
    std::optional<QList<AppLigneHistoriqueEnveloppe>> lignes;
    // Any failure leaves lignes unset, and that is the only sign of it used below. An empty list
    // is a success and ends in the "Aucun historique." text.
    try {
        const std::shared_ptr<CollaborateurDealerRepository> depot =
            m_conteneur.lire(collaborateurDealerRepositoryProvider);
        lignes = co_await depot->historique(id, utilisateur->uid);
    } catch (...) {
    }
    if (!moi)
        co_return;
    // The flag is lowered before the redraw; otherwise corps() would show the progress indicator
    // again instead of the list or the error.
    m_historiqueEnChargement = false;
    if (lignes)
        m_historique = lignes;
    else
        m_erreurHistorique =
            QStringLiteral("Impossible de lire l'historique pour le moment. Réessayez dans un instant.");
    afficher();
}
