#pragma once

#include <optional>

#include <QString>

#include "backend/rules/ecritures_commit.h"

// The balances of a shop's clients (solde_creance_enc, solde_avoir) and suppliers (solde_dette_enc), its
// credit notes (avoirs) and their draws: a client moves them only as the steps of a sale, a cancellation
// or a repayment, in the commit that stores that document. A balance moves by exactly the amounts of the
// documents of its commit that justify it, each written by the caller, and each such document is counted
// once: it is created, validated or cancelled by that very commit, which never happens twice. The move is
// judged from the balance as stored before the commit to the balance the commit leaves, however many of
// its writes move it; with no document, no move at all (not even below a millionth); a repayment never
// takes more than the balance as stored.
namespace ReglesSoldes
{

// Whether the balance fields of boutiques/{boutique}/clients/{client} go from avant to apres as the
// commit's sales, cancellations, credit notes and repayments justify (a missing balance is 0).
bool soldesClientJustifies(const QString& boutique,
                           const QString& client,
                           const std::optional<Carte>& avant,
                           const std::optional<Carte>& apres,
                           const EcrituresCommit& commit,
                           const QString& uid);
// The same for a supplier's solde_dette_enc, lowered only by the repayments the commit creates.
bool detteFournisseurJustifiee(const QString& boutique,
                               const QString& fournisseur,
                               const std::optional<Carte>& avant,
                               const std::optional<Carte>& apres,
                               const EcrituresCommit& commit,
                               const QString& uid);
// boutiques/{boutique}/avoirs/{avoir}: created "disponible" by the caller, for the refund of a sale the
// commit cancels (motif "annulation", its amount the refund's) or for the surplus of a sale the commit
// validates (motif "surplus_paiement", together the surplus_avoir_enc of that sale); drawn by a sale the
// commit validates (montant_enc lowered, or statut "utilise", by exactly the draws the commit creates below
// it); its pdf_url set; never deleted.
bool ecritureAvoir(const QString& boutique,
                   const QString& avoir,
                   const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const EcrituresCommit& commit,
                   const QString& uid);
// boutiques/{boutique}/avoirs/{avoir}/consommations/{c}: created only, by the caller, for a sale the
// commit validates, its amount above 0.
bool ecritureConsommation(const QString& boutique,
                          const std::optional<Carte>& avant,
                          const std::optional<Carte>& apres,
                          const EcrituresCommit& commit,
                          const QString& uid);
// A repayment below parent (a client's remboursements_creance, a supplier's remboursements_dette): created
// only, by the caller, with an amount above 0, in a commit that also writes parent (whose balance rule
// binds the two).
bool ecritureRemboursement(const QString& parent,
                           const std::optional<Carte>& avant,
                           const std::optional<Carte>& apres,
                           const EcrituresCommit& commit,
                           const QString& uid);

// Whether a sale goes to "validee" by this write (created so, or revalidated).
bool estValideeIci(const std::optional<Carte>& avant, const std::optional<Carte>& apres);
// Whether a validated sale is cancelled by this write.
bool estAnnuleeIci(const std::optional<Carte>& avant, const std::optional<Carte>& apres);
// An amount as a fixed-point count of millionths, exact for the stored minor units and rounded below
// them; a null value (an absent field) is 0, anything but a number none.
std::optional<qint64> millioniemes(const Valeur& v);
// A sale's amounts as a validation needs them: payments of 0 or more, a total, solde_restant of 0 or more
// and a surplus put to the client's credit notes (surplus_avoir_enc, absent as 0) of 0 or more (their
// exact figures are checked by the commit, controle_ventes.h).
bool montantsVenteCoherents(const Carte& vente);

} // namespace ReglesSoldes
