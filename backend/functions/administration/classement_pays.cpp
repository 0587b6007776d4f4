/*
 * Decides which country code a stored document should get, without writing anything. The tests run
 * from the surest to the least sure: a code already present, an empty name, the official table,
 * then a local table of spellings. The first that answers ends the search.
 */
#include "backend/functions/administration/classement_pays.h"

#include <QHash>

#include "platform/reference/correspondance_pays.h"

namespace
{

// Common spellings that the official table does not hold, by normalised form.
const QHash<QString, QString>& corrections()
{
    // Built at the first call, then shared by the later ones.
    static const QHash<QString, QString> table = [] {
        const std::pair<const char16_t*, const char*> entrees[] = {
            {u"RDC", "CD"},
            {u"R.D.C.", "CD"},
            {u"Congo Kinshasa", "CD"},
            {u"République démocratique du Congo", "CD"},
            {u"DR Congo", "CD"},
            {u"Congo Brazza", "CG"},
            {u"République du Congo", "CG"},
            {u"Centrafrique", "CF"},
            {u"RCA", "CF"},
            {u"Central African Republic", "CF"},
            {u"Cameroon", "CM"},
            {u"Ivory Coast", "CI"},
            {u"Cote d Ivoire", "CI"},
            {u"Chad", "TD"},
            {u"Guinea", "GN"},
            {u"Guinea-Bissau", "GW"},
            {u"Equatorial Guinea", "GQ"},
            {u"Burkina", "BF"},
        };
        QHash<QString, QString> h;
        // The keys go through the same normalisation as the searched name; a raw key could miss
        // its match.
        for (const auto& [nom, code] : entrees)
            h.insert(normaliserNomPays(QString::fromUtf16(nom)), QString::fromLatin1(code));
        return h;
    }();
    return table;
}

} // namespace

ClassementPays classerPays(const QString& paysCode, const std::optional<QString>& pays)
{
    if (!paysCode.isEmpty())
        return {ClassePays::dejaConverti, {}};
    if (!pays)
        return {ClassePays::inconnu, {}};
    const QString normalise = normaliserNomPays(*pays);
    if (normalise.isEmpty())
        return {ClassePays::corrige, codePaysParDefaut};
    // The official table comes before the corrections, and an ambiguous name stops here, so that a
    // correction cannot settle it. A name the table does not know, such as "RCA", goes on to the
    // corrections and gives CF.
    const ResultatCorrespondancePays correspondance = analyserNomPays(*pays);
    if (correspondance.etat == EtatCorrespondancePays::converti)
        return {ClassePays::converti, *correspondance.code};
    if (correspondance.etat == EtatCorrespondancePays::ambigu)
        return {ClassePays::ambigu, {}};
    const auto correction = corrections().constFind(normalise);
    if (correction != corrections().cend())
        return {ClassePays::corrige, *correction};
    return {ClassePays::inconnu, {}};
}
