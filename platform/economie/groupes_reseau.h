#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"

// The network parameter groups a country may override, all or nothing each, shared by the per-country
// editor and the backend that stores them.
enum class GroupeReseau {
    commissionCreation,
    commissionParrainageBoutique,
    commissionRechargeCredit,
    fraisTransfertWallet,
    fraisRetraitWallet,
    bonusConversionWalletCredit,
    seuilRetraitMinimum,
    seuilValidationAutomatique,
};

// One field of a group; the keys are empty for the single unnamed field of a group.
struct ChampGroupe {
    QString cleRequete;
    QString cleDocument;
    QString libelle;
    bool auPlus100 = false;
};

struct DefinitionGroupe {
    GroupeReseau groupe;
    QString cleRequete;    // the group's key in the argument map of definirConfigReseau
    QString champDocument; // its field in config/reseau, config/reseau_prive and the country documents
    QString libelle;
    QList<ChampGroupe> champs;
    bool type = false;  // a rule {type, valeur}
    bool prive = false; // kept in the private documents
};

// The eight groups, in order.
const QList<DefinitionGroupe>& groupesReseau();
const DefinitionGroupe& definitionGroupe(GroupeReseau groupe);

// The refusal of a field's number, none when it is accepted: no negative, at most 100 where the field says
// so.
std::optional<QString> erreurNombreGroupe(const DefinitionGroupe& groupe, const ChampGroupe& champ, Nombre n);
// The refusal of a typed group's rule: a type other than "pourcentage" and "montant_fixe", or a percentage
// above 100.
std::optional<QString> erreurRegleGroupe(const DefinitionGroupe& groupe, const QString& type, Nombre valeur);
