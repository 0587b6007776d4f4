#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QPushButton;
class QVBoxLayout;

// "Collaborateurs": the active shop's collaborators as the backend sends them, searched by name, e-mail
// and phone ("Rechercher un collaborateur..."), one carteEmploye per row ("listeEmployes"); the signed-in
// user's own row only when he may manage himself; "Aucun collaborateur pour cette boutique."
// ("aucunEmploye") when no row is left, "Erreur : " and the error ("erreurEmployes") when the listener
// fails before its first list. With gerer_employes_permissions (always for the owner): "Invitations
// envoyées" ("boutonInvitationsEnvoyees"), the add button ("boutonAjouterCollaborateur") and a tap that
// opens the row's edit view with its record.
class EmployeesListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeesListScreen)

public:
    explicit EmployeesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~EmployeesListScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);

    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_invitations = nullptr;
    QPushButton* m_ajouter = nullptr;
};
