/*
 * Drives the first start on a shop through successive phases: the session providers, a pause, then
 * reads of the shop's history, after which a marker in secure storage makes later starts skip all
 * this. demarrerColdStartProvider launches the run whenever the active shop changes, and progress
 * is published in coldStartStateProvider. The container can go during any wait, so it is tested
 * again after each one before being used.
 */
#include "app/core/session/cold_start_controller.h"

#include <chrono>

#include <QCoroTimer>
#include <QDebug>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/boutiques_accessibles_providers.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/system/stockage_securise.h"

namespace
{

// 35 days, that is 3,024,000 seconds.
constexpr qint64 fenetreMouvementsSecondes = 35 * 24 * 3600;
constexpr std::chrono::seconds pauseAvantHistorique(2);

const QStringList& collectionsHistorique()
{
    static const QStringList noms = {QStringLiteral("mouvements_stock"), QStringLiteral("receptions"),
                                     QStringLiteral("bons_commande"), QStringLiteral("inventaires")};
    return noms;
}

// Waits until the provider settles and drops its failure: a phase needs the attempt to be over,
// not to have succeeded.
template <typename T> QCoro::Task<> attendreSansEchec(Conteneur* conteneur, ProviderAsync<T> p)
{
    try {
        co_await conteneur->attendre(p);
    } catch (...) {
    }
}

// Takes the shared pointer by value, so the controller lives as long as the detached run.
QCoro::Task<> conduire(std::shared_ptr<ColdStartController> controleur, QString boutiqueId)
{
    co_await controleur->demarrer(std::move(boutiqueId));
}

} // namespace

Horodatage debutFenetreMouvementsPhase3(const Horodatage& instant)
{
    return Horodatage(instant.secondes() - fenetreMouvementsSecondes, instant.nanosecondes());
}

ColdStartController::ColdStartController(Ref ref, StockageSecurise& stockage)
    : m_ref(std::move(ref))
    , m_conteneur(&m_ref.conteneur())
    , m_stockage(stockage)
{
}

void ColdStartController::definirPhase(ColdStartPhase phase)
{
    // Without a container there is no state left to write, so the call does nothing.
    if (m_conteneur)
        m_conteneur->ecrire(coldStartStateProvider, ColdStartState{phase});
}

void ColdStartController::reinitialiser()
{
    // Forgetting the shop lets demarrer run again for the same one.
    m_boutiqueId.reset();
    definirPhase(ColdStartPhase::verification);
}

QCoro::Task<> ColdStartController::demarrer(QString boutiqueId)
{
    if (m_boutiqueId == boutiqueId)
        co_return;
    // Recorded before the first wait, so that a second call for the same shop returns at once
    // instead of starting a parallel run.
    m_boutiqueId = boutiqueId;

    bool necessaire = false;
    try {
        const std::optional<QString> marqueur = co_await m_stockage.lire(prefixeMarqueur + boutiqueId);
        // An absent marker also differs from "true", so a shop never loaded here gets the full
        // sequence.
        necessaire = marqueur != QStringLiteral("true");
    } catch (...) {
        // If storage cannot be read, the start is treated as a normal one rather than repeating
        // the history reads.
        necessaire = false;
    }
    if (!necessaire) {
        definirPhase(ColdStartPhase::demarrageNormal);
        co_return;
    }

    definirPhase(ColdStartPhase::phase1);
    co_await attendrePhase1();
    // The container may have gone during the waits: its clock is read only while it is there.
    if (!m_conteneur)
        co_return;
    definirPhase(ColdStartPhase::phase2);
    co_await m_ref.read(horlogeProvider)->attendre(pauseAvantHistorique);
    if (!m_conteneur)
        co_return;
    definirPhase(ColdStartPhase::phase3);
    co_await lireHistorique(boutiqueId);
    if (!m_conteneur)
        co_return;
    // The marker is written only once the history pass is over. If writing fails, the phase stays
    // at phase3 and the sequence runs again at a later start.
    try {
        co_await m_stockage.ecrire(prefixeMarqueur + boutiqueId, QStringLiteral("true"));
    } catch (...) {
        co_return;
    }
    definirPhase(ColdStartPhase::termine);
}

QCoro::Task<> ColdStartController::attendrePhase1()
{
    Conteneur* c = m_conteneur;
    if (c)
        co_await attendreSansEchec(c, currentUserProfileProvider);
    // The pointer is taken again before each wait, because the container may have gone during the
    // previous one.
    c = m_conteneur;
    if (c)
        co_await attendreSansEchec(c, currentPermissionsProvider);
    c = m_conteneur;
    if (c)
        co_await attendreSansEchec(c, accessibleBoutiquesProvider);
}

QCoro::Task<> ColdStartController::lireHistorique(QString boutiqueId)
{
    // The collections are read one after the other. The names live in a static list, so the loop's
    // reference stays valid across the waits.
    for (const QString& nom : collectionsHistorique()) {
        if (!m_conteneur)
            co_return;
        BaseDocuments* base = m_ref.read(firestoreProvider);
        const RefCollection collection =
            base->collection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, nom));
        RequeteCloud requete(collection);
        // Only the stock movements are limited to the recent window; the other three collections
        // are read whole.
        if (nom == QLatin1String("mouvements_stock")) {
            const Horodatage debut = debutFenetreMouvementsPhase3(m_ref.read(horlogeProvider)->maintenant());
            requete = requete.filtrer(QStringLiteral("horodatage"), OperateurFiltre::SuperieurOuEgal,
                                      Valeur(debut));
        }
        std::exception_ptr echec;
        try {
            co_await base->lire(requete);
        } catch (...) {
            // Kept for the log below; a failed collection does not stop the following ones.
            echec = std::current_exception();
        }
        if (echec) {
            qDebug().noquote() << QStringLiteral(
                                      "Démarrage à froid, phase 3 : lecture de %1 impossible (%2).")
                                      .arg(nom, nomTypeErreur(echec));
        }
        definirPhase(ColdStartPhase::phase3);
    }
}

const Provider<std::shared_ptr<ColdStartController>> coldStartControllerProvider =
    provider(QStringLiteral("coldStartControllerProvider"), [](Ref& ref) {
        return std::make_shared<ColdStartController>(ref, *contexteApplication().stockage);
    });

const ProviderEtat<ColdStartState> coldStartStateProvider =
    providerEtat(QStringLiteral("coldStartStateProvider"), [](Ref&) { return ColdStartState(); });

const Provider<std::monostate> demarrerColdStartProvider =
    provider(QStringLiteral("demarrerColdStartProvider"), [](Ref& ref) {
        // Watched, so a change of shop runs this provider again; the controller is only read, and
        // the same one serves successive shops.
        const std::optional<QString> boutiqueId = ref.watch(activeBoutiqueIdProvider);
        if (boutiqueId)
            lancerDetache(conduire(ref.read(coldStartControllerProvider), *boutiqueId));
        return std::monostate();
    });
