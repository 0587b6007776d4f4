#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QSet>
#include <QString>

class Carte;
struct SaisiePays;

// The fields written on pays/{code}. Every write ends with appareil_id ("appareil-inconnu" for a
// device without identifier), auteur_id and modif_timestamp (the server time).

// A country created by hand: no drapeau; devise_code_defaut only for a non-empty currency.
Carte documentCreationPays(const SaisiePays& saisie,
                           const QString& auteurId,
                           const std::optional<QString>& appareilId);
// The update of an existing country: neither code nor drapeau; devise_code_defaut deleted when no
// currency is chosen.
Carte miseAJourPays(const SaisiePays& saisie,
                    const QString& auteurId,
                    const std::optional<QString>& appareilId);
// The seeding: for each starting country whose code is not among the existing ones, in the list's
// order, its document id and its fields; the currency only when it is a known currency code.
QList<std::pair<QString, Carte>> documentsPaysDepart(const QSet<QString>& codesExistants,
                                                     const QSet<QString>& codesDevises,
                                                     const QString& auteurId,
                                                     const std::optional<QString>& appareilId);
