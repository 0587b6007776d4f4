#pragma once

#include <QString>

#include "platform/values/nombre.h"

class Carte;

// One line of a supplier purchase order, as stored in its document and in the queued payload.
struct AppLigneBonCommande {
    QString articleId;
    QString nomArticle;
    Nombre quantite;
    Nombre prixAchatUnitaireEnc;
    Nombre sousTotalEnc; // as the writer computed it, not rounded

    // Missing keys take their defaults; a value of another type throws ErreurValeur.
    static AppLigneBonCommande depuisFirestore(const Carte& donnees);
    // The five keys, in their stored order.
    Carte versFirestore() const;

    bool operator==(const AppLigneBonCommande&) const = default;
};
