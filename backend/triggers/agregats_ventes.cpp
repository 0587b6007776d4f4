/*
 * Turns the writes of sales, credit notes and receivable repayments into additions to a shop's
 * daily aggregates. The trigger at the bottom picks documents by the shape of their path, then
 * hands each write to the function for its kind, which finds the day and the amounts and returns
 * one write at most. A sale's amounts are worked out from the document alone, so a cancellation
 * can recompute what the validation added and post it negated. Nothing is kept between calls, and
 * a wrongly typed amount ends in the single catch of the trigger.
 */
#include "backend/triggers/agregats_ventes.h"

#include <optional>

#include <QDebug>
#include <QStringList>

#include "backend/functions/money/agregats_journaliers.h"
#include "backend/functions/ventes/ht_vente.h"
#include "backend/store/file_declencheurs.h"
#include "backend/triggers/changement_vente.h"
#include "backend/triggers/repartiteur_declencheurs.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

using Montants = QList<std::pair<QString, Valeur>>;

// Gives no day when the field is missing or is not a timestamp, and callers then post nothing. The
// day follows the server's time zone: 23:30 UTC falls on the next day where local time is UTC+1.
std::optional<QDate> jourDe(const Carte& document, const QString& champ)
{
    const Valeur v = document.valeur(champ);
    if (!v.estHorodatage())
        return std::nullopt;
    return v.versHorodatage().versQDateTimeLocale().date();
}

// Passes 0 as the default and the field's name along with the value.
Nombre nombre(const Carte& c, const QString& cle)
{
    return Nombre::depuisValeur(c.valeur(cle), Nombre(0), cle);
}

// Reads only the sale, so the same document gives the same amounts at validation and at
// cancellation. With base_ht 1000, total_ttc 1180, VAT on and one goods line of prf_enc 300 × qte
// 2, it gives ca_enc 1000, cogs_enc 600, nb_ventes 1 and tva_collectee_enc 180.
Montants montantsDeLaVente(const Carte& vente)
{
    const Valeur* baseStockee = vente.trouver(QStringLiteral("base_ht"));
    Nombre base(0);
    // A stored base wins even when it is 0; a null one counts as absent and the base is rebuilt
    // from the lines.
    if (baseStockee != nullptr && !baseStockee->estNul()) {
        base = nombre(vente, QStringLiteral("base_ht"));
    } else {
        for (const Valeur& l : vente.valeur(QStringLiteral("lignes")).liste())
            base += ht_vente::htDeLigne(l.carte(), vente);
        base -= ht_vente::remiseGlobaleHt(vente);
    }
    Nombre cogs(0);
    for (const Valeur& l : vente.valeur(QStringLiteral("lignes")).liste()) {
        const Carte& ligne = l.carte();
        // Just the exact text "service" is left out, so a line without a type has its cost
        // counted.
        if (ligne.valeur(QStringLiteral("type")) != Valeur(QStringLiteral("service")))
            cogs += nombre(ligne, QStringLiteral("prf_enc")) * nombre(ligne, QStringLiteral("qte"));
    }
    // Reported beside ca_enc and not deducted from it here: the global discount already came off a
    // rebuilt base above.
    const Nombre remises = ht_vente::remisesLignesHt(vente) + ht_vente::remiseGlobaleHt(vente);
    Montants montants{{QStringLiteral("ca_enc"), base.versValeur()},
                      {QStringLiteral("cogs_enc"), cogs.versValeur()},
                      {QStringLiteral("nb_ventes"), Valeur(1)},
                      {QStringLiteral("remises_enc"), remises.versValeur()}};
    // Without VAT the field is left out of the list rather than posted as 0.
    if (vente.valeur(QStringLiteral("avec_tva")) == Valeur(true))
        montants.append({QStringLiteral("tva_collectee_enc"),
                         (nombre(vente, QStringLiteral("total_ttc")) - base).versValeur()});
    return montants;
}

// Works on its own copy of the list. The sale count is negated with the amounts, so nb_ventes 1
// becomes -1.
Montants oppose(Montants montants)
{
    for (auto& [champ, montant] : montants)
        montant = (-Nombre::depuisValeur(montant)).versValeur();
    return montants;
}

// Needs travail.apres, which the trigger checks before calling. A delivery, or a write that
// changes nothing for the postings, returns an empty list.
QList<Ecriture> agregatsDeLaVente(const QString& boutiqueId, const TravailDeclencheur& travail)
{
    const std::optional<ChangementVente> changement = changementDeVente(travail.avant, *travail.apres);
    if (changement == ChangementVente::Validation) {
        const std::optional<QDate> jour = jourDe(*travail.apres, QStringLiteral("date"));
        if (jour)
            return {ajouterAuxAgregats(boutiqueId, *jour, montantsDeLaVente(*travail.apres))};
    } else if (changement == ChangementVente::Annulation) {
        // Taken back as the sale stood when validated.
        const std::optional<QDate> jour = jourDe(*travail.avant, QStringLiteral("date"));
        // Both the day and the amounts come from the earlier document, so the cancellation lands
        // on the day the sale was added to, even when it is cancelled days later.
        if (jour)
            return {ajouterAuxAgregats(boutiqueId, *jour, oppose(montantsDeLaVente(*travail.avant)))};
    }
    return {};
}

QList<Ecriture> agregatsDeLAvoir(const QString& boutiqueId, const TravailDeclencheur& travail)
{
    // Only the creation counts: a later rewrite of the credit note would otherwise add its amount
    // again.
    if (travail.avant)
        return {};
    const std::optional<QDate> jour = jourDe(*travail.apres, QStringLiteral("date_creation"));
    if (!jour)
        return {};
    const Nombre montant = nombre(*travail.apres, QStringLiteral("montant_enc"));
    return {
        ajouterAuxAgregats(boutiqueId, *jour, {{QStringLiteral("avoirs_emis_enc"), montant.versValeur()}})};
}

// Recorded once by a client's commit, on the local date of its server-time `date`.
QList<Ecriture> agregatsDuRemboursement(const QString& boutiqueId, const TravailDeclencheur& travail)
{
    if (travail.avant)
        return {};
    const std::optional<QDate> jour = jourDe(*travail.apres, QStringLiteral("date"));
    if (!jour)
        return {};
    const Nombre montant = nombre(*travail.apres, QStringLiteral("montant_enc"));
    return {ajouterAuxAgregats(boutiqueId, *jour,
                               {{QStringLiteral("remboursements_creance_enc"), montant.versValeur()}})};
}

// Matches boutiques/b1/clients/c1/remboursements_creance/r1, six segments; the client document
// itself has four and is not matched.
bool estRemboursementCreance(const QStringList& s)
{
    return s.size() == 6 && s[0] == QLatin1String("boutiques") && s[2] == QLatin1String("clients") &&
           s[4] == QLatin1String("remboursements_creance");
}

} // namespace

Declencheur declencheurAgregatsVentes()
{
    return Declencheur{
        [](const QString& chemin) {
            const QStringList s = chemin.split(QLatin1Char('/'));
            return (s.size() == 4 && s[0] == QLatin1String("boutiques") &&
                    (s[2] == QLatin1String("ventes") || s[2] == QLatin1String("avoirs"))) ||
                   estRemboursementCreance(s);
        },
        [](MagasinDocuments&, const TravailDeclencheur& travail) -> QList<Ecriture> {
            // A deletion posts nothing.
            if (!travail.apres)
                return {};
            const QStringList s = travail.chemin.split(QLatin1Char('/'));
            // A wrongly typed amount leaves the aggregates out, not the other postings of the commit.
            try {
                // Tested first because the choice below takes whatever is not a sale for a credit
                // note, and the third segment of a repayment is "clients".
                if (estRemboursementCreance(s))
                    return agregatsDuRemboursement(s[1], travail);
                return s[2] == QLatin1String("ventes") ? agregatsDeLaVente(s[1], travail)
                                                       : agregatsDeLAvoir(s[1], travail);
            } catch (const ErreurValeur& e) {
                qWarning().noquote()
                    << QStringLiteral("Agrégats non postés pour %1 : %2").arg(travail.chemin, e.message());
                return {};
            }
        },
    };
}
