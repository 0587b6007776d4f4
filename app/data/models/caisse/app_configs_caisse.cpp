/*
 * Reads three groups of shop settings and writes the till group back. Each group has two entry
 * points: depuisValeur takes the raw field, narrows it to a map or none, and hands it to
 * depuisFirestore, which fills in defaults. A shop that has no such field and one whose map is
 * empty must end up with the same settings.
 */
#include "app/data/models/caisse/app_configs_caisse.h"

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiCaisse = QStringLiteral("Paramètres de caisse");

// The key goes through Latin-1, so it must be plain ASCII like the ones used here.
bool booleen(const Carte& c, const char* cle, bool defaut, const QString& quoi)
{
    return lireBooleenOptionnel(c, QString::fromLatin1(cle), quoi).value_or(defaut);
}

// The result points to the map held by the value, so it must not outlive that value; the callers
// below use it at once.
const Carte* carteReglage(const Valeur& valeur, const char* cle)
{
    return carteOuAucune(valeur, QString::fromLatin1(cle), QStringLiteral("Paramètres de la boutique"));
}

} // namespace

AppConfigCaisse AppConfigCaisse::depuisFirestore(const Carte* config)
{
    AppConfigCaisse c;
    // Returns the struct's own defaults, without reading anything.
    if (config == nullptr)
        return c;
    const Carte& m = *config;
    c.mode = lireTexte(m, QStringLiteral("mode"), c.mode, quoiCaisse);
    // No default amount: none means that no float was set, which differs from a float of 0.
    c.fondDefautEnc = lireNombreOptionnel(m, QStringLiteral("fond_defaut_enc"), quoiCaisse);
    c.modeAnnulationClientDivers = lireTexte(m, QStringLiteral("mode_annulation_client_divers"),
                                             c.modeAnnulationClientDivers, quoiCaisse);
    // The fallback values given here and below repeat the struct's initial values. Change both
    // together, or an absent map and an empty one would give different settings.
    c.autoriserModificationPrixVente = booleen(m, "autoriser_modification_prix_vente", false, quoiCaisse);
    c.afficherRemises = booleen(m, "afficher_remises", true, quoiCaisse);
    c.afficherCaseNonLivre = booleen(m, "afficher_case_non_livre", true, quoiCaisse);
    c.bloquerDepassementPaiement = booleen(m, "bloquer_depassement_paiement", true, quoiCaisse);
    c.autoriserSurplusVersAvoir = booleen(m, "autoriser_surplus_vers_avoir", false, quoiCaisse);
    c.seuilEcartCommentaire = lireNombre(m, QStringLiteral("seuil_ecart_commentaire"), Nombre(0), quoiCaisse);
    c.afficherChoixClient = booleen(m, "afficher_choix_client", true, quoiCaisse);
    c.afficherOptionImpression = booleen(m, "afficher_option_impression", true, quoiCaisse);
    return c;
}

AppConfigCaisse AppConfigCaisse::depuisValeur(const Valeur& config)
{
    return depuisFirestore(carteReglage(config, "config_caisse"));
}

Carte AppConfigCaisse::versFirestore() const
{
    // The whole group is written, defaults included, so reading the result back does not depend on
    // the fallbacks. An unset float is written as null and reads back as none.
    return Carte{
        {QStringLiteral("mode"), Valeur(mode)},
        {QStringLiteral("fond_defaut_enc"), fondDefautEnc ? fondDefautEnc->versValeur() : Valeur()},
        {QStringLiteral("mode_annulation_client_divers"), Valeur(modeAnnulationClientDivers)},
        {QStringLiteral("autoriser_modification_prix_vente"), Valeur(autoriserModificationPrixVente)},
        {QStringLiteral("afficher_remises"), Valeur(afficherRemises)},
        {QStringLiteral("afficher_case_non_livre"), Valeur(afficherCaseNonLivre)},
        {QStringLiteral("bloquer_depassement_paiement"), Valeur(bloquerDepassementPaiement)},
        {QStringLiteral("autoriser_surplus_vers_avoir"), Valeur(autoriserSurplusVersAvoir)},
        {QStringLiteral("seuil_ecart_commentaire"), seuilEcartCommentaire.versValeur()},
        {QStringLiteral("afficher_choix_client"), Valeur(afficherChoixClient)},
        {QStringLiteral("afficher_option_impression"), Valeur(afficherOptionImpression)},
    };
}

AppConfigStockSortie AppConfigStockSortie::depuisFirestore(const Carte* config)
{
    AppConfigStockSortie c;
    // The text is not checked against the known strategies, so code that uses it must cope with an
    // unknown one.
    if (config != nullptr)
        c.strategie = lireTexte(*config, QStringLiteral("strategie"), c.strategie,
                                QStringLiteral("Stratégie de sortie de stock"));
    return c;
}

AppConfigStockSortie AppConfigStockSortie::depuisValeur(const Valeur& config)
{
    return depuisFirestore(carteReglage(config, "config_stock_sortie"));
}

AppConfigIdentificationClient AppConfigIdentificationClient::depuisFirestore(const Carte* config)
{
    AppConfigIdentificationClient c;
    if (config == nullptr)
        return c;
    const QString quoi = QStringLiteral("Identification des clients");
    // Phone and QR identification are on unless switched off, while the card must be switched on.
    // A map holding just qr_actif = false gives phone on, QR off, card off.
    c.telephoneActive = booleen(*config, "telephone_active", true, quoi);
    c.qrActif = booleen(*config, "qr_actif", true, quoi);
    c.carteActive = booleen(*config, "carte_active", false, quoi);
    return c;
}

AppConfigIdentificationClient AppConfigIdentificationClient::depuisValeur(const Valeur& config)
{
    return depuisFirestore(carteReglage(config, "config_identification_client"));
}
