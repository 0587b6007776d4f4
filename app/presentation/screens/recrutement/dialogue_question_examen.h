#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "app/data/models/recrutement/app_question_examen.h"

class AppTextField;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

// "Nouvelle question" or "Modifier la question": "choixTheme", "enonce", four options "option_0" to
// "option_3" each beside its correct-answer button "bonne_0" to "bonne_3", "points", "actif" (existing
// questions only), "erreurDialogue"; "valider" ("Enregistrer") accepts only with a statement and four
// options.
class DialogueQuestionExamen final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueQuestionExamen)

public:
    explicit DialogueQuestionExamen(const std::optional<AppQuestionExamen>& existant,
                                    QWidget* parent = nullptr);

    // The question as typed: trimmed texts, options numbered "0" to "3", the correct answer by position,
    // the points as a number (1 when not one), the theme chosen and the box's state (true when new).
    AppQuestionExamen saisie() const;

private:
    void valider();

    QComboBox* m_theme = nullptr;
    AppTextField* m_enonce = nullptr;
    QList<AppTextField*> m_options;
    QButtonGroup* m_bonneReponse = nullptr;
    AppTextField* m_points = nullptr;
    QCheckBox* m_actif = nullptr;
    QLabel* m_erreur = nullptr;
};
