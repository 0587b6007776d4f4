#pragma once

#include <QRgb>
#include <QString>

class QDateTime;

// The label of an appointment status ("Planifié", ...); an unknown status as it is.
QString libelleStatutRdv(const QString& statut);
// The colour of its label (and, at 10 %, of its background).
QRgb couleurStatutRdv(const QString& statut);
// "realise", "annule" and "no_show": no further change is offered.
bool estStatutRdvFinal(const QString& statut);
class QDate;

// "9/3/2025": day, month and full year without leading zeros.
QString texteJourRdv(const QDate& jour);
// "9/3/2025 à 08:05".
QString texteDateHeureRdv(const QDateTime& dateHeure);
