#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "app/domain/finance/charge_applicable.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

class Carte;

// An expense of boutiques/{boutiqueId}/charges/{chargeId}. Read only: each write builds its own map.
struct AppCharge {
    QString id;
    QString libelle;
    Nombre montantEnc = Nombre(0);
    QString frequence =
        QStringLiteral("ponctuelle"); // ponctuelle, journaliere, mensuelle, trimestrielle, annuelle
    QString categorie;                // id of an entry of categories_charges
    QDateTime dateDebut;              // local date-time
    std::optional<QDateTime> dateFin;
    QString modePaiement = QStringLiteral("administration");
    std::optional<QString> documentLieId;
    std::optional<QString> documentLieType; // none: linked to nothing
    std::optional<QString> notes;
    std::optional<QString> auteurId;
    bool utilisePourCalculCout = false;
    std::optional<QDateTime> modifTimestamp;
    std::optional<Horodatage> modifTimestampStocke; // as stored, to the microsecond: the time a change knew

    bool operator==(const AppCharge&) const = default;

    bool estPonctuelle() const { return frequence == QLatin1String("ponctuelle"); }
    bool estJournaliere() const { return frequence == QLatin1String("journaliere"); }

    // Missing fields take their defaults, date_debut the time maintenant; a value of another type throws
    // ErreurValeur.
    static AppCharge depuisFirestore(const QString& id, const Carte& donnees, const QDateTime& maintenant);
};

// How the expense counts in the period from debut to fin.
AppResultatChargeApplicable
chargeApplicablePourPeriode(const AppCharge& charge, const Horodatage& debut, const Horodatage& fin);
