#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPointer>

#include "app/data/local/tables/clients_table.h"
#include "app/data/models/ventes/app_avoir.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// One credit note of the active shop ("Avoir"): its client, amount, status, the sales it came from and
// was used on, its consumptions live, and its PDF stored and printed ("Voir / imprimer le PDF") or shared.
// Stays on its progress indicator while the note is missing, and for an id that is not one path segment.
class AvoirDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AvoirDetailScreen)

public:
    AvoirDetailScreen(Conteneur& conteneur, QString avoirId, QWidget* parent = nullptr);
    ~AvoirDetailScreen() override;

private:
    void construire(Lecteur& l);
    void suivre(const QString& boutiqueId);
    QCoro::Task<> chargerClients(QString boutiqueId);
    void afficher();
    QWidget* vueAvoir(const AppAvoir& avoir);
    QWidget* historique(const AppAvoir& avoir, QWidget* parent);
    void ouvrirVente(const QString& venteId);
    std::optional<ClientsTableData> client(const QString& clientId) const;
    // The credit note's PDF from the shop's current settings and records.
    QCoro::Task<QByteArray> preparerDocument(QString boutiqueId, AppAvoir avoir);
    QCoro::Task<> imprimerPdf(AppAvoir avoir);
    QCoro::Task<> partagerPdf(AppAvoir avoir);
    void commencer();
    void finir(std::optional<QString> erreur);

    QString m_avoirId;
    bool m_idValide = true;
    std::optional<QString> m_boutique;
    std::optional<QString> m_boutiqueSuivie;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    QList<ClientsTableData> m_clients;
    bool m_clientsDemandes = false;
    std::optional<AppAvoir> m_avoir;
    std::optional<QList<AppConsommationAvoir>> m_consommations;
    Abonnement m_suiviAvoir;
    Abonnement m_suiviConsommations;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
};
