#pragma once

#include <optional>

#include <QDialog>

#include "app/data/models/reference/app_secteur_activite.h"

class AppTextField;
class QComboBox;
class QLabel;

// The creation ("Nouveau secteur") or edition ("Modifier le secteur") dialog of an activity sector:
// the name ("nom"), the status ("statut": "actif" or "inactif") and the dialog's error ("erreurDialogue").
// "Créer" / "Enregistrer" ("valider") closes it accepted unless the trimmed name is empty; "Annuler"
// ("annuler") rejects it. Opened with open().
class DialogueSecteurActivite final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueSecteurActivite)

public:
    // secteur: the sector edited, none for a creation.
    explicit DialogueSecteurActivite(const std::optional<AppSecteurActivite>& secteur,
                                     QWidget* parent = nullptr);

    // The trimmed name and the status, once accepted.
    QString nom() const;
    QString statut() const;

private:
    void valider();

    AppTextField* m_nom = nullptr;
    QComboBox* m_statut = nullptr;
    QLabel* m_erreur = nullptr;
};
