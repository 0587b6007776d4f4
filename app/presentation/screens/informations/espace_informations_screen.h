#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/core/models/app_information_plateforme.h"
#include "app/data/models/reference/app_secteur_activite.h"
#include "app/presentation/screens/informations/elements_informations.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
struct LigneInformation;

// The platform's active messages for the reader's audience: "recherche", the drop-downs "filtreSecteur"
// (shop variant only) and "filtreModule" (hidden in the network variant, where it would filter nothing),
// then "listeInformations" (cards "information_<id>", the heading "titreFormations") or
// "aucuneInformation". Opening it marks the platform's information as read for the user.
class EspaceInformationsScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EspaceInformationsScreen)

public:
    EspaceInformationsScreen(Conteneur& conteneur, bool reseau, QWidget* parent = nullptr);
    ~EspaceInformationsScreen() override;

private:
    void construire(Lecteur& l);
    void afficherListe();
    bool passeFiltreFormation(const AppInformationPlateforme& formation) const;
    QWidget* carte(const LigneInformation& ligne, QWidget* parent);
    void ouvrirLienExterne(const QString& texte);
    QCoro::Task<> marquerLues();
    QCoro::Task<> lireSecteurBoutique();

    bool m_reseau = false;
    PagesInformations m_pages;
    FiltresInformations* m_filtres = nullptr;
    ListeInformations m_liste;
    ModeleListe<LigneInformation>* m_modele = nullptr;

    QString m_requete;
    std::optional<QString> m_secteurBoutique;
    std::optional<QString> m_audience;
    QList<AppInformationPlateforme> m_annonces;
    QList<AppInformationPlateforme> m_formations;
    QList<AppSecteurActivite> m_secteurs;
};
