#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "app/data/models/achats/app_ligne_bon_commande.h"
#include "platform/values/nombre.h"

class Carte;
class Horloge;

// A supplier purchase order of boutiques/{boutiqueId}/bons_commande/{id}, or one still waiting in the
// offline queue. Read only: the repository writes each change field by field.
struct AppBonCommande {
    static inline const QString brouillon = QStringLiteral("brouillon");
    static inline const QString confirme = QStringLiteral("confirme");
    static inline const QString annule = QStringLiteral("annule");

    QString id;
    QString numeroBc; // empty until the backend numbered it
    std::optional<QString> numeroBcProvisoire;
    QString fournisseurId;
    QString statut = brouillon;
    QList<AppLigneBonCommande> lignes;
    Nombre totalEnc; // as handed over at creation
    std::optional<QString> notes;
    std::optional<QDateTime> dateCreation; // local time
    bool enAttente = false;                // rebuilt from a queued "creation_bc"
    std::optional<QString> auteurId;

    // Missing fields take their defaults; a value of another type throws ErreurValeur.
    static AppBonCommande depuisFirestore(const QString& id, const Carte& donnees);
    // A queued order: id "attente-<row id>", a draft without number, created now on the device's clock.
    static AppBonCommande
    depuisPayloadEnAttente(qint64 idLigne, const Carte& payload, const Horloge& horloge);

    // The number, else the provisional number, else "—".
    QString numeroAffiche() const;
    bool estBrouillon() const { return statut == brouillon; }
    bool estAnnule() const { return statut == annule; }

    bool operator==(const AppBonCommande&) const = default;
};
