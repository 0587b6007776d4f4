#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/stock/app_production.h"
#include "platform/state/flux.h"

class BaseDocuments;

// Every read and write of boutiques/{boutiqueId}/productions: the creation is a direct add; the closing
// is the server function cloturerProduction, whose refusal reaches the caller as an
// ErreurFonctionServeur with the server's message. Every operation takes the shop id.
class ProductionRepository final
{
public:
    explicit ProductionRepository(BaseDocuments& documents);

    // statut "en_cours", the server's start time; the new document's id.
    QCoro::Task<QString> creerProduction(QString articleId,
                                         QString auteurUid,
                                         QString boutiqueId,
                                         std::optional<QString> notes,
                                         std::optional<Nombre> quantitePrevue,
                                         QString reference);
    QCoro::Task<> cloturerProduction(QString boutiqueId,
                                     QString emplacementId,
                                     QString productionId,
                                     Nombre quantiteProduite);
    // The run, none while the document does not exist.
    Flux<std::optional<AppProduction>> ecouterProductionUnique(const QString& boutiqueId,
                                                               const QString& productionId) const;
    // All the shop's runs, in the backend's order.
    Flux<QList<AppProduction>> ecouterProductions(const QString& boutiqueId) const;

private:
    BaseDocuments& m_documents;
};
