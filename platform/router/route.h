#pragma once

// The matcher of the router, without widgets: locations, patterns and the first match of a table.

#include <any>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

// What a route's builder and the redirect receive: the location, the path parameters by name and the
// extra object given by the caller (any value, looked at by its type).
struct EtatNavigation {
    QString emplacement; // the path, without query or fragment
    QHash<QString, QString> parametres;
    std::any extra;
    bool portail = false; // the matched route's gated flag

    QString parametre(const QString& nom) const { return parametres.value(nom); }
    // The extra object when it is exactly of type T, otherwise none.
    template <typename T> const T* extraDe() const { return std::any_cast<T>(&extra); }
    bool aExtra() const { return extra.has_value(); }
};

struct Correspondance {
    int indexRoute = -1;
    QHash<QString, QString> parametres;
};

// The path part of a location (query and fragment removed).
QString cheminDe(const QString& emplacement);
// Whether motif matches the whole path; fills the parameters (percent-decoded).
bool correspond(const QString& motif, const QString& chemin, QHash<QString, QString>* parametres = nullptr);
// The first entry of the table (any sequence of entries with a motif: segments separated by "/", each
// literal or ":nom") that matches the location.
template <typename Table>
std::optional<Correspondance> trouverRoute(const Table& routes, const QString& emplacement)
{
    int index = 0;
    for (const auto& route : routes) {
        Correspondance c;
        if (correspond(route.motif, emplacement, &c.parametres)) {
            c.indexRoute = index;
            return c;
        }
        ++index;
    }
    return std::nullopt;
}
