/*
 * Reads a country's network overrides for display and builds the document that updates them.
 * Reading goes through the document keys of each group and field, while the typed texts and the
 * built document use the request keys. construireDonneesPays checks the country code, walks the
 * groups in table order, parses and checks each field of the country's own groups, and stops at
 * the first error.
 */
#include "app/domain/reseau/surcharge_pays_reseau.h"

#include <QRegularExpression>

#include "app/domain/finance/calcul_tva.h"

namespace SurchargePaysReseau
{

const QRegularExpression& _codePays()
{
    static const QRegularExpression motif(QStringLiteral("^[A-Z]{2}$"));
    return motif;
}

QString cleTexte(const DefinitionGroupe& groupe, const ChampGroupe& champ)
{
    return champ.cleRequete.isEmpty() ? groupe.cleRequete
                                      : groupe.cleRequete + QLatin1Char('.') + champ.cleRequete;
}

std::optional<QString> typeGroupe(const std::optional<Carte>& document, GroupeReseau groupe)
{
    if (!document)
        return std::nullopt;
    const Valeur v = document->valeur(definitionGroupe(groupe).champDocument);
    if (!v.estCarte())
        return std::nullopt;
    const Valeur type = v.carte().valeur(QStringLiteral("type"));
    return type.estTexte() ? std::optional(type.versTexte()) : std::nullopt;
}

std::optional<Valeur>
valeurChamp(const std::optional<Carte>& document, GroupeReseau groupe, const ChampGroupe& champ)
{
    if (!document)
        return std::nullopt;
    const Valeur v = document->valeur(definitionGroupe(groupe).champDocument);
    if (v.estNul())
        return std::nullopt;
    // An empty document key means that the field is the group's whole value, so it need not be a
    // map.
    if (champ.cleDocument.isEmpty())
        return v;
    if (!v.estCarte())
        return std::nullopt;
    const Valeur interne = v.carte().valeur(champ.cleDocument);
    return interne.estNul() ? std::nullopt : std::optional(interne);
}

std::optional<Nombre> lireNombre(const std::optional<QString>& texte)
{
    if (!texte)
        return std::nullopt;
    const std::optional<Nombre> n = lireNombreSaisi(*texte);
    // A null optional must be ruled out before estFini is called on its content.
    if (!n || !n->estFini())
        return std::nullopt;
    return n;
}

ResultatConstruction construireDonneesPays(const std::set<GroupeReseau>& stockes,
                                           const std::set<GroupeReseau>& propres,
                                           const QString& code,
                                           const std::map<QString, QString>& textes,
                                           const std::map<GroupeReseau, QString>& types)
{
    if (!_codePays().match(code).hasMatch())
        return {std::nullopt, QStringLiteral("Code pays invalide.")};
    // The country code is always the first entry, which the size test at the end relies on.
    Carte document{{QStringLiteral("pays_code"), code}};
    for (const DefinitionGroupe& groupe : groupesReseau()) {
        // With stored groups {A, B} and own groups {B, C}, A is sent as null, B and C with their
        // values, and a group in neither set is left out.
        if (!propres.count(groupe.groupe)) {
            if (stockes.count(groupe.groupe))
                document.inserer(groupe.cleRequete, Valeur());
            continue;
        }
        Carte champs;
        for (const ChampGroupe& champ : groupe.champs) {
            const auto texte = textes.find(cleTexte(groupe, champ));
            const std::optional<Nombre> n =
                lireNombre(texte == textes.end() ? std::nullopt : std::optional(texte->second));
            // A missing text and an unreadable one end the same way, so an own group is never sent
            // half filled.
            if (!n)
                return {std::nullopt, groupe.libelle + QStringLiteral(" : « ") + champ.libelle +
                                          QStringLiteral(" » doit être un nombre valide.")};
            if (const std::optional<QString> erreur = erreurNombreGroupe(groupe, champ, *n))
                return {std::nullopt, erreur};
            champs.inserer(champ.cleRequete, n->versValeur());
        }
        Valeur entree;
        if (groupe.type) {
            const auto choisi = types.find(groupe.groupe);
            // A rule with no chosen type is built as a percentage.
            const QString type = choisi == types.end() ? QStringLiteral("pourcentage") : choisi->second;
            // Typed groups take their amount from the field whose request key is "valeur"; other
            // fields are checked but not sent.
            const Valeur valeur = champs.valeur(QStringLiteral("valeur"));
            if (const std::optional<QString> erreur =
                    erreurRegleGroupe(groupe, type, Nombre::depuisValeur(valeur)))
                return {std::nullopt, erreur};
            entree = Carte{{QStringLiteral("type"), type}, {QStringLiteral("valeur"), valeur}};
        } else if (groupe.champs.size() == 1 && groupe.champs.front().cleRequete.isEmpty()) {
            // A lone unnamed field was stored under its empty key just above; it is taken out
            // again so the group is sent as a bare value, not a map.
            entree = champs.valeur(QString());
        } else {
            entree = std::move(champs);
        }
        document.inserer(groupe.cleRequete, std::move(entree));
    }
    // Size 1 means only pays_code is present: no group was filled in and none had to be nulled.
    if (document.taille() == 1)
        return {std::nullopt,
                QStringLiteral("Rien à enregistrer : tous les groupes sont « comme le global » et "
                               "aucune surcharge n'existe pour ce pays.")};
    return {std::move(document), std::nullopt};
}

} // namespace SurchargePaysReseau
