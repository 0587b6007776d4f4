#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/economie/ciblage_forfait.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"

class Carte;
class Horloge;

// A plan of forfaits/{id}. A present field of the wrong kind fails the reading (ErreurValeur).
struct AppForfait {
    QString id;
    QString nom;
    std::optional<QString> description;
    Nombre tarifMensuelEnc; // kept integer or real as stored
    QString statut;         // "actif" when absent
    Nombre dureeJours = 30;
    bool estFreemium = false;
    CiblageForfait ciblage;

    static AppForfait depuisFirestore(const QString& id, const Carte& donnees);
    bool estActif() const;
};

// An add-on of addons_forfait/{id}.
struct AppAddonForfait {
    QString id;
    QString nom;
    std::optional<QString> description;
    Nombre tarifMensuelEnc;
    QString statut;
    Nombre dureeJours = 30;
    bool estBienvenue = false;

    static AppAddonForfait depuisFirestore(const QString& id, const Carte& donnees);
    bool estActif() const;
};

// One element of a shop's addons_actifs. The dates are kept to the microsecond as stored, so that the
// element written back is the exact stored map (an array removal needs it).
struct AppAddonActif {
    QString addonId;
    Horodatage dateDebut;
    std::optional<Horodatage> dateFin; // none: no end

    // A missing date_debut starts at the clock's now.
    static AppAddonActif depuisFirestore(const Carte& donnees, const Horloge& horloge);
    // {addon_id, date_debut, date_fin}; date_fin null when there is no end.
    Carte versFirestore() const;
    // No end, or an end strictly after the clock's now.
    bool estActifMaintenant(const Horloge& horloge) const;

    QDateTime dateDebutLocale() const { return dateDebut.versQDateTimeLocale(); }
};
