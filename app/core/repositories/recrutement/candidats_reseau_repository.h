#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/state/flux.h"

class BaseDocuments;
struct DealersValidesLus;

// A network actor on the recruitment path, as its reseau/{uid} document holds it (absent texts empty).
struct AppCandidatReseau {
    QString id; // the candidate's account uid
    QString nom;
    QString telephone;
    QString ville;
    QString pays;
    std::optional<QString> activiteActuelle;
    std::optional<QString> codeParrainageSaisi;
    std::optional<QDateTime> dateCandidature; // local time

    friend bool operator==(const AppCandidatReseau&, const AppCandidatReseau&) = default;
};

// An active network actor that may be offered as a parent (absent values none).
struct AppActeurActif {
    QString id;
    std::optional<QString> nom;
    std::optional<QString> position;
    std::optional<QString> type;
    std::optional<QString> codeParrain;

    // "nom (position)": the id without a name, the type without a position.
    QString libelle() const;
};

// The candidates by life-cycle status and the operators' status changes (server function
// gererStatutCandidatureDealer). Failures reach the caller unchanged.
class CandidatsReseauRepository final
{
public:
    explicit CandidatsReseauRepository(BaseDocuments& documents);

    // reseau where statut_cycle_vie == statut, live, in the backend's order.
    Flux<QList<AppCandidatReseau>> ecouterCandidats(const QString& statut) const;
    QCoro::Task<> changerStatut(QString uid, QString nouveauStatut);
    // One read of reseau where statut == "actif", in the backend's order.
    QCoro::Task<QList<AppActeurActif>> lireActeursActifs();
    // The first 200 documents of reseau where statut_cycle_vie == "dealer", live, as lireDealersValides
    // keeps them.
    Flux<DealersValidesLus> ecouterDealersValides() const;

private:
    BaseDocuments& m_documents;
};

// "—" without a date, else DD/MM/YYYY.
QString formaterDateCandidature(const std::optional<QDateTime>& date);
