#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"

class StockageSecurise;

enum class ColdStartPhase { verification, phase1, phase2, phase3, termine, demarrageNormal };

// Deliberately without ==: setting the same phase again notifies the watchers.
struct ColdStartState {
    ColdStartPhase phase = ColdStartPhase::verification;
};

// The first-load warm-up of a shop on this device: waits for the profile, the permissions and the
// accessible shops, pauses, reads the shop's history once, then stores the per-shop marker. Its state
// is coldStartStateProvider of the container it was made in; it never outlives that container's use.
class ColdStartController final
{
public:
    static inline const QString prefixeMarqueur = QStringLiteral("premier_chargement_effectue_");

    ColdStartController(Ref ref, StockageSecurise& stockage);

    // Nothing when it last started for that shop; otherwise a warm-up when the shop's marker is not
    // "true" (a failed read of the marker counts as no warm-up needed).
    QCoro::Task<> demarrer(QString boutiqueId);
    // Forgets the shop and returns to verification.
    void reinitialiser();
    const std::optional<QString>& boutiqueDemarree() const { return m_boutiqueId; }

private:
    void definirPhase(ColdStartPhase phase);
    QCoro::Task<> attendrePhase1();
    QCoro::Task<> lireHistorique(QString boutiqueId);

    Ref m_ref;
    QPointer<Conteneur> m_conteneur;
    StockageSecurise& m_stockage;
    std::optional<QString> m_boutiqueId;
};

// The start of the stock-movement window read by the history phase: 35 days before the instant.
Horodatage debutFenetreMouvementsPhase3(const Horodatage& instant);

extern const Provider<std::shared_ptr<ColdStartController>> coldStartControllerProvider;
extern const ProviderEtat<ColdStartState> coldStartStateProvider;
// Starts the warm-up of the active shop at each change of it.
extern const Provider<std::monostate> demarrerColdStartProvider;
