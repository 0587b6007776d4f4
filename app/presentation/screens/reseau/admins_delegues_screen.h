#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QWidget;
class PrimaryButton;

// The delegated administrators at /admin/admins-delegues, for the super-administrator only ("— Accès
// restreint au supra-admin —" in "etatAdmins" otherwise): the list, loaded at opening and after each change
// (an indicator in its place meanwhile; rows "admin_<uid>" or "aucunAdmin"), "Accorder / révoquer"
// ("accorderRevoquer", without action while busy) and the error line ("erreurAdmins").
class AdminsDeleguesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminsDeleguesScreen)

public:
    explicit AdminsDeleguesScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    QCoro::Task<> _charger();
    QCoro::Task<> _accorderOuRevoquer();
    void afficher();

    bool m_supraAdmin = false;
    QList<AppAdminDelegue> m_admins;
    bool m_chargement = true;
    bool m_occupe = false;
    std::optional<QString> m_erreur;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    QStackedLayout* m_corps = nullptr;
    PrimaryButton* m_bouton = nullptr;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_aucun = nullptr;
    QWidget* m_lignes = nullptr;
    QVBoxLayout* m_colonneLignes = nullptr;
};

// "Accorder / révoquer admin délégué": "champEmail" and its search button ("rechercherCompte", disabled
// while a look-up runs), the found account ("compteTrouve", "statutActuel"), the red message
// ("messageDialogue"), "Annuler" and "Accorder" ("accorder") or the red "Révoquer" ("revoquer").
class DialogueAdminDelegue final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueAdminDelegue)

public:
    using Recherche = std::function<QCoro::Task<AppUtilisateurTrouve>(QString email)>;

    explicit DialogueAdminDelegue(Recherche recherche, QWidget* parent = nullptr);

    const std::optional<AppUtilisateurTrouve>& compteTrouve() const { return m_trouve; }

private:
    QCoro::Task<> rechercher();
    void afficher();

    Recherche m_recherche;
    std::optional<AppUtilisateurTrouve> m_trouve;
    std::optional<QString> m_message;
    bool m_recherchant = false;
    AppTextField* m_email = nullptr;
    QPushButton* m_rechercher = nullptr;
    QWidget* m_boite = nullptr;
    QLabel* m_compte = nullptr;
    QLabel* m_statut = nullptr;
    QLabel* m_texteMessage = nullptr;
    QPushButton* m_accorder = nullptr;
    QPushButton* m_revoquer = nullptr;
};
