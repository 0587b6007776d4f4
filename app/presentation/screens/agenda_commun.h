#pragma once

#include <QDate>
#include <QRgb>
#include <QString>

class QDateTime;
struct AppIndisponibilite;

// What both agendas share.

// The agendas' palette, by position modulo 6: dark blue, yellow, green, red, violet, cyan.
QRgb couleurAgenda(int position);
// Whether the instant falls on that local day (year, month and day).
bool memeJour(const QDateTime& instant, const QDate& jour);
// A period belongs to a day when it starts or ends on it, or spans it.
bool periodeDuJour(const AppIndisponibilite& periode, const QDate& jour);
// "08:05".
QString heureMinute(const QDateTime& instant);
