#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "platform/values/valeur.h"

class ErreurCommitRest;

// A document read flat: texts, booleans, integers, reals and timestamp texts; other values are null.
struct DocumentRestLu {
    bool existe = false;
    std::optional<QString> dateMiseAJour;
    Carte champs;
};

// Extra request headers (name, value), sent as they are.
using EntetesRest = QList<std::pair<QByteArray, QByteArray>>;

struct ReponseRest {
    int code = 0;
    QByteArray corps;
};

// Requests of the document REST client, the value encoder and the atomic commit.
namespace FirestoreRestCommitService
{
inline constexpr std::chrono::milliseconds delaiRequete{30000};

// Sends one request as the signed-in user. No answer in time (a network ErreurCommitRest whose status is
// statutDelaiDepasse), or none at all: a network ErreurCommitRest. No limit when delai is empty.
QCoro::Task<ReponseRest> envoyer(QByteArray methode,
                                 QUrl adresse,
                                 QByteArray corps,
                                 std::optional<std::chrono::milliseconds> delai = delaiRequete,
                                 EntetesRest entetes = {});
// The same, with a token already taken (a null token sends no Authorization header).
QCoro::Task<ReponseRest> envoyerAvecJeton(QString jeton,
                                          QByteArray methode,
                                          QUrl adresse,
                                          QByteArray corps,
                                          std::optional<std::chrono::milliseconds> delai,
                                          EntetesRest entetes = {});
ErreurCommitRest depuisReponse(const ReponseRest& reponse);
QString nettoyerRaison(const std::optional<QString>& texte);

// Typed value of a plain value or a date-time; throws std::invalid_argument "Type non supporté : …".
nlohmann::ordered_json versValeur(const Valeur& valeur);

QCoro::Task<DocumentRestLu> lire(QString chemin);

// writes: a JSON list of writes, applied all together or not at all.
QCoro::Task<void> valider(nlohmann::ordered_json writes, EntetesRest entetes = {});
nlohmann::ordered_json
ecritureCreation(const QStringList& champsHeureServeur, const QString& chemin, const Carte& donnees);
nlohmann::ordered_json
ecritureMiseAJour(const QString& chemin, const Carte& donnees, const QString& dateMiseAJour);
QString genererId();
} // namespace FirestoreRestCommitService
