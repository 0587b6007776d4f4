/*
 * Builds the field maps written for a country, when it is created, updated or seeded. Creation and
 * update share ajouterReglages for the settings, and all three paths finish with ajouterAuteur, so
 * author, device and time are set the same way everywhere. The maps are only returned; writing
 * them is the caller's task, and the input is taken as already validated.
 */
#include "app/domain/pays/documents_pays.h"

#include "app/domain/pays/saisie_pays.h"
#include "platform/reference/pays_depart.h"
#include "platform/values/valeur.h"

namespace
{

// None and "" both mean that no currency was chosen, so callers may dereference devise only after
// this returns true.
bool aUneDevise(const SaisiePays& saisie)
{
    return saisie.devise && !saisie.devise->isEmpty();
}

void ajouterAuteur(Carte& champs, const QString& auteurId, const std::optional<QString>& appareilId)
{
    champs.inserer(QStringLiteral("appareil_id"), appareilId.value_or(QStringLiteral("appareil-inconnu")));
    champs.inserer(QStringLiteral("auteur_id"), auteurId);
    // A sentinel stands in for the time, so the stamp does not depend on the device's clock.
    champs.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
}

void ajouterReglages(Carte& champs, const QString& langue, bool zeroApresIndicatif, bool actif)
{
    champs.inserer(QStringLiteral("langue_defaut"), langue);
    champs.inserer(QStringLiteral("zero_apres_indicatif"), zeroApresIndicatif);
    champs.inserer(QStringLiteral("actif"), actif);
}

} // namespace

Carte documentCreationPays(const SaisiePays& saisie,
                           const QString& auteurId,
                           const std::optional<QString>& appareilId)
{
    Carte champs{
        {QStringLiteral("code"), Valeur(saisie.code)},
        {QStringLiteral("nom"), Valeur(saisie.nom)},
        {QStringLiteral("indicatif"), Valeur(saisie.indicatif)},
    };
    // A new document has no earlier currency to remove, so the key is simply left out, unlike in
    // miseAJourPays.
    if (aUneDevise(saisie))
        champs.inserer(QStringLiteral("devise_code_defaut"), *saisie.devise);
    ajouterReglages(champs, saisie.langue, saisie.zeroApresIndicatif, saisie.actif);
    ajouterAuteur(champs, auteurId, appareilId);
    return champs;
}

Carte miseAJourPays(const SaisiePays& saisie,
                    const QString& auteurId,
                    const std::optional<QString>& appareilId)
{
    // The code is not among the updated fields, since it identifies the document. Clearing the
    // currency needs an explicit deletion sentinel: leaving the key out would not ask for the
    // stored value to be removed.
    Carte champs{
        {QStringLiteral("nom"), Valeur(saisie.nom)},
        {QStringLiteral("indicatif"), Valeur(saisie.indicatif)},
        {QStringLiteral("devise_code_defaut"),
         aUneDevise(saisie) ? Valeur(*saisie.devise) : Valeur(Sentinelle::suppression())},
    };
    ajouterReglages(champs, saisie.langue, saisie.zeroApresIndicatif, saisie.actif);
    ajouterAuteur(champs, auteurId, appareilId);
    return champs;
}

QList<std::pair<QString, Carte>> documentsPaysDepart(const QSet<QString>& codesExistants,
                                                     const QSet<QString>& codesDevises,
                                                     const QString& auteurId,
                                                     const std::optional<QString>& appareilId)
{
    // The two-argument overload is called here, not this function again; it selects the countries
    // and fills their own fields.
    QList<std::pair<QString, Carte>> documents = documentsPaysDepart(codesExistants, codesDevises);
    // The binding is by reference, so the author fields land in the returned list and not in a
    // copy.
    for (auto& [code, champs] : documents)
        ajouterAuteur(champs, auteurId, appareilId);
    return documents;
}
