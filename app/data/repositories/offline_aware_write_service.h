#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

class Conteneur;
class Horloge;

// Creates and modifies documents of boutiques/{shop}/{collection} whatever the connection. Online it
// writes through the client kit at once (modif_timestamp set to the server time). Offline it has the
// caller's local writer put the cache row, then queues a pending operation for the replay. The flag,
// the cache database and the client kit are read from the container at each call.
class OfflineAwareWriteService final
{
public:
    // Writes the caller's cache row of the document; what it changes in the map is queued too.
    using EcritureLocale = std::function<QCoro::Task<>(const QString& id, Carte& donnees)>;

    // The clock is the container's (horlogeProvider).
    explicit OfflineAwareWriteService(Conteneur& conteneur);

    // The document's id: online the backend's new id or idPredefini; offline the temporary id
    // ("LOCAL-", 8 characters of the device identifier, "-", the clock in milliseconds) or idPredefini.
    QCoro::Task<QString> creer(QString boutiqueId,
                               QString collection,
                               Carte donnees,
                               EcritureLocale ecritureLocale,
                               std::optional<QString> idPredefini = std::nullopt);
    // modifTimestampConnu: the modification time the caller last read, the token of the replay's
    // conflict check (none when the caller has none).
    QCoro::Task<> modifier(QString boutiqueId,
                           QString collection,
                           QString documentId,
                           Carte donnees,
                           EcritureLocale ecritureLocale,
                           std::optional<Horodatage> modifTimestampConnu);

    bool estEnLigne() const;

private:
    // "LOCAL-", the first 8 characters of the device identifier (of "appareil-inconnu" when none),
    // "-", then the clock in whole milliseconds since the epoch.
    QString idTemporaire() const;

    Conteneur& m_conteneur;
    const Horloge& m_horloge;
};
