#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class BarcodeScanButton;
class ListSearchField;
class QPushButton;
class QVBoxLayout;

// "Clients": the shop's client files as the backend has them, the walk-in client first then by name, in
// a search by name, phone and e-mail ("Rechercher un client..."), one CarteClient per file
// ("listeClients"); "Aucun client." ("aucunClient") for none. Needs clients.voir_liste_clients ("— Accès
// restreint —" without it); with creer_modifier_client, the add button ("boutonAjouterClient"). The scan
// button ("scanClients") shows when the shop identifies clients by QR code or card; a scanned code opens
// the file it names. A tap opens the file, except the walk-in client's.
class ClientsListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientsListScreen)

public:
    explicit ClientsListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ClientsListScreen() override;

    // What the scan button does with a code.
    QCoro::Task<> traiterCode(QString code);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);

    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
    BarcodeScanButton* m_scan = nullptr;
};
