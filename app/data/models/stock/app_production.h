#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

// A production run, boutiques/{b}/productions/{id}. Dates are local date-times.
struct AppProduction {
    QString id;
    QString reference;
    QString articleId;
    std::optional<Nombre> quantitePrevue;
    std::optional<Nombre> quantiteProduite;
    QString statut = QStringLiteral("en_cours");
    std::optional<Nombre> prixRevientCalculeEnc;
    Nombre totalDepensesEnc;
    std::optional<QDateTime> dateDebut;
    std::optional<QDateTime> dateFin;
    std::optional<QString> notes;

    bool estEnCours() const { return statut == QLatin1String("en_cours"); }
    bool estTerminee() const { return statut == QLatin1String("terminee"); }

    // Missing fields take their defaults; mouvement_stock_id (text) and modif_timestamp (timestamp) are
    // checked and not kept; a value of another type throws ErreurValeur.
    static AppProduction depuisFirestore(const QString& id, const Carte& donnees);
};
