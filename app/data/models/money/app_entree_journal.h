#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/valeur.h"

// One entry of a shop's activity journal, boutiques/{boutiqueId}/journal_activite/{id}, as read back.
struct AppEntreeJournal {
    QString id;
    QString typeAction;                // "" when absent
    QString description;               // "" when absent
    QString auteurNom;                 // "Utilisateur" when absent
    std::optional<QDateTime> date;     // local time; none when absent
    std::optional<Carte> donneesAvant; // none when absent or null
    std::optional<Carte> donneesApres; // none when absent or null

    // A present field of the wrong kind (a date that is not a timestamp, a text field that is not a
    // text, auteur_id included, data that is not a map) throws ErreurValeur.
    static AppEntreeJournal depuisFirestore(const QString& id, const Carte& donnees);
};
