#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/printers/transport_imprimante.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class DecouverteImprimantes;
class ImprimanteLocaleService;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class ServiceImprimantes;

// "Mon imprimante thermique": finds USB and Bluetooth LE printers, connects the one tapped and keeps it as
// this computer's printer for the active shop. Parts: the title-bar button "boutonRecherche", the panel
// "panneauImprimante" with "nomImprimanteAppareil" and "retirerImprimante", the error "erreurImprimantes",
// the list "listeImprimantes" (one row per printer, its identifier under Qt::UserRole) and, when empty,
// "etatListe". Closing the screen stops the discovery.
class AppairageImprimanteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppairageImprimanteScreen)

public:
    explicit AppairageImprimanteScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AppairageImprimanteScreen() override;

private:
    QCoro::Task<> lireChoix();
    QCoro::Task<> rechercher();
    void arreterRecherche();
    QCoro::Task<> choisir(PoigneeImprimante poignee);
    void retirer();
    void actualiser();

    std::optional<QString> m_boutique;
    std::shared_ptr<DecouverteImprimantes> m_decouverte;
    std::shared_ptr<ServiceImprimantes> m_service;
    std::shared_ptr<ImprimanteLocaleService> m_locale;
    bool m_recherche = false;
    QList<PoigneeImprimante> m_imprimantes;
    std::optional<QString> m_erreur;
    std::optional<QString> m_enConnexion;
    std::optional<QString> m_idAppareil;
    std::optional<QString> m_nomAppareil;
    Abonnement m_abonnement;

    QPushButton* m_boutonRecherche = nullptr;
    QFrame* m_panneau = nullptr;
    QLabel* m_nomAppareilLabel = nullptr;
    QLabel* m_erreurLabel = nullptr;
    QLabel* m_etatListe = nullptr;
    QListWidget* m_liste = nullptr;
};
