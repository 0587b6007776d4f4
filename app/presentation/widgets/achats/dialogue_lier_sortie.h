#pragma once

#include <optional>

#include <QDialog>
#include <QList>

#include "app/data/models/money/app_mouvement_tresorerie.h"

class QListWidget;

// "Lier une sortie de trésorerie": one row per exit ("listeSorties": its amount without decimals, then
// source " → " destination and " — " notes when it has some); a click on a row accepts with
// sortieChoisie() set; "Annuler".
class DialogueLierSortie final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueLierSortie)

public:
    DialogueLierSortie(QList<AppMouvementTresorerie> sorties, QWidget* parent = nullptr);

    const std::optional<AppMouvementTresorerie>& sortieChoisie() const { return m_choisie; }
    QListWidget* liste() const { return m_liste; }

private:
    QList<AppMouvementTresorerie> m_sorties;
    QListWidget* m_liste = nullptr;
    std::optional<AppMouvementTresorerie> m_choisie;
};
