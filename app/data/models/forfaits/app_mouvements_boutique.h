#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A movement of a shop's platform credit (boutiques/{id}/mouvements_credits_talvo/{id}).
struct AppMouvementCreditTalvo {
    QString id;
    QString type;
    Nombre montant; // montant, else total_enc, else montant_enc, else 0
    std::optional<QDateTime> date;

    // Throws ErreurValeur for a present field of the wrong kind.
    static AppMouvementCreditTalvo depuisFirestore(const QString& id, const Carte& donnees);
};

// A movement of a shop's wallet (boutiques/{id}/mouvements_wallet/{id}).
struct AppMouvementWalletBoutique {
    QString id;
    QString type;
    Nombre montantEnc; // signed
    QString statut;    // "valide" when absent
    std::optional<QDateTime> date;

    static AppMouvementWalletBoutique depuisFirestore(const QString& id, const Carte& donnees);
};
