/*
 * Lists a shop's catalogue entries and adds new ones. Readings come live from the backend
 * collection or from the local database, while an addition goes to the offline-aware writer
 * together with a callback that stores the cached row. The same test on the catalogue's name picks
 * the local table for cached readings and cached writes, so an entry is read back from the table
 * it was written to.
 */
#include "app/data/repositories/catalogue/catalog_repository.h"

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/categories_dao.h"
#include "app/data/local/daos/unites_dao.h"
#include "app/data/local/lignes_miroir.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"

namespace
{
// The match is exact and case-sensitive: "unites" selects the units table, while "Unites" or an
// empty name falls through to categories.
bool estUnites(const QString& catalogue)
{
    return catalogue == QLatin1String("unites");
}

// Serves both row types, since it needs only their id and nom; the rows' order is kept.
template <typename L> QList<AppCatalogItem> entrees(const QList<L>& lignes)
{
    QList<AppCatalogItem> liste;
    liste.reserve(lignes.size());
    for (const L& ligne : lignes)
        liste.append(AppCatalogItem{ligne.id, ligne.nom});
    return liste;
}
} // namespace

CatalogRepository::CatalogRepository(BaseDocuments& documents,
                                     std::shared_ptr<OfflineAwareWriteService> ecriture,
                                     std::shared_ptr<AppDatabase> database)
    : m_documents(documents)
    , m_ecriture(std::move(ecriture))
    , m_database(std::move(database))
{
}

Flux<QList<AppCatalogItem>> CatalogRepository::ecouterCatalogue(const QString& boutiqueId,
                                                                const QString& catalogue) const
{
    return ecouterCollectionLisible<AppCatalogItem>(
        m_documents, QStringLiteral("boutiques/%1/%2").arg(boutiqueId, catalogue),
        &AppCatalogItem::depuisFirestore);
}

Flux<QList<AppCatalogItem>> CatalogRepository::ecouterCatalogueLocal(const QString& boutiqueId,
                                                                     const QString& catalogue) const
{
    if (estUnites(catalogue))
        return m_database->unitesDao().ecouterUnites(boutiqueId).map(&entrees<UnitesTableData>);
    return m_database->categoriesDao().ecouterCategories(boutiqueId).map(&entrees<CategoriesTableData>);
}

QCoro::Task<AppCatalogItem>
CatalogRepository::ajouterElement(QString auteurUid, QString boutiqueId, QString nom, QString catalogue)
{
    Carte donnees;
    donnees.inserer(QStringLiteral("nom"), nom);
    ajouterAuteur(donnees, auteurUid);
    // The lambda is not a coroutine: it copies its captures into ecrireLocal's by-value
    // parameters, so the task it returns does not depend on the closure. It does capture this, so
    // the repository must still exist when the writer calls it.
    OfflineAwareWriteService::EcritureLocale locale = [this, boutiqueId, catalogue](const QString& id,
                                                                                    Carte& champs) {
        return ecrireLocal(boutiqueId, catalogue, id, champs);
    };
    const QString id = m_documents.collection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, catalogue))
                           .nouveauDocument()
                           .id();
    QCoro::Task<QString> creation =
        m_ecriture->creer(boutiqueId, catalogue, std::move(donnees), std::move(locale), id);
    // The entry takes the id the writer reports.
    const QString cree = co_await std::move(creation);
    co_return AppCatalogItem{cree, nom};
}

QCoro::Task<> CatalogRepository::ecrireLocal(QString boutiqueId, QString catalogue, QString id, Carte donnees)
{
    // The name is read from the map the writer passes in, so the cached row follows the written
    // fields.
    const AppCatalogItem entree{id,
                                lireTexte(donnees, QStringLiteral("nom"), {}, QStringLiteral("Catalogue"))};
    if (estUnites(catalogue)) {
        QCoro::Task<> ecriture = m_database->unitesDao().upsertUnite(ligneUnite(entree, boutiqueId));
        co_await std::move(ecriture);
        // Without this return, a unit would also be stored as a category.
        co_return;
    }
    QCoro::Task<> ecriture = m_database->categoriesDao().upsertCategorie(ligneCategorie(entree, boutiqueId));
    co_await std::move(ecriture);
}
