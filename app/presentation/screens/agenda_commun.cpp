/*
 * Gives both agendas one set of rules for colouring entries, sorting instants and periods into
 * local days, and writing times.
 */
#include "app/presentation/screens/agenda_commun.h"

#include <array>

#include <QDateTime>

#include "app/data/models/app_indisponibilite.h"

QRgb couleurAgenda(int position)
{
    static constexpr std::array<QRgb, 6> palette{0xFF1E3A8A, 0xFFF2B705, 0xFF16A34A,
                                                 0xFFDC2626, 0xFF7C3AED, 0xFF0891B2};
    // Positions past the palette start over: 7 % 6 = 1 gives the yellow again.
    return palette[static_cast<std::size_t>(position % 6)];
}

bool memeJour(const QDateTime& instant, const QDate& jour)
{
    return instant.toLocalTime().date() == jour;
}

bool periodeDuJour(const AppIndisponibilite& periode, const QDate& jour)
{
    const QDate debut = periode.debutLocal().date();
    const QDate fin = periode.finLocal().date();
    // The last test covers the days strictly inside: for a period from 3 to 5 March, it alone
    // accepts the 4th.
    return debut == jour || fin == jour || (debut < jour && fin > jour);
}

QString heureMinute(const QDateTime& instant)
{
    return instant.toLocalTime().time().toString(QStringLiteral("HH:mm"));
}
