/*
 * Maps appointment status codes to French labels and colours through one table, and writes dates
 * in a short numeric form. Both lookups fall back instead of failing, so a status absent from the
 * table still displays.
 */
#include "app/presentation/screens/agenda/textes_rdv.h"

#include <QDateTime>
#include <QHash>

namespace
{

struct StatutRdv {
    QString libelle;
    QRgb couleur;
};

const QHash<QString, StatutRdv>& statuts()
{
    // Built on the first call and then kept, so the constFind() and constEnd() iterators that
    // callers compare belong to the same hash.
    static const QHash<QString, StatutRdv> s{
        {QStringLiteral("planifie"), {QStringLiteral("Planifié"), 0xFF111827}},
        {QStringLiteral("confirme"), {QStringLiteral("Confirmé"), 0xFF1E3A8A}},
        {QStringLiteral("en_cours"), {QStringLiteral("En cours"), 0xFFF2B705}},
        {QStringLiteral("realise"), {QStringLiteral("Réalisé"), 0xFF16A34A}},
        {QStringLiteral("annule"), {QStringLiteral("Annulé"), 0xFFDC2626}},
        {QStringLiteral("no_show"), {QStringLiteral("No-show"), 0xFFDC2626}},
    };
    return s;
}

} // namespace

QString libelleStatutRdv(const QString& statut)
{
    const auto it = statuts().constFind(statut);
    return it == statuts().constEnd() ? statut : it->libelle;
}

QRgb couleurStatutRdv(const QString& statut)
{
    const auto it = statuts().constFind(statut);
    return it == statuts().constEnd() ? 0xFF111827 : it->couleur;
}

bool estStatutRdvFinal(const QString& statut)
{
    // Independent of the table above: a new final status has to be added here as well as in
    // statuts().
    return statut == QLatin1String("realise") || statut == QLatin1String("annule") ||
           statut == QLatin1String("no_show");
}

QString texteJourRdv(const QDate& jour)
{
    return QStringLiteral("%1/%2/%3").arg(jour.day()).arg(jour.month()).arg(jour.year());
}

QString texteDateHeureRdv(const QDateTime& dateHeure)
{
    return texteJourRdv(dateHeure.date()) + QStringLiteral(" à ") +
           dateHeure.time().toString(QStringLiteral("HH:mm"));
}
