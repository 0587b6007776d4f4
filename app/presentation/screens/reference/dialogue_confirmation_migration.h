#pragma once

#include <QDialog>

class AppTextField;
class BoutonApp;

// The typed confirmation of the country-code migration ("Appliquer la migration"): what will be
// written, then the field "Confirmation" ("confirmation"); "Appliquer" ("valider") is enabled only
// while the typed text confirms, "Annuler" ("annuler") rejects. The typed text goes with the dialog.
class DialogueConfirmationMigration final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueConfirmationMigration)

public:
    DialogueConfirmationMigration(qint64 boutiques, qint64 acteurs, QWidget* parent = nullptr);

private:
    AppTextField* m_confirmation = nullptr;
    BoutonApp* m_appliquer = nullptr;
};
