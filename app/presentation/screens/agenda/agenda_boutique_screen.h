#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "app/data/models/agenda/app_rdv.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class CalendrierAgenda;
class JourAgenda;
class QPushButton;
class QVBoxLayout;

// "Agenda boutique": the shop's appointments and unavailability periods on the agendas' calendar, for the
// holders of creer_gerer_rdv of services_rdv ("— Accès restreint —" otherwise). With
// voir_agenda_tous_employes (the owner holds it) everyone's, filtered by the "Collaborateur" picker; without
// it only the user's own. Each card's bar is its collaborator's colour (by position in the employes read
// once), red when overbooked. The toolbar's "Indisponibilités" ("ouvrirIndisponibilites") and the "+"
// ("ajouterRdv", the opening moment until a day is tapped, then that day at 00:00) open their screens.
class AgendaBoutiqueScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgendaBoutiqueScreen)

public:
    explicit AgendaBoutiqueScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AgendaBoutiqueScreen() override;

    CalendrierAgenda* calendrier() const;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    struct Collaborateur {
        QString id;
        QString nom;
    };

    void construire(Lecteur& l);
    QWidget* corps();
    void suivre(const QString& boutiqueId);
    QCoro::Task<> lireCollaborateurs(QString boutiqueId);
    bool visible(const std::optional<QString>& employeId) const;
    void afficherJour();
    QString nomCollaborateur(const std::optional<QString>& id) const;
    QWidget* ligneRdv(const AppRdv& rdv, QWidget* parent);

    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    bool m_voirTout = false;
    std::optional<QString> m_filtre;
    QDateTime m_ouverture;
    bool m_jourTouche = false;
    QList<AppRdv> m_rdv;
    QList<AppIndisponibilite> m_periodes;
    QList<Collaborateur> m_collaborateurs;
    Abonnement m_suiviRdv;
    Abonnement m_suiviPeriodes;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPushButton* m_indisponibilites = nullptr;
    QPushButton* m_ajouter = nullptr;
    QPointer<JourAgenda> m_jour;
};
