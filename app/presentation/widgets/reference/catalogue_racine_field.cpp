/*
 * Adapts activity sectors to the generic search field: they become its items, and its chosen-id
 * signal is passed on as secteurChoisi.
 */
#include "app/presentation/widgets/reference/catalogue_racine_field.h"

CatalogueRacineField::CatalogueRacineField(const QString& libelle, const QString& indication, QWidget* parent)
    : SearchSelectField(libelle, QStringLiteral("fleche_bas"), parent)
{
    definirPlaceholder(indication);
    connect(this, &SearchSelectField::idChoisi, this, &CatalogueRacineField::secteurChoisi);
}

void CatalogueRacineField::definirSecteurs(const QList<AppSecteurActivite>& secteurs)
{
    QList<SearchSelectItem> items;
    items.reserve(secteurs.size());
    // Inactive sectors are passed on too, with `propose` false, so that one already selected can
    // still be named.
    for (const AppSecteurActivite& secteur : secteurs)
        items.append(SearchSelectItem{secteur.id, secteur.nom, secteur.actif});
    definirItems(std::move(items));
}

void CatalogueRacineField::definirSecteurId(const std::optional<QString>& id)
{
    definirIdSelectionne(id);
}
