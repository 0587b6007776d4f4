#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/state/flux.h"

class BaseDocuments;
class FonctionsCloud;
struct AppActeurDebiteur;
struct AppDetteCreditTalvo;
namespace credit
{
struct AppRemboursementDette;
}

// The platform-credit debts as the super-administrator follows them, and the three server calls that
// change them (each sends its debt or repayment id as the operation id too). A refusal of a function
// becomes an Erreur with the function's message, or "Erreur serveur (<code>)." without one; any other
// failure passes through. The database and the functions client must outlive it.
class DetteCreditTalvoRepository final
{
public:
    DetteCreditTalvoRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    // The active dealers (statut "actif", statut_cycle_vie "dealer"), by name, case ignored; one read.
    QCoro::Task<QList<AppActeurDebiteur>> chargerActeursActifs();
    // The 200 newest debts; a debt without date_creation is not listed.
    Flux<QList<AppDetteCreditTalvo>> ecouterDettes() const;
    // None while the document does not exist.
    Flux<std::optional<AppDetteCreditTalvo>> ecouterDette(const QString& detteId) const;
    // The actor's wallet_enc, 0 without the document or the field.
    Flux<double> ecouterOvamiActeur(const QString& acteurId) const;
    // Newest first.
    Flux<QList<credit::AppRemboursementDette>> ecouterRemboursements(const QString& detteId) const;

    QCoro::Task<> envoyerEnDette(QString acteurId,
                                 qint64 creditsTalvo,
                                 QString detteId,
                                 qint64 montantFcfa,
                                 QString motif,
                                 std::optional<QString> notes);
    QCoro::Task<> enregistrerRemboursement(QString detteId,
                                           qint64 montantFcfa,
                                           QString moyen,
                                           std::optional<QString> notes,
                                           std::optional<QString> reference,
                                           QString remboursementId);
    QCoro::Task<> prelevementOvami(QString detteId,
                                   bool informationPrealable,
                                   qint64 montantFcfa,
                                   QString notes,
                                   QString remboursementId);

private:
    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};
