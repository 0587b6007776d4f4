#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class Carte;

// A movement of plateforme/compte_supra_admin/mouvements. A present field of the wrong kind fails the
// reading (ErreurValeur).
struct AppMouvementCompteSupraAdmin {
    QString id;
    QString type;          // "" when absent
    QString soldeConcerne; // "" when absent; "wallet" for the wallet, otherwise the platform credit
    Nombre montantEnc;     // signed, 0 when absent
    std::optional<QString> cibleId;
    std::optional<QString> notes;
    std::optional<QDateTime> date; // local time

    static AppMouvementCompteSupraAdmin depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppMouvementCompteSupraAdmin&,
                           const AppMouvementCompteSupraAdmin&) = default;
};

// A fee collected in compte_administration/solde/mouvements.
struct AppMouvementAdministration {
    QString id;
    QString type; // "" when absent
    Nombre montantEnc;
    QString acteurSourceId; // "" when absent
    std::optional<QDateTime> date;

    static AppMouvementAdministration depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppMouvementAdministration&, const AppMouvementAdministration&) = default;
};

// The super-administrator's two balances; 0 while the document or a field is missing.
struct SoldesSupraAdmin {
    Nombre creditsTalvo;
    Nombre wallet;

    friend bool operator==(const SoldesSupraAdmin&, const SoldesSupraAdmin&) = default;
};
