#pragma once

#include <QList>

#include "app/data/models/boutique/app_invitation_en_attente.h"
#include "platform/state/vue_observatrice.h"

class QLabel;

// The dashboard's banner of the signed-in user's unexpired pending invitations (counted when the profile
// is read): "texteBanniere" and "voirInvitations", which opens the one invitation, or with several a
// sheet ("feuilleInvitations") of one row per invitation ("ligneInvitation"). Hidden when none is left.
class BanniereInvitations final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BanniereInvitations)

public:
    explicit BanniereInvitations(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void ouvrir(const QString& invitationId);
    QCoro::Task<> voir();

    QLabel* m_texte = nullptr;
    QList<AppInvitationEnAttente> m_invitations;
};
