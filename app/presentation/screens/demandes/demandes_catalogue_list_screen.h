#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/domain/entities/app_demande_catalogue.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VueListeCartes;

// The requests sent from the active shop's public catalogue, newest first, 20 at a time ("Charger plus"):
// the search box ("rechercheDemandes") filters the loaded ones by visitor name or reference and Enter
// finds an exact six-character reference; the chips ("filtre_toutes", "filtre_<statut>") filter by
// status; F5 or the refresh button ("actualiserDemandes") loads again from the start. A card
// ("demande_<id>") opens /demandes-catalogue/<id>.
class DemandesCatalogueListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemandesCatalogueListScreen)

public:
    explicit DemandesCatalogueListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~DemandesCatalogueListScreen() override;

    // The requests shown: the loaded ones matching the search, the exact-reference one first.
    QList<AppDemandeCatalogue> demandesAffichees() const;

private:
    QCoro::Task<> charger(bool depuisDebut);
    QCoro::Task<> chercherReference();
    void choisirFiltre(std::optional<QString> statut);
    void rechercheChangee(const QString& texte);
    void afficher();
    QWidget* corps();
    QWidget* pied(QWidget* parent);
    QWidget* carte(const AppDemandeCatalogue& demande, QWidget* parent);
    void ouvrir(const QString& demandeId);

    QLineEdit* m_recherche = nullptr;
    QLabel* m_indication = nullptr;
    QHBoxLayout* m_puces = nullptr;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
    ModeleListe<AppDemandeCatalogue>* m_modele = nullptr;
    QPointer<VueListeCartes> m_liste;
    QPointer<QWidget> m_pied;

    QList<AppDemandeCatalogue> m_chargees;
    std::optional<InstantaneDocument> m_curseur;
    std::optional<AppDemandeCatalogue> m_trouvee;
    std::optional<QString> m_filtre;
    bool m_chargement = false;
    bool m_plusPossible = false;
    std::optional<QString> m_erreur;
    QString m_texteRecherche;
    Abonnement m_modifications;
};
