/*
 * Records a repayment by lowering the balance on its parent document and creating the repayment
 * document in a single commit. rembourser draws the id and fills the record, appliquer retries
 * once after a network failure, and boucle reads the parent, checks the amount, commits and
 * settles conflicts. The id stays the same through these attempts, which lets a later one
 * recognise a repayment already written instead of lowering the balance twice.
 */
#include "app/core/services/remboursement_rest_service.h"

#include <nlohmann/json.hpp>

#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/traduction_erreur_commit.h"
#include "app/data/local/appareil_id_service.h"
#include "platform/economie/montants_vente.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/valeur.h"

using Json = nlohmann::ordered_json;
using namespace FirestoreRestCommitService;

// Tests the sign first, then the balance, and an amount equal to the balance passes. Against a
// balance of 1200, an amount of 1200 gives no message and 1500 gives the one that quotes both
// figures.
std::optional<QString> verifierMontantRemboursement(bool soldeChange,
                                                    const QString& libelleSolde,
                                                    MontantMineur montant,
                                                    MontantMineur solde)
{
    // Drops the decimals for the message alone; the comparison below uses the full amounts.
    const auto arrondi = [](MontantMineur m) {
        return QString::number(MontantMineur(m.versNombre(), 0).unites());
    };
    if (!montant.estPositif())
        return QStringLiteral("Le montant doit être positif.");
    if (montant > solde)
        return QStringLiteral("Le montant du remboursement (") + arrondi(montant) +
               QStringLiteral(") dépasse le solde de ") + libelleSolde + QStringLiteral(" actuel") +
               (soldeChange ? QStringLiteral(", qui a changé entretemps") : QString()) +
               QStringLiteral(" (") + arrondi(solde) + QStringLiteral(").");
    return std::nullopt;
}

namespace
{

// Rethrows a commit error as ErreurFonctionServeur, the type appliquer catches to decide on a
// retry. The task comes by value so that it lives in this frame while it is awaited.
template <typename T> QCoro::Task<T> traduit(QCoro::Task<T> tache)
{
    try {
        co_return co_await std::move(tache);
    } catch (const ErreurCommitRest& e) {
        throw RemboursementRestService::traduire(e);
    }
}

QString cheminRemboursement(const RemboursementRestService::Remboursement& r)
{
    return r.cheminParent + QLatin1Char('/') + r.sousCollection + QLatin1Char('/') + r.remboursementId;
}

// The parent's update then the repayment's creation, for one commit: the balance as stored less the amount.
Json ecrituresRemboursement(const RemboursementRestService::Remboursement& r,
                            const DocumentRestLu& parent,
                            Nombre solde)
{
    // The amount takes the currency's decimals before both uses, so what leaves the balance equals
    // what the repayment records.
    const MontantMineur montant(r.montant, r.decimales);
    const Carte champsParent{
        {r.champSolde, soldeApresRemboursement(solde, montant.versNombre()).versValeur()},
        {QStringLiteral("appareil_id"), Valeur(r.appareilId)},
        {QStringLiteral("auteur_id"), Valeur(r.auteurUid)}};
    const Carte champsRemboursement{{QStringLiteral("montant_enc"), montant.versValeur()},
                                    {QStringLiteral("mode"), Valeur(r.mode)},
                                    {QStringLiteral("notes"), r.notes ? Valeur(*r.notes) : Valeur()},
                                    {QStringLiteral("appareil_id"), Valeur(r.appareilId)},
                                    {QStringLiteral("auteur_id"), Valeur(r.auteurUid)}};
    // Needs the parent's update time, which boucle checks before calling. Passing it ties the
    // update to the version whose balance was read.
    return Json::array({ecritureMiseAJour(r.cheminParent, champsParent, *parent.dateMiseAJour),
                        ecritureCreation({QStringLiteral("date"), QStringLiteral("modif_timestamp")},
                                         cheminRemboursement(r), champsRemboursement)});
}

// Keeps r by reference across suspensions, so the caller must hold it until the task ends;
// appliquer does so in its own frame.
QCoro::Task<void> boucle(const RemboursementRestService::Remboursement& r)
{
    const QString chemin = cheminRemboursement(r);
    // Two passes at most: a first version conflict sets soldeChange and rereads the parent, a
    // second one throws. The flag also makes the refusal message say that the balance changed.
    for (bool soldeChange = false;;) {
        const DocumentRestLu parent = co_await traduit(lire(r.cheminParent));
        if (!parent.existe || !parent.dateMiseAJour)
            throw ErreurFonctionServeur(QStringLiteral("not-found"),
                                        r.libelleParent + QStringLiteral(" introuvable."), false,
                                        ErreurFonctionServeur::avertissementStock);
        const Valeur lu = parent.champs.valeur(r.champSolde);
        // A balance that is missing or not a number counts as 0, so a positive amount is then
        // refused.
        const Nombre solde = lu.estNombre() ? Nombre::depuisValeur(lu) : Nombre(0);
        // Compared as stored, to the millionth: a balance of 1199.5 takes a repayment of 1199.5.
        const MontantMineur montant(MontantMineur(r.montant, r.decimales).versNombre(), decimalesQuantite);
        if (const auto refus = verifierMontantRemboursement(soldeChange, r.libelleSolde, montant,
                                                            MontantMineur(solde, decimalesQuantite)))
            throw ErreurFonctionServeur(QStringLiteral("failed-precondition"), *refus, false,
                                        ErreurFonctionServeur::avertissementStock);
        const Json ecritures = ecrituresRemboursement(r, parent, solde);
        // Copied out of the handler because co_await is not allowed inside a catch block, and the
        // steps after it read the store.
        std::optional<ErreurCommitRest> refus;
        try {
            co_await valider(ecritures);
            co_return;
        } catch (const ErreurCommitRest& e) {
            refus = e;
        }
        if (refus->reseau() || !(refus->estConflitVersion() || refus->estDejaExistant()))
            throw RemboursementRestService::traduire(*refus);
        // The refusal may come from this same repayment having been written before. If its
        // document exists the work is done, and another commit would lower the balance again.
        if ((co_await traduit(lire(chemin))).existe)
            co_return;
        if (!refus->estConflitVersion() || soldeChange)
            throw RemboursementRestService::traduire(*refus);
        soldeChange = true;
    }
}

} // namespace

namespace RemboursementRestService
{

QCoro::Task<void> appliquer(Remboursement remboursement)
{
    // The second run follows a network failure. Take a balance of 1000 and a repayment of 600
    // whose commit went through but whose answer was lost: the balance is now 400, and without the
    // lookup boucle would refuse 600 as too much.
    for (int run = 1;; ++run) {
        try {
            // A retry after a lost answer first looks for the repayment the lost commit may have written.
            if (run > 1 && (co_await traduit(lire(cheminRemboursement(remboursement)))).existe)
                co_return;
            co_await boucle(remboursement);
            co_return;
        } catch (const ErreurFonctionServeur& e) {
            if (!e.reseau() || run >= 2)
                throw;
        }
        // Awaiting the timer suspends the coroutine and leaves the event loop running during the
        // delay.
        QTimer attente;
        attente.setSingleShot(true);
        attente.start(delaiReprise);
        co_await attente;
    }
}

ErreurFonctionServeur traduire(const ErreurCommitRest& erreur)
{
    return traduireErreurCommit(
        erreur, QStringLiteral("Le solde a changé pendant l'opération. Vérifiez le solde puis réessayez."),
        ErreurFonctionServeur::avertissementPaiements);
}

// Not a coroutine itself: the record is complete before it moves into appliquer, so solde has to
// live just for the call.
QCoro::Task<void> rembourser(const Solde& solde,
                             QString cheminParent,
                             QString auteurUid,
                             QString mode,
                             Nombre montant,
                             std::optional<QString> notes,
                             int decimales)
{
    Remboursement r;
    r.decimales = decimales;
    r.appareilId = AppareilIdService::identifiantOuInconnu();
    r.auteurUid = std::move(auteurUid);
    r.champSolde = solde.champ;
    r.cheminParent = std::move(cheminParent);
    r.libelleParent = solde.libelleParent;
    r.libelleSolde = solde.libelle;
    r.mode = std::move(mode);
    r.montant = montant;
    r.notes = std::move(notes);
    r.remboursementId = FirestoreRestCommitService::genererId();
    r.sousCollection = solde.sousCollection;
    return appliquer(std::move(r));
}

} // namespace RemboursementRestService
