#pragma once

// Start-up of the application, in order: the backend (the embedded one on 127.0.0.1 and a free port
// when no address is given, with its data in the application-data folder), the client kit and the
// REST client pointed at it, the device identifier, then the root view in the state container.
// A failure of the backend or of the secure storage shows ErreurDemarrageScreen instead. The
// start-up screen is shown first, before any of it: the backend starts on its thread meanwhile.
//
// Ownership: everything start-up makes is held here and destroyed in reverse order (the window, the
// container, the kit, the backend, the secure storage).

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QString>

#include "platform/state/abonnement.h"

class Conteneur;
class KitCloud;
class QWidget;
class ServeurEmbarque;
class SourceConnectivite;
class StockageSecurise;

struct OptionsDemarrage {
    // The backend's address (TALVO_BACKEND_URL); empty: the embedded backend.
    QString urlBackend;
    // The embedded backend's data folder; empty: "backend" in the application-data folder.
    QString dossierBackend;
    // The secure storage; none: the system keychain with its file fallback.
    std::function<std::unique_ptr<StockageSecurise>()> creerStockage;
    // The connectivity monitor; none: the system's reports.
    std::function<std::unique_ptr<SourceConnectivite>()> creerConnectivite;
    // The host's main window, which shows each view as its only content and outlives the start-up;
    // none: each view is a window of its own, placed by ouvrirFenetrePrincipale().
    QWidget* fenetreHote = nullptr;
    // The first view; none: DemarrageScreen.
    std::function<std::unique_ptr<QWidget>()> creerEcranDemarrage;

    // From the environment.
    static OptionsDemarrage depuisEnvironnement();
};

class DemarrageApplication final
{
public:
    explicit DemarrageApplication(OptionsDemarrage options);
    ~DemarrageApplication();
    DemarrageApplication(const DemarrageApplication&) = delete;
    DemarrageApplication& operator=(const DemarrageApplication&) = delete;

    // Shows the start-up screen; throws when it cannot be made. demarrer() does it first when it was
    // not done.
    void ouvrir();
    // Runs the start-up and shows the window: the root view, or the error screen. Never throws.
    QCoro::Task<> demarrer();

    // The view shown (a window of its own without a host window): the start-up screen until demarrer() has
    // finished.
    QWidget* fenetre() const { return m_fenetre.get(); }
    Conteneur* conteneur() const { return m_conteneur.get(); }
    ServeurEmbarque* serveurEmbarque() const { return m_serveur.get(); }

private:
    QCoro::Task<> preparer();
    void afficher(std::unique_ptr<QWidget> fenetre);

    OptionsDemarrage m_options;
    std::unique_ptr<StockageSecurise> m_stockage;
    std::unique_ptr<ServeurEmbarque> m_serveur;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<SourceConnectivite> m_connectivite;
    std::unique_ptr<Conteneur> m_conteneur;
    Abonnement m_connectiviteKit;
    std::unique_ptr<QWidget> m_fenetre;
};
