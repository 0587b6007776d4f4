#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>

#include "app/presentation/screens/caisse/ecran_reglages_boutique.h"

class AppTextField;
class CarteCliquable;
class QLabel;
class QRadioButton;
class QVBoxLayout;

// The shop's till settings ("Paramètres de caisse"): till mode and sale behaviours, stock-exit strategy,
// cancellation refund mode, client identification and online booking with its hours, saved together
// by "Enregistrer" ("boutonEnregistrer"); entries to the plan, wallet, journal, export, legal, reset
// and sponsorship screens whose routes exist. Needs modifier_parametres_caisse; the identification and
// booking sections need modifier_parametres_boutique. A failed load shows "Erreur : " and "Réessayer".
class ParametresCaisseScreen final : public EcranReglagesBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParametresCaisseScreen)

public:
    explicit ParametresCaisseScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ParametresCaisseScreen() override;

private:
    struct Jour {
        QString ouverture = QStringLiteral("09:00");
        QString fermeture = QStringLiteral("18:00");
        bool ferme = false;
    };
    // What the form holds, as the texts and boxes show it.
    struct Etat {
        QString mode = QStringLiteral("libre");
        QString texteFond;
        QString texteSeuil;
        QString modeAnnulation = QStringLiteral("remboursement_direct");
        bool modificationPrix = false;
        bool remises = true;
        bool caseNonLivre = true;
        bool bloquerDepassement = true;
        bool surplusVersAvoir = false;
        bool choixClient = true;
        bool optionImpression = true;
        QString strategie = QStringLiteral("fefo");
        bool telephone = true;
        bool qr = true;
        bool carte = false;
        bool choixEmployeClient = true;
        bool visibiliteCreneaux = true;
        bool validationCreneau = true;
        QString texteDelai = QStringLiteral("24");
        bool memeHoraire = true;
        QString ouvertureDefaut = QStringLiteral("09:00");
        QString fermetureDefaut = QStringLiteral("18:00");
        std::array<Jour, 7> jours;
        Carte avantCaisse;
        Carte avantRdv;
    };
    struct Droits {
        bool proprietaire = false;
        bool boutique = false;
        bool journal = false;
        bool operator==(const Droits&) const = default;
    };
    // The object names of a row of hours: opening, closing and "Ouvert 24h/24".
    struct NomsHoraires {
        QString ouverture;
        QString fermeture;
        QString continu;
    };
    struct ChoixCase {
        bool* cible;
        QString nom;
        QString titre;
        QString description;
    };
    struct ChoixOption {
        QString valeur;
        QString titre;
        QString description;
    };
    struct Option {
        QString* cible;
        QString valeur;
        CarteCliquable* carte;
        QRadioButton* radio;
    };

    QCoro::Task<Application> lire(QString boutique) override;
    void afficherPage(const Carte& permissions, std::optional<AppTypeCompte> type) override;
    void oublierPage() override;
    std::optional<Ecriture> preparerEnregistrement(const QString& boutique,
                                                   const UtilisateurCloud& utilisateur) override;
    void actualiserEnregistrement() override;

    QWidget* page(const Droits& droits);
    void sectionsReservation(QVBoxLayout* colonne, QWidget* parent);
    void entreesAutresEcrans(QVBoxLayout* colonne, QWidget* parent, const Droits& droits);
    // The section's title and note, then a white card ("nomCarte") of check boxes ("case_<nom>"), each
    // with its description, in the table's order.
    void sectionCases(QVBoxLayout* colonne,
                      const QString& titre,
                      const QString& texteNote,
                      const QString& nomCarte,
                      std::initializer_list<ChoixCase> cases,
                      QWidget* parent);
    // One option card per choice ("option_<genre>_<valeur>"), in the table's order.
    void ajouterOptions(QVBoxLayout* colonne,
                        QString* cible,
                        const QString& genre,
                        std::initializer_list<ChoixOption> choix,
                        QWidget* parent);
    QWidget* option(QString* cible,
                    const QString& valeur,
                    const QString& titre,
                    const QString& description,
                    QWidget* parent);
    // The opening and closing fields side by side, with "Ouvert 24h/24" filling them.
    QWidget* ligneHoraires(QString* ouverture, QString* fermeture, const NomsHoraires& noms, QWidget* parent);
    QWidget* carteJour(int jour, QWidget* parent);
    void actualiserOptions();
    void actualiserVisibilites();

    Etat m_etat;
    std::optional<Droits> m_droitsPage;
    std::vector<Option> m_options;
    QPointer<QWidget> m_blocFond;
    QPointer<QWidget> m_blocHoraireDefaut;
    QPointer<QWidget> m_blocJours;
    std::array<QPointer<QWidget>, 7> m_champsJours;
    QPointer<QLabel> m_texteErreur;
    QPointer<QLabel> m_texteSucces;
    QPointer<QWidget> m_boutonEnregistrer;
    QPointer<QWidget> m_indicateurEnregistrement;
};
