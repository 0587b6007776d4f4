#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/data/models/app_secteur_activite.h"
#include "app/presentation/widgets/dialogue_recherche.h"

class QLabel;
class QPushButton;

// The activity-sector picker: the label above a box ("boite") with the name of the chosen sector,
// looked up in the whole list, or the hint in a faded colour, and a drop-down arrow. A click on the
// enabled box opens the search dialog over the list's active sectors; a sector picked there is given
// by secteurChoisi, a dismissed dialog changes nothing. The caller keeps the chosen id and passes it
// back. Disabled through setEnabled.
class CatalogueRacineField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogueRacineField)

public:
    CatalogueRacineField(const QString& libelle, const QString& indication, QWidget* parent = nullptr);

    void definirSecteurs(QList<AppSecteurActivite> secteurs);
    void definirSecteurId(const std::optional<QString>& id);

    // The text the box shows.
    QString texteAffiche() const;
    // The dialog while it is open (a test seam), else null.
    DialogueRecherche* dialogue() const { return m_dialogue; }

signals:
    void secteurChoisi(const QString& id);

private:
    QCoro::Task<> ouvrirDialogue();
    void mettreAJourBoite();

    QList<AppSecteurActivite> m_secteurs;
    std::optional<QString> m_secteurId;
    QString m_indication;
    QPointer<DialogueRecherche> m_dialogue;
    QPushButton* m_boite = nullptr;
    QLabel* m_texte = nullptr;
};
