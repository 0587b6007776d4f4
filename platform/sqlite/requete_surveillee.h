#pragma once

// Watched queries: a Flux that runs its read on the worker when listened to, gives the result, and runs
// it again after every statement that writes one of the tables it reads. A write made while the read
// runs makes it run once more when it ends. An error ends the stream.

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QSet>
#include <QString>

#include "platform/sqlite/travailleur_sqlite.h"
#include "platform/state/abonnement.h"
#include "platform/state/flux.h"

class ConnexionSqlite;

// lecture runs on the worker thread; resultat is called on the UI thread after each run, with its
// error or null.
Abonnement surveillerRequete(TravailleurSqlite& travailleur,
                             QSet<QString> tablesLues,
                             TravailleurSqlite::Travail lecture,
                             TravailleurSqlite::Reponse resultat);

template <typename T>
Flux<T> requeteSurveillee(TravailleurSqlite& travailleur,
                          QSet<QString> tablesLues,
                          std::function<T(ConnexionSqlite&)> lecture)
{
    TravailleurSqlite* t = &travailleur;
    std::weak_ptr<void> jeton = travailleur.jeton();
    return Flux<T>([t, jeton, tablesLues, lecture](typename Flux<T>::Observateur o) {
        if (jeton.expired())
            return Abonnement();
        // Written on the worker, read on the UI thread once the run has answered; one run at a time.
        auto dernier = std::make_shared<std::optional<T>>();
        return surveillerRequete(
            *t, tablesLues, [lecture, dernier](ConnexionSqlite& c) { dernier->emplace(lecture(c)); },
            [o, dernier](std::exception_ptr erreur) {
                if (erreur)
                    o.erreur(erreur);
                else
                    o.valeur(**dernier);
            });
    });
}
