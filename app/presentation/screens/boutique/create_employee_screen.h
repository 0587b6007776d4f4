#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/state/vue_observatrice.h"

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class EditeurRolesPermissions;
class QCheckBox;
class QLabel;
class QVBoxLayout;
struct AppBoutiqueResume;

// "Nouvel employé": adds a collaborator to some of the owner's shops in one server call, which creates
// the account or invites the existing one. "champNom", "champEmail", "champMotDePasse", the phone
// "champTelephone", under "Options avancées" "champMatricule" and "champAdresse", one box per owned shop
// ("boutique_<id>", "aucuneBoutique" when none), while a shop is ticked the roles and permissions
// ("sectionRoles"), the consent "consentement", the line "erreur" and "boutonPrincipal". While the shops
// load "indicateurChargement"; a failed read "erreurBoutiques" with "reessayerBoutiques". Without
// gerer_employes_permissions only "— Accès restreint —" ("accesRestreint") under "Nouveau collaborateur".
class CreateEmployeeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateEmployeeScreen)

public:
    explicit CreateEmployeeScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateEmployeeScreen() override;

private:
    void afficherEtat();
    void construireFormulaire(QWidget* formulaire);
    void afficherBoutiques(const QList<AppBoutiqueResume>& boutiques);
    void basculerBoutique(const QString& id, bool cochee);
    void definirEnregistrement(bool enCours);
    QCoro::Task<> chargerBoutiques();
    QCoro::Task<> creer();

    QLabel* m_titre = nullptr;
    QLabel* m_accesRestreint = nullptr;
    QWidget* m_chargement = nullptr;
    QWidget* m_echecLecture = nullptr;
    QLabel* m_texteEchecLecture = nullptr;
    QWidget* m_formulaire = nullptr;
    AppTextField* m_nom = nullptr;
    AppTextField* m_email = nullptr;
    AppTextField* m_motDePasse = nullptr;
    AppPhoneField* m_telephone = nullptr;
    AppTextField* m_matricule = nullptr;
    AppTextField* m_adresse = nullptr;
    QVBoxLayout* m_colonneBoutiques = nullptr;
    QList<QCheckBox*> m_casesBoutiques;
    QWidget* m_sectionRoles = nullptr;
    EditeurRolesPermissions* m_roles = nullptr;
    QCheckBox* m_consentement = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QString m_telephoneSaisi;
    QStringList m_boutiquesCochees; // in ticking order
    bool m_chargementFini = false;
    bool m_echecBoutiques = false;
    bool m_restreint = false;
    bool m_enregistrement = false;
};
