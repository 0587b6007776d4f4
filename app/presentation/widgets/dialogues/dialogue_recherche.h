#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QIcon>
#include <QList>

#include "app/presentation/widgets/champs/search_select_item.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The search dialog of SearchSelectField: a search input ("recherche"), the matching items
// ("resultats"), "Aucun résultat." ("aucunResultat") and, when a creation is offered, the row "+ <label>"
// ("creation"). It closes accepted with idChoisi() set, or rejected without. Opened with open(). Enter
// picks the item whose name (or id) is the search text, else the only item left.
class DialogueRecherche final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueRecherche)

public:
    // Receives the trimmed search text; answers the new item's id, or none to stay open.
    using Creation = std::function<QCoro::Task<std::optional<QString>>(const QString& texte)>;

    DialogueRecherche(QList<SearchSelectItem> items,
                      Creation creation,
                      const QString& libelleCreation,
                      QWidget* parent = nullptr);

    const std::optional<QString>& idChoisi() const { return m_idChoisi; }
    bool occupe() const { return m_occupe; }

protected:
    void showEvent(QShowEvent* evenement) override;

private:
    void filtrer();
    void soumettre();
    QCoro::Task<> creer();
    void definirOccupe(bool occupe);
    void mettreAJourCreation();
    void fermerAvec(const QString& id);

    QList<SearchSelectItem> m_items;
    Creation m_creation;
    QList<SearchSelectItem> m_resultatsFiltres;
    std::optional<QString> m_idChoisi;
    bool m_occupe = false;
    QIcon m_iconePlus;
    QLineEdit* m_recherche = nullptr;
    QListWidget* m_resultats = nullptr;
    QLabel* m_aucunResultat = nullptr;
    QPushButton* m_boutonCreation = nullptr;
    QProgressBar* m_indicateurCreation = nullptr;
    QLabel* m_erreurCreation = nullptr;
};
