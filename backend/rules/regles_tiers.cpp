/*
 * Decides writes of third-party records and of till sessions from verdicts the caller has already
 * reached. ecritureTiers takes the rights and the balance justification as booleans and works out
 * which fields moved; ecritureSessionCaisse follows a session from "ouverte" to "cloturee". Both
 * refuse removals.
 */
#include "backend/rules/regles_tiers.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"
#include "backend/rules/regles_soldes.h"

namespace ReglesTiers
{

namespace
{

const QSet<QString> champsAudit = {QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                                   QStringLiteral("modif_timestamp")};

bool zeroOuAbsent(const Carte& c, const QString& champ)
{
    // An absent or null field counts as zero, but an unreadable one gives no value and fails.
    return ReglesSoldes::millioniemes(c.valeur(champ)) == 0;
}

} // namespace

bool ecritureTiers(const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const QStringList& soldes,
                   const QStringList& reserves,
                   bool peutModifier,
                   bool soldesJustifies)
{
    if (!apres)
        return false;
    for (const QString& f : reserves)
        if (!inchange(avant, apres, f))
            return false;
    // A new record starts with no balance, so soldesJustifies plays no part here.
    if (!avant)
        return peutModifier && std::all_of(soldes.begin(), soldes.end(),
                                           [&](const QString& f) { return zeroOuAbsent(*apres, f); });
    QSet<QString> permis = champsAudit;
    bool soldeBouge = false;
    for (const QString& f : soldes) {
        permis.insert(f);
        soldeBouge = soldeBouge || !inchange(avant, apres, f);
    }
    if (soldeBouge && !soldesJustifies)
        return false;
    // Without peutModifier, a caller may still write the balances and audit fields, so a justified
    // balance move does not need the right to edit the record.
    return peutModifier || changementsParmi(*avant, *apres, permis);
}

bool ecritureSessionCaisse(const std::optional<Carte>& avant,
                           const std::optional<Carte>& apres,
                           bool peut,
                           const QString& uid)
{
    const QString statut = QStringLiteral("statut");
    const QStringList champsBackend = {QStringLiteral("total_ventes_enc"), QStringLiteral("nb_ventes")};
    const QString employe = QStringLiteral("employe_id");
    // An update is checked against the stored employe_id, so putting one's own uid in the new
    // state does not open someone else's session.
    if (!apres || !peut || (avant ? *avant : *apres).valeur(employe) != Valeur(uid))
        return false;
    if (!avant)
        return apres->valeur(statut) == Valeur(QStringLiteral("ouverte")) &&
               std::all_of(champsBackend.begin(), champsBackend.end(),
                           [&](const QString& f) { return zeroOuAbsent(*apres, f); });
    // The stored session must still be open: it may stay open or be closed, and once closed it
    // accepts no further update.
    if (avant->valeur(statut) != Valeur(QStringLiteral("ouverte")) ||
        (apres->valeur(statut) != Valeur(QStringLiteral("ouverte")) &&
         apres->valeur(statut) != Valeur(QStringLiteral("cloturee"))))
        return false;
    for (const QString& f :
         champsBackend + QStringList{QStringLiteral("employe_id"), QStringLiteral("fond_ouverture_enc"),
                                     QStringLiteral("date_ouverture")})
        if (!inchange(avant, apres, f))
            return false;
    return true;
}

} // namespace ReglesTiers
