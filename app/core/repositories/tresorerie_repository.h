#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/values/nombre.h"

class BaseDocuments;

// The shop's treasury movements, recorded by the backend through enregistrerMouvementTresorerie.
class TresorerieRepository final
{
public:
    // The client kit's documents must outlive the repository.
    explicit TresorerieRepository(BaseDocuments& documents);

    // Completes when the server function has answered; fails with ErreurFonctionServeur, carrying the
    // payments warning when the effect is uncertain.
    QCoro::Task<> enregistrerMouvement(QString boutiqueId,
                                       QString type,
                                       QString source,
                                       QString destination,
                                       Nombre montant,
                                       std::optional<QString> notes,
                                       std::optional<QString> receptionLieeId = std::nullopt,
                                       std::optional<QString> motif = std::nullopt);

private:
    BaseDocuments& m_documents;
};
