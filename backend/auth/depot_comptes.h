#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "backend/auth/compte.h"

class ConnexionSqlite;

// The accounts tables of comptes.sqlite: accounts, refresh tokens (hashed), phone-code sessions
// (hashed) and the outbox. The connection belongs to the caller.
class DepotComptes final
{
public:
    struct JetonRafraichissement {
        QString uid;
        qint64 creeLe = 0;   // seconds
        qint64 authTime = 0; // seconds
        QString fournisseur; // "password" or "phone"
    };
    struct SessionTelephone {
        QString telephone;
        QByteArray empreinteCode;
        qint64 expireLe = 0; // ms
    };

    explicit DepotComptes(ConnexionSqlite& connexion);

    std::optional<Compte> parUid(const QString& uid);
    std::optional<Compte> parEmail(const QString& email);
    std::optional<Compte> parTelephone(const QString& telephone);
    QByteArray empreinteMotDePasse(const QString& uid);
    QList<Compte> tous();

    void inserer(const Compte& compte, const QByteArray& empreinteMotDePasse);
    // Writes every field of the account; the password hash only when given.
    void mettreAJour(const Compte& compte,
                     const std::optional<QByteArray>& empreinteMotDePasse = std::nullopt);
    void supprimer(const QString& uid);

    void ajouterJeton(const QByteArray& empreinte, const JetonRafraichissement& jeton);
    std::optional<JetonRafraichissement> jeton(const QByteArray& empreinte);
    void supprimerJetonsDe(const QString& uid);

    void ajouterSessionTelephone(const QByteArray& empreinte, const SessionTelephone& session);
    std::optional<SessionTelephone> sessionTelephone(const QByteArray& empreinte);
    void supprimerSessionTelephone(const QByteArray& empreinte);

    void ajouterMessage(const MessageSortant& message);
    QList<MessageSortant> messages();

private:
    std::optional<Compte> lireUn(const QString& colonne, const QString& valeur);

    ConnexionSqlite& m_connexion;
};
