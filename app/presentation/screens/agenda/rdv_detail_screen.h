#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/data/models/boutique/app_employe.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// One appointment, followed live ("Détail du rendez-vous"): its service, client, status, date, duration and
// collaborator, the links to its sale and to a new contract, and the status actions the user's rights
// allow. A "LOCAL-" id (an offline booking before its replay), or an id the backend says it does not
// know, shows "Rendez-vous introuvable.".
class RdvDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RdvDetailScreen)

public:
    RdvDetailScreen(Conteneur& conteneur, QString rdvId, QWidget* parent = nullptr);
    ~RdvDetailScreen() override;

private:
    void construire(Lecteur& l);
    void suivre(const QString& boutiqueId);
    QCoro::Task<> chargerReferences(QString boutiqueId);
    void afficher();
    QWidget* contenu(const AppRdv& rdv);
    QWidget* actions(const AppRdv& rdv, QWidget* parent);
    void changerStatut(const QString& statut);
    void clore(const AppRdv& rdv);
    void choisirCollaborateur(const AppRdv& rdv);
    // Busy while the write runs; its failure as "Erreur : …"; succes shown for 4 seconds otherwise.
    void executer(std::function<QCoro::Task<>(QString uid, QString boutiqueId)> ecriture,
                  std::optional<QString> succes = std::nullopt);

    QString m_rdvId;
    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    bool m_gerer = false;
    bool m_cloturer = false;
    std::optional<AppRdv> m_rdv;
    bool m_introuvable = false;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    QList<ClientsTableData> m_clients;
    QList<AppEmploye> m_employes;
    Abonnement m_suivi;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
};
