#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/erreur.h"
#include "platform/values/nombre.h"

class Carte;

// A cash session, boutiques/{b}/sessions_caisse/{id}. Dates are local date-times.
struct AppSessionCaisse {
    QString id;
    QString employeId; // "" when absent
    std::optional<QDateTime> dateOuverture;
    std::optional<QDateTime> dateCloture;
    std::optional<Nombre> fondOuvertureEnc;
    std::optional<Nombre> fondClotureCompteEnc;
    std::optional<Nombre> ecartCaisseEnc;
    Nombre totalVentesEnc; // 0 when absent
    qint64 nbVentes = 0;
    std::optional<Nombre> montantAttenduEnc;
    std::optional<QString> commentaireEcart;

    // A field of the wrong kind throws ErreurValeur. statut is checked as a text and not kept.
    static AppSessionCaisse depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppSessionCaisse&, const AppSessionCaisse&) = default;
};

// One cash movement of a session, written by the backend only.
struct AppMouvementFinancierSession {
    QString id;
    QString type;      // "" when absent
    Nombre montantEnc; // 0 when absent
    QString mode;      // "" when absent
    std::optional<QDateTime> date;

    static AppMouvementFinancierSession depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppMouvementFinancierSession&,
                           const AppMouvementFinancierSession&) = default;
};

class SessionDejaClotureeException : public Erreur
{
public:
    SessionDejaClotureeException();
};

class CommentaireEcartRequisException : public Erreur
{
public:
    CommentaireEcartRequisException();
};
