/*
 * Waits for a write that may outlast its caller's patience. The write runs in a detached task that
 * shares a SuiviEcriture with the waiting coroutine; the wait ends when the write finishes or the
 * kit goes offline.
 */
#include "app/core/services/ecriture_kit.h"

#include <QDebug>

#include "platform/cloud/kit_cloud.h"
#include "platform/state/flux.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Shared by the detached write and the wait, so it survives whichever ends first. The value sent
// through reveil carries no meaning: a wake-up only makes the wait check its conditions again.
struct SuiviEcriture {
    bool finie = false;
    bool attendue = true;
    std::exception_ptr echec;
    Emetteur<bool> reveil;
};

QCoro::Task<> suivre(QCoro::Task<> ecriture, std::shared_ptr<SuiviEcriture> suivi)
{
    try {
        co_await std::move(ecriture);
    } catch (...) {
        suivi->echec = std::current_exception();
    }
    suivi->finie = true;
    // Once the wait has been given up, nobody is left to receive the failure, so it goes to the
    // log.
    if (!suivi->attendue && suivi->echec)
        qWarning().noquote() << "Écriture en attente refusée :" << texteErreur(suivi->echec);
    suivi->reveil.emettre(true);
}

} // namespace

QCoro::Task<IssueEcritureKit> attendreEcritureKit(KitCloud& kit, QCoro::Task<> ecriture)
{
    if (!kit.documents().gardeLesEcritures()) {
        co_await std::move(ecriture);
        co_return IssueEcritureKit::Confirmee;
    }
    auto suivi = std::make_shared<SuiviEcriture>();
    lancerDetache(suivre(std::move(ecriture), suivi));
    // The listener holds the state weakly, so it does not keep it alive by itself.
    std::weak_ptr<SuiviEcriture> faible = suivi;
    // The kit's own listener runs first, so its online state is current when this one wakes the wait.
    const Abonnement joignabilite = kit.joignabilite().flux().ecouter([faible](const bool&) {
        if (const std::shared_ptr<SuiviEcriture> s = faible.lock())
            s->reveil.emettre(false);
    });
    while (!suivi->finie && kit.documents().enLigne())
        co_await suivi->reveil.flux().premier();
    if (!suivi->finie) {
        // Must be set before returning: it makes suivre log a later refusal.
        suivi->attendue = false;
        co_return IssueEcritureKit::EnAttente;
    }
    if (suivi->echec)
        std::rethrow_exception(suivi->echec);
    co_return IssueEcritureKit::Confirmee;
}
