#pragma once

// Builds a DescriptionTable from one line per column: its SQL name, the record's field and the
// insert/update set's field. Meant for the .cpp file that declares a table.
//
//     decrireTable<ArticlesTableData, ArticlesTableCompanion>(QStringLiteral("articles_table"),
//         QStringLiteral("id"),
//         colonne("id", &ArticlesTableData::id, &ArticlesTableCompanion::id, Requise),
//         colonne("code_barre", &ArticlesTableData::codeBarre, &ArticlesTableCompanion::codeBarre), ...);
//
// Field types: QString, double, bool (INTEGER 0/1), qint64, QDateTime (INTEGER whole seconds since the
// epoch, read back as local time), and std::optional of these for nullable columns.

#include <optional>
#include <tuple>
#include <utility>

#include <QDateTime>

#include "platform/sqlite/description_table.h"
#include "platform/sqlite/requete_sqlite.h"

enum ObligationColonne { Facultative, Requise };

template <typename D, typename C, typename T> struct Colonne {
    const char* nom;
    T D::*champ;
    std::optional<T> C::*valeur;
    ObligationColonne obligation;
};

template <typename D, typename C, typename T>
Colonne<D, C, T>
colonne(const char* nom, T D::*champ, std::optional<T> C::*valeur, ObligationColonne o = Facultative)
{
    return {nom, champ, valeur, o};
}

namespace detail_table
{

inline ValeurSql versSql(const QString& v)
{
    return v;
}
inline ValeurSql versSql(double v)
{
    return v;
}
inline ValeurSql versSql(bool v)
{
    return qint64(v ? 1 : 0);
}
inline ValeurSql versSql(qint64 v)
{
    return v;
}
inline ValeurSql versSql(const QDateTime& v)
{
    return v.toSecsSinceEpoch();
}
template <typename T> ValeurSql versSql(const std::optional<T>& v)
{
    return v ? versSql(*v) : ValeurSql(nullptr);
}

inline void lireSql(const RequeteSqlite& r, int i, QString& v)
{
    v = r.texte(i);
}
inline void lireSql(const RequeteSqlite& r, int i, double& v)
{
    v = r.reel(i);
}
inline void lireSql(const RequeteSqlite& r, int i, bool& v)
{
    v = r.entier(i) != 0;
}
inline void lireSql(const RequeteSqlite& r, int i, qint64& v)
{
    v = r.entier(i);
}
inline void lireSql(const RequeteSqlite& r, int i, QDateTime& v)
{
    v = QDateTime::fromSecsSinceEpoch(r.entier(i));
}
template <typename T> void lireSql(const RequeteSqlite& r, int i, std::optional<T>& v)
{
    if (r.estNul(i)) {
        v.reset();
    } else {
        T t{};
        lireSql(r, i, t);
        v = std::move(t);
    }
}

} // namespace detail_table

template <typename D, typename C, typename... T>
DescriptionTable<D, C> decrireTable(QString nom, QString cle, Colonne<D, C, T>... colonnes)
{
    DescriptionTable<D, C> d;
    d.nom = std::move(nom);
    d.cle = std::move(cle);
    ((d.colonnes << QString::fromUtf8(colonnes.nom)), ...);
    ((colonnes.obligation == Requise ? void(d.requises << QString::fromUtf8(colonnes.nom)) : void()), ...);
    auto tuple = std::make_tuple(colonnes...);
    d.lire = [tuple](const RequeteSqlite& r, int premiere) {
        D donnees{};
        std::apply(
            [&](const auto&... c) {
                int i = premiere;
                (detail_table::lireSql(r, i++, donnees.*(c.champ)), ...);
            },
            tuple);
        return donnees;
    };
    d.valeurs = [tuple](const C& compagnon) {
        std::vector<ValeurColonne> v;
        std::apply(
            [&](const auto&... c) {
                ((compagnon.*(c.valeur) ? v.push_back({QString::fromUtf8(c.nom),
                                                       detail_table::versSql(*(compagnon.*(c.valeur)))})
                                        : void()),
                 ...);
            },
            tuple);
        return v;
    };
    return d;
}
