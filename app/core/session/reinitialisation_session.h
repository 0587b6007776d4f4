#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/state/conteneur.h"

// One step of the session reset: the label its failure is reported under, and its effect.
struct EtapeReinitialisation {
    QString libelle;
    std::function<void(const Ref&)> effet;
};

// The seven steps, in order: "boutique active", "synchronisation", "démarrage à froid", "listes REST",
// "profil", "permissions", "boutiques accessibles".
std::vector<EtapeReinitialisation> etapesReinitialisationSession();

// Drops what the state container keeps for the signed-in user. Every step runs, whatever happened to
// the earlier ones; the failed ones are logged and named in erreurReinitialisationSessionProvider.
class ReinitialisationSession final
{
public:
    explicit ReinitialisationSession(
        Ref ref, std::vector<EtapeReinitialisation> etapes = etapesReinitialisationSession());

    // Synchronous: returns once every step was attempted.
    void executer();

private:
    Ref m_ref;
    std::vector<EtapeReinitialisation> m_etapes;
};

// The banner text for those failed labels, or none when there is none.
std::optional<QString> texteErreurReinitialisation(const QStringList& libellesEchoues);

// True when the previous uid is known and differs from the current one (which may be none).
bool doitReinitialiser(const std::optional<QString>& precedent, const std::optional<QString>& actuel);

extern const Provider<std::shared_ptr<ReinitialisationSession>> reinitialisationSessionProvider;
extern const ProviderEtat<std::optional<QString>> erreurReinitialisationSessionProvider;
// Runs the reset when the signed-in user is replaced or signs out; kept alive by the root view.
extern const Provider<std::monostate> gardienSessionProvider;
