#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/data/models/forfaits/choix_ciblage.h"

class BaseDocuments;

// The shops as the targeting finds them: by id, and by the start of their name. The database must
// outlive it.
class BoutiquesCiblageSource final
{
public:
    explicit BoutiquesCiblageSource(BaseDocuments& documents);

    // One read after the other: none for a shop that does not exist (or an id that is not one path
    // segment, never read), its trimmed nom_enc, or its id when the name is blank.
    QCoro::Task<QHash<QString, std::optional<QString>>> nomsParIdentifiant(QStringList ids);
    // A case-sensitive prefix search on nom_enc, also with the first letter in upper case: 20 per
    // query, merged by id, sorted by lower-case name, the first 20.
    QCoro::Task<QList<ChoixCiblage>> rechercherParNom(QString texte);

private:
    BaseDocuments& m_documents;
};
