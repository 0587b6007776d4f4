#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/boutique/app_invitation_collaborateur.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QVBoxLayout;
class SecondaryButton;

// "Invitations envoyées": the invitations the active shop sent, loaded on opening, on "Actualiser"
// ("boutonActualiser"), after a cancellation and when the active shop changes; only the latest load
// shows. "erreur" above the cards ("carteInvitation": "titreInvitation", "puceStatut", "emailInvite",
// "roleInvitation", "dateEnvoi", "dateExpiration", "dateReponse", "boutonAnnulerInvitation" for a pending
// one), "aucuneInvitation" for an empty list, "noteTronque" when the backend kept only the 50 most
// recent. Without gerer_employes_permissions only "— Accès restreint —" ("accesRestreint").
class InvitationsEnvoyeesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvitationsEnvoyeesScreen)

public:
    explicit InvitationsEnvoyeesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~InvitationsEnvoyeesScreen() override;

private:
    void afficher();
    QWidget* carte(const AppInvitationEnvoyee& invitation, QWidget* parent);
    QCoro::Task<> charger();
    QCoro::Task<> annuler(AppInvitationEnvoyee invitation);

    bool m_chargement = true;
    bool m_occupe = false;
    bool m_restreint = false;
    std::optional<ListeInvitationsEnvoyees> m_liste;
    std::optional<QString> m_erreur;
    std::optional<QString> m_boutiqueListe;
    std::optional<std::optional<QString>> m_boutiqueSuivie;
    int m_compteur = 0;
    QLabel* m_accesRestreint = nullptr;
    QWidget* m_page = nullptr;
    SecondaryButton* m_actualiser = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
};
