#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "app/presentation/widgets/champs/search_select_item.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

class AppTextField;
class QLabel;
class SearchSelectField;

// The small dialogs of the article form. Each checks its fields on "Valider" (or "Créer"), shows the
// first error in red under them ("erreurDialogue") and stays open; closed accepted, resultat() holds
// what was entered.

// A packaging {nom, facteur}; the factor is a plain number with a point, greater than 0.
class DialogueConditionnement final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueConditionnement)

public:
    DialogueConditionnement(const std::optional<Carte>& entree, QWidget* parent = nullptr);
    Carte resultat() const { return m_resultat; }

private:
    void valider();

    AppTextField* m_nom = nullptr;
    AppTextField* m_facteur = nullptr;
    QLabel* m_erreur = nullptr;
    Carte m_resultat;
};

// A component {article_id, quantite} among the offered articles; the quantity as for a packaging factor.
class DialogueComposant final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueComposant)

public:
    DialogueComposant(const std::optional<Carte>& entree,
                      QList<SearchSelectItem> articles,
                      QWidget* parent = nullptr);
    Carte resultat() const { return m_resultat; }

private:
    void valider();

    std::optional<QString> m_articleId;
    SearchSelectField* m_article = nullptr;
    AppTextField* m_quantite = nullptr;
    QLabel* m_erreur = nullptr;
    Carte m_resultat;
};

// The quick supplier creation: its name only.
class DialogueFournisseurRapide final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueFournisseurRapide)

public:
    DialogueFournisseurRapide(const QString& raisonSociale, QWidget* parent = nullptr);
    QString raisonSociale() const;

private:
    void valider();

    AppTextField* m_raisonSociale = nullptr;
    QLabel* m_erreur = nullptr;
};

// The quick location creation: site, warehouse and location number.
class DialogueEmplacementRapide final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueEmplacementRapide)

public:
    DialogueEmplacementRapide(const QString& site, QWidget* parent = nullptr);
    QString site() const;
    QString warehouse() const;
    QString locationNum() const;

private:
    void valider();

    AppTextField* m_site = nullptr;
    AppTextField* m_warehouse = nullptr;
    AppTextField* m_locationNum = nullptr;
    QLabel* m_erreur = nullptr;
};
