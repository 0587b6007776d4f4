/*
 * Keeps a banner in step with the current profile and leads from it to an invitation's route. The
 * part registered in the constructor rebuilds m_invitations, the text and the visibility together.
 * A click on the link starts voir as a detached coroutine, which reads that list and either goes
 * straight to ouvrir or first waits for the sheet's answer.
 */
#include "app/presentation/widgets/boutique/banniere_invitations.h"

#include <memory>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"

namespace
{
QString nomBoutique(const AppInvitationEnAttente& i)
{
    return i.boutiqueNom.isEmpty() ? QStringLiteral("Boutique") : i.boutiqueNom;
}

// The sheet of invitations: the id of the chosen one, none when closed without a choice.
QCoro::Task<std::optional<QString>> choisirInvitation(QWidget* parent,
                                                      QList<AppInvitationEnAttente> invitations)
{
    // The parent owns the dialog and may be destroyed while the coroutine waits. The QPointer then
    // turns null, which the check before deleteLater relies on.
    QPointer<QDialog> feuille = new QDialog(parent);
    feuille->setObjectName(QStringLiteral("feuilleInvitations"));
    feuille->setWindowTitle(QStringLiteral("Invitations"));
    auto* colonne = new QVBoxLayout(feuille);
    // Shared by the coroutine and the click handlers, so the answer can still be read once the
    // dialog is gone. It stays empty unless a row is clicked.
    auto choix = std::make_shared<std::optional<QString>>();
    for (const AppInvitationEnAttente& i : invitations) {
        auto* ligne = new QPushButton(feuille);
        ligne->setObjectName(QStringLiteral("ligneInvitation"));
        ligne->setAccessibleName(i.invitationId);
        ligne->setFlat(true);
        auto* disposition = new QHBoxLayout(ligne);
        disposition->addWidget(
            texteEcran(nomBoutique(i), QStringLiteral("nomBoutique"), AppTextStyles::texteCourant(), ligne),
            1);
        disposition->addWidget(new QLabel(QStringLiteral("›"), ligne));
        ligne->setMinimumHeight(44);
        // The id is copied into the handler, and the choice is stored before accept ends the wait.
        QObject::connect(ligne, &QPushButton::clicked, feuille,
                         [d = feuille.data(), choix, id = i.invitationId] {
                             *choix = id;
                             d->accept();
                         });
        colonne->addWidget(ligne);
    }
    co_await ouvrirEtAttendre(feuille);
    if (feuille)
        feuille->deleteLater();
    co_return *choix;
}
} // namespace

BanniereInvitations::BanniereInvitations(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("banniereInvitations"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("BanniereInvitations { background: #DBEAFE; border-radius: 12px; }"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 10, 16, 10);
    m_texte = texteEcran(QString(), QStringLiteral("texteBanniere"), AppTextStyles::texteCourant(), this);
    ligne->addWidget(m_texte, 1);
    QPushButton* voir = lienTexte(QStringLiteral("voirInvitations"), QStringLiteral("Voir"), this);
    connect(voir, &QPushButton::clicked, this, [this] { lancerDetache(this->voir(), this); });
    ligne->addWidget(voir);
    hide();

    // The profile is watched but the clock is only read, so expiry is judged at the moment this
    // part runs. Clearing the list first means that a missing profile leaves it empty and hides
    // the banner.
    partie([this](Lecteur& l) {
        const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
        const QDateTime maintenant = l.read(horlogeProvider)->maintenantDateTime();
        m_invitations.clear();
        if (profil) {
            for (const AppInvitationEnAttente& i : profil->invitationsEnAttente)
                if (!i.estExpiree(maintenant))
                    m_invitations.append(i);
        }
        m_texte->setText(QStringLiteral("Vous avez ") + QString::number(m_invitations.size()) +
                         QStringLiteral(" invitation(s) à rejoindre une boutique"));
        setVisible(!m_invitations.isEmpty());
    });
}

void BanniereInvitations::ouvrir(const QString& invitationId)
{
    // Encoding keeps the id within one path segment: a slash in it becomes %2F instead of
    // splitting the route.
    conteneur()
        .lire(appRouterProvider)
        ->push(QStringLiteral("/invitation-collaborateur/") +
               QString::fromUtf8(QUrl::toPercentEncoding(invitationId)));
}

QCoro::Task<> BanniereInvitations::voir()
{
    if (m_invitations.isEmpty())
        co_return;
    if (m_invitations.size() == 1) {
        ouvrir(m_invitations.front().invitationId);
        co_return;
    }
    // The banner can be destroyed while the sheet is open, so this pointer is tested before ouvrir
    // uses any member.
    QPointer<BanniereInvitations> moi(this);
    // The list is passed by value: the sheet keeps its own rows even if the part rebuilds
    // m_invitations meanwhile.
    QCoro::Task<std::optional<QString>> feuille = choisirInvitation(this, m_invitations);
    const std::optional<QString> choix = co_await std::move(feuille);
    if (moi && choix)
        ouvrir(*choix);
}
