#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "backend/auth/compte.h"
#include "backend/auth/identite.h"
#include "backend/auth/parametres_comptes.h"

class BaseSql;
class LecteursSql;
class DepotComptes;
class JetonsId;
class LimiteurTentatives;
class PoolHachage;

// Accounts, passwords, ID and refresh tokens, phone codes and the outbox, on comptes.sqlite in the
// data folder, or in a PostgreSQL database that several servers share (the token signing key too). Refusals
// throw ErreurComptes with the identity-toolkit code. Used by the HTTP endpoints, the admin commands and the
// server functions; one thread at a time, but for verifierJeton. The operations that hash or verify a
// password are tasks: the hash runs on the service's pool and the task resumes on the calling thread, which
// serves other work meanwhile. `adresse` is the caller's IP address, counted by the attempt limits (empty:
// not counted).
class ServiceComptes final
{
public:
    struct Modification {
        std::optional<QString> email;
        std::optional<QString> motDePasse;
        std::optional<QString> nomAffiche; // an empty text removes the name
    };

    // The accounts database, comptes.sqlite in the data folder.
    static constexpr QLatin1String baseComptes{"comptes.sqlite"};

    // postgres: a conninfo, the accounts in that database instead of the data folder.
    ServiceComptes(const QString& dossierDonnees, ParametresComptes parametres, const QString& postgres = {});
    ~ServiceComptes();
    ServiceComptes(const ServiceComptes&) = delete;
    ServiceComptes& operator=(const ServiceComptes&) = delete;

    QCoro::Task<SessionCompte> inscrire(QString email, QString motDePasse, QString nomAffiche = {});
    // Adds an e-mail and password credential to the account of the token (a phone account).
    QCoro::Task<SessionCompte> lierEmail(QString jetonId, QString email, QString motDePasse);
    // Unknown e-mail and wrong password give the same INVALID_LOGIN_CREDENTIALS; repeated failures
    // for one e-mail or from one address give TOO_MANY_ATTEMPTS_TRY_LATER for a while, to the right
    // password too. Each attempt is counted before its hash is checked.
    QCoro::Task<SessionCompte> connecter(QString email, QString motDePasse, QString adresse = {});
    // Writes the reset e-mail to the outbox when the address has an account; silent otherwise.
    void envoyerReinitialisation(const QString& email);
    QCoro::Task<SessionCompte> modifier(QString jetonId, Modification modification);
    Compte rechercher(const QString& jetonId);
    void supprimer(const QString& jetonId);
    SessionCompte rafraichir(const QString& jetonRafraichissement);
    // The session info of a new phone code, written to the outbox as an SMS. Requests are limited
    // per number and per address (TOO_MANY_ATTEMPTS_TRY_LATER).
    QString envoyerCodeTelephone(const QString& telephone, const QString& adresse = {});
    // A code dies after a few wrong tries (the last one answers TOO_MANY_ATTEMPTS_TRY_LATER); its SMS
    // leaves the outbox once the code is used, dead or expired.
    SessionCompte connecterParTelephone(const QString& infoSession, const QString& code);

    // The caller of a verified ID token whose account exists and is enabled; throws ErreurComptes
    // (INVALID_ID_TOKEN, TOKEN_EXPIRED, USER_NOT_FOUND, USER_DISABLED). From any thread, several at
    // once: the account is read through a read connection of the caller's (it sees the last
    // committed state), the signing key and the settings never change once the service is built.
    Identite verifierJeton(const QString& jetonId);
    // The account exists, is enabled and the token (issued at iat) is not revoked.
    bool estValide(const QString& uid, qint64 iat);
    qint64 maintenantMs() const;

    // The argon2id string of a secret (a PIN) and its check, on the service's pool.
    QCoro::Task<QByteArray> hacherSecret(QString secret);
    QCoro::Task<bool> verifierSecret(QByteArray empreinte, QString secret);

    // Administration (admin commands, server functions). Hashes on the calling thread.
    Compte creerCompte(const QString& email, const QString& motDePasse, const QString& nomAffiche = {});
    // Replaces the custom claims; throws ErreurComptes (INVALID_CLAIMS, FORBIDDEN_CLAIM, CLAIMS_TOO_LARGE).
    void definirRevendications(const QString& uid, const Carte& revendications);
    void desactiver(const QString& uid, bool desactive);
    // Removes the account and its tokens (undoing a creation whose other writes failed).
    void supprimerCompte(const QString& uid);
    std::optional<Compte> compte(const QString& uid);
    // The account of the address, case and surrounding spaces aside.
    std::optional<Compte> compteParEmail(const QString& email);
    QList<Compte> comptes();
    QList<MessageSortant> boiteEnvoi();

    // A token for the account as it stands, with no stored refresh token (tests and tools).
    QString jetonPour(const Compte& compte, const QString& fournisseur, qint64 authTime);
    const JetonsId& jetons() const { return *m_jetons; }

private:
    // A new account's fields after the checks of its e-mail and password.
    Compte nouveauCompte(const QString& email, const QString& motDePasse, const QString& nomAffiche);
    void insererCompte(const Compte& compte, const QByteArray& empreinte);
    SessionCompte ouvrirSession(Compte compte, const QString& fournisseur, qint64 authTime);
    // depot: where the account is read, the service's own by default.
    Compte compteDuJeton(const QString& jetonId, Identite* identite = nullptr, DepotComptes* depot = nullptr);
    // The message's id in the outbox.
    qint64 envoyer(const QString& genre, const QString& destinataire, const QString& contenu);

    ParametresComptes m_parametres;
    std::unique_ptr<BaseSql> m_base;
    std::unique_ptr<DepotComptes> m_depot;
    std::unique_ptr<JetonsId> m_jetons;
    std::unique_ptr<PoolHachage> m_hachage;
    std::unique_ptr<LimiteurTentatives> m_tentatives;
    std::unique_ptr<LecteursSql> m_lecteurs; // those of verifierJeton
    // Expires with the service: a task resumed after it checks this before touching the service.
    std::shared_ptr<int> m_vie = std::make_shared<int>(0);
};
