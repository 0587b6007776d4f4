#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ListeRestPaginee;
class ListSearchField;
class Observation;
class QHBoxLayout;
class QVBoxLayout;
class SelecteurEmploye;

// The active shop's sales, newest first ("Ventes"): the stored ones read page by page through the
// holder the registry keeps under VenteRepository::cleListeRest, refreshed after the first frame, and
// the sales this device has queued ("Provisoire"). Needs creer_vente of caisse ("— Accès restreint —");
// without voir_ventes_tous_employes (the owner has it) only the user's own sales, else the
// "Collaborateur" picker filters what is loaded. A row ("ligneVente") pushes "/vente/" + its id.
class VentesListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VentesListScreen)

public:
    explicit VentesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~VentesListScreen() override;

private:
    void construire(Lecteur& l);
    void choisirListe(const QString& boutiqueId, const QString& uid, bool tous);
    void suivreFile(const QString& boutiqueId);
    // Follows the list; a failure ends that listening, so a later successful load listens again.
    void suivreListe();
    QCoro::Task<> chargerClients(QString boutiqueId);
    void afficherListe();
    QString texteClient(const AppVenteResume& vente) const;
    void remplacerCorps(QWidget* corps);

    QList<ClientsTableData> m_clients;
    bool m_chargement = true;
    bool m_clientsDemandes = false;
    bool m_tous = false;
    QString m_uid;
    std::optional<QString> m_collaborateur;
    std::shared_ptr<ListeRestPaginee<AppVenteResume>> m_liste;
    std::optional<QString> m_cle;
    std::optional<QList<AppVenteResume>> m_stockees;
    std::exception_ptr m_erreurListe;
    Abonnement m_suiviListe;
    Abonnement m_suiviEtatListe;
    std::optional<QString> m_boutiqueFile;
    QList<AppVenteResume> m_enAttente;
    Abonnement m_suiviFile;

    Observation* m_partie = nullptr;
    QHBoxLayout* m_barre = nullptr;
    QPointer<QWidget> m_actualiser;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneListe = nullptr;
    QPointer<QWidget> m_contenuListe;
    QPointer<ListSearchField> m_recherche;
    QPointer<SelecteurEmploye> m_selecteur;
};
