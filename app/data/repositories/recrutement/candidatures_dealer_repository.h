#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/recrutement/app_candidature_dealer.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The first-contact applications, candidatures_dealer. Failures reach the caller unchanged. The document
// database must outlive the repository.
class CandidaturesDealerRepository final
{
public:
    explicit CandidaturesDealerRepository(BaseDocuments& documents);

    // Every application that has a date_creation, newest first, live; an unreadable one is left out.
    Flux<QList<AppCandidatureDealer>> ecouterCandidatures() const;
    // Sets statut to "traitee" and nothing else.
    QCoro::Task<> marquerTraitee(QString id);

private:
    BaseDocuments& m_documents;
};
