#pragma once

#include "platform/values/nombre.h"

// The key figures of a period, amounts in the shop's currency as summed.
struct AppKpisFinanciers {
    Nombre caEnc;
    Nombre cogsEnc;
    Nombre margeBruteEnc;
    Nombre chargesEnc;
    Nombre resultatNetEnc;
    qint64 nbVentes = 0;
    Nombre achatsEnc;
    Nombre avoirsEmisEnc;
    Nombre remboursementsCreanceEnc;
    Nombre commissionsWalletEnc;
    Nombre valeurStockEnc;
    Nombre creancesEnc;
    Nombre soldeBancaireEnc;
    Nombre dettesEnc;
    Nombre remisesEnc;
    Nombre tvaCollecteeEnc;
    Nombre tvaReverseeEnc;

    Nombre ventesTtcEnc() const { return caEnc + tvaCollecteeEnc; }
    // An estimate without deductible VAT; negative when more was paid back than collected.
    Nombre tvaAReverserEnc() const { return tvaCollecteeEnc - tvaReverseeEnc; }
};
