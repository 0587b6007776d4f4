#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>

#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/presentation/screens/clients/regles_espace_client.h"
#include "app/presentation/widgets/champs/search_select_item.h"

class BoutonOuProgression;
class CalendrierAgenda;
class Conteneur;
class QLabel;
class QStackedWidget;
class SearchSelectField;

// "Réserver un rendez-vous" in one shop, opened over the client space for one linked file: "champService",
// "champCollaborateur" (when the shop lets the client choose), the week calendar ("calendrierReservation",
// today to 60 days later, closed days disabled), the slots ("creneau/HH:mm", or "fermeCeJour"),
// "erreurReservation", "succesReservation" and "Réserver" ("boutonPrincipal"). "erreurChargement" after a
// failed load.
class ReserverRdvClientScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReserverRdvClientScreen)

public:
    ReserverRdvClientScreen(Conteneur& conteneur,
                            QString boutiqueId,
                            QString clientId,
                            QWidget* parent = nullptr);

    bool occupe() const { return m_chargement || m_reservation; }
    // Makes the day the chosen one (as a tap on the calendar does).
    void choisirJour(const QDate& jour);
    CalendrierAgenda* calendrier() const { return m_calendrier; }

private:
    QCoro::Task<> _charger();
    QCoro::Task<> _reserver();
    void construireFormulaire();
    void afficherCreneaux();
    void afficherMessages();
    void definirReservation(bool enCours);

    Conteneur& m_conteneur;
    QString m_boutiqueId;
    QString m_clientId;
    std::optional<QString> m_serviceId;
    std::optional<QString> m_employeId;
    QDate m_jour;
    std::optional<QTime> m_creneau;
    QList<SearchSelectItem> m_services;
    QList<SearchSelectItem> m_employes;
    QList<CreneauOccupe> m_occupes;
    std::optional<AppConfigRdvEnLigne> m_config;
    bool m_chargement = true;
    bool m_reservation = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreurChargement = nullptr;
    QWidget* m_formulaire = nullptr;
    SearchSelectField* m_champService = nullptr;
    SearchSelectField* m_champEmploye = nullptr;
    CalendrierAgenda* m_calendrier = nullptr;
    QWidget* m_blocCreneaux = nullptr;
    QLabel* m_texteErreur = nullptr;
    QLabel* m_texteSucces = nullptr;
    BoutonOuProgression* m_action = nullptr;
};
