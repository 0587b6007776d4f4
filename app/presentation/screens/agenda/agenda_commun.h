#pragma once

#include <QDate>
#include <QList>
#include <QRgb>
#include <QString>

class QColor;
class QDateTime;
class QWidget;
struct AppIndisponibilite;
struct AppRdv;

// What both agendas share.

// The agendas' palette, by position modulo 6: dark blue, yellow, green, red, violet, cyan.
QRgb couleurAgenda(int position);
// Whether the instant falls on that local day (year, month and day).
bool memeJour(const QDateTime& instant, const QDate& jour);
// A period belongs to a day when it starts or ends on it, or spans it.
bool periodeDuJour(const AppIndisponibilite& periode, const QDate& jour);
// "08:05".
QString heureMinute(const QDateTime& instant);
// A line of the grey unavailability box ("periodeAgenda"), after a small no-entry icon.
QWidget* lignePeriodeAgenda(const QString& texte, QWidget* parent);
// "Indisponible (Congé) — 14:00 à 10:00" after the name given (empty for one's own agenda).
QString textePeriodeAgenda(const QString& nom, const AppIndisponibilite& periode);
// An appointment's card ("ligneRdvAgenda", property couleur): the bar in that colour, "08:05 — service"
// ("heureServiceRdv", with a red warning sign when overbooked), the extra lines given in order, then the
// cancellation line ("annulationRdv") when the appointment was cancelled by someone.
QWidget* carteRdvAgenda(const AppRdv& rdv,
                        const QColor& couleur,
                        bool signalerSurbooking,
                        const QList<QWidget*>& lignes,
                        QWidget* parent);
