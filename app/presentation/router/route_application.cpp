/*
 * Turns screen builders of several shapes into entries of one type, by wrapping each in the
 * two-argument call that the table stores. The navigation state is dropped where a screen takes
 * nothing from it, and one page stands in when an extra value is missing.
 */
#include "app/presentation/router/route_application.h"

#include <QLabel>

QWidget* pageExtraManquant(const EtatNavigation& etat)
{
    // The label gets no parent here, so the receiver has to take ownership of it.
    auto* texte =
        new QLabel(QStringLiteral("Écran indisponible : données manquantes pour %1").arg(etat.emplacement));
    texte->setObjectName(QStringLiteral("extraManquant"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    return texte;
}

RouteApplication routeSimple(QString motif, Portail portail, std::function<QWidget*(Conteneur&)> construire)
{
    return {std::move(motif),
            portail,
            ArgumentsRoute::aucun,
            {},
            false,
            [construire](Conteneur& c, const EtatNavigation&) { return construire(c); }};
}

RouteApplication routeChemin(QString motif,
                             Portail portail,
                             std::function<QWidget*(Conteneur&, const EtatNavigation&)> construire)
{
    return {std::move(motif), portail, ArgumentsRoute::chemin, {}, false, std::move(construire)};
}

RouteApplication routeDrapeau(QString motif,
                              Portail portail,
                              bool drapeau,
                              std::function<QWidget*(Conteneur&, bool)> construire)
{
    // The lambda captures its own copy of the flag; changing the entry's drapeau field later would
    // not alter what the builder receives.
    return {std::move(motif),
            portail,
            ArgumentsRoute::drapeau,
            {},
            drapeau,
            [construire, drapeau](Conteneur& c, const EtatNavigation&) { return construire(c, drapeau); }};
}
