/*
 * Feeds the shared search-or-add field from one shop's collection and writes additions back to it.
 * The constructor gives its base class the collection's documents mapped to choices, and a
 * callback that creates a document from the typed name. Both sides get their path from the same
 * function, so an added entry lands in the collection being listened to.
 */
#include "app/presentation/widgets/catalogue/extensible_catalog_field_firestore.h"

#include "app/data/models/catalogue/app_catalog_item_firestore.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/conteneur.h"

namespace
{
QList<SearchSelectItem> items(const QList<AppCatalogItemFirestore>& entrees)
{
    QList<SearchSelectItem> liste;
    liste.reserve(entrees.size());
    for (const AppCatalogItemFirestore& entree : entrees)
        liste.append(SearchSelectItem{entree.id, entree.nom});
    return liste;
}

QString chemin(const ParametresChampCatalogue& p)
{
    // Shop "b1" and catalogue "marques" give "boutiques/b1/marques". Both values go into one arg
    // call, so a "%2" inside the shop id is not replaced in turn.
    return QStringLiteral("boutiques/%1/%2").arg(p.boutiqueId, p.catalogue);
}

// Gives the new document's id once the write has completed; the strings are taken by value so that
// the coroutine owns them while suspended.
QCoro::Task<QString> ajouter(BaseDocuments* documents, QString chemin, QString auteurUid, QString nom)
{
    Carte champs;
    champs.inserer(QStringLiteral("nom"), nom);
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<RefDocument> ajout = documents->ajouter(documents->collection(chemin), std::move(champs));
    const RefDocument document = co_await std::move(ajout);
    co_return document.id();
}
} // namespace

// The callback runs after construction, so it captures copies of the path and the author, not the
// reference p; the client pointer it keeps must stay valid as long as additions can be made.
ExtensibleCatalogFieldFirestore::ExtensibleCatalogFieldFirestore(Conteneur& conteneur,
                                                                 const ParametresChampCatalogue& p,
                                                                 QWidget* parent)
    : ChampCatalogue(
          p.libelle,
          p.placeholder,
          ecouterCollectionLisible<AppCatalogItemFirestore>(
              *conteneur.lire(firestoreProvider), chemin(p), &AppCatalogItemFirestore::depuisFirestore)
              .map(&items),
          p.ajoutPermis,
          [documents = conteneur.lire(firestoreProvider), c = chemin(p), auteur = p.auteurUid](
              QString texte) { return ajouter(documents, c, auteur, std::move(texte)); },
          parent)
{
}
