/*
 * Connects the generic catalogue field to the repository: the entries of one shop's catalogue are
 * followed from the repository's stream and reduced to id and name, and a text added in the dialog
 * goes to the same repository, whose new id comes back as the choice.
 */
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"

#include "app/data/repositories/catalogue/catalog_repository.h"
#include "app/presentation/providers/catalogue/catalog_repository_provider.h"
#include "platform/state/conteneur.h"

namespace
{
QList<SearchSelectItem> items(const QList<AppCatalogItem>& entrees)
{
    QList<SearchSelectItem> liste;
    liste.reserve(entrees.size());
    for (const AppCatalogItem& entree : entrees)
        liste.append(SearchSelectItem{entree.id, entree.nom});
    return liste;
}

// The arguments are taken by value because the coroutine keeps them while it waits; the shared
// pointer keeps the repository alive until then.
QCoro::Task<QString> ajouter(std::shared_ptr<CatalogRepository> depot,
                             QString auteurUid,
                             QString boutiqueId,
                             QString nom,
                             QString catalogue)
{
    QCoro::Task<AppCatalogItem> ajout = depot->ajouterElement(auteurUid, boutiqueId, nom, catalogue);
    const AppCatalogItem entree = co_await std::move(ajout);
    co_return entree.id;
}
} // namespace

// The lambda copies p, since an addition can happen long after the constructor's reference has
// ended.
ExtensibleCatalogField::ExtensibleCatalogField(Conteneur& conteneur,
                                               const ParametresChampCatalogue& p,
                                               QWidget* parent)
    : ChampCatalogue(
          p.libelle,
          p.placeholder,
          conteneur.lire(catalogRepositoryProvider)
              ->ecouterCatalogueLocal(p.boutiqueId, p.catalogue)
              .map(&items),
          p.ajoutPermis,
          [depot = conteneur.lire(catalogRepositoryProvider), p](QString texte) {
              return ajouter(depot, p.auteurUid, p.boutiqueId, std::move(texte), p.catalogue);
          },
          parent)
{
}
