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

// Who may read, query and write which document, which storage object and which function. The caller
// is the verified identity of the request (nullptr when nobody is signed in); claims come from it only.
// Server functions and triggers write through the store directly and are not subject to these rules.
//
// - Signed-in required everywhere, except the functions marked public.
// - boutiques/{id} and below, and the storage folder boutiques/{id}/: its owner (proprietaire_uid), its
//   members (membres_ids), its active employees (see DroitsCollaborateur), and administrators
//   (claim supra_admin or admin_delegue); the storage folder boutiques/{id}/rapports_financiers/ only by
//   those holding finance/voir_tableau_bord_financier, as application/pdf. Purchase orders, their counter and
//   receptions are written only as ReglesAchats allows, by the holders of the purchasing rights. A cash
//   session's mouvements_financiers are read-only, and its total_ventes_enc and nb_ventes are written by
//   clients only at its creation, as 0.
// - boutiques/{id}/rdv/{r}: created by the shop's people, updated only as regles_rdv.h says, never deleted.
//   The lines of a validated sale change only as regles_ventes.h says.
// - boutiques/{id}/stocks/{article} is written by the backend; the one client write is the removal of
//   its empty lots (qte missing, or 0 or less) from lots, nothing else changed.
// - utilisateurs/{uid} and comptes_clients/{uid}: that uid only; comptes_clients is written by
//   server functions, its uid may only change derniere_connexion.
// - A document of an employes collection is also read by the uid it names (field uid).
// - reseau/{id}: read by the uid the document names and by administrators.
// - boutiques/{id}/demandes_catalogue: read by the owner, members, administrators and the employees
//   holding caisse.traiter_demandes_catalogue; only updated, as regles_demandes_catalogue.h says.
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
// - boutiques/{id}/charges: created and updated with finance/saisir_charges_globales, auteur_id being the
//   writer, an employee's update only of his own; never deleted; their paiements are the backend's.
// - A shop document is never deleted by a client (its reset is reinitialiserBoutique's), so that its id
//   is never created again. invitations_collaborateurs is reached through the backend's functions only.
// - boutiques/{id}/ventes: written as regles_ventes.h says; queried by the holders of
//   caisse/voir_ventes_tous_employes or of a right of another screen that reads them, or else only for
//   the caller's own (employe_id). Balances, credit notes and repayments: as regles_soldes.h says.
// - clients and fournisseurs: created and changed with clients/creer_modifier_client and
//   achats_fournisseurs/creer_modifier_fournisseur, with no balance; their balances moved only as
//   regles_soldes.h says; never deleted. Repayments need clients/enregistrer_remboursement_creance and
//   achats_fournisseurs/enregistrer_paiement_fournisseur.
// - sessions_caisse: opened ("ouverte") and closed ("cloturee") with caisse/ouvrir_cloturer_session; a
//   closed session is never written again; never deleted.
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
    bool peutAccederObjet(const Identite* appelant, const QString& nom) const;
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
    // Administrators, the owner and the members, or an employee holding any action of the module.
    bool aUneActionDuModule(const Identite& appelant, const QString& boutiqueId, const QString& module) const;
    // Administrators and the owner, or an employee whose permissions map holds the action (a member
    // without it does not).
    bool aLeDroitDEmploye(const Identite& appelant,
                          const QString& boutiqueId,
                          const QString& module,
                          const QString& action) const;
    bool peutEcrireBoutique(const Identite& appelant,
                            const QStringList& segments,
                            const std::optional<Carte>& avant,
                            const std::optional<Carte>& apres) const;

    LecteurDocuments m_lecteur;
    LecteurCommit m_commit;
};
