/*
 * Moves the network settings between their stored documents and the texts of a form. lire merges
 * the public and private documents into texts, with a default for each absent value; construire
 * parses the edited texts back into a nested map of arguments, or gives an error message. Both use
 * the same form keys, held in the Textes maps valeurs and types, so a key renamed on one side must
 * be renamed on the other. Numbers stay texts until construire, which returns no partial result.
 */
#include "app/domain/reseau/formulaire_config_reseau.h"

#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/calcul_tva.h"
#include "platform/values/erreur.h"

namespace FormulaireConfigReseau
{

namespace
{

// Passed to the field readers as the label of what is being read.
const QString quoi = QStringLiteral("Paramètres réseau");
// regles and documentsRegles are parallel: the same index gives the form key and the document key
// of one rule. An entry added, removed or moved in one list must follow in the other.
const QStringList regles = {QStringLiteral("fraisTransfertWallet"), QStringLiteral("fraisRetraitWallet"),
                            QStringLiteral("bonusConversionWalletCredit")};
const QStringList documentsRegles = {QStringLiteral("frais_transfert_wallet"),
                                     QStringLiteral("frais_retrait_wallet"),
                                     QStringLiteral("bonus_conversion_wallet_credit")};
// Paired index by index with documentsRecharges, in the same way as the rule lists.
const QStringList recharges = {QStringLiteral("pourcentageDealer"), QStringLiteral("pourcentageSuperdealer"),
                               QStringLiteral("pourcentageDistributeur"),
                               QStringLiteral("pourcentageParrainBoutique")};
const QStringList documentsRecharges = {
    QStringLiteral("pourcentage_dealer"), QStringLiteral("pourcentage_superdealer"),
    QStringLiteral("pourcentage_distributeur"), QStringLiteral("pourcentage_parrain_boutique")};

QString texte(const Valeur& v, const QString& defaut)
{
    // Only a null value takes the default; a stored 0 or empty text is kept as it is.
    return v.estNul() ? defaut : texteComplet(v);
}

// The map under the key, empty when absent; a value of another kind fails the reading.
Carte carte(const Carte& document, const QString& cle)
{
    const Carte* c = carteOuAucune(document.valeur(cle), cle, quoi);
    return c ? *c : Carte();
}

// The private value when present, else the public one.
Valeur priveDabord(const Carte& prive, const Carte& publique, const QString& cle)
{
    const Valeur v = prive.valeur(cle);
    return v.estNul() ? publique.valeur(cle) : v;
}

} // namespace

Textes lire(const std::optional<Carte>& reseau, const std::optional<Carte>& reseauPrive)
{
    // A missing document is read as an empty map, so without either document the form still opens
    // with its defaults.
    const Carte pub = reseau.value_or(Carte());
    const Carte prive = reseauPrive.value_or(Carte());
    const Carte creation = carte(pub, QStringLiteral("commission_creation"));
    const Carte creationPrivee = carte(prive, QStringLiteral("commission_creation"));
    const Carte recharge = carte(pub, QStringLiteral("commission_recharge_credit"));
    const QString zero = QStringLiteral("0");
    const QString trente = QStringLiteral("30");
    Textes t;
    auto& v = t.valeurs;
    v[QStringLiteral("seuilRetraitMinimum")] =
        texte(pub.valeur(QStringLiteral("seuil_retrait_minimum_enc")), zero);
    // Fields read through priveDabord may sit in either document; the others are looked up in the
    // public one alone.
    v[QStringLiteral("seuilValidationAutomatique")] =
        texte(priveDabord(prive, pub, QStringLiteral("seuil_validation_automatique_enc")), zero);
    v[QStringLiteral("joursActivationBoutique")] =
        texte(priveDabord(prive, pub, QStringLiteral("jours_activation_boutique")), trente);
    v[QStringLiteral("montantDealer")] = texte(creation.valeur(QStringLiteral("montant_dealer_enc")), zero);
    v[QStringLiteral("montantSuperdealer")] =
        texte(creation.valeur(QStringLiteral("montant_superdealer_enc")), zero);
    v[QStringLiteral("montantDistributeur")] =
        texte(creation.valeur(QStringLiteral("montant_distributeur_enc")), zero);
    // The same precedence applies inside the commission_creation section: the private section's
    // value wins, then the public one's, then the default.
    v[QStringLiteral("joursActiviteMinRequis")] =
        texte(priveDabord(creationPrivee, creation, QStringLiteral("jours_activite_min_requis")),
              QStringLiteral("1"));
    v[QStringLiteral("fenetreActiviteJours")] =
        texte(priveDabord(creationPrivee, creation, QStringLiteral("fenetre_activite_jours")), trente);
    v[QStringLiteral("commissionParrainageBoutique")] =
        texte(pub.valeur(QStringLiteral("commission_parrainage_boutique_enc")), zero);
    // Each rule has its own section with a value and a type. An absent section reads as empty,
    // which gives the value "0" and the type "pourcentage".
    for (qsizetype i = 0; i < regles.size(); ++i) {
        const Carte regle = carte(pub, documentsRegles.at(i));
        v[regles.at(i)] = texte(regle.valeur(QStringLiteral("valeur")), zero);
        t.types[regles.at(i)] = lireTexte(regle, QStringLiteral("type"), QStringLiteral("pourcentage"),
                                          quoi + QLatin1Char(' ') + regles.at(i));
    }
    // Unlike the rules, these percentages lie side by side in a single section and have no type.
    for (qsizetype i = 0; i < recharges.size(); ++i)
        v[recharges.at(i)] = texte(recharge.valeur(documentsRecharges.at(i)), zero);
    return t;
}

Arguments construire(const Textes& textes)
{
    // None covers both a key missing from the form and a text that is not a number; blanks around
    // the number are accepted.
    const auto nombre = [&](const QString& cle) -> std::optional<Nombre> {
        const auto t = textes.valeurs.find(cle);
        return t == textes.valeurs.end() ? std::nullopt : lireNombrePoint(t->second.trimmed());
    };
    // Used for the fields counted in days, where a fraction such as "2.5" is refused like an
    // invalid number.
    const auto entier = [&](const QString& cle) -> std::optional<Nombre> {
        const std::optional<Nombre> n = nombre(cle);
        return n && n->estEntier() ? n : std::nullopt;
    };
    // The order matters: the arguments below take these values by position, 0 to 8, so an entry
    // inserted in the middle shifts the ones after it.
    const QList<std::optional<Nombre>> premiers = {nombre(QStringLiteral("seuilRetraitMinimum")),
                                                   nombre(QStringLiteral("seuilValidationAutomatique")),
                                                   entier(QStringLiteral("joursActivationBoutique")),
                                                   nombre(QStringLiteral("montantDealer")),
                                                   nombre(QStringLiteral("montantSuperdealer")),
                                                   nombre(QStringLiteral("montantDistributeur")),
                                                   entier(QStringLiteral("joursActiviteMinRequis")),
                                                   entier(QStringLiteral("fenetreActiviteJours")),
                                                   nombre(QStringLiteral("commissionParrainageBoutique"))};
    // Every number is checked before any argument is built. This group comes first, so its message
    // wins when both groups contain an error.
    for (const auto& n : premiers)
        if (!n)
            return {std::nullopt, QStringLiteral("Tous les champs doivent être des nombres valides.")};
    QList<std::optional<Nombre>> seconds;
    // The joined list puts the three rules at indexes 0 to 2 and the four recharge percentages at
    // 3 to 6.
    for (const QString& cle : regles + recharges)
        seconds.append(nombre(cle));
    for (const auto& n : seconds)
        if (!n)
            return {
                std::nullopt,
                QStringLiteral("Les valeurs de frais/bonus/commission doivent être des nombres valides.")};
    // Dereferencing is valid because the two loops above have already returned if a number was
    // none.
    const auto v = [](const std::optional<Nombre>& n) { return n->versValeur(); };
    Carte a;
    a.inserer(QStringLiteral("seuilRetraitMinimum"), v(premiers.at(0)));
    a.inserer(QStringLiteral("seuilValidationAutomatique"), v(premiers.at(1)));
    a.inserer(QStringLiteral("joursActivationBoutique"), v(premiers.at(2)));
    a.inserer(QStringLiteral("commissionCreation"),
              Carte{{QStringLiteral("montantDealer"), v(premiers.at(3))},
                    {QStringLiteral("montantSuperdealer"), v(premiers.at(4))},
                    {QStringLiteral("montantDistributeur"), v(premiers.at(5))},
                    {QStringLiteral("joursActiviteMinRequis"), v(premiers.at(6))},
                    {QStringLiteral("fenetreActiviteJours"), v(premiers.at(7))}});
    a.inserer(QStringLiteral("commissionParrainageBoutique"), v(premiers.at(8)));
    for (qsizetype i = 0; i < regles.size(); ++i) {
        // A rule without a type in the form gets "pourcentage", the same default as in lire.
        const auto type = textes.types.find(regles.at(i));
        a.inserer(regles.at(i),
                  Carte{{QStringLiteral("type"),
                         type == textes.types.end() ? QStringLiteral("pourcentage") : type->second},
                        {QStringLiteral("valeur"), v(seconds.at(i))}});
    }
    Carte recharge;
    for (qsizetype i = 0; i < recharges.size(); ++i)
        recharge.inserer(recharges.at(i), v(seconds.at(regles.size() + i)));
    a.inserer(QStringLiteral("commissionRechargeCredit"), std::move(recharge));
    // Success carries the map and no message; the failures above carry a message and no map.
    return {std::move(a), std::nullopt};
}

} // namespace FormulaireConfigReseau
