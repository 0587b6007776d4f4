#pragma once

#include <array>
#include <optional>

#include <QDateTime>
#include <QString>

class Carte;
class Valeur;

// The wallet transfer fee of a scale.
struct FraisTransfertOvami {
    QString type;
    double valeur = 0;
};

// Where a commission's values come from: "global", "pays" (with the country code) or "indisponible".
struct SourceBareme {
    QString source;
    std::optional<QString> paysCode;

    // A source only for a map whose source is a text.
    static std::optional<SourceBareme> depuis(const Valeur& valeur);
    bool estIndisponible() const { return source == QLatin1String("indisponible"); }
    bool estPays() const { return source == QLatin1String("pays"); }
};

// The commission scale lireBaremeReseau answers for the caller; levels 1 to 3 of the chain.
struct BaremeReseau {
    std::array<std::optional<double>, 3> commissionCreation;
    std::array<std::optional<double>, 3> commissionRecharge;
    std::optional<FraisTransfertOvami> fraisTransfertOvami;
    std::optional<QDateTime> derniereMaj; // local time
    std::optional<SourceBareme> sourceCommissionCreation;
    std::optional<SourceBareme> sourceCommissionRecharge;

    // Values of the wrong kind inside the maps read as none; a commission that is present but no map
    // throws ErreurValeur.
    static BaremeReseau depuisReponse(const Carte& reponse);
};

// Shortest decimal form, integer digits grouped by three with spaces, a decimal comma: 1 234 567,25.
QString _formaterNombre(double valeur);
// DD/MM/ then the year as its plain number: 09/03/2026.
QString dateCourte(const QDate& date);
