#pragma once

#include <QDateTime>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/categories_table.h"
#include "app/data/local/tables/clients_table.h"
#include "app/data/local/tables/emplacements_table.h"
#include "app/data/local/tables/fournisseurs_table.h"
#include "app/data/local/tables/stocks_table.h"
#include "app/data/local/tables/unites_table.h"

class Carte;
struct AppArticle;
struct AppCatalogItem;
struct AppEmplacement;
struct AppFournisseur;

// The cache row of a mirrored document of the shop boutiqueId, every column given (the stock row
// leaves its two dates as they are). Settings and nested stock fields are JSON text.
ArticlesTableCompanion
ligneArticle(const AppArticle& article, const QString& boutiqueId, const QDateTime& maintenant);
EmplacementsTableCompanion ligneEmplacement(const AppEmplacement& emplacement, const QString& boutiqueId);
FournisseursTableCompanion ligneFournisseur(const AppFournisseur& fournisseur, const QString& boutiqueId);
CategoriesTableCompanion ligneCategorie(const AppCatalogItem& categorie, const QString& boutiqueId);
UnitesTableCompanion ligneUnite(const AppCatalogItem& unite, const QString& boutiqueId);
// A field of an unexpected type throws ErreurValeur.
ClientsTableCompanion ligneClient(const QString& id, const Carte& donnees, const QString& boutiqueId);
StocksTableCompanion ligneStock(const QString& id, const Carte& donnees, const QString& boutiqueId);
