#pragma once

#include <optional>

#include <QDialog>
#include <QList>
#include <QStringList>

#include "app/core/models/app_information_plateforme.h"
#include "app/core/repositories/informations/informations_plateforme_repository.h"
#include "app/data/models/reference/app_secteur_activite.h"

class AppTextField;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class SelecteurPublicCible;

// "Nouvelle information" or "Modifier l'information": "choixType", "titre", "contenu", "lienExterne", the
// audience selector, the chips "puce_secteur_<id>" and "puce_module_<key>", "erreurDialogue"; "valider"
// ("Créer" or "Enregistrer") accepts only with a title and a content.
class DialogueInformation final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueInformation)

public:
    DialogueInformation(const std::optional<AppInformationPlateforme>& information,
                        const QList<AppSecteurActivite>& secteurs,
                        QWidget* parent = nullptr);

    // The fields as they are written: texts trimmed, an empty link none.
    SaisieInformation saisie() const;

private:
    void valider();

    QComboBox* m_type = nullptr;
    AppTextField* m_titre = nullptr;
    QPlainTextEdit* m_contenu = nullptr;
    AppTextField* m_lien = nullptr;
    SelecteurPublicCible* m_selecteur = nullptr;
    QLabel* m_erreur = nullptr;
    QStringList m_public;
    QStringList m_secteurs;
    QStringList m_modules;
};
