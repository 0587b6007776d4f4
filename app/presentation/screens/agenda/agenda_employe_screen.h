#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "app/data/models/agenda/app_rdv.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class CalendrierAgenda;
class JourAgenda;
class QVBoxLayout;

// "Mon agenda": the signed-in user's own appointments and unavailability periods (employe_id his uid) on
// the agendas' calendar; the selected day's periods ("periodeAgenda") in a grey box and its appointments
// ("ligneRdvAgenda", each bar in its service's colour, kept while the screen is open), a row opening
// /rdv/{id}; "Aucun rendez-vous ce jour." when the day has none.
class AgendaEmployeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgendaEmployeScreen)

public:
    explicit AgendaEmployeScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AgendaEmployeScreen() override;

    CalendrierAgenda* calendrier() const;
    // The colour a service received, none before its first row was drawn.
    std::optional<QRgb> couleurService(const QString& serviceId) const;

private:
    void construire(Lecteur& l);
    QWidget* corps();
    void suivre(const QString& boutiqueId);
    void afficherJour();
    QWidget* ligneRdv(const AppRdv& rdv, QWidget* parent);

    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    QList<AppRdv> m_rdv;
    QList<AppIndisponibilite> m_periodes;
    QHash<QString, int> m_couleurs;
    Abonnement m_suiviRdv;
    Abonnement m_suiviPeriodes;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<JourAgenda> m_jour;
};
