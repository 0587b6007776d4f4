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
    // The first 200 documents of reseau where statut_cycle_vie == "dealer", live, as lireDealersValides
    // keeps them.
    Flux<DealersValidesLus> ecouterDealersValides() const;

private:
    BaseDocuments& m_documents;
};

// "—" without a date, else DD/MM/YYYY.
QString formaterDateCandidature(const std::optional<QDateTime>& date);
