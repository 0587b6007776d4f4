#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QString>

#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/models/caisse/app_session_caisse.h"
#include "platform/state/conteneur.h"

class SessionCaisseRepository;

// The shop's settings, cash sessions and billing information over firestoreProvider; lives as long as
// the container.
extern const Provider<std::shared_ptr<SessionCaisseRepository>> sessionCaisseRepositoryProvider;
// The shop's config_caisse, streamed; released when unwatched.
extern const Famille<ProviderFlux<AppConfigCaisse>, QString> configCaisseProvider;
// The open session of (shop, employee uid), streamed; released when unwatched.
extern const Famille<ProviderFlux<std::optional<AppSessionCaisse>>, std::pair<QString, QString>>
    sessionOuverteProvider;
