#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "backend/auth/parametres_comptes.h"

// The attempt counts of the accounts service, in memory. Refusals throw ErreurComptes
// ("TOO_MANY_ATTEMPTS_TRY_LATER"). An empty address (a caller without one) is not counted.
class LimiteurTentatives final
{
public:
    explicit LimiteurTentatives(LimitesTentatives limites);

    // Throws while the e-mail or the address is locked.
    void verifierConnexion(const QString& email, const QString& adresse, qint64 maintenantMs) const;
    void noterEchecConnexion(const QString& email, const QString& adresse, qint64 maintenantMs);
    void noterReussiteConnexion(const QString& email);

    // Counts a code request; throws past the limits of the number or of the address.
    void noterDemandeCode(const QString& telephone, const QString& adresse, qint64 maintenantMs);
    // A wrong code for the session; true when it has no try left.
    bool noterEchecCode(const QByteArray& session);
    void oublierCode(const QByteArray& session);

private:
    struct Echecs {
        int nombre = 0;
        qint64 dernierMs = 0;
        qint64 bloqueJusquaMs = 0;
    };

    void noterEchec(const QString& cle, int seuil, qint64 maintenantMs);
    // Quiet for the longest lock: the failures no longer count.
    bool estOublie(const Echecs& e, qint64 maintenantMs) const;
    bool estBloque(const QString& cle, qint64 maintenantMs) const;
    // Counts one request under the key; false when the window already holds the limit.
    bool compterDemande(const QString& cle, int limite, qint64 maintenantMs);
    void oublierAnciens(qint64 maintenantMs);

    LimitesTentatives m_limites;
    QHash<QString, Echecs> m_echecs;
    QHash<QString, QList<qint64>> m_demandes;
    QHash<QByteArray, int> m_essaisCode;
    int m_ecrituresDepuisNettoyage = 0;
};
