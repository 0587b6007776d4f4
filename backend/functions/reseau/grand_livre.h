#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "platform/values/valeur.h"

struct AppConfigFrais;
class ContexteFonction;

// Amounts of the ledger, exact: hundredths of a unit in an integer.
using Centimes = qint64;

// A number rounded to 2 decimals, halves away from zero, as its shortest decimal text reads; throws
// INVALID_ARGUMENT "Montant invalide." for what is not a finite number within the ledger's range.
Centimes versCentimes(const Valeur& nombre);
// An amount argument: a finite number above 0 once rounded; INVALID_ARGUMENT "Montant invalide." otherwise.
Centimes montantArgument(const Valeur& nombre);
// The stored form: an integer when whole, else a real.
Valeur valeurMontant(Centimes c);
// An amount of the network's parameters: 0 when absent; FAILED_PRECONDITION "Paramètres du réseau
// invalides." for what is not an amount.
Centimes montantParametre(const Valeur& v);
// A fee or bonus rule of the parameters applied to an amount, rounded as every booked amount.
Centimes montantRegle(const AppConfigFrais& regle, Centimes montant);

// The one way a balance of the platform changes. Used inside a server function's transaction: reads the
// account there, writes the new balance and its movement with the function's other writes (one commit).
// An account is "boutiques/{id}" or "reseau/{id}"; its balances are solde_credits_talvo_enc (movements in
// mouvements_credits_talvo, signed amount in montant) and wallet_enc (mouvements_wallet, montant_enc).
// The super-administrator's account (compteSupraAdmin) keeps both balances' movements in mouvements, each
// with montant_enc and solde_concerne ("wallet" or "credits_talvo"); it reads 0 while missing and is
// created by its first change. Several changes of one balance within a function add up; one that would
// take a balance out of the ledger's range (below 10^13 units either way) is refused with
// INVALID_ARGUMENT "Montant invalide.". A network actor's wallet change also sets its
// seuil_retrait_atteint.
class GrandLivre final
{
public:
    enum class Solde { CreditTalvo, Wallet };

    explicit GrandLivre(ContexteFonction& contexte);

    // The balance as it stands in this function; NOT_FOUND "Compte introuvable." for a missing account.
    Centimes solde(const QString& compte, Solde solde);
    // Refuses a debit above the balance with FAILED_PRECONDITION and the message.
    void debiter(const QString& compte,
                 Solde solde,
                 Centimes montant,
                 Carte mouvement,
                 const QString& mouvementId,
                 const QString& refusInsuffisant);
    void crediter(
        const QString& compte, Solde solde, Centimes montant, Carte mouvement, const QString& mouvementId);
    // Gives an amount back without a movement of its own (the caller updates the movement it reverses).
    void restituer(const QString& compte, Solde solde, Centimes montant);
    // Whether a wallet of this amount allows a withdrawal: above 0 and at least config/reseau's
    // seuil_retrait_minimum_enc.
    bool seuilRetraitAtteint(Centimes wallet);

    static QString champSolde(Solde solde);
    static QString collectionMouvements(Solde solde);
    // "wallet" or "credits_talvo", as the arguments and the platform's movements name a balance.
    static QString nomSolde(Solde solde);

    static inline const QString compteSupraAdmin = QStringLiteral("plateforme/compte_supra_admin");
    static inline const QString champSeuilAtteint = QStringLiteral("seuil_retrait_atteint");

private:
    void ecrireSolde(const QString& compte, Solde solde, Centimes nouveau);
    void ecrireMouvement(
        const QString& compte, Solde solde, Centimes signe, Carte mouvement, const QString& mouvementId);

    ContexteFonction& m_contexte;
    QHash<QString, Centimes> m_soldes; // account + field → balance after this function's changes
    std::optional<Centimes> m_seuilRetrait;
};
