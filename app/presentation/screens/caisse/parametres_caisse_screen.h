#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"
#include "platform/values/valeur.h"

class CarteCliquable;
class Observation;
class QLabel;
class QRadioButton;
class QVBoxLayout;

// The shop's till settings ("Paramètres de caisse"): till mode and sale behaviours, stock-exit strategy,
// cancellation refund mode, client identification and online booking with its hours, saved together
// by "Enregistrer" ("boutonEnregistrer"); entries to the plan, wallet, journal, export, legal, reset
// and sponsorship screens whose routes exist. Needs modifier_parametres_caisse; the identification and
// booking sections need modifier_parametres_boutique. A failed load shows "Erreur : " and "Réessayer".
class ParametresCaisseScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ParametresCaisseScreen)

public:
    explicit ParametresCaisseScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ParametresCaisseScreen() override;

    bool enregistrementEnCours() const { return m_enregistrement; }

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
    struct Option {
        QString* cible;
        QString valeur;
        CarteCliquable* carte;
        QRadioButton* radio;
    };

    void construire(Lecteur& l);
    QCoro::Task<> _charger();
    QCoro::Task<> _enregistrer();

    void remplacerCorps(QWidget* corps);
    // Forgets the controls of the page about to be replaced.
    void oublierPage();
    QWidget* pageErreurChargement();
    QWidget* pageRestreinte();
    QWidget* page(const Droits& droits);
    void sectionsReservation(QVBoxLayout* colonne, QWidget* parent);
    void entreesAutresEcrans(QVBoxLayout* colonne, QWidget* parent, const Droits& droits);
    QWidget*
    _optionMode(const QString& valeur, const QString& titre, const QString& description, QWidget* parent);
    QWidget* _optionStrategie(const QString& valeur,
                              const QString& titre,
                              const QString& description,
                              QWidget* parent);
    QWidget* _optionAnnulationClientDivers(const QString& valeur,
                                           const QString& titre,
                                           const QString& description,
                                           QWidget* parent);
    QWidget* option(QString* cible,
                    const QString& valeur,
                    const QString& titre,
                    const QString& description,
                    QWidget* parent);
    QWidget* caseACocher(
        bool* cible, const QString& nom, const QString& titre, const QString& description, QWidget* parent);
    QWidget* champTexte(QString* cible,
                        const QString& nom,
                        const QString& libelle,
                        const QString& indication,
                        QWidget* parent);
    QWidget* carteJour(int jour, QWidget* parent);
    void suivreControle(QWidget* controle);
    void actualiserOptions();
    void actualiserVisibilites();
    void actualiserEnregistrement();

    Etat m_etat;
    bool m_chargement = true;
    bool m_chargeEnCours = false;
    std::optional<QString> m_erreurChargement;
    bool m_enregistrement = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;

    Observation* m_partie = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QString m_genreCorps;
    std::optional<Droits> m_droitsPage;
    std::vector<Option> m_options;
    std::vector<QPointer<QWidget>> m_controles;
    QPointer<QWidget> m_blocFond;
    QPointer<QWidget> m_blocHoraireDefaut;
    QPointer<QWidget> m_blocJours;
    std::array<QPointer<QWidget>, 7> m_champsJours;
    QPointer<QLabel> m_texteErreur;
    QPointer<QLabel> m_texteSucces;
    QPointer<QWidget> m_boutonEnregistrer;
    QPointer<QWidget> m_indicateurEnregistrement;
};
