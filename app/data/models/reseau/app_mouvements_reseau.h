#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A movement of a network actor's platform credit (reseau/{id}/mouvements_credits_talvo/{id}).
struct AppMouvementCreditTalvoReseau {
    QString id;
    QString type;
    Nombre montant; // montant, else total_enc, else montant_enc, else 0 (only an absent field falls through)
    std::optional<QDateTime> date; // local time
    std::optional<QString> source;
    std::optional<QString> notes;

    // Throws ErreurValeur for a present field of the wrong kind.
    static AppMouvementCreditTalvoReseau depuisFirestore(const QString& id, const Carte& donnees);
};

// A movement of a network actor's wallet (reseau/{id}/mouvements_wallet/{id}).
struct AppMouvementWallet {
    QString id;
    QString type;
    Nombre montant;                // montant_enc, else 0; signed
    QString statut;                // "valide", "en_attente" or "rejete"; "valide" when absent
    std::optional<QDateTime> date; // local time
    std::optional<QString> boutiqueSourceId;
    std::optional<QString> notes;

    static AppMouvementWallet depuisFirestore(const QString& id, const Carte& donnees);
};
