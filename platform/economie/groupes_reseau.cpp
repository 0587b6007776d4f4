/*
 * Keeps a fixed table of settings groups, with their keys, labels and fields, and checks values
 * against them. The table is built once and looked up by using the enum value as a position. The
 * two checks return a French message that starts with the group's label, or nothing when the value
 * is accepted.
 */
#include "platform/economie/groupes_reseau.h"

namespace
{

// For groups made of one amount: a single labelled field whose two key members are left at their
// default.
QList<ChampGroupe> unSeul()
{
    return {ChampGroupe{{}, {}, QStringLiteral("Montant")}};
}

// The rule groups list only valeur as a field; a rule's kind is checked apart, by
// erreurRegleGroupe.
QList<ChampGroupe> regle()
{
    return {ChampGroupe{QStringLiteral("valeur"), QStringLiteral("valeur"), QStringLiteral("Valeur")}};
}

QList<DefinitionGroupe> construire()
{
    using G = GroupeReseau;
    // Rows must stand in the order of the GroupeReseau enumerators, because definitionGroupe uses
    // the enum value as an index: a row inserted or moved here without the same change in the enum
    // would make it return another group's definition. Flags omitted at the end of a row or field
    // keep their default.
    return {
        {G::commissionCreation,
         QStringLiteral("commissionCreation"),
         QStringLiteral("commission_creation"),
         QStringLiteral("Commission de création"),
         {{QStringLiteral("montantDealer"), QStringLiteral("montant_dealer_enc"),
           QStringLiteral("Montant dealer")},
          {QStringLiteral("montantSuperdealer"), QStringLiteral("montant_superdealer_enc"),
           QStringLiteral("Montant super-dealer (remontée)")},
          {QStringLiteral("montantDistributeur"), QStringLiteral("montant_distributeur_enc"),
           QStringLiteral("Montant distributeur (remontée)")}}},
        {G::commissionParrainageBoutique, QStringLiteral("commissionParrainageBoutique"),
         QStringLiteral("commission_parrainage_boutique_enc"),
         QStringLiteral("Commission de parrainage boutique"), unSeul()},
        {G::commissionRechargeCredit,
         QStringLiteral("commissionRechargeCredit"),
         QStringLiteral("commission_recharge_credit"),
         QStringLiteral("Commission de recharge de crédit Talvo"),
         {{QStringLiteral("pourcentageDealer"), QStringLiteral("pourcentage_dealer"),
           QStringLiteral("Pourcentage dealer (%)"), true},
          {QStringLiteral("pourcentageSuperdealer"), QStringLiteral("pourcentage_superdealer"),
           QStringLiteral("Pourcentage super-dealer (%)"), true},
          {QStringLiteral("pourcentageDistributeur"), QStringLiteral("pourcentage_distributeur"),
           QStringLiteral("Pourcentage distributeur (%)"), true},
          {QStringLiteral("pourcentageParrainBoutique"), QStringLiteral("pourcentage_parrain_boutique"),
           QStringLiteral("Pourcentage parrain boutique (%)"), true}}},
        {G::fraisTransfertWallet, QStringLiteral("fraisTransfertWallet"),
         QStringLiteral("frais_transfert_wallet"), QStringLiteral("Frais de transfert de Ovami"), regle(),
         true},
        {G::fraisRetraitWallet, QStringLiteral("fraisRetraitWallet"), QStringLiteral("frais_retrait_wallet"),
         QStringLiteral("Frais de retrait de Ovami"), regle(), true},
        {G::bonusConversionWalletCredit, QStringLiteral("bonusConversionWalletCredit"),
         QStringLiteral("bonus_conversion_wallet_credit"),
         QStringLiteral("Bonus de conversion Ovami → crédit Talvo"), regle(), true},
        {G::seuilRetraitMinimum, QStringLiteral("seuilRetraitMinimum"),
         QStringLiteral("seuil_retrait_minimum_enc"), QStringLiteral("Seuil minimum de retrait"), unSeul()},
        {G::seuilValidationAutomatique, QStringLiteral("seuilValidationAutomatique"),
         QStringLiteral("seuil_validation_automatique_enc"),
         QStringLiteral("Seuil de validation automatique"), unSeul(), false, true},
    };
}

} // namespace

const QList<DefinitionGroupe>& groupesReseau()
{
    // Initialised on the first call, so references into it, such as those definitionGroupe
    // returns, stay valid until the program exits.
    static const QList<DefinitionGroupe> groupes = construire();
    return groupes;
}

const DefinitionGroupe& definitionGroupe(GroupeReseau groupe)
{
    // Works only while the enumerators count up from 0 without gaps; at() takes a position and
    // does not search for the group.
    return groupesReseau().at(static_cast<qsizetype>(groupe));
}

std::optional<QString> erreurNombreGroupe(const DefinitionGroupe& groupe, const ChampGroupe& champ, Nombre n)
{
    const QString prefixe = groupe.libelle + QStringLiteral(" : « ") + champ.libelle + QStringLiteral(" » ");
    if (n < Nombre(0))
        return prefixe + QStringLiteral("ne peut pas être négatif.");
    // 100 itself passes, and 100.5 is refused only for a field with auPlus100; other fields have
    // no upper bound here.
    if (champ.auPlus100 && n > Nombre(100))
        return prefixe + QStringLiteral("ne peut pas dépasser 100.");
    return std::nullopt;
}

std::optional<QString> erreurRegleGroupe(const DefinitionGroupe& groupe, const QString& type, Nombre valeur)
{
    if (type != QLatin1String("pourcentage") && type != QLatin1String("montant_fixe"))
        return groupe.libelle + QStringLiteral(" : type invalide.");
    // 150 is refused as a percentage but accepted as a fixed amount. The sign is not tested here;
    // erreurNombreGroupe does that.
    if (type == QLatin1String("pourcentage") && valeur > Nombre(100))
        return groupe.libelle + QStringLiteral(" : un pourcentage ne peut pas dépasser 100.");
    return std::nullopt;
}
