#pragma once

#include <optional>

#include <QDialog>
#include <QSet>
#include <QString>

#include "app/domain/entities/app_pays.h"
#include "app/domain/pays/saisie_pays.h"

class AppTextField;
class QCheckBox;
class QComboBox;
class QLabel;

// The creation ("Nouveau pays") or edition ("Modifier le pays") dialog of a country: code ("code",
// editable only for a creation), name ("nom"), dialling code ("indicatif"), language ("langue"),
// default currency ("devise": "Aucune" then the known codes in ascending order), status ("statut"),
// the zero-kept switch ("zeroApresIndicatif") and the validation message ("erreurDialogue").
// "Créer" / "Enregistrer" ("valider") closes it accepted when validerPays finds nothing; "Annuler"
// rejects it.
class DialoguePays final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialoguePays)

public:
    DialoguePays(const std::optional<AppPays>& pays,
                 QSet<QString> codesExistants,
                 QSet<QString> codesDevises,
                 QWidget* parent = nullptr);

    // The country as the form gives it: code trimmed and upper-cased (the edited country's own),
    // dialling code, language and name trimmed, none for no currency.
    SaisiePays saisie() const;

private:
    void valider();

    std::optional<AppPays> m_pays;
    QSet<QString> m_codesExistants;
    QSet<QString> m_codesDevises;
    AppTextField* m_code = nullptr;
    AppTextField* m_nom = nullptr;
    AppTextField* m_indicatif = nullptr;
    AppTextField* m_langue = nullptr;
    QComboBox* m_devise = nullptr;
    QComboBox* m_statut = nullptr;
    QCheckBox* m_zero = nullptr;
    QLabel* m_erreur = nullptr;
};
