#pragma once

#include <optional>

#include <QString>

#include "backend/store/ecriture.h"
#include "platform/values/valeur.h"

class ContexteFonction;

// One entry of the stock journal boutiques/{b}/mouvements_stock, written by the server functions
// that change a stock document.
struct MouvementStock {
    QString type; // entree_rapide, casse, transfert_intra, ...
    QString articleId;
    Valeur qte;
    std::optional<QString> emplacementSourceId;
    std::optional<QString> emplacementDestId;
    std::optional<QString> numLot;
    std::optional<QString> documentLieId;
    std::optional<QString> documentType;
    std::optional<QString> motif;
    std::optional<QString> notes;
    std::optional<QString> fournisseurId; // written only when set
};

// The movement's creation under a new id, stamped with the server time (horodatage) and employe_id;
// absent texts are written as null.
Ecriture
ecritureMouvementStock(const QString& boutiqueId, const MouvementStock& mouvement, const QString& employeId);

// Adds the movement under a new id, stamped with the server time (horodatage) and the caller's uid
// (employe_id); absent texts are written as null. Returns the movement's id.
QString
journaliserMouvement(ContexteFonction& contexte, const QString& boutiqueId, const MouvementStock& mouvement);
