#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include "platform/values/nombre.h"

struct AppConfigRdvEnLigne;
class Carte;
class QDate;

// The rules the client space's views apply on the device: the PIN typed, the cancellation delay and the
// booking slots computed from the shop's online-booking settings.

// The PIN as sent: the input trimmed, when it is 4 to 6 decimal digits and nothing else; none otherwise.
std::optional<QString> pinClientSaisi(const QString& saisie);

// One appointment as the client sees it.
struct RdvClient {
    QString rdvId;
    QString boutiqueId;
    QString nomBoutique;
    QString nomService;
    QDateTime dateHeure;
    QString statut = QStringLiteral("planifie");
    std::optional<QString> nomEmploye;
    bool surbooking = false;
    bool visibiliteCreneaux = true;
    Nombre delaiAnnulationClientHeures = Nombre(24);

    // "planifie" or "confirme", and at least the shop's delay from now to the appointment.
    bool peutEncoreAnnuler(const QDateTime& maintenant) const;
};

// The appointments of lireMesRdvClient's answer (`fiches`), per shop in the answer's order, each shop's
// sorted by date and time; a shop without appointments is left out. Missing or mistyped fields take
// their defaults; epoch milliseconds read as local time.
QList<std::pair<QString, QList<RdvClient>>> rdvClientParBoutique(const Carte& reponse);

// An occupied interval of a collaborator.
struct CreneauOccupe {
    QString employeId;
    QDateTime debut;
    QDateTime fin;
};

// The day's hours are closed.
bool jourFerme(const AppConfigRdvEnLigne& config, const QDate& jour);
// The 30-minute starts from opening while strictly before closing (none on a closed day), past ones
// included. Hours that cannot be read throw ErreurValeur.
QList<QTime> creneauxJournee(const AppConfigRdvEnLigne& config, const QDate& jour);
// Only with visibilite_creneaux and a chosen collaborator: one of his intervals ends after the slot's
// start and starts before its end (30 minutes later).
bool creneauOccupe(const AppConfigRdvEnLigne& config,
                   const QList<CreneauOccupe>& occupes,
                   const std::optional<QString>& employeId,
                   const QDate& jour,
                   QTime debut);
