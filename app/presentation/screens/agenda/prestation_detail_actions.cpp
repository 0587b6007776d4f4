// The expense links and the closing of a service job.
#include <QPointer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/screens/agenda/prestation_detail_screen.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{
const QString typePrestation = QStringLiteral("prestation");
} // namespace

// Opens the dialog that asks how to attach an expense, then hands over to the matching path: a new
// expense or an existing one. The shop and the user are read once here and passed on by value, so
// both steps write for the shop and user that were current at the start.
QCoro::Task<> PrestationDetailScreen::_ouvrirDialogueAssocierDepense()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    // Past this test the shop and the user both hold a value, which the dereferences below rely
    // on. A write in progress also stops the method, so no second dialog opens over it.
    if (m_occupe || !boutique || !utilisateur)
        co_return;
    QPointer<PrestationDetailScreen> moi(this);
    QCoro::Task<int> choix = demanderAssociationDepense(this);
    const int reponse = co_await std::move(choix);
    // The screen may be destroyed while the dialog is open; the QPointer is then null and no
    // member may be touched.
    if (!moi)
        co_return;
    // Any other answer matches neither branch and leaves everything unchanged.
    if (reponse == DialogueAssocierDepense::nouvelleDepense)
        co_await _ouvrirDialogueNouvelleDepense(*boutique, utilisateur->uid);
    else if (reponse == DialogueAssocierDepense::depenseExistante)
        co_await _ouvrirDialogueLierExistante(*boutique, utilisateur->uid);
}

// Shared end of both expense paths: awaits the write prepared by the caller between raising and
// lowering the busy flag. A failure ends up in m_erreur, a success in a message with the given
// text.
QCoro::Task<> PrestationDetailScreen::ecrireDepense(QCoro::Task<> ecriture, QString succes)
{
    QPointer<PrestationDetailScreen> moi(this);
    definirOccupe(true);
    std::exception_ptr echec;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        // The exception is kept rather than handled here, so that the check on the screen comes
        // before any use of its members, whether the write failed or not.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = texteEchecOperation(echec);
    else
        afficherMessage(this, succes, BarreMessage::Genre::Succes);
    // Reached after success and failure alike; without it the busy test at the start of the other
    // actions would keep refusing.
    definirOccupe(false);
}

QCoro::Task<> PrestationDetailScreen::_ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid)
{
    QPointer<PrestationDetailScreen> moi(this);
    Conteneur& c = conteneur();
    QCoro::Task<std::optional<SaisieDepense>> saisie =
        saisirNouvelleDepense(this, c, boutiqueId, uid, DialogueNouvelleDepense::Pour::prestation);
    const std::optional<SaisieDepense> d = co_await std::move(saisie);
    // An empty result means that nothing was entered, so no expense is created.
    if (!moi || !d)
        co_return;
    const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
    const QDateTime maintenant = c.lire(horlogeProvider)->maintenantDateTime();
    // The expense is created with the link already in it: job id and document type go into the
    // same call, so no separate linking step follows. It is dated with the time of the clock
    // provider, read after the dialog has closed.
    QCoro::Task<> creation =
        depot->creerCharge(uid, boutiqueId, d->categorie, maintenant, QStringLiteral("ponctuelle"),
                           d->libelle, d->montant, std::nullopt, m_prestationId, typePrestation, d->notes);
    co_await ecrireDepense(std::move(creation), QStringLiteral("Dépense créée et liée."));
}

// Lets the user choose an expense of the shop that has no link yet, then ties it to this job
// through ecrireDepense.
QCoro::Task<> PrestationDetailScreen::_ouvrirDialogueLierExistante(QString boutiqueId, QString uid)
{
    QPointer<PrestationDetailScreen> moi(this);
    std::optional<AppCharge> choisie;
    try {
        QCoro::Task<std::optional<AppCharge>> choix = choisirDepenseNonLiee(this, conteneur(), boutiqueId);
        choisie = co_await std::move(choix);
    } catch (...) {
        // A failure of the choice itself is shown here, because ecrireDepense has not started yet
        // and the busy flag was never raised. If the screen is gone, the error is dropped.
        if (moi) {
            m_erreur = texteEchecOperation(std::current_exception());
            afficher();
        }
        co_return;
    }
    if (!moi || !choisie)
        co_return;
    const std::shared_ptr<ChargeRepository> depot = conteneur().lire(chargeRepositoryProvider);
    QCoro::Task<> lien =
        depot->lierChargeADocument(uid, boutiqueId, choisie->id, m_prestationId, typePrestation, false);
    co_await ecrireDepense(std::move(lien), QStringLiteral("Dépense liée."));
}

QCoro::Task<> PrestationDetailScreen::_confirmerCloture()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (m_occupe || !boutique)
        co_return;
    QPointer<PrestationDetailScreen> moi(this);
    OptionsConfirmation options{
        QStringLiteral("Clôturer la prestation ?"),
        QStringLiteral("Cette action est irréversible. Le total des dépenses sera figé."),
        QStringLiteral("Clôturer"), QStringLiteral("Non")};
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    if (!moi || !confirme)
        co_return;
    // Removes the message of an earlier attempt before the new one starts.
    m_erreur.reset();
    definirOccupe(true);
    const std::shared_ptr<PrestationRepository> depot = conteneur().lire(prestationRepositoryProvider);
    std::optional<QString> erreur;
    try {
        QCoro::Task<> cloture = depot->cloturerPrestation(*boutique, m_prestationId);
        co_await std::move(cloture);
    } catch (const ErreurFonctionServeur& e) {
        // A server error without text would leave an empty message, so a general sentence takes
        // its place.
        erreur = e.message().isEmpty() ? QStringLiteral("Erreur lors de la clôture.") : e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (!erreur)
        afficherMessage(this, QStringLiteral("Prestation clôturée avec succès."),
                        BarreMessage::Genre::Succes);
    // On success erreur is empty, so this assignment also clears the field.
    m_erreur = erreur;
    definirOccupe(false);
}
