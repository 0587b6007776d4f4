#pragma once

#include "backend/auth/identite.h"
#include "backend/auth/compte.h"
#include "backend/auth/parametres_comptes.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ConnexionSqlite;
class DepotComptes;
class JetonsId;

// Accounts, passwords, ID and refresh tokens, phone codes and the outbox, on comptes.sqlite in the
// data folder. Refusals throw ErreurComptes with the identity-toolkit code. Used by the HTTP
// endpoints, the admin commands and the server functions; one thread at a time.
class ServiceComptes final {
public:
    struct Modification {
        std::optional<QString> email;
        std::optional<QString> motDePasse;
        std::optional<QString> nomAffiche;  // an empty text removes the name
    };

    ServiceComptes(const QString& dossierDonnees, ParametresComptes parametres);
    ~ServiceComptes();
    ServiceComptes(const ServiceComptes&) = delete;
    ServiceComptes& operator=(const ServiceComptes&) = delete;

    SessionCompte inscrire(const QString& email, const QString& motDePasse, const QString& nomAffiche = {});
    // Adds an e-mail and password credential to the account of the token (a phone account).
    SessionCompte lierEmail(const QString& jetonId, const QString& email, const QString& motDePasse);
    // Unknown e-mail and wrong password give the same INVALID_LOGIN_CREDENTIALS.
    SessionCompte connecter(const QString& email, const QString& motDePasse);
    // Writes the reset e-mail to the outbox when the address has an account; silent otherwise.
    void envoyerReinitialisation(const QString& email);
    SessionCompte modifier(const QString& jetonId, const Modification& modification);
    Compte rechercher(const QString& jetonId);
    void supprimer(const QString& jetonId);
    SessionCompte rafraichir(const QString& jetonRafraichissement);
    // The session info of a new phone code, written to the outbox as an SMS.
    QString envoyerCodeTelephone(const QString& telephone);
    SessionCompte connecterParTelephone(const QString& infoSession, const QString& code);

    // The caller of a verified ID token whose account exists and is enabled; throws ErreurComptes
    // (INVALID_ID_TOKEN, TOKEN_EXPIRED, USER_NOT_FOUND, USER_DISABLED).
    Identite verifierJeton(const QString& jetonId);
    // The account exists, is enabled and the token (issued at iat) is not revoked.
    bool estValide(const QString& uid, qint64 iat);
    qint64 maintenantMs() const;

    // Administration (admin commands, server functions).
    Compte creerCompte(const QString& email, const QString& motDePasse, const QString& nomAffiche = {});
    // Replaces the custom claims; throws ErreurComptes (INVALID_CLAIMS, FORBIDDEN_CLAIM, CLAIMS_TOO_LARGE).
    void definirRevendications(const QString& uid, const Carte& revendications);
    void desactiver(const QString& uid, bool desactive);
    std::optional<Compte> compte(const QString& uid);
    QList<Compte> comptes();
    QList<MessageSortant> boiteEnvoi();

    // A token for the account as it stands, with no stored refresh token (tests and tools).
    QString jetonPour(const Compte& compte, const QString& fournisseur, qint64 authTime);
    const JetonsId& jetons() const { return *m_jetons; }

private:
    SessionCompte ouvrirSession(Compte compte, const QString& fournisseur, qint64 authTime);
    Compte compteDuJeton(const QString& jetonId, Identite* identite = nullptr);
    void envoyer(const QString& genre, const QString& destinataire, const QString& contenu);

    ParametresComptes m_parametres;
    std::unique_ptr<ConnexionSqlite> m_connexion;
    std::unique_ptr<DepotComptes> m_depot;
    std::unique_ptr<JetonsId> m_jetons;
    QByteArray m_empreinteLeurre;  // verified against when the e-mail is unknown, so both take as long
};
