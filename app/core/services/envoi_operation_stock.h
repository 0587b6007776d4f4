#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "platform/values/valeur.h"

class Conteneur;

// Records one stock operation of a screen: online, calls the server function with the argument map and
// an operation id (header X-Talvo-Id-Operation, outside the map); offline, queues the map's JSON text as
// a pending operation. The connectivity flag is read once, at the call. After a network failure the
// id is kept for the next call with the same map, so that pressing again cannot apply the operation
// twice; any other outcome, or another map, draws a new id. One per screen; copies share the kept id, which
// a call under way keeps alive.
class EnvoiOperationStock final
{
public:
    enum class Resultat {
        applique, // the server function answered
        enFile,   // queued for the replay
    };

    EnvoiOperationStock(QString fonction, QString typeEnAttente);

    // Failures of the call reach the caller as ErreurFonctionServeur; a failed call is never queued.
    QCoro::Task<Resultat> envoyer(Conteneur& conteneur, QString boutiqueId, Carte arguments);

private:
    struct Etat {
        QString fonction;
        QString typeEnAttente;
        // The map's JSON text and the id of a call whose network failure leaves its effect uncertain.
        std::optional<std::pair<QByteArray, QString>> incertain;
    };

    static QCoro::Task<Resultat>
    envoyerAvec(std::shared_ptr<Etat> etat, Conteneur& conteneur, QString boutiqueId, Carte arguments);

    std::shared_ptr<Etat> m_etat;
};
