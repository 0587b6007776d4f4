#pragma once

#include <QCoroTask>
#include <QString>

#include "app/core/services/appel_reessayable.h"
#include "platform/values/valeur.h"

class Conteneur;

// Records one stock operation of a screen: online, calls the server function with the argument map and
// an operation id (header X-Talvo-Id-Operation, outside the map); offline, queues the map's JSON text as
// a pending operation. The connectivity flag is read once, at the call. The id is kept after a network
// failure as AppelReessayable keeps it. One per screen; copies share the kept id.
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
    static QCoro::Task<Resultat> envoyerAvec(QString fonction,
                                             QString typeEnAttente,
                                             AppelReessayable appel,
                                             Conteneur& conteneur,
                                             QString boutiqueId,
                                             Carte arguments);

    QString m_fonction;
    QString m_typeEnAttente;
    AppelReessayable m_appel;
};
