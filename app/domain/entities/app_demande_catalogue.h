#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/values/erreur.h"

class Carte;

// Status of a catalogue request, as stored in `statut`.
namespace StatutDemande
{
inline const QString recue = QStringLiteral("recue");
inline const QString acceptee = QStringLiteral("acceptee");
inline const QString refusee = QStringLiteral("refusee");
inline const QString convertie = QStringLiteral("convertie");
inline const QString expiree = QStringLiteral("expiree");

// The five statuses in the order the list's filter offers them.
const QList<QString>& tous();
// "Reçue", "Acceptée", ...; any other value unchanged.
QString libelle(const QString& statut);
} // namespace StatutDemande

// Processing state of one basket line.
enum class StatutLigneDemande { fait, partiel, nonTraitee, indisponible, horsApplication };

// The failure of a request operation, with the French message to show.
class DemandeCatalogueException : public Erreur
{
public:
    using Erreur::Erreur;
};

struct AppLigneDemande {
    QString articleId;
    QString nom;
    QString type;
    double prixUnitaire = 0;
    double quantite = 0;

    friend bool operator==(const AppLigneDemande&, const AppLigneDemande&) = default;
};

struct AppElementConversion {
    QString type;
    QString id;
    std::optional<QString> articleId;

    friend bool operator==(const AppElementConversion&, const AppElementConversion&) = default;
};

struct AppConversionDemande {
    std::optional<QDateTime> date;
    std::optional<QString> auteurId;
    std::optional<QString> clientId;
    bool ficheCreee = false;
    QList<AppElementConversion> elements;

    friend bool operator==(const AppConversionDemande&, const AppConversionDemande&) = default;
};

// A request sent from the shop's public catalogue (boutiques/{id}/demandes_catalogue/{id}). Read
// tolerantly: a missing field or one of another type takes its default, a document never fails.
struct AppDemandeCatalogue {
    QString id;
    QString statut;
    QString reference;
    QString nomVisiteur;
    std::optional<QString> telephone;
    std::optional<QString> email;
    QList<AppLigneDemande> lignes;
    double totalIndicatif = 0;
    QString deviseCode;
    std::optional<QDateTime> dateHeureSouhaitee;
    QString notesVisiteur;
    QString notesBoutique;
    std::optional<QDateTime> dateCreation;
    std::optional<AppConversionDemande> conversion;
    std::optional<QDateTime> anonymiseeLe;

    static AppDemandeCatalogue depuisDonnee(const QString& id, const Carte& donnees);

    bool estAnonymisee() const { return anonymiseeLe.has_value(); }
    bool estExpiree() const { return statut == StatutDemande::expiree; }
    bool peutEtreAcceptee() const;
    bool peutEtreRefusee() const;
    bool peutEtreConvertie() const { return statut == StatutDemande::acceptee; }
    bool aDesElementsRattaches() const { return conversion && !conversion->elements.isEmpty(); }
    bool noteModifiable() const;
    // Sum of the quantities, rounded to a whole number (halves away from zero).
    qint64 nombreArticles() const;

    friend bool operator==(const AppDemandeCatalogue&, const AppDemandeCatalogue&) = default;
};
