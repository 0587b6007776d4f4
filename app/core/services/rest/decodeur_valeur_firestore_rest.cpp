/*
 * Turns the typed JSON values of Firestore REST answers into the application's own values.
 * decoderChamps walks a "fields" object and passes each entry to decoderValeur, which chooses a
 * reader from the type key it finds; maps and arrays lead back into these same functions, so
 * nesting is followed by recursion. A refused element at any depth throws, so the caller gets a
 * whole map or an ErreurValeur, not a partial result.
 */
#include "app/core/services/rest/decodeur_valeur_firestore_rest.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include "platform/values/erreur.h"
#include "platform/values/json_rest.h"
#include "platform/values/valeur.h"

using Json = nlohmann::ordered_json;

namespace
{

[[noreturn]] void refuser(const char* message)
{
    throw ErreurValeur(QString::fromUtf8(message));
}

QString texteJson(const Json& j)
{
    return QString::fromStdString(j.get<std::string>());
}

// JSON has no literal for NaN or the infinities, so they arrive as strings and reelNonFini
// recognises them; any other string is refused. A JSON integer is accepted too and widened to
// double.
double lireReel(const Json& j)
{
    if (j.is_number())
        return j.get<double>();
    if (j.is_string()) {
        if (const std::optional<double> d = reelNonFini(j.get_ref<const std::string&>()))
            return *d;
    }
    refuser("Nombre décimal Firestore illisible.");
}

// The REST format carries 64-bit integers as strings to keep them exact. toLongLong leaves ok
// false on stray text or overflow, so "42" gives 42 while "4.2" is refused.
qint64 lireEntier(const Json& j)
{
    bool ok = false;
    qint64 n = 0;
    if (j.is_string())
        n = texteJson(j).toLongLong(&ok);
    else if (j.is_number_integer())
        return j.get<qint64>();
    if (!ok)
        refuser("Entier Firestore illisible.");
    return n;
}

Valeur lireReference(const Json& j)
{
    if (!j.is_string())
        refuser("Référence Firestore illisible.");
    const QString texte = texteJson(j);
    const QString marque = QStringLiteral("/documents/");
    const qsizetype position = texte.indexOf(marque);
    // Keeps what follows the first marker: "projects/p/databases/d/documents/clients/42" becomes
    // "clients/42". A text without the marker is kept whole.
    return ReferenceDocument{position < 0 ? texte : texte.mid(position + marque.size())};
}

Valeur lirePointGeo(const Json& j)
{
    if (!j.is_object())
        refuser("Point géographique Firestore illisible.");
    // A missing or non-numeric coordinate reads as 0.0, because the JSON form of the API may leave
    // out fields that hold their default value.
    const auto coordonnee = [&j](const char* cle) {
        const auto it = j.find(cle);
        return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    return PointGeo{coordonnee("latitude"), coordonnee("longitude")};
}

Valeur lireTableau(const Json& j)
{
    if (!j.is_object())
        refuser("Tableau Firestore illisible.");
    const auto it = j.find("values");
    Liste liste;
    // An empty array can arrive as an object without "values", so its absence means an empty list
    // and not a malformed one.
    if (it == j.end())
        return liste;
    if (!it->is_array())
        refuser("Tableau Firestore illisible.");
    for (const Json& element : *it)
        liste.push_back(DecodeurValeurFirestoreRest::decoderValeur(element));
    return liste;
}

} // namespace

namespace DecodeurValeurFirestoreRest
{

Carte decoderChamps(const Json& champs)
{
    Carte carte;
    if (champs.is_null())
        return carte;
    if (!champs.is_object())
        refuser("Champs de document illisibles.");
    for (const auto& [cle, valeur] : champs.items())
        carte.inserer(QString::fromStdString(cle), decoderValeur(valeur));
    return carte;
}

Valeur decoderValeur(const Json& v)
{
    if (!v.is_object())
        refuser("Valeur Firestore illisible.");
    // The branches test for the presence of a type key; should an object hold several, the first
    // one tested here wins.
    if (v.contains("nullValue"))
        return Valeur();
    if (const auto it = v.find("stringValue"); it != v.end()) {
        if (!it->is_string())
            refuser("Texte Firestore illisible.");
        return texteJson(*it);
    }
    if (const auto it = v.find("booleanValue"); it != v.end()) {
        if (!it->is_boolean())
            refuser("Booléen Firestore illisible.");
        return it->get<bool>();
    }
    if (const auto it = v.find("integerValue"); it != v.end())
        return lireEntier(*it);
    if (const auto it = v.find("doubleValue"); it != v.end())
        return lireReel(*it);
    if (const auto it = v.find("timestampValue"); it != v.end()) {
        if (!it->is_string())
            refuser("Horodatage Firestore illisible.");
        return decoderHorodatage(texteJson(*it));
    }
    if (const auto it = v.find("mapValue"); it != v.end()) {
        if (!it->is_object())
            refuser("Carte Firestore illisible.");
        const auto champs = it->find("fields");
        // An empty map can come without "fields"; the null Json passed in its place makes
        // decoderChamps return an empty map.
        return decoderChamps(champs == it->end() ? Json() : *champs);
    }
    if (const auto it = v.find("arrayValue"); it != v.end())
        return lireTableau(*it);
    if (const auto it = v.find("referenceValue"); it != v.end())
        return lireReference(*it);
    if (const auto it = v.find("geoPointValue"); it != v.end())
        return lirePointGeo(*it);
    // The keys found are put in the message so that it names the type that was met, such as
    // "bytesValue".
    QStringList cles;
    for (const auto& element : v.items())
        cles << QString::fromStdString(element.key());
    throw ErreurValeur(QStringLiteral("Type de valeur Firestore non pris en charge : ") +
                       cles.join(QStringLiteral(", ")));
}

Horodatage decoderHorodatage(const QString& texte)
{
    // Groups 1 to 6 hold the date and time, 7 the optional fraction and 8 the zone. The static
    // object is built once and reused by later calls.
    static const QRegularExpression motif(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch m = motif.match(texte);
    if (!m.hasMatch())
        refuser("Horodatage Firestore illisible.");
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime heure(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern only counts digits, so month 13, 30 February or second 60 get through it and are
    // stopped here.
    if (!date.isValid() || !heure.isValid())
        refuser("Horodatage Firestore illisible.");
    qint64 secondes = QDateTime(date, heure, QTimeZone::utc()).toSecsSinceEpoch();
    // The fraction is padded on the right to nine digits, so ".5" becomes 500000000 nanoseconds;
    // with no fraction the text is all zeros and gives 0.
    const qint64 nanos = m.captured(7).leftJustified(9, QLatin1Char('0')).toLongLong();
    const QString zone = m.captured(8);
    if (zone != QStringLiteral("Z")) {
        // A positive offset means local time is ahead of UTC, so it is subtracted: 12:00 with
        // "+02:00" has an offset of 7200 seconds and gives 10:00 UTC.
        const qint64 decalage = zone.mid(1, 2).toLongLong() * 3600 + zone.mid(4, 2).toLongLong() * 60;
        secondes += zone.startsWith(QLatin1Char('+')) ? -decalage : decalage;
    }
    // The instant itself, in UTC, lies within the years 1 to 9999.
    static const qint64 premiereSeconde =
        QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    static const qint64 derniereSeconde =
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()).toSecsSinceEpoch();
    // Checked after the offset is applied, since a valid local date can leave the range:
    // 0001-01-01T00:00:00+01:00 falls in the year before.
    if (secondes < premiereSeconde || secondes > derniereSeconde)
        refuser("Horodatage Firestore illisible.");
    return Horodatage(secondes, nanos);
}

} // namespace DecodeurValeurFirestoreRest
