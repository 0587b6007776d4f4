#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/presentation/widgets/champs/search_select_item.h"
#include "app/presentation/widgets/dialogues/dialogue_recherche.h"

class QLabel;
class QPushButton;

// A searchable picker: the label above a box ("boite") showing the selected item's name, or the
// placeholder in a faded colour, and an icon (a magnifier unless another is named). A click on the
// enabled box opens the search dialog over the offered items; an id chosen there is given by idChoisi,
// a dismissed dialog changes nothing. The caller keeps the selected id and passes it back. Disabled
// through setEnabled.
class SearchSelectField : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchSelectField)

public:
    explicit SearchSelectField(const QString& libelle, QWidget* parent = nullptr);
    SearchSelectField(const QString& libelle, const QString& icone, QWidget* parent = nullptr);

    void definirItems(QList<SearchSelectItem> items);
    const QList<SearchSelectItem>& itemsProposes() const { return m_items; }
    void definirIdSelectionne(const std::optional<QString>& id);
    void definirPlaceholder(const QString& placeholder);
    void definirLibelle(const QString& libelle);
    // Offers a creation in the dialog when a search matches nothing.
    void definirCreation(DialogueRecherche::Creation creation,
                         const QString& libelle = QStringLiteral("Créer"));

    // The text the box shows.
    QString texteAffiche() const;
    // The dialog while it is open (a test seam), else null.
    DialogueRecherche* dialogue() const { return m_dialogue; }

signals:
    void idChoisi(const QString& id);

protected:
    // Opens the picker on a click of the enabled box (the search dialog unless a field offers another).
    virtual QCoro::Task<> ouvrirDialogue();

private:
    void mettreAJourBoite();

    QList<SearchSelectItem> m_items;
    std::optional<QString> m_idSelectionne;
    QString m_placeholder = QStringLiteral("Rechercher...");
    DialogueRecherche::Creation m_creation;
    QString m_libelleCreation = QStringLiteral("Créer");
    QPointer<DialogueRecherche> m_dialogue;
    QPushButton* m_boite = nullptr;
    QLabel* m_texte = nullptr;
    QLabel* m_titre = nullptr;
};
