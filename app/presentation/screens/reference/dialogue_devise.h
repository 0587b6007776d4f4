#pragma once

#include <optional>

#include <QDialog>

#include "app/data/models/reference/app_devise.h"

class AppTextField;
class QComboBox;
class QLabel;

// The creation ("Nouvelle devise") or edition ("Modifier la devise") dialog of a currency: code
// ("code", disabled in an edition), name ("nom"), symbol ("symbole"), symbol position ("position"),
// decimals ("decimales"), thousands separator ("separateur"), status ("statut") and the dialog's error
// ("erreurDialogue"). "Créer" / "Enregistrer" ("valider") closes it accepted when the trimmed code and
// name are given and the decimals are not an integer outside 0 to 6; "Annuler" rejects it.
class DialogueDevise final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueDevise)

public:
    explicit DialogueDevise(const std::optional<AppDevise>& devise, QWidget* parent = nullptr);

    // What the dialog gives once accepted: the code trimmed and upper-cased (the currency's own in an
    // edition), the trimmed name and symbol, the decimals (0 when not an integer), the separator as
    // typed, the position and the status.
    QString code() const;
    QString nom() const;
    QString symbole() const;
    int decimales() const;
    QString separateurMilliers() const;
    QString positionSymbole() const;
    QString statut() const;

private:
    void valider();

    std::optional<AppDevise> m_devise;
    AppTextField* m_code = nullptr;
    AppTextField* m_nom = nullptr;
    AppTextField* m_symbole = nullptr;
    QComboBox* m_position = nullptr;
    AppTextField* m_decimales = nullptr;
    AppTextField* m_separateur = nullptr;
    QComboBox* m_statut = nullptr;
    QLabel* m_erreur = nullptr;
};
