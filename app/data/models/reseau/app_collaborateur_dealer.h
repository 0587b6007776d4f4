#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/values/erreur.h"

class Carte;

// A dealer collaborator, read from collaborateurs_dealer/{uid}. Reading never fails: a value of the
// wrong kind takes the field's default.
struct AppCollaborateurDealer {
    QString id;
    QString nom;
    QString email;
    std::optional<QString> telephone; // none when absent, not a text or blank
    QString statut;                   // "inactif" when absent
    qint64 enveloppeRestante = 0;
    qint64 totalDistribue = 0;
    qint64 nbOperations = 0;
    std::optional<QDateTime> derniereDistribution; // local time
    std::optional<QDateTime> dateCreation;         // local time

    static AppCollaborateurDealer depuisFirestore(const QString& id, const Carte& donnees);

    bool estActif() const;
    // A copy with the given values in place of the record's.
    AppCollaborateurDealer copieAvec(std::optional<QString> statut = std::nullopt,
                                     std::optional<qint64> enveloppeRestante = std::nullopt) const;

    friend bool operator==(const AppCollaborateurDealer&, const AppCollaborateurDealer&) = default;
};

// One change of a collaborator's envelope, read from collaborateurs_dealer/{id}/historique_enveloppe.
struct AppLigneHistoriqueEnveloppe {
    QString id;
    QString type; // "creation", "ajout" or "remise_a_valeur"
    std::optional<qint64> ancienneValeur;
    qint64 nouvelleValeur = 0;
    std::optional<QDateTime> date; // local time

    static AppLigneHistoriqueEnveloppe depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppLigneHistoriqueEnveloppe&, const AppLigneHistoriqueEnveloppe&) = default;
};

// A dealer's collaborators; tronquee when the read returned its limit, so that more may exist.
struct ListeCollaborateursDealer {
    QList<AppCollaborateurDealer> collaborateurs;
    bool tronquee = false;
};

// What a distribution gave: the envelope left, and whether the key had already been processed.
struct ResultatDistributionCollaborateur {
    qint64 enveloppeRestante = 0;
    bool dejaTraite = false;
};

// A failure of a dealer-collaborator operation: the French message to show and the normalised code
// (none for the generic failure).
class CollaborateurDealerException : public Erreur
{
public:
    explicit CollaborateurDealerException(QString message, std::optional<QString> code = std::nullopt);

    const std::optional<QString>& code() const { return m_code; }

private:
    std::optional<QString> m_code;
};
