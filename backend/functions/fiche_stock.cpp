/*
 * Applies stock movements to an in-memory copy of one article's stock record. The record holds the
 * same goods in three views: overall totals, quantities per location, and lot lines at a location.
 * Methods that move goods at a location leave the totals alone, and the totals methods leave
 * locations and lots alone, so a caller has to pair them to keep the views in step. Some
 * withdrawals refuse a shortage, while those for sold goods apply the quantity without checking.
 */
#include "backend/functions/fiche_stock.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "backend/functions/erreur_fonction.h"
#include "platform/values/horodatage.h"
#include "platform/values/texte_nombre.h"

namespace
{

const QString champQteTotale = QStringLiteral("qte_totale");
const QString champQteDisponible = QStringLiteral("qte_disponible");
const QString champParEmplacement = QStringLiteral("par_emplacement");
const QString champLots = QStringLiteral("lots");
const QString cleQte = QStringLiteral("qte");
const QString cleEmplacement = QStringLiteral("emplacement_id");
const QString cleNumLot = QStringLiteral("num_lot");

// A missing or non-numeric quantity counts as 0, so records lacking a field can still be added to.
Valeur nombre(const Valeur& v)
{
    return v.estNombre() ? v : Valeur(0);
}

// Two integers give an integer: 2 + 3 stays 5 rather than 5.0. A real operand, or a sum beyond 64
// bits, switches the result to a real.
Valeur somme(const Valeur& a, const Valeur& b)
{
    const Valeur x = nombre(a);
    const Valeur y = nombre(b);
    qint64 resultat = 0;
    if (x.estEntier() && y.estEntier() && !__builtin_add_overflow(x.versEntier(), y.versEntier(), &resultat))
        return resultat;
    return x.versReel() + y.versReel();
}

// Subtraction is written as somme(a, oppose(b)), which keeps integers as integers.
Valeur oppose(const Valeur& v)
{
    return v.estEntier() ? Valeur(-v.versEntier()) : Valeur(-v.versReel());
}

Valeur minimum(const Valeur& a, const Valeur& b)
{
    return a.versReel() <= b.versReel() ? a : b;
}

bool estA(const Valeur& lot, const QString& emplacementId)
{
    return lot[cleEmplacement] == Valeur(emplacementId);
}

// What remains once quantity and location are removed identifies the lot, so the same lot at two
// locations has equal identities.
Carte identiteLot(const Valeur& lot)
{
    Carte identite = lot.carte();
    identite.retirer(cleQte);
    identite.retirer(cleEmplacement);
    return identite;
}

[[noreturn]] void refuserQuantite(const QString& ou, const Valeur& demande, const Valeur& disponible)
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee,
                         QStringLiteral("Quantité demandée (%1) supérieure à la quantité disponible %2 (%3).")
                             .arg(texteQuantite(demande), ou, texteQuantite(disponible)));
}

} // namespace

// Turns a document's share into the field names used by lot lines: date_expiration, in
// milliseconds, becomes a timestamp under date_exp. A share without a text num_lot gives no
// identity and is handled as stock outside lots.
std::optional<Carte> identiteLotDeLaPart(const Carte& part)
{
    const Valeur numLot = part.valeur(cleNumLot);
    if (!numLot.estTexte())
        return std::nullopt;
    Carte identite{{cleNumLot, numLot}};
    const Valeur expiration = part.valeur(QStringLiteral("date_expiration"));
    if (expiration.estEntier())
        identite.inserer(QStringLiteral("date_exp"),
                         Horodatage::depuisMillisecondes(expiration.versEntier()));
    for (const QString& cle : {QStringLiteral("num_serie"), QStringLiteral("numero_bl")})
        if (part.valeur(cle).estTexte())
            identite.inserer(cle, part.valeur(cle));
    return identite;
}

QString texteQuantite(const Valeur& quantite)
{
    const double x = quantite.versReel();
    if (quantite.estEntier())
        return QString::number(quantite.versEntier());
    // A whole real prints without decimals, 3.0 as "3". The bound keeps the cast to qint64 within
    // range.
    if (std::trunc(x) == x && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    return texteNombre(x);
}

FicheStock::FicheStock(Carte champs)
    : m_champs(std::move(champs))
{
}

Valeur FicheStock::quantiteDisponible() const
{
    return nombre(m_champs.valeur(champQteDisponible));
}

Valeur FicheStock::quantiteA(const QString& emplacementId) const
{
    return nombre(m_champs.valeur(champParEmplacement)[emplacementId]);
}

void FicheStock::ajouterAuxTotaux(const Valeur& quantite)
{
    m_champs[champQteTotale] = somme(m_champs.valeur(champQteTotale), quantite);
    m_champs[champQteDisponible] = somme(m_champs.valeur(champQteDisponible), quantite);
}

void FicheStock::retirerDesTotaux(const Valeur& quantite)
{
    const Valeur disponible = quantiteDisponible();
    // Refuses before anything is changed. Taking exactly what is available is allowed.
    if (disponible.versReel() < quantite.versReel())
        refuserQuantite(QStringLiteral("de l'article"), quantite, disponible);
    ajouterAuxTotaux(oppose(quantite));
}

void FicheStock::ajouter(const QString& emplacementId,
                         const Valeur& quantite,
                         const std::optional<Carte>& lot)
{
    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    parEmplacement[emplacementId] = somme(parEmplacement.valeur(emplacementId), quantite);
    m_champs[champParEmplacement] = std::move(parEmplacement);
    if (!lot)
        return;
    Liste lots = m_champs.valeur(champLots).liste();
    const auto existant = std::find_if(lots.begin(), lots.end(), [&](const Valeur& l) {
        // The whole identity must match, not just the number: the same num_lot with another expiry
        // date gets its own line.
        return l.estCarte() && estA(l, emplacementId) && identiteLot(l) == *lot;
    });
    if (existant != lots.end()) {
        existant->carteModifiable()[cleQte] = somme((*existant)[cleQte], quantite);
    } else {
        Carte nouveau = *lot;
        nouveau.inserer(cleQte, quantite);
        nouveau.inserer(cleEmplacement, emplacementId);
        lots.push_back(std::move(nouveau));
    }
    m_champs[champLots] = std::move(lots);
}

// Takes goods from one location and returns the shares they came from. Without a lot number, stock
// outside the lot lines goes first, then lines without a number, or every line when tousLesLots is
// set. Example: a location holds 10, with 4 in lot A and 3 in an unnumbered line, so 3 lie outside
// the lines. Asking for 5 takes those 3, then 2 from the unnumbered line. Asking for 7 is refused
// without tousLesLots, as only 6 can be taken.
QList<FicheStock::Part> FicheStock::retirer(const QString& emplacementId,
                                            const std::optional<QString>& numLot,
                                            const Valeur& quantite,
                                            bool tousLesLots)
{
    const Valeur aLEmplacement = quantiteA(emplacementId);
    if (aLEmplacement.versReel() < quantite.versReel())
        refuserQuantite(QStringLiteral("à l'emplacement « %1 »").arg(emplacementId), quantite, aLEmplacement);

    Liste lots = m_champs.valeur(champLots).liste();
    QList<qsizetype> concernes; // the lots the quantity may come from, in stored order
    Valeur dansLesLots(0);      // every lot at the location
    Valeur disponible(0);
    for (qsizetype i = 0; i < static_cast<qsizetype>(lots.size()); ++i) {
        const Valeur& l = lots[static_cast<size_t>(i)];
        const Valeur qte = nombre(l[cleQte]);
        // Lines at zero or below are passed over, so they neither supply goods nor reduce the
        // quantity found outside the lots.
        if (!l.estCarte() || !estA(l, emplacementId) || qte.versReel() <= 0)
            continue;
        dansLesLots = somme(dansLesLots, qte);
        const Valeur& numero = l[cleNumLot];
        if (numLot ? numero == Valeur(*numLot) : (tousLesLots || numero.estNul())) {
            concernes.append(i);
            disponible = somme(disponible, qte);
        }
    }
    QList<Part> parts;
    Valeur reste = quantite;
    if (!numLot) {
        const Valeur horsLots = somme(aLEmplacement, oppose(dansLesLots));
        if (horsLots.versReel() > 0) {
            disponible = somme(disponible, horsLots);
            parts.append({std::nullopt, minimum(horsLots, quantite)});
            reste = somme(reste, oppose(parts.back().quantite));
        }
    }
    // Only local copies have been touched so far, so a refusal leaves the record as it was.
    if (disponible.versReel() < quantite.versReel()) {
        const QString ou =
            numLot ? QStringLiteral("du lot « %1 » à l'emplacement « %2 »").arg(*numLot, emplacementId)
                   : QStringLiteral("hors lot numéroté à l'emplacement « %1 »").arg(emplacementId);
        refuserQuantite(ou, quantite, disponible);
    }
    for (const qsizetype i : concernes) {
        if (reste.versReel() <= 0)
            break;
        Valeur& l = lots[static_cast<size_t>(i)];
        const Valeur pris = minimum(nombre(l[cleQte]), reste);
        // An emptied line stays in the list with quantity 0.
        l.carteModifiable()[cleQte] = somme(l[cleQte], oppose(pris));
        parts.append({identiteLot(l), pris});
        reste = somme(reste, oppose(pris));
    }
    // Skipped when no line was eligible, so a record without lots does not gain the field.
    if (!concernes.isEmpty())
        m_champs[champLots] = std::move(lots);

    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    parEmplacement[emplacementId] = somme(aLEmplacement, oppose(quantite));
    m_champs[champParEmplacement] = std::move(parEmplacement);
    return parts;
}

// Removes goods already sold, so it never refuses. Lot lines stop at 0 while the location drops by
// the full quantity: selling 5 from a lot of 2 at a location holding 4 leaves the lot at 0 and the
// location at -1.
void FicheStock::retirerPartVendue(const QString& emplacementId,
                                   const std::optional<QString>& numLot,
                                   const Valeur& quantite)
{
    if (numLot) {
        Liste lots = m_champs.valeur(champLots).liste();
        Valeur reste = quantite;
        for (Valeur& l : lots) {
            if (reste.versReel() <= 0)
                break;
            if (!l.estCarte() || !estA(l, emplacementId) || l[cleNumLot] != Valeur(*numLot))
                continue;
            const Valeur qte = nombre(l[cleQte]);
            if (qte.versReel() <= 0)
                continue;
            const Valeur pris = minimum(qte, reste);
            l.carteModifiable()[cleQte] = somme(qte, oppose(pris));
            reste = somme(reste, oppose(pris));
        }
        if (m_champs.contient(champLots))
            m_champs[champLots] = std::move(lots);
    }
    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    parEmplacement[emplacementId] = somme(parEmplacement.valeur(emplacementId), oppose(quantite));
    m_champs[champParEmplacement] = std::move(parEmplacement);
}

// Unlike retirerDesTotaux, this makes no availability check, so the totals may fall below zero.
void FicheStock::retirerVenduDesTotaux(const Valeur& quantite)
{
    ajouterAuxTotaux(oppose(nombre(quantite)));
}

// Reserved goods stay in qte_totale until livrerReserve removes them. With 10 in total and 10
// available, reserving 3 leaves 10 in total, 7 available and 3 reserved.
void FicheStock::reserver(const Valeur& quantite)
{
    m_champs[champQteDisponible] = somme(m_champs.valeur(champQteDisponible), oppose(nombre(quantite)));
    m_champs[QStringLiteral("qte_reservee")] =
        somme(m_champs.valeur(QStringLiteral("qte_reservee")), quantite);
}

void FicheStock::rendrePartVendue(const QString& emplacementId,
                                  const std::optional<Carte>& lot,
                                  const Valeur& quantite)
{
    if (lot) {
        const Valeur numLot = lot->valeur(cleNumLot);
        const Liste lots = m_champs.valeur(champLots).liste();
        // Matches on number and location alone, then reuses the stored line's identity. The
        // returned share may lack details the line has, and ajouter, which compares whole
        // identities, would otherwise open a second line.
        const auto existant = std::find_if(lots.begin(), lots.end(), [&](const Valeur& l) {
            return l.estCarte() && estA(l, emplacementId) && l[cleNumLot] == numLot;
        });
        if (existant != lots.end()) {
            ajouter(emplacementId, quantite, identiteLot(*existant));
            return;
        }
    }
    ajouter(emplacementId, quantite, lot);
}

// Second half of a reservation: qte_disponible is left alone because reserver already lowered it.
// Delivering 3 reserved out of 10 leaves a total of 7.
void FicheStock::livrerReserve(const Valeur& quantite)
{
    m_champs[QStringLiteral("qte_reservee")] =
        somme(m_champs.valeur(QStringLiteral("qte_reservee")), oppose(nombre(quantite)));
    m_champs[champQteTotale] = somme(m_champs.valeur(champQteTotale), oppose(nombre(quantite)));
}

// Reads the available quantity as it stands, so call it after the movements. A threshold of 5
// raises the alert at 5 or below; without an article or a numeric seuil_min the alert is switched
// off.
void FicheStock::recalculerAlerte(const std::optional<Carte>& article)
{
    const Valeur seuil =
        article ? article->valeur(QStringLiteral("config_stock")).carte().valeur(QStringLiteral("seuil_min"))
                : Valeur();
    m_champs[QStringLiteral("alerte_active")] =
        seuil.estNombre() && quantiteDisponible().versReel() <= seuil.versReel();
}
