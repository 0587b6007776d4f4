#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/values/nombre.h"

class ErreurCommitRest;
class MontantMineur;
class ErreurFonctionServeur;

// The refusal message of a repayment amount against the balance, or none when it is acceptable.
std::optional<QString> verifierMontantRemboursement(bool soldeChange,
                                                    const QString& libelleSolde,
                                                    MontantMineur montant,
                                                    MontantMineur solde);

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
    Nombre montant;
    std::optional<QString> notes;
    QString remboursementId;
    QString sousCollection;
    int decimales = 0; // of the shop's currency
};

// Where a repaid balance lives: its field on the parent record, the repayments' subcollection, and the
// labels of the parent and of the balance.
struct Solde {
    QString champ;
    QString sousCollection;
    QString libelleParent;
    QString libelle;
};

// Fails with ErreurFonctionServeur.
QCoro::Task<void> appliquer(Remboursement remboursement);
// Applies a new repayment (its id drawn, this device's) of the balance of the record at cheminParent.
QCoro::Task<void> rembourser(const Solde& solde,
                             QString cheminParent,
                             QString auteurUid,
                             QString mode,
                             Nombre montant,
                             std::optional<QString> notes,
                             int decimales);
ErreurFonctionServeur traduire(const ErreurCommitRest& erreur);
} // namespace RemboursementRestService
