#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/state/flux.h"

class BaseDocuments;
class FonctionsCloud;
struct DocumentSnapshotAdapter;

// The sponsor's name and kind ("dealer", or another kind for a shop), none when unknown.
struct NomParrain {
    std::optional<QString> nom;
    std::optional<QString> type;
};

// The shop's side of the sponsorship: its document followed live and the two server calls. The
// database and the functions client must outlive it.
class ParrainageRepository final
{
public:
    ParrainageRepository(BaseDocuments& documents, FonctionsCloud& fonctions);

    // None while the shop document does not exist.
    Flux<std::optional<DocumentSnapshotAdapter>> ecouterBoutique(const QString& boutiqueId) const;
    // The shop document read once; none when it does not exist.
    QCoro::Task<std::optional<DocumentSnapshotAdapter>> lireBoutique(QString boutiqueId) const;
    // The sponsor's name (dealerNom); a refusal throws the kit's ErreurCloud.
    QCoro::Task<QString> associerBoutiqueDealer(QString boutiqueId, QString codeParrain);
    QCoro::Task<NomParrain> resoudreNomParrain(QString boutiqueId);

private:
    BaseDocuments& m_documents;
    FonctionsCloud& m_fonctions;
};
