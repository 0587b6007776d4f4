#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include "platform/values/valeur.h"

// The exam's remaining time: MM:SS under one hour, H:MM:SS from one hour (65 minutes: "1:05:00"); red
// under 5 whole minutes.
struct TempsRestantExamen {
    QString texte;
    bool rouge = false;
};
TempsRestantExamen formaterDureeExamen(qint64 secondes);

// The submission result as the result screen reads it (a missing or non-numeric value takes its
// default).
struct ResultatExamen {
    double scoreFinal = 0;
    double scoreMax = 1;
    double seuilReussite = 70;
    QString statut = QStringLiteral("termine_soumis");

    static ResultatExamen depuisMap(const QMap<QString, QVariant>& resultat);
    // scoreFinal / scoreMax × 100, 0 when scoreMax is not above 0.
    double pourcentage() const;
    bool tempsEcoule() const { return statut == QStringLiteral("termine_temps_ecoule"); }
};

// A number typed in the exam settings: the trimmed text as an integer when it reads as one, else as a
// decimal; the default when it is not a number.
Valeur nombreSaisiExamen(const QString& texte, Valeur defaut);
