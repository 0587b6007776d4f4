#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "app/data/models/stock/app_emplacement.h"
#include "platform/values/nombre.h"

class AppTextField;
class QComboBox;
class QLabel;

// "Clôturer la production": the warning, "Quantité produite" ("champQuantiteProduite"), the destination
// picker over the active locations ("champEmplacement", the default one, else the first, preselected),
// the error line "erreurCloture", "Annuler" and "Clôturer" ("valider"). Accepted only with a quantity
// above 0 and a location.
class DialogueClotureProduction final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueClotureProduction)

public:
    DialogueClotureProduction(const QList<AppEmplacement>& emplacements, QWidget* parent = nullptr);

    Nombre quantite() const;
    QString emplacementId() const;

private:
    void cloturer();

    AppTextField* m_quantite = nullptr;
    QComboBox* m_emplacement = nullptr;
    QLabel* m_erreur = nullptr;
};
