#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

// What the application may change of a catalogue request (boutiques/{id}/demandes_catalogue/{id}):
// never create or delete it; update only statut (recue or refusee → acceptee; recue or acceptee →
// refusee while nothing is attached), notes_boutique (a text of at most 1000 characters, while the
// status is recue, acceptee or refusee) and the audit fields, auteur_id being the caller and
// modif_timestamp a timestamp not before the previous one; nothing at all once the request is anonymised.
bool modificationDemandeAutorisee(const QString& uid,
                                  const std::optional<Carte>& avant,
                                  const std::optional<Carte>& apres);
