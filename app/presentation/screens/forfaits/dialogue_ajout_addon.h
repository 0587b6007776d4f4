#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QList>

#include "app/presentation/widgets/champs/search_select_item.h"

class QLabel;
class QPushButton;
class SearchSelectField;

// "Ajouter un add-on": the add-on ("choixAddon"), "Début : " ("debutAddon"), "Fin (optionnel)" or
// "Fin : " ("finAddon"), the error line ("erreurDialogue"), "Annuler" and "Ajouter". Accepted only with
// an add-on chosen.
class DialogueAjoutAddon final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueAjoutAddon)

public:
    DialogueAjoutAddon(QList<SearchSelectItem> addons, QDateTime maintenant, QWidget* parent = nullptr);

    const std::optional<QString>& addonId() const { return m_addonId; }
    const QDateTime& debut() const { return m_debut; }
    const std::optional<QDateTime>& fin() const { return m_fin; }

private:
    void actualiser();
    QCoro::Task<> choisirDebut();
    QCoro::Task<> choisirFin();
    void ajouter();

    QDateTime m_maintenant;
    std::optional<QString> m_addonId;
    QDateTime m_debut;
    std::optional<QDateTime> m_fin;
    SearchSelectField* m_choix = nullptr;
    QPushButton* m_boutonDebut = nullptr;
    QPushButton* m_boutonFin = nullptr;
    QLabel* m_erreur = nullptr;
};
