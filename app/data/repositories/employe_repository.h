#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/app_employe.h"
#include "platform/state/conteneur.h"

class BaseDocuments;

// The collaborators of the shops (boutiques/{id}/employes). A document that cannot be read as an
// AppEmploye ends the stream that carries it with the ErreurValeur. The database must outlive it.
class EmployeRepository final
{
public:
    explicit EmployeRepository(BaseDocuments& base);

    // Every snapshot of the collection, whole, in the backend's order; a document that is not an
    // employee record is logged and left out.
    Flux<QList<AppEmploye>> ecouterEmployesDeBoutique(const QString& boutiqueId) const;
    // The collaborator's record, none while the document does not exist; a snapshot that is not an
    // employee record gives a passing error, the next one is read again.
    Flux<std::optional<AppEmploye>> ecouterEmploye(const QString& boutiqueId, const QString& uid) const;

private:
    BaseDocuments& m_base;
};

extern const Provider<std::shared_ptr<EmployeRepository>> employeRepositoryProvider;
