#pragma once

#include <optional>

#include <QString>

#include "platform/values/valeur.h"

class BaseDocuments;
class LotEcritures;
class TransactionCloud;
struct UtilisateurCloud;

// Adds to the caller's batch the creation of one entry of boutiques/{boutiqueId}/journal_activite,
// under a new id: type_action, description, auteur_id, auteur_nom, date (server time), donnees_avant
// (null when none is given), donnees_apres, appareil_id ("appareil-inconnu" when the device has none).
// Reads nothing and never commits: the caller commits the batch with the change it records.
void enregistrerActiviteJournal(BaseDocuments& documents,
                                LotEcritures& lot,
                                const QString& boutiqueId,
                                const QString& typeAction,
                                const QString& description,
                                const QString& auteurId,
                                const QString& auteurNom,
                                const Carte& donneesApres,
                                const std::optional<Carte>& donneesAvant = std::nullopt);

// The author's name of an entry: the account's display name, else its e-mail, else "Utilisateur".
// The same entry, added to the caller's transaction.
void enregistrerActiviteJournal(BaseDocuments& documents,
                                TransactionCloud& transaction,
                                const QString& boutiqueId,
                                const QString& typeAction,
                                const QString& description,
                                const QString& auteurId,
                                const QString& auteurNom,
                                const Carte& donneesApres,
                                const std::optional<Carte>& donneesAvant = std::nullopt);

QString nomAuteurJournal(const UtilisateurCloud& utilisateur);
