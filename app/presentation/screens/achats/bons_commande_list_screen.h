#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/operations_en_attente_table.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ListeRestRafraichissable;
class ListSearchField;
class Observation;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SelecteurEmploye;

// "Bons de commande": the orders this device queued offline ("Provisoire", not opened) then the shop's
// stored orders read over REST, newest first (the live stream when no REST list could be made); an
// author filter (the collaborator picker "selecteurEmploye" for the owner and voir_bc_tous_employes, else
// the user's own orders); a search by number, supplier name and dd/MM/yyyy ("Rechercher un bon de
// commande..."); one row per order ("carteBonCommande") with its status colour, supplier ("Fournisseur
// inconnu") and total. Needs voir_fournisseurs; "+" ("boutonAjouterBonCommande") with creer_bc_fournisseur.
class BonsCommandeListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BonsCommandeListScreen)

public:
    explicit BonsCommandeListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~BonsCommandeListScreen() override;

    // The colour of a status, for its icon and chip.
    static QRgb couleurStatut(const QString& statut);

private:
    void ouvrir(const QString& boutiqueId);
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    QCoro::Task<> chargerFournisseurs(QString boutiqueId);
    QCoro::Task<> actualiser(QString boutiqueId);
    QWidget* carte(const AppBonCommande& bc, QWidget* parent);
    void reconstruirePlusTard();

    std::shared_ptr<ListeRestRafraichissable<AppBonCommande>> m_liste;
    Abonnement m_abonnementListe;
    Abonnement m_abonnementFile;
    std::optional<QList<AppBonCommande>> m_stockes;
    std::exception_ptr m_erreurListe;
    QList<OperationsEnAttenteTableData> m_enAttente;
    QList<AppFournisseur> m_fournisseurs;
    bool m_chargementFournisseurs = true;
    std::optional<QString> m_erreurFournisseurs;
    std::optional<QString> m_collaborateur;
    std::optional<QString> m_boutiqueOuverte;

    Observation* m_partie = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    QVBoxLayout* m_zoneCorps = nullptr;
    QHBoxLayout* m_barre = nullptr; // the title bar's row, which holds the refresh button
    QWidget* m_entete = nullptr;
    QVBoxLayout* m_zoneBandeau = nullptr;
    QPointer<QWidget> m_bandeau;
    QPointer<QWidget> m_boutonActualiser;
    QLabel* m_texteErreurFournisseurs = nullptr;
    SelecteurEmploye* m_selecteur = nullptr;
    QPushButton* m_ajouter = nullptr;
};
