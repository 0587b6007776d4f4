#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// A stored or queued sale as read back, boutiques/{b}/ventes/{id}. Lines, payments, VAT groups and
// conflict lines stay as maps. Dates are local date-times.
struct AppVenteResume {
    QString id;
    QString numFacture; // "" when absent
    std::optional<QString> numFactureProvisoire;
    QString statut = QStringLiteral("validee");
    std::optional<QString> clientId;
    Nombre remiseGlobale;
    Nombre totalTtc;
    std::optional<Nombre> baseHt;
    Nombre montantTva;
    QList<Carte> tvaParTaux;
    QString modePrix = QStringLiteral("ht");
    bool avecTva = false;
    QList<Carte> paiements;
    QString statutLivraison = QStringLiteral("livre");
    QList<Carte> lignes;
    std::optional<QDateTime> date;
    std::optional<QString> notes;
    bool afficherNotesFacture = true;
    QList<Carte> lignesEnConflit;
    std::optional<QString> motifConflit;
    std::optional<QString> signatureUrl;
    std::optional<QDateTime> signatureDate;
    std::optional<QString> employeId;
    bool enAttente = false;
    std::optional<bool> clientEstDivers;

    // A field of the wrong kind throws ErreurValeur.
    static AppVenteResume depuisFirestore(const QString& id, const Carte& donnees);
    // A sale waiting in the queue, from its creation_vente payload: id "attente-<ligne>", no invoice
    // number, "validee", dated maintenant, no conflict and no signature.
    static AppVenteResume
    depuisPayloadEnAttente(qint64 ligne, const Carte& payload, const QDateTime& maintenant);

    // The sum of the payments' montant, a missing amount counting 0.
    Nombre montantReellementPaye() const;
    // num_facture when not empty, else num_facture_provisoire, else "—".
    QString numeroAffiche() const;
};

// The result of a sale's creation or revalidation: the backend id, or "attente-<ligne>" for a queued sale.
struct AppResultatCreationVente {
    QString venteId;
    AppVenteResume vente;
};
