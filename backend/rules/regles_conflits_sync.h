#pragma once

#include <optional>

#include <QString>

#include "backend/rules/ecritures_commit.h"
#include "platform/values/valeur.h"

// What a client may write of boutiques/{id}/conflits_sync/{c}, and the other version that resolving one
// keeps.
namespace ReglesConflitsSync
{

// Created "non_resolu" (by the replay that met it); then only resolved: statut "resolu", resolu_par the
// caller, resolu_le and decision ("version_serveur" or "version_locale"); never deleted.
bool ecritureConflit(const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres,
                     const QString& uid);

// The commit resolves as uid, keeping the local version, a conflict of the shop over that document
// (collection, id), and apres holds that version's fields.
bool resolutionGardeVersionLocale(const QString& boutiqueId,
                                  const QString& collection,
                                  const QString& documentId,
                                  const std::optional<Carte>& apres,
                                  const EcrituresCommit& commit,
                                  const QString& uid);

} // namespace ReglesConflitsSync
