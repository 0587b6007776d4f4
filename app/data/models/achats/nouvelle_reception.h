#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/data/models/achats/app_ligne_reception.h"

class Carte;

// A reception about to be stored: online as a document, offline as the payload of a queued
// "reception". The delivery-note number and the notes are trimmed, null when blank.
struct NouvelleReception {
    QString auteurId;
    QString bcId;
    QString fournisseurId;
    QList<AppLigneReception> lignes;
    QString modePaiement; // "liquide_caisse", "virement_bancaire", "credit_fournisseur" or "administration"
    std::optional<QString> notes;
    std::optional<QString> numeroBonLivraisonFournisseur;

    // The document's fields in their written order; date_reception and modif_timestamp the server time.
    Carte versDocument() const;
    // The JSON text of the queued operation: the document's keys without the two times, each line's
    // expiry as local ISO text to the millisecond ("2026-05-31T00:00:00.000").
    QString versPayloadEnAttente() const;
};
