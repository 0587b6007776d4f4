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

// The search-or-add dialog of the catalogue fields, over the entries taken when the field was tapped: a
// search input ("recherche"), the matching entries ("resultats"), "Aucun résultat." ("aucunResultat")
// and the row `+ Ajouter "<text>"` ("ajout") when the trimmed text is new to the list and adding is
// allowed. The first matching entry is highlighted; the arrows move the highlight and Enter picks it. It
// closes accepted with idChoisi() set (a tapped or picked entry, or the added one), or rejected without
// (Esc). A failed addition leaves it open with its text, silently. Opened with open().
class DialogueCatalogue final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueCatalogue)

public:
    // Adds the trimmed text; answers the new entry's id.
    using Ajout = std::function<QCoro::Task<QString>(QString texte)>;

    DialogueCatalogue(QList<SearchSelectItem> entrees,
                      bool ajoutPermis,
                      Ajout ajout,
                      QWidget* parent = nullptr);

    const std::optional<QString>& idChoisi() const { return m_idChoisi; }
    bool ajoutEnCours() const { return m_ajoutEnCours; }

protected:
    void showEvent(QShowEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void filtrer();
    bool peutAjouterCeTexte() const;
    QCoro::Task<> ajouterEtSelectionner();
    void definirAjoutEnCours(bool enCours);
    void choisirLigne(int ligne);
    void fermerAvec(const QString& id);

    QList<SearchSelectItem> m_entrees;
    bool m_ajoutPermis = false;
    Ajout m_ajout;
    QList<SearchSelectItem> m_resultatsFiltres;
    std::optional<QString> m_idChoisi;
    bool m_ajoutEnCours = false;
    QIcon m_iconePlus;
    QLineEdit* m_recherche = nullptr;
    QListWidget* m_resultats = nullptr;
    QLabel* m_aucunResultat = nullptr;
    QPushButton* m_boutonAjout = nullptr;
    QProgressBar* m_indicateurAjout = nullptr;
};
