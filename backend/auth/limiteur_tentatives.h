#pragma once

#include <QString>
#include <QtGlobal>

#include "backend/auth/parametres_comptes.h"

class BaseSql;

// The attempt counts of the accounts service, in its database (comptes.sqlite or the shared PostgreSQL
// one): each count changes in one write transaction (serializable on PostgreSQL, run again when it
// loses to another server's), so concurrent requests and several servers count every attempt.
// Refusals throw ErreurComptes ("TOO_MANY_ATTEMPTS_TRY_LATER"). An empty address (a caller without
// one) is not counted. The connection belongs to the caller.
class LimiteurTentatives final
{
public:
    // A sign-in attempt counted before its password is checked.
    struct Reservation {
        QString email;
        QString adresse;
        qint64 blocageAdressePose = 0;  // the address's lock this attempt set (0: none)
        qint64 blocageAdresseAvant = 0; // the address's lock before it
    };

    LimiteurTentatives(BaseSql& base, LimitesTentatives limites);

    // Counts the attempt as a failure of the e-mail and of the address; throws, counting nothing,
    // while either is locked.
    Reservation reserverConnexion(const QString& email, const QString& adresse, qint64 maintenantMs);
    // The password was right: the e-mail's failures are forgotten, the address's attempt is given back.
    void libererConnexion(const Reservation& reservation);

    // Counts a code request; throws past the limits of the number or of the address.
    void noterDemandeCode(const QString& telephone, const QString& adresse, qint64 maintenantMs);

private:
    struct Echecs {
        qint64 nombre = 0;
        qint64 dernierMs = 0;
        qint64 bloqueJusquaMs = 0;
    };

    Echecs echecs(const QString& cle);
    // One more failure; returns the lock it sets (0: none).
    qint64 compterEchec(const QString& cle, Echecs e, int seuil, qint64 maintenantMs);
    // Counts one request under the key; false when the window already holds the limit.
    bool compterDemande(const QString& cle, int limite, qint64 maintenantMs);

    BaseSql& m_base;
    LimitesTentatives m_limites;
};
