#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "backend/rules/ecritures_commit.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

struct Identite;
struct RequeteStructuree;

// Reads a document of the request's project for the rules (none when absent).
using LecteurDocuments = std::function<std::optional<Carte>(const QString& chemin)>;
// The writes of the commit being judged (none outside a commit).
using LecteurCommit = std::function<EcrituresCommit()>;
class DroitsCollaborateur;
enum class AccesBoutique;

// Who may read, query and write which document, which storage object and which function. The caller
// is the verified identity of the request (nullptr when nobody is signed in); claims come from it only.
// Server functions and triggers write through the store directly and are not subject to these rules.
//
// - Signed-in required everywhere, except the functions marked public.
// - boutiques/{id} and below: created by its owner (the shop document); every other access to the shop's
//   collections, and every write of the storage objects it names, as a row of the shop's rights table
//   (platform/reference/table_droits_boutique.h) admits it, the fields checked beside it by the regles_*
//   of that collection; an access with no row is refused. The rest of the shop's documents and storage
//   folder are read by its owner, its members (membres_ids), its active employees (see
//   DroitsCollaborateur) and administrators (claim supra_admin or admin_delegue); the storage folder
//   boutiques/{id}/rapports_financiers/ only by those holding finance/voir_tableau_bord_financier, as
//   application/pdf.
// - boutiques/{id}/stocks/{article} is written by the backend; the one client write is the removal of
//   its empty lots (qte missing, or 0 or less) from lots, nothing else changed.
// - utilisateurs/{uid} and comptes_clients/{uid}: that uid only; comptes_clients is written by
//   server functions, its uid may only change derniere_connexion.
// - A document of an employes collection is also read by the uid it names (field uid).
// - reseau/{id}: read by the uid the document names and by administrators.
// - reseau/{id}: read by the uid that is its id or that the document names, by the uid its parent_id names
// (the document
//   only) and by administrators; written by the backend only, except statut alone by administrators.
// - collaborateurs_dealer/{uid} and below: written by the backend only; read by that uid and
//   administrators, and by the dealer that its dealer_id names (the document, and the historique_enveloppe
//   lines naming it likewise).
// - A shop document is also read by the network actor whose boutiques_ids lists it.
// - config/reseau_prive: read by administrators only; config/reseau and config/reseau_prive are
//   written by the backend only; operations_idempotence is neither read nor written by any client.
// - A shop's plan fields (forfait_id, forfait_expire_le, forfait_suivant) are the backend's, like its
//   balances and sponsors; addons_actifs is changed by administrators, renouvellement_auto by the
//   owner and members.
// - forfaits and addons_forfait: written by administrators (supra_admin or admin_delegue).
// - informations_plateforme: written by administrators as regles_informations.h says; articles_aide:
//   created and updated by administrators, never deleted.
// - A shop document is never deleted by a client (its reset is reinitialiserBoutique's), so that its id
//   is never created again. invitations_collaborateurs is reached through the backend's functions only.
// - pays, devises and secteurs_activite: written by administrators.
// - Every other collection is the platform's: read by any signed-in user, written with supra_admin.
class ReglesAcces final
{
public:
    explicit ReglesAcces(LecteurDocuments lecteur, LecteurCommit commit = {});

    bool
    peutLire(const Identite* appelant, const QString& chemin, const std::optional<Carte>& document) const;
    // Rules are not filters: a query (its count and aggregations alike) is allowed when every document
    // it could match may be read, judged from its path, its filters and the caller, never from the
    // documents found, so that the answer tells nothing of what exists.
    bool peutInterroger(const Identite* appelant, const RequeteStructuree& requete) const;
    // A write that turns avant into apres (none: the document is absent before or after), made at
    // heureRequete (the commit's time, none when unknown).
    bool peutEcrire(const Identite* appelant,
                    const QString& chemin,
                    const std::optional<Carte>& avant,
                    const std::optional<Carte>& apres,
                    const std::optional<Horodatage>& heureRequete = std::nullopt) const;
    // Reading an object, or writing or deleting it (ecriture).
    bool peutAccederObjet(const Identite* appelant, const QString& nom, bool ecriture) const;
    // Whether an upload of that content type may be stored under that name.
    static bool typeObjetPermis(const QString& nom, const QString& typeContenu);
    // An object written once and never read back, overwritten or deleted by a client (a shop's exports).
    static bool objetEcritUneFois(const QString& nom);
    static bool peutAppeler(const Identite* appelant, bool fonctionPublique);
    // A transaction, or a commit without writes, touches no document: signed in, as everywhere.
    static bool peutCommencerTransaction(const Identite* appelant);

private:
    // The caller's rights in the shop: every shop rule asks them (administrators aside).
    DroitsCollaborateur droits(const Identite& appelant, const QString& boutiqueId) const;
    bool accesBoutique(const Identite& appelant, const QString& boutiqueId) const;
    // The caller is a network actor whose boutiques_ids holds every one of the shops.
    bool estParrain(const Identite& appelant, const QStringList& boutiqueIds) const;
    bool estProprietaire(const Identite& appelant, const QString& boutiqueId) const;
    // Administrators, the owner and the members hold every right; an employee those of his permissions
    // map (module -> action -> true), here any one of the actions.
    bool aLeDroit(const Identite& appelant,
                  const QString& boutiqueId,
                  const QString& module,
                  const QStringList& actions) const;
    // The caller may make that access to the path below the shop (see table_droits_boutique.h), in that
    // case: administrators, the owner and the members always; an active employee holding one of its row's
    // rights, as an employee (commeEmploye: a member without it does not), or any active collaborator
    // when the row names none. No row: refused.
    bool autorise(const Identite& appelant,
                  const QString& boutiqueId,
                  const QString& chemin,
                  AccesBoutique acces,
                  const QString& cas = {},
                  bool commeEmploye = false) const;
    bool peutEcrireBoutique(const Identite& appelant,
                            const QStringList& segments,
                            const std::optional<Carte>& avant,
                            const std::optional<Carte>& apres) const;

    LecteurDocuments m_lecteur;
    LecteurCommit m_commit;
};
