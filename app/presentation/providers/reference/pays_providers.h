#pragma once

#include <memory>

#include <QList>
#include <QSet>
#include <QString>

#include "app/domain/entities/app_pays.h"
#include "platform/state/conteneur.h"

class PaysRepository;

// The country referential over firestoreProvider.
extern const Provider<std::shared_ptr<PaysRepository>> paysRepositoryProvider;
// Every country, sorted by name; the starting list when none is stored, and once (then no more
// following) when the stream fails.
extern const ProviderFlux<QList<AppPays>> paysReferentielProvider;
// The active countries sorted by name; the starting list when none is active or while the
// referential is loading or has failed.
extern const Provider<QList<AppPays>> paysActifsProvider;
// The dialling codes (digits only) of the referential's countries, active or not, that keep the 0
// after the code; empty while the referential is loading or has failed.
extern const Provider<QSet<QString>> indicatifsZeroConserveProvider;
