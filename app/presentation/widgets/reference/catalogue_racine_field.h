#pragma once

#include <optional>

#include <QList>

#include "app/data/models/reference/app_secteur_activite.h"
#include "app/presentation/widgets/champs/search_select_field.h"

// The activity-sector picker: a SearchSelectField with a drop-down arrow whose box names the chosen
// sector, looked up in the whole list, or shows the hint; the search dialog offers the list's active
// sectors. A sector picked there is given by secteurChoisi, a dismissed dialog changes nothing. The
// caller keeps the chosen id and passes it back. Disabled through setEnabled.
class CatalogueRacineField final : public SearchSelectField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogueRacineField)

public:
    CatalogueRacineField(const QString& libelle, const QString& indication, QWidget* parent = nullptr);

    void definirSecteurs(const QList<AppSecteurActivite>& secteurs);
    void definirSecteurId(const std::optional<QString>& id);

signals:
    void secteurChoisi(const QString& id);
};
