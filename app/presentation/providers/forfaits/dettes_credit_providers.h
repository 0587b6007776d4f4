#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "platform/state/conteneur.h"

class DetteCreditTalvoRepository;
class MesDettesRepository;

// Over firestoreProvider and the functions client, rebuilt with it.
extern const Provider<std::shared_ptr<DetteCreditTalvoRepository>> detteCreditTalvoRepositoryProvider;
extern const Provider<std::shared_ptr<MesDettesRepository>> mesDettesRepositoryProvider;
// The signed-in network actor's debts, newest first, undated last; an empty list without a profile or
// a uid. Released when no view watches it.
extern const ProviderFlux<QList<AppDetteCreditTalvo>> mesDettesProvider;

// The screens' streams, released when no view watches them: the 200 newest debts, one debt (none while
// it does not exist), its repayments, an actor's wallet balance.
extern const ProviderFlux<QList<AppDetteCreditTalvo>> dettesCreditTalvoProvider;
extern const Famille<ProviderFlux<std::optional<AppDetteCreditTalvo>>, QString> detteCreditTalvoProvider;
extern const Famille<ProviderFlux<QList<credit::AppRemboursementDette>>, QString>
    remboursementsDetteCreditProvider;
extern const Famille<ProviderFlux<double>, QString> ovamiActeurProvider;
