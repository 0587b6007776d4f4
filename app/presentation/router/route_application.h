#pragma once

// One entry of the application's route table: its pattern, whether the active-shop gate wraps its
// screen, how its screen takes its arguments, and the builder. The helpers below make each kind of
// entry; an extra value is looked at by its exact type:
//
//     routeSimple(u"/dashboard"_s, Portail::avec, [](Conteneur& c) { return new DashboardScreen(c); }),
//     routeChemin(u"/vente/:venteId"_s, Portail::sans,
//                 [](Conteneur& c, const EtatNavigation& e) { return new VenteDetailScreen(c,
//                 e.parametre(u"venteId"_s)); }),
//     routeExtra<AppArticle>(u"/articles/:articleId/edition"_s, Portail::sans,
//                            [](Conteneur& c, const AppArticle& a) { return new CreateArticleScreen(c, a);
//                            }),
//     routeParType<AppDevis, AppBonCommandeClient, AppRdv>(u"/vente/nouvelle"_s, Portail::avec,
//         [](Conteneur& c, const AppDevis* d, const AppBonCommandeClient* bc, const AppRdv* r) { ... }),

#include <functional>
#include <type_traits>

#include <QString>
#include <QStringList>

#include "platform/router/routeur.h"

class Conteneur;

enum class Portail { sans, avec };

enum class ArgumentsRoute {
    aucun,        // no argument
    chemin,       // the path parameters, as text
    extra,        // the extra value, required of one type
    extraOuAucun, // the extra value of one type, or none
    extraParType, // each accepted type fills its own argument, any other value none of them
    drapeau,      // a fixed flag of the route
};

struct RouteApplication {
    QString motif;
    Portail portail = Portail::sans;
    ArgumentsRoute arguments = ArgumentsRoute::aucun;
    QStringList typesExtra; // the accepted types of the extra value, in order
    bool drapeau = false;
    std::function<QWidget*(Conteneur&, const EtatNavigation&)> construire;
};

// The name of a type as the compiler writes it ("AppDevis", "QMap<QString, QVariant>").
template <typename T> QString nomTypeExtra()
{
    const QString signature = QString::fromLatin1(__PRETTY_FUNCTION__);
    const qsizetype debut = signature.indexOf(QLatin1String("T = ")) + 4;
    qsizetype fin = signature.indexOf(QLatin1Char(';'), debut);
    if (fin < 0) {
        fin = signature.lastIndexOf(QLatin1Char(']'));
    }
    return signature.mid(debut, fin - debut);
}

// What a route shows when its required extra value is missing or of another type.
QWidget* pageExtraManquant(const EtatNavigation& etat);

RouteApplication routeSimple(QString motif, Portail portail, std::function<QWidget*(Conteneur&)> construire);
RouteApplication routeChemin(QString motif,
                             Portail portail,
                             std::function<QWidget*(Conteneur&, const EtatNavigation&)> construire);
RouteApplication routeDrapeau(QString motif,
                              Portail portail,
                              bool drapeau,
                              std::function<QWidget*(Conteneur&, bool)> construire);

template <typename T>
RouteApplication routeExtra(QString motif,
                            Portail portail,
                            std::type_identity_t<std::function<QWidget*(Conteneur&, const T&)>> construire)
{
    return {std::move(motif),
            portail,
            ArgumentsRoute::extra,
            {nomTypeExtra<T>()},
            false,
            [construire](Conteneur& c, const EtatNavigation& e) {
                const T* valeur = e.extraDe<T>();
                return valeur ? construire(c, *valeur) : pageExtraManquant(e);
            }};
}

template <typename T>
RouteApplication
routeExtraOuAucun(QString motif,
                  Portail portail,
                  std::type_identity_t<std::function<QWidget*(Conteneur&, const T*)>> construire)
{
    return {std::move(motif),
            portail,
            ArgumentsRoute::extraOuAucun,
            {nomTypeExtra<T>()},
            false,
            [construire](Conteneur& c, const EtatNavigation& e) {
                const T* valeur = e.extraDe<T>();
                return valeur || !e.aExtra() ? construire(c, valeur) : pageExtraManquant(e);
            }};
}

template <typename... Types>
RouteApplication
routeParType(QString motif,
             Portail portail,
             std::type_identity_t<std::function<QWidget*(Conteneur&, const Types*...)>> construire)
{
    return {
        std::move(motif),
        portail,
        ArgumentsRoute::extraParType,
        {nomTypeExtra<Types>()...},
        false,
        [construire](Conteneur& c, const EtatNavigation& e) { return construire(c, e.extraDe<Types>()...); }};
}
