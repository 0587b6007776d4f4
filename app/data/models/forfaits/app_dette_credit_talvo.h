#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

class Carte;

// A dealer's platform-credit debt, dettes_credit_talvo/{id}, as the backend wrote it. Missing fields take
// their defaults; a date_creation that is not a timestamp counts as absent.
struct AppDetteCreditTalvo {
    QString id;
    QString acteurId;
    QString acteurNom;
    double creditsTalvoEnc = 0;
    double montantFcfaEnc = 0;
    double resteFcfaEnc = 0;
    QString statut;
    QString motif;
    std::optional<QString> notes;
    std::optional<QDateTime> dateCreation; // local time

    static AppDetteCreditTalvo depuisFirestore(const QString& id, const Carte& donnees);

    // Only "ouverte" is open; any other status reads as settled.
    bool estOuverte() const { return statut == QLatin1String("ouverte"); }
    // The debtor's name, its id when the name is empty.
    QString nomAffiche() const { return acteurNom.isEmpty() ? acteurId : acteurNom; }

    bool operator==(const AppDetteCreditTalvo&) const = default;
};

namespace credit
{

// A repayment of a credit debt, dettes_credit_talvo/{d}/remboursements/{id}: "paiement" or
// "prelevement_ovami".
struct AppRemboursementDette {
    QString id;
    QString type;
    double montantFcfaEnc = 0;
    QString moyen;
    std::optional<QString> reference;
    std::optional<QString> notes;
    double resteApresFcfaEnc = 0;
    std::optional<QDateTime> date; // local time

    static AppRemboursementDette depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppRemboursementDette&) const = default;
};

} // namespace credit

// A dealer that may receive credit on debt.
struct AppActeurDebiteur {
    QString id;
    QString nom;  // the document's nom as text, its id without one
    QString type; // "" without one

    static AppActeurDebiteur depuisFirestore(const QString& id, const Carte& donnees);

    bool operator==(const AppActeurDebiteur&) const = default;
};
