#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/models/app_information_plateforme.h"
#include "app/data/models/reference/app_secteur_activite.h"
#include "app/presentation/screens/informations/elements_informations.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class PuceChoix;
class QLabel;
class QProgressBar;
class QPushButton;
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
    void afficherListe();
    bool _correspondAuxFiltres(const AppInformationPlateforme& information) const;
    QWidget* ligne(const LigneGestionInformation& ligne, QWidget* parent);
    void definirOccupe(bool occupe);
    QCoro::Task<> _basculerActif(AppInformationPlateforme information);
    QCoro::Task<> _creerOuModifier(std::optional<AppInformationPlateforme> information);

    PagesInformations m_pages;
    QList<PuceChoix*> m_pucesType;
    FiltresInformations* m_filtres = nullptr;
    QLabel* m_erreur = nullptr;
    QProgressBar* m_occupation = nullptr;
    ListeInformations m_liste;
    ModeleListe<LigneGestionInformation>* m_modele = nullptr;
    QPushButton* m_ajouter = nullptr;

    QString m_requete;
    std::optional<QString> m_filtreType;
    bool m_occupe = false;
    std::optional<QString> m_uid;
    QList<AppInformationPlateforme> m_informations;
    QList<AppSecteurActivite> m_secteurs;
};
