/*
 * Reads the shop's VAT setting leniently, one value at a time, and writes it back as a map or as a
 * text for comparison. One bad value falls back alone without losing the others.
 */
#include "app/data/models/catalogue/app_config_tva.h"

#include "app/domain/finance/calcul_tva.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

AppConfigTva AppConfigTva::depuisFirestore(const Carte* config)
{
    AppConfigTva c;
    if (config == nullptr)
        return c;
    const Valeur actif = config->valeur(QStringLiteral("tva_active"));
    c.tvaActive = actif.estBooleen() && actif.versBooleen();
    const Valeur mode = config->valeur(QStringLiteral("mode_prix"));
    // The match is exact: "TTC" or an unknown mode gives "ht".
    c.modePrix = mode.estTexte() && mode.versTexte() == QLatin1String("ttc") ? QStringLiteral("ttc")
                                                                             : QStringLiteral("ht");
    const Valeur taux = config->valeur(QStringLiteral("taux_defaut"));
    if (taux.estNombre()) {
        const Nombre n = Nombre::depuisValeur(taux);
        // A number refused by tauxTvaValide leaves the rate at 0.
        if (tauxTvaValide(n))
            c.tauxDefaut = n;
    }
    const Valeur verrou = config->valeur(QStringLiteral("mode_prix_verrouille"));
    c.modePrixVerrouille = verrou.estBooleen() && verrou.versBooleen();
    return c;
}

AppConfigTva AppConfigTva::depuisValeur(const Valeur& configTva)
{
    if (configTva.estNul())
        return AppConfigTva{};
    if (!configTva.estCarte())
        throw ErreurValeur(QStringLiteral("Le champ config_tva doit être une table."));
    // The pointer is used only during this call, so no record keeps a link to configTva.
    return depuisFirestore(&configTva.carte());
}

Carte AppConfigTva::versFirestore() const
{
    return Carte{
        {QStringLiteral("tva_active"), Valeur(tvaActive)},
        {QStringLiteral("mode_prix"), Valeur(modePrix)},
        {QStringLiteral("taux_defaut"), tauxDefaut.versValeur()},
    };
}

QString AppConfigTva::texteComparaison() const
{
    // The lock is left out, so two settings that differ only by it compare equal.
    return QStringLiteral("{tva_active: %1, mode_prix: %2, taux_defaut: %3}")
        .arg(tvaActive ? QStringLiteral("true") : QStringLiteral("false"), modePrix, tauxDefaut.texte());
}
