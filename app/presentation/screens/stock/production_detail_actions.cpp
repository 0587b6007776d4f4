// The expense links and the closing of a production run.
#include <QPointer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/stock/dialogue_cloture_production.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/screens/stock/production_detail_screen.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

// Asks whether to create an expense or pick an existing one, then hands over to the matching
// dialog. Nothing opens while another operation runs, without an active shop or without a
// signed-in user. The shop and user read here are the ones passed on, so a change of shop while
// the dialog is open does not redirect the write. Any other answer ends the action.
QCoro::Task<> ProductionDetailScreen::_ouvrirDialogueAssocierDepense()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (m_occupe || !boutique || !utilisateur)
        co_return;
    QPointer<ProductionDetailScreen> moi(this);
    QCoro::Task<int> choix = demanderAssociationDepense(this);
    const int reponse = co_await std::move(choix);
    if (!moi)
        co_return;
    if (reponse == DialogueAssocierDepense::nouvelleDepense)
        co_await _ouvrirDialogueNouvelleDepense(*boutique, utilisateur->uid);
    else if (reponse == DialogueAssocierDepense::depenseExistante)
        co_await _ouvrirDialogueLierExistante(*boutique, utilisateur->uid);
}

// Common end of both link paths: shows the screen as busy, waits for the write and turns its
// outcome into a success message or m_erreur. The task and the text are taken by value because the
// coroutine still needs them after it suspends.
QCoro::Task<> ProductionDetailScreen::ecrireDepense(QCoro::Task<> ecriture, QString succes)
{
    QPointer<ProductionDetailScreen> moi(this);
    m_erreur.reset();
    definirOccupe(true);
    std::exception_ptr echec;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        // Kept for later so that success and failure both pass the same test on moi before a
        // member is touched.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = texteEchecOperation(echec);
    else
        afficherMessage(this, succes, BarreMessage::Genre::Succes);
    definirOccupe(false);
}

// A failure while choosing is shown on the screen and ends the action; closing the choice without
// an expense ends it silently.
QCoro::Task<> ProductionDetailScreen::_ouvrirDialogueLierExistante(QString boutiqueId, QString uid)
{
    QPointer<ProductionDetailScreen> moi(this);
    // Declared outside the try block because the choice is still needed after it.
    std::optional<AppCharge> choisie;
    try {
        QCoro::Task<std::optional<AppCharge>> choix = choisirDepenseNonLiee(this, conteneur(), boutiqueId);
        choisie = co_await std::move(choix);
    } catch (...) {
        if (moi) {
            m_erreur = texteEchecOperation(std::current_exception());
            afficher();
        }
        co_return;
    }
    if (!moi || !choisie)
        co_return;
    const std::shared_ptr<ChargeRepository> depot = conteneur().lire(chargeRepositoryProvider);
    const AppCharge c = *choisie;
    const std::optional<Horodatage> connu =
        c.modifTimestamp ? std::optional<Horodatage>(Horodatage::depuisQDateTime(*c.modifTimestamp))
                         : std::nullopt;
    // The expense's own fields go back as they were read, together with its last known
    // modification time if it has one. What this call sets anew is the link: the production's id
    // and the kind "production".
    QCoro::Task<> modification = depot->modifierCharge(
        uid, boutiqueId, c.categorie, c.id, c.dateDebut, c.dateFin, m_productionId,
        QStringLiteral("production"), c.frequence, c.libelle, connu, c.montantEnc, c.modePaiement, c.notes);
    co_await ecrireDepense(std::move(modification), QStringLiteral("Dépense liée."));
}

// Creates the expense already linked to this production, so no second write is needed to attach
// it.
QCoro::Task<> ProductionDetailScreen::_ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid)
{
    QPointer<ProductionDetailScreen> moi(this);
    Conteneur& c = conteneur();
    QCoro::Task<std::optional<SaisieDepense>> saisie =
        saisirNouvelleDepense(this, c, boutiqueId, uid, DialogueNouvelleDepense::Pour::production);
    const std::optional<SaisieDepense> d = co_await std::move(saisie);
    if (!moi || !d)
        co_return;
    const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
    // The clock is read after the dialog closes, so the expense carries the moment of confirmation
    // and not that of opening. It comes from horlogeProvider, which lets the time be supplied from
    // outside.
    const QDateTime maintenant = c.lire(horlogeProvider)->maintenantDateTime();
    QCoro::Task<> creation = depot->creerCharge(
        uid, boutiqueId, d->categorie, maintenant, QStringLiteral("ponctuelle"), d->libelle, d->montant,
        std::nullopt, m_productionId, QStringLiteral("production"), d->notes);
    co_await ecrireDepense(std::move(creation), QStringLiteral("Dépense créée et liée."));
}

// Closes the run with the quantity and location entered in the dialog.
QCoro::Task<> ProductionDetailScreen::_ouvrirDialogueCloture()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (m_occupe || !boutique)
        co_return;
    QPointer<ProductionDetailScreen> moi(this);
    // The dialog is a child of the screen and can be destroyed with it during the wait, hence a
    // QPointer that is tested afterwards.
    QPointer<DialogueClotureProduction> dialogue = new DialogueClotureProduction(m_emplacements, this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const Nombre quantite = dialogue->quantite();
    const QString emplacementId = dialogue->emplacementId();
    // The entries are copied out before this, and it comes before the test of the answer so that a
    // cancelled dialog is released too.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    m_erreur.reset();
    definirOccupe(true);
    const std::shared_ptr<ProductionRepository> depot = conteneur().lire(productionRepositoryProvider);
    // Held in a local because the screen may be gone when the write ends; m_erreur is only written
    // after the test on moi.
    std::optional<QString> erreur;
    try {
        QCoro::Task<> cloture = depot->cloturerProduction(*boutique, emplacementId, m_productionId, quantite);
        co_await std::move(cloture);
    } catch (const ErreurFonctionServeur& e) {
        // A server error shows its own message, or a general sentence when that message is empty.
        // Other exceptions go to the handler below, which adds a prefix.
        erreur = e.message().isEmpty() ? QStringLiteral("Erreur lors de la clôture.") : e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (!erreur)
        afficherMessage(this, QStringLiteral("Production clôturée avec succès."),
                        BarreMessage::Genre::Succes);
    // Also runs on success, where it leaves m_erreur empty.
    m_erreur = erreur;
    definirOccupe(false);
}
