/*
 * Selects the active dealers from the documents of a query, turns them into display values, sorts
 * them, and filters that list by a search text. Reading is lenient: a field of an unexpected type
 * counts as missing instead of raising an error, so one odd document does not block the list. The
 * filter expects dealers already read and keeps their order.
 */
#include "app/core/models/dealer_valide.h"

#include <algorithm>

#include "app/core/utils/demandes/demande_formats.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
std::optional<QString> texteNonVide(const Carte& donnees, const QString& cle)
{
    const Valeur v = donnees.valeur(cle);
    if (!v.estTexte())
        return std::nullopt;
    // Trimmed before the empty test, so a text of spaces also counts as none.
    const QString texte = v.versTexte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}
} // namespace

DealerValide DealerValide::depuisFirestore(const QString& id, const Carte& donnees)
{
    DealerValide d;
    d.id = id;
    d.nom = texteNonVide(donnees, QStringLiteral("nom")).value_or(QStringLiteral("Sans nom"));
    d.zone = texteNonVide(donnees, QStringLiteral("zone"));
    d.pays = texteNonVide(donnees, QStringLiteral("pays"));
    d.telephone = texteNonVide(donnees, QStringLiteral("telephone"));
    const Valeur date = donnees.valeur(QStringLiteral("date_creation"));
    if (date.estHorodatage())
        d.dateCreation = date.versHorodatage().versQDateTimeLocale();
    return d;
}

DealersValidesLus lireDealersValides(const QList<std::pair<QString, Carte>>& documents)
{
    DealersValidesLus lus;
    // Counted before the selection, so it can exceed the number of dealers kept.
    lus.documentsLus = documents.size();
    for (const auto& [id, donnees] : documents) {
        const Valeur type = donnees.valeur(QStringLiteral("type"));
        const Valeur statut = donnees.valeur(QStringLiteral("statut"));
        // The type tests come before the text is read, so a missing or non-text field just skips
        // the document.
        if (type.estTexte() && type.versTexte() == QLatin1String("dealer") && statut.estTexte() &&
            statut.versTexte() == QLatin1String("actif"))
            lus.dealers.append(DealerValide::depuisFirestore(id, donnees));
    }
    std::stable_sort(lus.dealers.begin(), lus.dealers.end(),
                     [](const DealerValide& a, const DealerValide& b) {
                         // A dated dealer precedes an undated one, and two undated ones compare as
                         // equal and keep the query's order. Answering true for both directions
                         // would break the ordering std::stable_sort requires.
                         if (!a.dateCreation || !b.dateCreation)
                             return a.dateCreation.has_value() && !b.dateCreation.has_value();
                         return *a.dateCreation > *b.dateCreation;
                     });
    return lus;
}

QList<DealerValide> filtrerDealersValides(const QList<DealerValide>& dealers, const QString& recherche)
{
    const QString terme = recherche.trimmed().toLower();
    if (terme.isEmpty())
        return dealers;
    const QString chiffresTerme = DemandeFormats::chiffresSeulement(terme);
    QList<DealerValide> resultat;
    for (const DealerValide& d : dealers) {
        const bool parNom = d.nom.toLower().contains(terme);
        // Without the empty test, a search such as "ali" would match every dealer with a phone,
        // since any text contains the empty one. Comparing digits ignores spacing: "77 12" finds
        // "+221 77 123", as 22177123 contains 7712.
        const bool parTelephone = !chiffresTerme.isEmpty() && d.telephone &&
                                  DemandeFormats::chiffresSeulement(*d.telephone).contains(chiffresTerme);
        if (parNom || parTelephone)
            resultat.append(d);
    }
    return resultat;
}
