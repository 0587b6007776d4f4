/*
 * Decides whether one write of a sale is allowed, by comparing its content before and after.
 * ecritureVente takes the print and signature markers first, then checks the author and the
 * amounts, and lastly chooses a case from the old and new status. Each path that accepts ends by
 * asking autorise for that case's right, so the shape of the write is tested before the right. The
 * helpers above it recognise the one change of lines that a validated sale admits.
 */
#include "backend/rules/regles_ventes.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"
#include "backend/rules/regles_soldes.h"

namespace ReglesVentes
{

namespace
{

const QString champLignes = QStringLiteral("lignes");
const QString champStatut = QStringLiteral("statut");
const QString validee = QStringLiteral("validee");
const QString conflitStock = QStringLiteral("conflit_stock");
const QString champConsommee = QStringLiteral("quantite_consommee");

// The line went from its old count (absent as 0) to that count plus 1, nothing else changed.
bool estUneSeanceDePlus(const Valeur& avant, const Valeur& apres)
{
    if (!avant.estCarte() || !apres.estCarte() ||
        !changementsParmi(avant.carte(), apres.carte(), {champConsommee}))
        return false;
    // A line without the field passes when the new count is 1; a line at 3 passes only at 4.
    const Valeur ancien = avant.carte().valeur(champConsommee, Valeur(0));
    const Valeur nouveau = apres.carte().valeur(champConsommee);
    return ancien.estNombre() && nouveau.estNombre() && nouveau.versReel() == ancien.versReel() + 1;
}

// The lines of a validated sale went through the close of a prepaid session.
bool estUneSeanceConsommee(const Carte& avant, const Carte& apres)
{
    const Valeur lignesAvant = avant.valeur(champLignes);
    const Valeur lignesApres = apres.valeur(champLignes);
    // The sizes must match because the loop below reads both lists at the same index.
    if (!changementsParmi(avant, apres, {champLignes}) || !lignesAvant.estListe() ||
        !lignesApres.estListe() || lignesAvant.liste().size() != lignesApres.liste().size())
        return false;
    int changees = 0;
    for (std::size_t i = 0; i < lignesAvant.liste().size(); ++i) {
        const Valeur& a = lignesAvant.liste()[i];
        const Valeur& b = lignesApres.liste()[i];
        if (a == b)
            continue;
        // The counter goes up before the test, so a second line that differs ends the check, even
        // if it too gained exactly 1.
        if (++changees > 1 || !estUneSeanceDePlus(a, b))
            return false;
    }
    // Identical lists leave the counter at 0 and are refused: a session's close must consume
    // something.
    return changees == 1;
}

} // namespace

bool ecritureVente(const std::optional<Carte>& avant,
                   const std::optional<Carte>& apres,
                   const QString& uid,
                   const std::function<bool(const QString& cas)>& autorise)
{
    if (!apres)
        return false;
    // Tested before any status, so a cancelled sale can still be marked as printed.
    if (avant && changementsParmi(*avant, *apres,
                                  {QStringLiteral("imprime"), QStringLiteral("pdf_url"),
                                   QStringLiteral("signature_url"), QStringLiteral("signature_date")}))
        return autorise(QStringLiteral("marquage"));
    const QString seance = QStringLiteral("seance");
    const Valeur statutApres = apres->valeur(champStatut);
    // A session's close changes only the lines, so auteur_id may still name an earlier writer; any
    // other write that reaches this point must name the caller.
    if (apres->valeur(QStringLiteral("auteur_id")) != Valeur(uid))
        return avant && avant->valeur(champStatut) == Valeur(validee) &&
               estUneSeanceConsommee(*avant, *apres) && autorise(seance);
    // Placed before creation and update part ways, so that both ways of becoming validated pass
    // through it.
    if (ReglesSoldes::estValideeIci(avant, apres) && !ReglesSoldes::montantsVenteCoherents(*apres))
        return false;
    if (!avant)
        return apres->valeur(QStringLiteral("employe_id")) == Valeur(uid) &&
               (statutApres == Valeur(validee) || statutApres == Valeur(conflitStock)) && autorise({});
    const Valeur statutAvant = avant->valeur(champStatut);
    // Adds the status and the audit fields to those a case allows, so each case names only what is
    // particular to it.
    const auto seulement = [&](QSet<QString> champs) {
        champs.unite({champStatut, QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                      QStringLiteral("modif_timestamp")});
        return changementsParmi(*avant, *apres, champs);
    };
    if (statutAvant == Valeur(conflitStock)) {
        if (statutApres == Valeur(QStringLiteral("annulee")))
            return seulement({}) && autorise(QStringLiteral("abandon_conflit"));
        // Adjusting a sale that stays in conflict needs the same right as validating it, and the
        // fields are not restricted here because its lines and totals may be set again.
        return (statutApres == Valeur(conflitStock) || statutApres == Valeur(validee)) &&
               autorise(QStringLiteral("revalidation"));
    }
    if (statutAvant != Valeur(validee))
        return false;
    if (statutApres == Valeur(QStringLiteral("annulee")))
        return seulement({QStringLiteral("remboursement")}) && autorise(QStringLiteral("annulation"));
    if (statutApres != Valeur(validee))
        return false;
    // A delivery status that moves must become "livre", and the same write cannot also consume a
    // session, since the lines are not among the allowed fields.
    if (!inchange(avant, apres, QStringLiteral("statut_livraison")))
        return apres->valeur(QStringLiteral("statut_livraison")) == Valeur(QStringLiteral("livre")) &&
               seulement({QStringLiteral("statut_livraison")}) && autorise(QStringLiteral("livraison"));
    return estUneSeanceConsommee(*avant, *apres) && autorise(seance);
}

} // namespace ReglesVentes
