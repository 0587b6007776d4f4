#pragma once

#include <optional>

#include <QString>

#include "app/data/models/boutique/app_employe.h"
#include "platform/state/vue_observatrice.h"

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class EditeurRolesPermissions;
class QCheckBox;
class QComboBox;
class QLabel;

// One collaborator of the active shop, from the record the list passed: the e-mail ("emailEmploye"),
// "champNom", the phone "champTelephone", the status "champStatut", under "Options avancées"
// "champMatricule" and "champAdresse", the roles and permissions, for the owner the self-management
// switch "autoGestion", the lines "erreur" and "succes", the button "boutonPrincipal". Without
// gerer_employes_permissions only "— Accès restreint —" ("accesRestreint"); without a record
// "Collaborateur introuvable." ("introuvable") and a back button. Stays open after saving; the
// comparison bases of the journal entries stay those of the record it was opened with.
class EditEmployeeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditEmployeeScreen)

public:
    EditEmployeeScreen(Conteneur& conteneur, std::optional<AppEmploye> employe, QWidget* parent = nullptr);
    ~EditEmployeeScreen() override;

private:
    void construireFormulaire(QWidget* formulaire);
    void definirEnregistrement(bool enCours);
    QCoro::Task<> enregistrer();

    std::optional<AppEmploye> m_employe;
    QWidget* m_formulaire = nullptr;
    QLabel* m_accesRestreint = nullptr;
    AppTextField* m_nom = nullptr;
    AppPhoneField* m_telephone = nullptr;
    QComboBox* m_statut = nullptr;
    AppTextField* m_matricule = nullptr;
    AppTextField* m_adresse = nullptr;
    EditeurRolesPermissions* m_roles = nullptr;
    QWidget* m_zoneAutoGestion = nullptr;
    QCheckBox* m_autoGestion = nullptr;
    QLabel* m_erreur = nullptr;
    QLabel* m_succes = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QString m_telephoneComplet;
    bool m_droit = false;
    bool m_enregistrement = false;
};
