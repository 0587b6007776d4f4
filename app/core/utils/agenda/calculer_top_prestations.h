#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// A job as the ranking sees it.
struct PrestationBrute {
    QString id;
    QString venteId;
    qint64 ligneVenteId = 0;
    QString statut;
    Nombre totalDepensesEnc;
};

// One ranked service: its finished jobs, their revenue without tax and their frozen expenses.
struct ServiceClasse {
    QString nom;
    int nombrePrestations = 0;
    Nombre revenuHtEnc;
    Nombre depensesEnc;

    Nombre rentabilite() const { return revenuHtEnc - depensesEnc; }
    // (revenue − expenses) ÷ revenue as a fraction, none when the revenue is 0.
    std::optional<double> tauxMarge() const;
    // 0 without jobs.
    double rentabiliteMoyenne() const;
};

struct ResultatTopPrestations {
    QList<ServiceClasse> services; // highest profitability first
    int nombreRetenues = 0;
    Nombre revenuHtTotalEnc;
    Nombre depensesTotalesEnc;
    int nombreIgnorees = 0; // sale or line not found
    int nombreExclues = 0;  // sale not validated
    Nombre rentabiliteTotale() const { return revenuHtTotalEnc - depensesTotalesEnc; }
};

// Ranks the services of the finished jobs, each priced with htDeLigneDeVente of its line in its sale
// (ventes: sale id → the sale's fields). A service is keyed by the line's article_id, else its
// nom_article. A sale line holding a value of the wrong type throws ErreurValeur.
ResultatTopPrestations calculerTopPrestations(const QList<PrestationBrute>& prestations,
                                              const QHash<QString, Carte>& ventes);
