#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include "app/data/models/recrutement/app_tentative_examen.h"

class BaseDocuments;

// The dealer exam's attempts: the candidate's lookup and the three exam functions, and the two
// operations of the candidates' validation. Failures reach the caller unchanged (server functions as
// CloudFunctionRestException). The document database must outlive the repository.
class ExamenDealerRepository final
{
public:
    explicit ExamenDealerRepository(BaseDocuments& documents);

    // The candidate's attempt "en_cours" (at most one read), none without one.
    QCoro::Task<std::optional<AppTentativeExamen>> trouverTentativeEnCours(QString uid);
    // {tentativeId, dateFinPrevue, questions}.
    QCoro::Task<Carte> demarrerExamen();
    QCoro::Task<> sauvegarderReponse(QString questionId, QString reponseId, QString tentativeId);
    // The submission result {scoreFinal, scoreMax, seuilReussite, statut}.
    QCoro::Task<Carte> soumettreExamen(QMap<QString, QString> reponses, QString tentativeId);

    // Every ended attempt of the candidate, in no particular order.
    QCoro::Task<QList<AppTentativeExamen>> listerTentativesSoumisesDuCandidat(QString uid);
    // {codeParrain}.
    QCoro::Task<Carte> validerCandidatEnDealer(QString candidatUid, std::optional<QString> parentId);

private:
    BaseDocuments& m_documents;
};
