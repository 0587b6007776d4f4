#pragma once

#include <any>
#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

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

// One entry of the route table. motif: segments separated by "/", each literal or ":nom".
struct Route {
    QString motif;
    std::function<QWidget*(const EtatNavigation&)> construire;
    bool portail = false; // for the application (the active-shop gate)
};

struct Correspondance {
    int indexRoute = -1;
    QHash<QString, QString> parametres;
};

// The path part of a location (query and fragment removed).
QString cheminDe(const QString& emplacement);
// Whether motif matches the whole path; fills the parameters (percent-decoded).
bool correspond(const QString& motif, const QString& chemin, QHash<QString, QString>* parametres = nullptr);
// The first route of the table that matches the location.
std::optional<Correspondance> trouverRoute(const std::vector<Route>& routes, const QString& emplacement);
