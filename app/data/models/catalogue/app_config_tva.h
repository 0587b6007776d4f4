#pragma once

#include <QString>

#include "platform/values/nombre.h"

class Carte;
class Valeur;

// The shop's VAT setting, the map `config_tva` of boutiques/{id}.
// Default (no shop, no document, no map): VAT off, "ht", rate 0, unlocked.
struct AppConfigTva {
    bool tvaActive = false;
    QString modePrix = QStringLiteral("ht"); // "ht" or "ttc"
    Nombre tauxDefaut = Nombre(0);           // as stored: 18 and 18.0 stay apart
    bool modePrixVerrouille = false;

    // From the map, absent (nullptr) giving the default setting. Never fails: each value falls back.
    static AppConfigTva depuisFirestore(const Carte* config);
    // From the shop document's `config_tva` field: null or absent gives the default, a map is read,
    // any other value throws ErreurValeur.
    static AppConfigTva depuisValeur(const Valeur& configTva);

    // {tva_active, mode_prix, taux_defaut} in that order; the lock is not part of it.
    Carte versFirestore() const;
    // Text form of versFirestore as it prints, "{tva_active: true, mode_prix: ttc, taux_defaut: 18}":
    // the comparison that decides whether definirConfigTva writes (18 and 18.0 differ).
    QString texteComparaison() const;

    bool modeTtc() const { return modePrix == QLatin1String("ttc"); }
};
