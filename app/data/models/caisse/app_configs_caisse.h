#pragma once

#include <optional>

#include <QString>

#include "platform/values/nombre.h"

class Carte;
class Valeur;

// The shop's till settings, the map `config_caisse` of boutiques/{id}; each missing key takes its
// default. Numbers stay as stored (150 and 150.0 apart).
struct AppConfigCaisse {
    QString mode = QStringLiteral("libre"); // "libre", "session_employe", "session_fond"
    std::optional<Nombre> fondDefautEnc;
    QString modeAnnulationClientDivers = QStringLiteral("remboursement_direct");
    bool autoriserModificationPrixVente = false;
    bool afficherRemises = true;
    bool afficherCaseNonLivre = true;
    bool bloquerDepassementPaiement = true;
    bool autoriserSurplusVersAvoir = false;
    Nombre seuilEcartCommentaire = Nombre(0);
    bool afficherChoixClient = true;
    bool afficherOptionImpression = true;

    // None gives the defaults; a value of the wrong kind throws ErreurValeur.
    static AppConfigCaisse depuisFirestore(const Carte* config);
    // From the shop document's field: null or absent gives the defaults, anything but a map throws.
    static AppConfigCaisse depuisValeur(const Valeur& config);
    // The eleven keys in their order, the float null when none.
    Carte versFirestore() const;
};

// The stock-exit strategy, the map `config_stock_sortie`: "fefo", "fifo", "lifo", "manuel", or any
// other stored text passed through.
struct AppConfigStockSortie {
    QString strategie = QStringLiteral("fefo");

    static AppConfigStockSortie depuisFirestore(const Carte* config);
    static AppConfigStockSortie depuisValeur(const Valeur& config);
};

// How clients are identified at the till, the map `config_identification_client`.
struct AppConfigIdentificationClient {
    bool telephoneActive = true;
    bool qrActif = true;
    bool carteActive = false;

    static AppConfigIdentificationClient depuisFirestore(const Carte* config);
    static AppConfigIdentificationClient depuisValeur(const Valeur& config);
};
