#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/catalogue/app_catalog_item.h"
#include "platform/state/flux.h"

class AppDatabase;
class BaseDocuments;
class Carte;
class OfflineAwareWriteService;

// The shop's catalogues of article categories ("categories") and units ("unites"): read from the
// backend, extended through the offline-aware writer.
class CatalogRepository final
{
public:
    CatalogRepository(BaseDocuments& documents,
                      std::shared_ptr<OfflineAwareWriteService> ecriture,
                      std::shared_ptr<AppDatabase> database);

    // boutiques/{boutiqueId}/{catalogue}, one list of entries per snapshot; an unreadable document is
    // logged and left out.
    Flux<QList<AppCatalogItem>> ecouterCatalogue(const QString& boutiqueId, const QString& catalogue) const;
    // The cached entries of "unites" when catalogue is "unites", of "categories" for any other name.
    Flux<QList<AppCatalogItem>> ecouterCatalogueLocal(const QString& boutiqueId,
                                                      const QString& catalogue) const;

    // A new entry {nom, appareil_id, auteur_id}. Its id is drawn here, so that an entry added offline
    // keeps it from the cached row (and the articles that name it) to the replayed document.
    QCoro::Task<AppCatalogItem>
    ajouterElement(QString auteurUid, QString boutiqueId, QString nom, QString catalogue);

private:
    // The cached row of the entry: units for "unites", categories otherwise.
    QCoro::Task<> ecrireLocal(QString boutiqueId, QString catalogue, QString id, Carte donnees);

    BaseDocuments& m_documents;
    std::shared_ptr<OfflineAwareWriteService> m_ecriture;
    std::shared_ptr<AppDatabase> m_database;
};
