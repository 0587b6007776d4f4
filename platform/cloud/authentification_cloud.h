#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "platform/cloud/utilisateur_cloud.h"
#include "platform/state/flux.h"
#include "platform/state/tache_partagee.h"

class StockageSecurise;
class TransportHttp;
class Horloge;
struct OptionsCloud;

// The accounts of the project: sign-up, sign-in (e-mail and password, phone code), sign-out, the
// account's changes and its ID token. The refresh token (with the user's identity, for a start
// offline) is kept in the secure storage so that the session survives a restart (restaurer()). Refusals throw
// ErreurAuthCloud with the kit's code; an unreachable backend throws ErreurCloud "unavailable". The transport
// storage and clock must outlive it.
class AuthentificationCloud final
{
public:
    AuthentificationCloud(const OptionsCloud& options,
                          TransportHttp& transport,
                          StockageSecurise& stockage,
                          const Horloge& horloge);

    // Resumes the session kept in the secure storage, if any. A kept session that the backend
    // refuses is forgotten; an unreachable backend throws and keeps it, and the kept user is then
    // the signed-in user (its ID token comes once the backend answers).
    QCoro::Task<> restaurer();

    // The signed-in user or none: the current state on listening, then every change.
    Flux<std::optional<UtilisateurCloud>> fluxEtat() const;
    const std::optional<UtilisateurCloud>& utilisateurActuel() const { return m_utilisateur; }

    QCoro::Task<UtilisateurCloud> inscrire(QString email, QString motDePasse);
    QCoro::Task<UtilisateurCloud> connecter(QString email, QString motDePasse);
    QCoro::Task<> deconnecter();
    QCoro::Task<> envoyerReinitialisation(QString email);
    // Signs in again with the current account's e-mail credential (before a sensitive change).
    QCoro::Task<> reauthentifier(QString email, QString motDePasse);
    QCoro::Task<> changerMotDePasse(QString nouveau);
    QCoro::Task<> changerEmail(QString nouveau);
    // Sends a code to the number; gives the verification id.
    QCoro::Task<QString> envoyerCodeTelephone(QString telephone);
    QCoro::Task<UtilisateurCloud> connecterParTelephone(QString idVerification, QString code);
    // Adds an e-mail and password credential to the signed-in account.
    QCoro::Task<> lierEmail(QString email, QString motDePasse);

    // The ID token (empty when nobody is signed in), refreshed when it expires within 5 minutes or
    // when forcer is set.
    QCoro::Task<QString> jetonId(bool forcer = false);
    QCoro::Task<Carte> revendications(bool forcer = false);

private:
    QCoro::Task<nlohmann::ordered_json> appeler(QString url, QByteArray corps, QByteArray typeContenu);
    QCoro::Task<nlohmann::ordered_json> appelerComptes(QString verbe, nlohmann::ordered_json corps);
    QCoro::Task<UtilisateurCloud> ouvrirSession(QString jetonId, QString rafraichissement);
    QCoro::Task<QString> rafraichir();
    QCoro::Task<QString> jetonExige();
    void oublierSession();

    TransportHttp& m_transport;
    StockageSecurise& m_stockage;
    const Horloge& m_horloge;
    QString m_urlComptes; // …/identitytoolkit.googleapis.com/v1/accounts:
    QString m_urlJeton;   // …/securetoken.googleapis.com/v1/token?key=…
    QString m_cleApi;
    QString m_cleStockage;
    QString m_jetonId;
    QString m_rafraichissement;
    qint64 m_expiration = 0; // seconds since the epoch
    std::optional<UtilisateurCloud> m_utilisateur;
    Emetteur<std::optional<UtilisateurCloud>> m_changements;
    TachePartagee<QString> m_rafraichissementEnCours;
};
