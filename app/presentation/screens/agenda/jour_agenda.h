#pragma once

#include <functional>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/data/models/agenda/app_rdv.h"

template <typename T> class ModeleListe;
class CalendrierAgenda;
class QLabel;
class QVBoxLayout;

// The body both agendas share: the calendar (365 days either way, "Semaine" and "Mois"), a divider, the
// grey box of the selected day's periods ("boitePeriodes") and the day's appointments sorted by time
// ("listeRdvJour"), or the empty text ("aucunRdvJour"). The dots count the appointments last given.
class JourAgenda final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JourAgenda)

public:
    struct Options {
        QDate aujourdhui;
        QDate selection;
        QString texteVide;
        // The card of an appointment of the day.
        std::function<QWidget*(const AppRdv& rdv, QWidget* parent)> carte;
        // A tapped day, after it became the selected one.
        std::function<void(const QDate& jour)> surJour;
        // A tapped appointment.
        std::function<void(const AppRdv& rdv)> ouvrir;
    };

    explicit JourAgenda(Options options, QWidget* parent = nullptr);
    ~JourAgenda() override;

    CalendrierAgenda* calendrier() const { return m_calendrier; }
    QDate selection() const { return m_options.selection; }
    // The appointments the user may see (dots and the selected day's list) and the period lines of the day.
    void afficher(const QList<AppRdv>& rdv, const QStringList& periodes);
    // Builds the cards again (what they show changed outside the appointments).
    void reconstruireCartes();

private:
    Options m_options;
    QList<AppRdv> m_rdv;
    CalendrierAgenda* m_calendrier = nullptr;
    QWidget* m_boitePeriodes = nullptr;
    QVBoxLayout* m_colonnePeriodes = nullptr;
    QLabel* m_aucun = nullptr;
    QWidget* m_liste = nullptr;
    QPointer<ModeleListe<AppRdv>> m_modele;
};
