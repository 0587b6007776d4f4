#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/boutique/app_invitation_collaborateur.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// "Invitation": one collaborator invitation of the signed-in user, read once on opening. While loading
// "indicateurChargement"; a load error "erreurChargement" or a status other than pending
// "messageStatut", each with "boutonRetourInvitation"; a pending one shows the shop ("titreBoutique"),
// "invitePar", "roleInvitation", "expiration", the proposed groups ("groupePermissions") or
// "aucunePermission", "erreurAction" and "boutonAccepter" / "boutonRefuser" (a progress indicator
// while an answer is under way).
class InvitationCollaborateurScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvitationCollaborateurScreen)

public:
    InvitationCollaborateurScreen(Conteneur& conteneur, QString invitationId, QWidget* parent = nullptr);
    ~InvitationCollaborateurScreen() override;

    // The status's sentence for an invitation no longer pending.
    static QString messageStatut(const QString& statut);

private:
    void afficher();
    QWidget* construireInvitation(const AppInvitationDetail& detail);
    void retour();
    // Ignored while an answer is under way or before the invitation is loaded.
    bool commencerReponse();
    QCoro::Task<> charger();
    QCoro::Task<> accepter();
    QCoro::Task<> refuser();

    QString m_invitationId;
    bool m_chargement = true;
    bool m_occupe = false;
    std::optional<AppInvitationDetail> m_detail;
    std::optional<QString> m_erreurChargement;
    std::optional<QString> m_erreurAction;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
};
