#pragma once

#include <QList>
#include <QString>

#include "platform/state/flux.h"

class BaseDocuments;
struct AppDetteCreditTalvo;

// A network actor's own credit debts. The database must outlive it.
class MesDettesRepository final
{
public:
    explicit MesDettesRepository(BaseDocuments& documents);

    // The debts whose acteur_id is the actor's, newest first, undated last.
    Flux<QList<AppDetteCreditTalvo>> ecouterMesDettes(const QString& acteurId) const;

private:
    BaseDocuments& m_documents;
};
