#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class ErreurCommitRest;
class ErreurFonctionServeur;

// The refusal message of a repayment amount against the balance, or none when it is acceptable.
std::optional<QString>
verifierMontantRemboursement(bool soldeChange, const QString& libelleSolde, double montant, double solde);

// Lowers a balance and records its repayment document in one guarded commit.
namespace RemboursementRestService
{
inline constexpr std::chrono::milliseconds delaiReprise{2000};

struct Remboursement {
    QString appareilId;
    QString auteurUid;
    QString champSolde;
    QString cheminParent;
    QString libelleParent;
    QString libelleSolde;
    QString mode;
    double montant = 0;
    std::optional<QString> notes;
    QString remboursementId;
    QString sousCollection;
};

// Fails with ErreurFonctionServeur.
QCoro::Task<void> appliquer(Remboursement remboursement);
ErreurFonctionServeur traduire(const ErreurCommitRest& erreur);
} // namespace RemboursementRestService
