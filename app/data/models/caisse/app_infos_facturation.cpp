/*
 * Reads and writes a shop's invoicing details and its print settings. One table of keys and
 * members drives both directions for the plain texts, while the display flags, colour and stamp
 * have their own rules. To save over an existing map, versFirestoreSur starts from the freshly
 * written map and adds the stored keys it lacks, so data this record does not know survives. Three
 * optional keys are exempt, because leaving them out is how they are removed.
 */
#include "app/data/models/caisse/app_infos_facturation.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/valeurs/couleur_documents_utils.h"
#include "platform/values/valeur.h"

namespace
{

const QString quoiInfos = QStringLiteral("Informations de facturation");
const QString quoiImpression = QStringLiteral("Paramètres d'impression");

// The eight text keys in their stored order, with the member each fills.
using MembreTexte = std::optional<QString> AppInfosFacturation::*;
// Used by both the reader and the writer: a text added here is loaded and saved without further
// code. The order is the order of writing.
const std::pair<const char*, MembreTexte> clesTextes[] = {
    {"siret_nui", &AppInfosFacturation::siretNui},
    {"registre_commerce", &AppInfosFacturation::registreCommerce},
    {"email_contact", &AppInfosFacturation::emailContact},
    {"telephone_contact", &AppInfosFacturation::telephoneContact},
    {"adresse", &AppInfosFacturation::adresse},
    {"logo_url", &AppInfosFacturation::logoUrl},
    {"slogan", &AppInfosFacturation::slogan},
    {"conditions_vente", &AppInfosFacturation::conditionsVente},
};

// An absent flag means the element is shown, so a new element appears until a shop hides it.
bool drapeau(const Carte& c, const char* cle)
{
    return lireBooleenOptionnel(c, QString::fromLatin1(cle), quoiInfos).value_or(true);
}

} // namespace

const AppAffichageElements AppAffichageElements::tousAffiches{};

AppAffichageElements AppAffichageElements::depuisFirestore(const Carte* affichage)
{
    // Gives the same result as a map with none of the keys: everything is shown.
    if (affichage == nullptr)
        return tousAffiches;
    AppAffichageElements a;
    a.logo = drapeau(*affichage, "logo");
    a.siretNui = drapeau(*affichage, "siret_nui");
    a.registreCommerce = drapeau(*affichage, "registre_commerce");
    a.slogan = drapeau(*affichage, "slogan");
    a.conditionsVente = drapeau(*affichage, "conditions_vente");
    return a;
}

Carte AppAffichageElements::versFirestore() const
{
    return Carte{{QStringLiteral("logo"), Valeur(logo)},
                 {QStringLiteral("siret_nui"), Valeur(siretNui)},
                 {QStringLiteral("registre_commerce"), Valeur(registreCommerce)},
                 {QStringLiteral("slogan"), Valeur(slogan)},
                 {QStringLiteral("conditions_vente"), Valeur(conditionsVente)}};
}

AppInfosFacturation AppInfosFacturation::depuisFirestore(const Carte* infos)
{
    AppInfosFacturation r;
    if (infos == nullptr)
        return r;
    for (const auto& [cle, membre] : clesTextes)
        r.*membre = lireTexteOptionnel(*infos, QString::fromLatin1(cle), quoiInfos);

    // Held in a local because the pointer taken from it on the next line is used through the whole
    // block.
    const Valeur affichage = infos->valeur(QStringLiteral("affichage_elements"));
    if (const Carte* ensembles = carteOuAucune(affichage, QStringLiteral("affichage_elements"), quoiInfos)) {
        // A missing ticket or facture map passes a null pointer, which gives the defaults for that
        // document alone.
        r.affichageTicket = AppAffichageElements::depuisFirestore(
            carteOuAucune(ensembles->valeur(QStringLiteral("ticket")), QStringLiteral("ticket"), quoiInfos));
        r.affichageFacture = AppAffichageElements::depuisFirestore(carteOuAucune(
            ensembles->valeur(QStringLiteral("facture")), QStringLiteral("facture"), quoiInfos));
    }

    // From here on, a value of the wrong kind is ignored instead of rejected, so a bad colour or
    // stamp does not block the other details.
    const Valeur couleur = infos->valeur(QStringLiteral("couleur_documents"));
    if (couleur.estTexte())
        r.couleurDocuments = couleur.versTexte();
    const Valeur cachet = infos->valeur(QStringLiteral("cachet_url"));
    // Trimming serves the blank test alone; the address is kept as stored.
    if (cachet.estTexte() && !cachet.versTexte().trimmed().isEmpty())
        r.cachetUrl = cachet.versTexte();
    const Valeur afficher = infos->valeur(QStringLiteral("afficher_cachet"));
    // Needs an explicit true: absent, null or another kind hides the stamp, unlike the display
    // flags above.
    r.afficherCachet = afficher.estBooleen() && afficher.versBooleen();
    return r;
}

AppInfosFacturation AppInfosFacturation::depuisValeur(const Valeur& infos)
{
    return depuisFirestore(carteOuAucune(infos, QStringLiteral("infos_facturation"), quoiInfos));
}

Carte AppInfosFacturation::versFirestore() const
{
    Carte carte;
    // Each text key is written even when its member is none. The key's presence is what stops
    // completerAvecStocke from bringing back the old text.
    for (const auto& [cle, membre] : clesTextes)
        carte.inserer(QString::fromLatin1(cle), texteOuNul(this->*membre));
    carte.inserer(QStringLiteral("affichage_elements"),
                  Carte{{QStringLiteral("ticket"), Valeur(affichageTicket.versFirestore())},
                        {QStringLiteral("facture"), Valeur(affichageFacture.versFirestore())}});
    // Left out when none, so the key disappears from the map.
    if (couleurDocuments)
        carte.inserer(QStringLiteral("couleur_documents"), *couleurDocuments);
    // The flag is written with the stamp's address; without one, both keys are left out.
    if (cachetUrl) {
        carte.inserer(QStringLiteral("cachet_url"), *cachetUrl);
        carte.inserer(QStringLiteral("afficher_cachet"), afficherCachet);
    }
    return carte;
}

namespace
{

// Adds to the map written the stored keys it does not hold, through nested maps; the keys the record
// removes by leaving them out are not brought back.
void completerAvecStocke(Carte& ecrite, const Carte& stockee, const QStringList& retirables)
{
    for (const auto& [cle, valeur] : stockee) {
        // A key already written wins over the stored one, whatever its value; two maps are the
        // exception and are merged.
        Valeur* nouvelle = ecrite.trouver(cle);
        if (!nouvelle) {
            if (!retirables.contains(cle))
                ecrite.inserer(cle, valeur);
        } else if (nouvelle->estCarte() && valeur.estCarte()) {
            // Merges into a copy, then puts it back. If ticket is written with logo = false and
            // stored with logo = true and an unknown key x, the result has logo = false and x.
            Carte sous = nouvelle->carte();
            // The exempt keys apply to the top level; inside nested maps each missing key is
            // restored.
            completerAvecStocke(sous, valeur.carte(), {});
            *nouvelle = Valeur(std::move(sous));
        }
    }
}

} // namespace

Carte AppInfosFacturation::versFirestoreSur(const Carte& stockee) const
{
    Carte carte = versFirestore();
    // These must match the keys versFirestore leaves out when unset. One missing from this list
    // would return from the stored map after the user removed it.
    completerAvecStocke(carte, stockee,
                        {QStringLiteral("couleur_documents"), QStringLiteral("cachet_url"),
                         QStringLiteral("afficher_cachet")});
    return carte;
}

quint32 AppInfosFacturation::couleurDocumentsArgb() const
{
    return couleurDocumentsVersArgb(couleurDocuments);
}

bool AppInfosFacturation::cachetAffichable() const
{
    // The blank test is repeated because the member can also be set without going through the
    // reader.
    return cachetUrl && !cachetUrl->trimmed().isEmpty() && afficherCachet;
}

AppConfigImpression AppConfigImpression::depuisFirestore(const Carte* config)
{
    AppConfigImpression c;
    if (config == nullptr)
        return c;
    c.typeImprimante =
        lireTexte(*config, QStringLiteral("type_imprimante"), c.typeImprimante, quoiImpression);
    c.documentParDefaut =
        lireTexte(*config, QStringLiteral("document_par_defaut"), c.documentParDefaut, quoiImpression);
    // The printer keys are read for their type check and the results dropped: a wrong kind throws,
    // but no value reaches the record.
    for (const char* cle :
         {"imprimante_thermique_id", "imprimante_thermique_nom", "imprimante_thermique_connexion"})
        lireTexteOptionnel(*config, QString::fromLatin1(cle), quoiImpression);
    return c;
}

AppConfigImpression AppConfigImpression::depuisValeur(const Valeur& config)
{
    return depuisFirestore(carteOuAucune(config, QStringLiteral("config_impression"), quoiImpression));
}

Carte AppConfigImpression::versFirestore() const
{
    // The three thermal printer keys are written as null whatever was read, since the record holds
    // no printer.
    return Carte{{QStringLiteral("type_imprimante"), Valeur(typeImprimante)},
                 {QStringLiteral("document_par_defaut"), Valeur(documentParDefaut)},
                 {QStringLiteral("imprimante_thermique_id"), Valeur()},
                 {QStringLiteral("imprimante_thermique_nom"), Valeur()},
                 {QStringLiteral("imprimante_thermique_connexion"), Valeur()}};
}
