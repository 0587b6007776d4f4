#pragma once

#include <QCoroTask>
#include <QString>

class BaseDocuments;

// The shop's quotes of boutiques/{boutiqueId}/devis. The document database must outlive the repository.
class DevisRepository final
{
public:
    explicit DevisRepository(BaseDocuments& documents);

    // converti_en {type, id} with the audit fields, by an update of the quote.
    QCoro::Task<>
    marquerConverti(QString auteurUid, QString boutiqueId, QString devisId, QString nouveauId, QString type);

private:
    BaseDocuments& m_documents;
};
