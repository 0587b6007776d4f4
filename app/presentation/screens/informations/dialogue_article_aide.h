#pragma once

#include <optional>

#include <QDialog>
#include <QStringList>

#include "app/core/models/app_article_aide.h"
#include "app/core/repositories/informations/article_aide_repository.h"

class AppTextField;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class SelecteurPublicCible;

// "Nouvel article" or "Modifier l'article": "titre", "choixCategorie", "motsCles", "ordre", the audience
// selector, "contenu", "actif" (existing articles only), "erreurDialogue"; "valider" ("Enregistrer") accepts
// only with a title and a body.
class DialogueArticleAide final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueArticleAide)

public:
    explicit DialogueArticleAide(const std::optional<AppArticleAide>& article, QWidget* parent = nullptr);

    SaisieArticleAide saisie() const;
    // The checkbox; true for a new article.
    bool actif() const;

private:
    void valider();

    AppTextField* m_titre = nullptr;
    QComboBox* m_categorie = nullptr;
    AppTextField* m_motsCles = nullptr;
    AppTextField* m_ordre = nullptr;
    SelecteurPublicCible* m_selecteur = nullptr;
    QPlainTextEdit* m_contenu = nullptr;
    QCheckBox* m_actif = nullptr;
    QLabel* m_erreur = nullptr;
    QStringList m_public;
};
