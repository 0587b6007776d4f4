#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/models/reference/app_devise.h"
#include "app/domain/entities/app_pays.h"
#include "app/presentation/screens/caisse/ecran_reglages_boutique.h"
#include "platform/state/flux.h"

class AppTextField;
class BoutiqueCachetField;
class BoutiqueLogoField;
class BoutonOuProgression;
class CatalogueRacineField;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The shop's billing information and printing ("Facturation & impression"): billing texts, logo and
// stamp, identity fields, display sets, document colour, print setting, currency and VAT, saved by
// "Enregistrer" in five writes, each after the previous one. Needs modifier_parametres_boutique. A
// failed load shows "Erreur : " and "Réessayer".
class InfosFacturationScreen final : public EcranReglagesBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfosFacturationScreen)

public:
    explicit InfosFacturationScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~InfosFacturationScreen() override;

private:
    // What was loaded and what the form holds outside its text fields.
    struct Etat {
        AppInfosFacturation infos;
        Carte infosStockees; // the stored map, so that keys the form does not know are written back
        std::optional<QString> couleurPerso;
        std::optional<QString> ancienneAdresse;
        std::optional<AppPays> paysStocke; // the stored country, when the referential knows it
        std::optional<QString> paysCode;
        std::optional<QString> paysNonReconnu;
        std::optional<QString> secteurId;
        QString typeImprimante = QStringLiteral("thermique_58");
        QString documentParDefaut = QStringLiteral("ticket");
        QString devise = QStringLiteral("XAF");
        QString nomDevise;
        AppConfigTva tvaChargee;
        bool tvaActive = false;
        QString modePrix = QStringLiteral("ht");
        QString siret, registre, email, telephone, slogan, conditions, region, ville, adressePrecise, taux;
    };

    QCoro::Task<Application> lire(QString boutique) override;
    void afficherPage(const Carte& permissions, std::optional<AppTypeCompte> type) override;
    void oublierPage() override;
    std::optional<Ecriture> preparerEnregistrement(const QString& boutique,
                                                   const UtilisateurCloud& utilisateur) override;
    void actualiserEnregistrement() override;

    QWidget* page();
    void _blocCachet(QVBoxLayout* colonne, QWidget* parent);
    void _blocCouleurDocuments(QVBoxLayout* colonne, QWidget* parent);
    QWidget* _tableauAffichageElements(QWidget* parent);
    void blocParametresImpression(QVBoxLayout* colonne, QWidget* parent);
    void blocTva(QVBoxLayout* colonne, QWidget* parent);
    AppTextField* champ(QString* cible,
                        const QString& nom,
                        const QString& libelle,
                        const QString& indication,
                        QWidget* parent);

    void _choisirCouleurDocuments(const std::optional<QString>& couleur);
    void _ecrireChampCouleur(const QString& texte);
    void _surChangementCouleurSaisie();
    void actualiserCouleur();
    void actualiserAffichage();
    void remplirDevises();
    QList<AppPays> _propositionsPays() const;
    std::optional<AppPays> _paysChoisi() const;
    void blocPays(QVBoxLayout* colonne, QWidget* parent);

    Etat m_etat;
    std::optional<QString> m_erreurCouleur;
    bool m_gardeCouleur = false;

    QPointer<BoutiqueLogoField> m_logo;
    QPointer<BoutiqueCachetField> m_cachet;
    QPointer<QCheckBox> m_caseCachet;
    QPointer<QWidget> m_noteCachet;
    QPointer<QVBoxLayout> m_zoneTableau;
    QPointer<QWidget> m_tableau;
    QPointer<AppTextField> m_champCouleur;
    QPointer<QWidget> m_nuancier;
    QPointer<QWidget> m_bandeApercu;
    QPointer<QLabel> m_texteBande;
    QPointer<QLabel> m_nomApercu;
    QPointer<QWidget> m_boutonBleu;
    QPointer<QWidget> m_blocTvaActive;
    QPointer<QComboBox> m_listeModePrix;
    QPointer<QComboBox> m_listeDevises;
    QPointer<QLabel> m_chargementDevises;
    Abonnement m_abonnementDevises;
    Abonnement m_abonnementSecteurs;
    QPointer<CatalogueRacineField> m_secteur;
    QPointer<QComboBox> m_listePays;
    QPointer<QLabel> m_notePays;
    std::optional<QList<AppDevise>> m_devisesActives; // none until the first list
    QPointer<QLabel> m_texteErreur;
    QPointer<QLabel> m_texteSucces;
    QPointer<BoutonOuProgression> m_boutonEnregistrer;
};
