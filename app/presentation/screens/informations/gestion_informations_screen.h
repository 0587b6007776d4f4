#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/models/app_information_plateforme.h"
#include "app/data/models/reference/app_secteur_activite.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class AppTextField;
class PuceChoix;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class VueListeCartes;
struct LigneGestionInformation;

// The administrators' list of every message: "recherche", the type chips "filtre_type_<key>"
// ("filtre_type_tous"), the drop-downs "filtreSecteur" and "filtreModule", "erreurGestion", "occupation",
// then "listeInformations" (rows "information_<id>" with "basculerActif") or "aucuneInformation";
// "ajouterInformation" opens the dialog for a new one. Other users: "— Accès restreint —" ("accesRestreint").
class GestionInformationsScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GestionInformationsScreen)

public:
    explicit GestionInformationsScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~GestionInformationsScreen() override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    void remplirSecteurs();
    void afficherListe();
    bool _correspondAuxFiltres(const AppInformationPlateforme& information) const;
    QWidget* ligne(const LigneGestionInformation& ligne, QWidget* parent);
    void definirOccupe(bool occupe);
    QCoro::Task<> _basculerActif(AppInformationPlateforme information);
    QCoro::Task<> _creerOuModifier(std::optional<AppInformationPlateforme> information);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    AppTextField* m_recherche = nullptr;
    QList<PuceChoix*> m_pucesType;
    QComboBox* m_filtreSecteur = nullptr;
    QComboBox* m_filtreModule = nullptr;
    QLabel* m_erreur = nullptr;
    QProgressBar* m_occupation = nullptr;
    QLabel* m_vide = nullptr;
    VueListeCartes* m_liste = nullptr;
    ModeleListe<LigneGestionInformation>* m_modele = nullptr;
    QPushButton* m_ajouter = nullptr;

    QString m_requete;
    std::optional<QString> m_filtreType;
    std::optional<QString> m_choixSecteur;
    std::optional<QString> m_choixModule;
    bool m_occupe = false;
    std::optional<QString> m_uid;
    QList<AppInformationPlateforme> m_informations;
    QList<AppSecteurActivite> m_secteurs;
};
