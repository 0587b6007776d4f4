#pragma once

#include <exception>

#include <QCoroTask>
#include <QHash>
#include <QString>

class BaseDocuments;

// Display names of a shop's people, by uid.
struct NomsCollaborateurs {
    QHash<QString, QString> noms;
    std::exception_ptr echec; // what stopped the reading; the names read before it stay
};

// The owner's `nom` ("Propriétaire" when his user document has none or cannot be read), then each
// document of boutiques/{id}/employes under its id, its `nom` or the id itself.
QCoro::Task<NomsCollaborateurs> lireNomsCollaborateurs(BaseDocuments& documents, QString boutiqueId);
