#pragma once

#include <optional>

#include <QCoroTask>
#include <QWidget>

class AppTextField;
class Conteneur;
class PrimaryButton;
class QCheckBox;
class QLabel;

// "Nouveau collaborateur": the name ("champNom"), e-mail ("champEmail"), phone ("champTelephone"), masked
// password ("champMotDePasse"), initial envelope ("champEnveloppe", digits only), the data-protection box
// ("caseRgpd"), the error line ("erreurCreation") and "Créer le collaborateur" ("creerCollaborateur"),
// enabled only while the form is valid and nothing is being created.
class CollaborateurDealerCreerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollaborateurDealerCreerScreen)

public:
    explicit CollaborateurDealerCreerScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // The form's rules: name 1 to 100 characters and a plain e-mail address (both trimmed), a
    // password of 6 to 128 characters as typed, a whole initial envelope, the box ticked.
    static bool _formulaireValide(const QString& nom,
                                  const QString& email,
                                  const QString& motDePasse,
                                  const QString& enveloppe,
                                  bool rgpdInforme);

private:
    void actualiser();
    QCoro::Task<> _creer();

    Conteneur& m_conteneur;
    bool m_creation = false;
    std::optional<QString> m_erreur;
    AppTextField* m_nom = nullptr;
    AppTextField* m_email = nullptr;
    AppTextField* m_telephone = nullptr;
    AppTextField* m_motDePasse = nullptr;
    AppTextField* m_enveloppe = nullptr;
    QCheckBox* m_rgpd = nullptr;
    QLabel* m_erreurTexte = nullptr;
    PrimaryButton* m_bouton = nullptr;
};
