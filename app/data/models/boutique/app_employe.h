#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

// A collaborator of a shop, read from boutiques/{boutiqueId}/employes/{uid}.
struct AppEmploye {
    QString id; // the document id, which is the collaborator's uid
    QString nom;
    QString email;
    QString telephone;
    QString statut;    // "actif" when absent
    Carte permissions; // module key -> (action key -> bool); empty when absent
    std::optional<QString> matricule;
    std::optional<QString> adresse;
    std::optional<QString> roleLabel;
    bool autoriseAutoGestion = false;

    // A field of the wrong type (a number in nom, a permission that is not a boolean, a boutiques_ids
    // that is not a list of texts) throws ErreurValeur.
    static AppEmploye depuisFirestore(const QString& id, const Carte& donnees);

    friend bool operator==(const AppEmploye&, const AppEmploye&) = default;
};

// Who an author uid names: "Inconnu" for none, the name of the employee with that uid, else
// "Propriétaire" (the owner has no employee record).
QString nomAuteurParmi(const std::optional<QString>& uid, const QList<AppEmploye>& employes);
