#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/app_prestation.h"
#include "platform/state/conteneur.h"
#include "platform/state/flux.h"

class BaseDocuments;

// The shop's service jobs, written directly through the backend client.
class PrestationRepository final
{
public:
    explicit PrestationRepository(BaseDocuments& documents);

    // A new job "en_cours" for the line at ligneVenteId of the sale: its id.
    QCoro::Task<QString>
    creerPrestation(QString auteurId, QString boutiqueId, qint64 ligneVenteId, QString venteId) const;
    // Every job of the shop, live.
    Flux<QList<AppPrestation>> ecouterPrestations(const QString& boutiqueId) const;

private:
    BaseDocuments& m_documents;
};

extern const Provider<std::shared_ptr<PrestationRepository>> prestationRepositoryProvider;
