#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "backend/auth/compte.h"

class BaseSql;

// The accounts tables (comptes.sqlite, or the shared PostgreSQL database): accounts, refresh tokens
// (hashed), phone-code sessions (hashed, with their tries) and the outbox (an SMS code kept only as long
// as its session). The connection belongs to the caller.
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
        qint64 message = 0;  // the outbox's SMS of the code (0: none), removed with the session
    };

    // Creer: makes the tables (and brings an older file up to date) if needed; Existant: a read
    // connection to a database whose writer already did, on which every request's token is checked.
    enum class Schema { Creer, Existant };

    explicit DepotComptes(BaseSql& base, Schema schema = Schema::Creer);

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
    // Counts one more try of the session's code; the tries so far (0: no such session).
    qint64 compterEssaiCode(const QByteArray& empreinte);
    void supprimerSessionTelephone(const QByteArray& empreinte);
    // Removes the SMS of the codes expired by then; their sessions stay to answer SESSION_EXPIRED.
    void oublierCodesExpires(qint64 maintenantMs);

    // The new message's id.
    qint64 ajouterMessage(const MessageSortant& message);
    QList<MessageSortant> messages();

private:
    std::optional<Compte> lireUn(const QString& colonne, const QString& valeur);

    BaseSql& m_base;
};
