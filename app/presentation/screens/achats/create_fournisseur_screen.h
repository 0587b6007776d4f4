#pragma once

#include <optional>

#include <QString>

#include "app/data/models/achats/app_fournisseur.h"
#include "platform/state/vue_observatrice.h"

class AppPhoneField;
class AppTextField;
class BoutonOuProgression;
class QLabel;

// The supplier form: creates a supplier ("Nouveau fournisseur") or, given one, edits it ("Modifier le
// fournisseur"). Fields "champRaisonSociale", the phone "champTelephone" and, under the closed section
// "Options avancées" ("sectionAvancee"), "champContact", "champEmail", "champPays", "champDevise",
// "champConditions"; the status chip "puceStatut" when editing; the error line "erreur"; the button
// "boutonPrincipal". Closes after a successful save ("Enregistré, sera synchronisé dès le retour de
// connexion." first when offline).
class CreateFournisseurScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateFournisseurScreen)

public:
    CreateFournisseurScreen(Conteneur& conteneur,
                            std::optional<AppFournisseur> fournisseur = std::nullopt,
                            QWidget* parent = nullptr);
    ~CreateFournisseurScreen() override;

private:
    void definirEnregistrement(bool enCours);
    QCoro::Task<> valider();

    std::optional<AppFournisseur> m_fournisseur;
    AppTextField* m_raisonSociale = nullptr;
    AppPhoneField* m_telephone = nullptr;
    AppTextField* m_contact = nullptr;
    AppTextField* m_email = nullptr;
    AppTextField* m_pays = nullptr;
    AppTextField* m_devise = nullptr;
    AppTextField* m_conditions = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_action = nullptr;
    QString m_texteTelephone;
    bool m_enregistrement = false;
};
