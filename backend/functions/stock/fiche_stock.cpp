/*
 * Applies stock movements to one article's record in memory: its totals, its quantities by
 * location and its lot entries. Totals and locations change through separate methods, so a caller
 * pairs them, such as ajouter with ajouterAuxTotaux or retirer with retirerDesTotaux. A location's
 * quantity includes what its lots hold; the stock outside lots is not stored but derived as the
 * difference. Withdrawals through retirer and retirerDesTotaux refuse a shortage, while the
 * postings of a sale can bring a location or a total below 0. recalculerAlerte reads
 * qte_disponible, so it belongs after the changes to the totals.
 */
#include "backend/functions/stock/fiche_stock.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "backend/functions/commun/erreur_fonction.h"
#include "platform/values/horodatage.h"
#include "platform/values/montant_mineur.h"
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

Valeur nombre(const Valeur& v)
{
    return v.estNombre() ? v : Valeur(0);
}

// Returns one of the two values as it is, not a double, so an integer quantity stays an integer in
// the sums that follow.
Valeur minimum(const Valeur& a, const Valeur& b)
{
    return a.versReel() <= b.versReel() ? a : b;
}

// Reads the entry as a map, so callers test estCarte first.
bool estA(const Valeur& lot, const QString& emplacementId)
{
    return lot[cleEmplacement] == Valeur(emplacementId);
}

// Works on a copy, leaving the stored entry intact. What remains is compared as a whole: two
// entries with the same num_lot but different date_exp are two lots.
Carte identiteLot(const Valeur& lot)
{
    Carte identite = lot.carte();
    identite.retirer(cleQte);
    identite.retirer(cleEmplacement);
    return identite;
}

[[noreturn]] void refuserQuantite(const QString& ou, const Valeur& demande, const Valeur& disponible)
{
    // The three texts go into one arg call, which replaces the markers in a single pass; a "%1"
    // inside a location name or lot number is therefore left alone.
    throw ErreurFonction(CodeStatut::PreconditionEchouee,
                         QStringLiteral("Quantité demandée (%1) supérieure à la quantité disponible %2 (%3).")
                             .arg(texteQuantite(demande), ou, texteQuantite(disponible)));
}

} // namespace

Valeur sommeQuantites(const Valeur& a, const Valeur& b)
{
    const Valeur x = nombre(a);
    const Valeur y = nombre(b);
    qint64 resultat = 0;
    // The builtin returns true on overflow, so two integers too large to add fall through to the
    // sum in doubles below instead of wrapping around.
    if (x.estEntier() && y.estEntier() && !__builtin_add_overflow(x.versEntier(), y.versEntier(), &resultat))
        return resultat;
    return arrondirQuantite(Nombre(x.versReel() + y.versReel())).versValeur();
}

Valeur opposeQuantite(const Valeur& v)
{
    const Valeur x = nombre(v);
    // The integer kind is kept because subtraction is written as a sum with the opposite: 10 and 3
    // give 10 + (-3) = 7, still an integer.
    return x.estEntier() ? Valeur(-x.versEntier()) : Valeur(-x.versReel());
}

std::optional<Carte> identiteLotDeLaPart(const Carte& part)
{
    const Valeur numLot = part.valeur(cleNumLot);
    // A lot share is recognised by its number: without a text num_lot, any date or serial number
    // it carries is ignored.
    if (!numLot.estTexte())
        return std::nullopt;
    Carte identite{{cleNumLot, numLot}};
    const Valeur expiration = part.valeur(QStringLiteral("date_expiration"));
    // The share holds the expiry as integer milliseconds while lot entries hold a timestamp;
    // without the conversion the identity would not equal that of the stored lot.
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
    // A real with a whole value prints like an integer, 3.0 as "3", while 2.5 goes on to
    // texteNombre. The 1e15 bound keeps the cast within the range of qint64 and also turns
    // infinity away.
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

Valeur FicheStock::quantiteDuLot(const QString& emplacementId, const QString& numLot) const
{
    // Several entries can share a number and differ by another field, so they are added up:
    // entries of 3 and 2 under one number give 5.
    Valeur total(0);
    for (const Valeur& l : m_champs.valeur(champLots).liste())
        if (l.estCarte() && estA(l, emplacementId) && l[cleNumLot] == Valeur(numLot))
            total = sommeQuantites(total, l[cleQte]);
    return total;
}

Valeur FicheStock::quantiteHorsLots(const QString& emplacementId) const
{
    // With 10 at the location and lots of 4 and 3 there, 3 is left. The result can be below 0: a
    // sale without lot lowers only the location, so 5 held in a lot of 5 becomes 3 against 5,
    // which gives -2.
    Valeur reste = quantiteA(emplacementId);
    for (const Valeur& l : m_champs.valeur(champLots).liste())
        if (l.estCarte() && estA(l, emplacementId))
            reste = sommeQuantites(reste, opposeQuantite(nombre(l[cleQte])));
    return reste;
}

void FicheStock::ajouterAuxTotaux(const Valeur& quantite)
{
    m_champs[champQteTotale] = sommeQuantites(m_champs.valeur(champQteTotale), quantite);
    m_champs[champQteDisponible] = sommeQuantites(m_champs.valeur(champQteDisponible), quantite);
}

void FicheStock::retirerDesTotaux(const Valeur& quantite)
{
    const Valeur disponible = quantiteDisponible();
    // The test is on qte_disponible, not qte_totale: goods set aside by reserver still count in
    // the total but cannot be taken out here.
    if (disponible.versReel() < quantite.versReel())
        refuserQuantite(QStringLiteral("de l'article"), quantite, disponible);
    ajouterAuxTotaux(opposeQuantite(quantite));
}

void FicheStock::ajouter(const QString& emplacementId,
                         const Valeur& quantite,
                         const std::optional<Carte>& lot)
{
    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    parEmplacement[emplacementId] = sommeQuantites(parEmplacement.valeur(emplacementId), quantite);
    m_champs[champParEmplacement] = std::move(parEmplacement);
    // Without a lot identity the work ends here: the location has grown and its lots have not,
    // which is what makes the quantity stock outside lots.
    if (!lot)
        return;
    Liste lots = m_champs.valeur(champLots).liste();
    // The match needs the same location and an equal identity, field for field. An entry emptied
    // to 0 still matches and is filled again rather than duplicated.
    const auto existant = std::find_if(lots.begin(), lots.end(), [&](const Valeur& l) {
        return l.estCarte() && estA(l, emplacementId) && identiteLot(l) == *lot;
    });
    if (existant != lots.end()) {
        existant->carteModifiable()[cleQte] = sommeQuantites((*existant)[cleQte], quantite);
    } else {
        Carte nouveau = *lot;
        nouveau.inserer(cleQte, quantite);
        nouveau.inserer(cleEmplacement, emplacementId);
        lots.push_back(std::move(nouveau));
    }
    m_champs[champLots] = std::move(lots);
}

QList<FicheStock::Part> FicheStock::retirer(const QString& emplacementId,
                                            const std::optional<QString>& numLot,
                                            const Valeur& quantite,
                                            bool tousLesLots)
{
    // The location is checked first, then the lots the quantity may come from. Both refusals come
    // before the first write to m_champs, so a refused withdrawal leaves the record as it was. The
    // totals are left to retirerDesTotaux.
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
        // Entries at 0 or less have nothing to give and are left out of dansLesLots too, so a
        // negative entry does not inflate the stock outside lots computed below.
        if (!l.estCarte() || !estA(l, emplacementId) || qte.versReel() <= 0)
            continue;
        // Counted before the filter on the number: a numbered lot that may not be used must still
        // be deducted, or its goods would pass for stock outside lots.
        dansLesLots = sommeQuantites(dansLesLots, qte);
        const Valeur& numero = l[cleNumLot];
        if (numLot ? numero == Valeur(*numLot) : (tousLesLots || numero.estNul())) {
            concernes.append(i);
            disponible = sommeQuantites(disponible, qte);
        }
    }
    QList<Part> parts;
    Valeur reste = quantite;
    if (!numLot) {
        // With 10 at the location, a numbered lot of 6 and an unnumbered one of 1, 3 lie outside
        // lots and 4 are available. A request for 4 takes those 3 and then the 1; a request for 5
        // is refused, unless tousLesLots opens the numbered lot as well.
        const Valeur horsLots = sommeQuantites(aLEmplacement, opposeQuantite(dansLesLots));
        if (horsLots.versReel() > 0) {
            disponible = sommeQuantites(disponible, horsLots);
            parts.append({std::nullopt, minimum(horsLots, quantite)});
            reste = sommeQuantites(reste, opposeQuantite(parts.back().quantite));
        }
    }
    // Needed besides the location check: the location can hold enough while the requested lot, or
    // the stock without number, does not.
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
        // The last lot touched gives only what is still missing: for 5 out of lots of 3 and 4, the
        // parts are 3 and 2.
        const Valeur pris = minimum(nombre(l[cleQte]), reste);
        l.carteModifiable()[cleQte] = sommeQuantites(l[cleQte], opposeQuantite(pris));
        parts.append({identiteLot(l), pris});
        reste = sommeQuantites(reste, opposeQuantite(pris));
    }
    if (!concernes.isEmpty())
        m_champs[champLots] = std::move(lots);

    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    // The location loses the full quantity, whichever lots it came from, since its figure covers
    // goods in lots and outside them.
    parEmplacement[emplacementId] = sommeQuantites(aLEmplacement, opposeQuantite(quantite));
    m_champs[champParEmplacement] = std::move(parEmplacement);
    return parts;
}

void FicheStock::retirerPartVendue(const QString& emplacementId,
                                   const std::optional<QString>& numLot,
                                   const Valeur& quantite)
{
    // The lots stop at 0 but the location does not: a sale of 5 from a lot of 2, with 2 at the
    // location, leaves the lot at 0 and the location at -3.
    if (numLot) {
        Liste lots = m_champs.valeur(champLots).liste();
        Valeur reste = quantite;
        for (Valeur& l : lots) {
            if (reste.versReel() <= 0)
                break;
            if (!l.estCarte() || !estA(l, emplacementId) || l[cleNumLot] != Valeur(*numLot))
                continue;
            const Valeur qte = nombre(l[cleQte]);
            // Without this test a lot at -2 would win in minimum, be raised to 0 and increase the
            // quantity still to take.
            if (qte.versReel() <= 0)
                continue;
            const Valeur pris = minimum(qte, reste);
            l.carteModifiable()[cleQte] = sommeQuantites(qte, opposeQuantite(pris));
            reste = sommeQuantites(reste, opposeQuantite(pris));
        }
        // The guard keeps a record without a lots field from gaining an empty one.
        if (m_champs.contient(champLots))
            m_champs[champLots] = std::move(lots);
    }
    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    parEmplacement[emplacementId] =
        sommeQuantites(parEmplacement.valeur(emplacementId), opposeQuantite(quantite));
    m_champs[champParEmplacement] = std::move(parEmplacement);
}

void FicheStock::retirerVenduDesTotaux(const Valeur& quantite)
{
    ajouterAuxTotaux(opposeQuantite(nombre(quantite)));
}

void FicheStock::reserver(const Valeur& quantite)
{
    // The total stays put until livrerReserve. From 10 in total and available, reserving 3 gives 7
    // available and 3 reserved; delivery then lowers the total to 7 and the reserve to 0, with 7
    // still available.
    m_champs[champQteDisponible] =
        sommeQuantites(m_champs.valeur(champQteDisponible), opposeQuantite(nombre(quantite)));
    m_champs[QStringLiteral("qte_reservee")] =
        sommeQuantites(m_champs.valeur(QStringLiteral("qte_reservee")), quantite);
}

void FicheStock::rendrePartVendue(const QString& emplacementId,
                                  const std::optional<Carte>& lot,
                                  const Valeur& quantite)
{
    if (lot) {
        const Valeur numLot = lot->valeur(cleNumLot);
        const Liste lots = m_champs.valeur(champLots).liste();
        const auto existant = std::find_if(lots.begin(), lots.end(), [&](const Valeur& l) {
            return l.estCarte() && estA(l, emplacementId) && l[cleNumLot] == numLot;
        });
        if (existant != lots.end()) {
            // The search goes by number only, but ajouter matches the whole identity. Passing the
            // stored entry's own identity makes the goods join that entry even when the sale's
            // share lacks, say, its expiry date.
            ajouter(emplacementId, quantite, identiteLot(*existant));
            return;
        }
    }
    ajouter(emplacementId, quantite, lot);
}

void FicheStock::livrerReserve(const Valeur& quantite)
{
    m_champs[QStringLiteral("qte_reservee")] =
        sommeQuantites(m_champs.valeur(QStringLiteral("qte_reservee")), opposeQuantite(nombre(quantite)));
    m_champs[champQteTotale] =
        sommeQuantites(m_champs.valeur(champQteTotale), opposeQuantite(nombre(quantite)));
}

std::optional<QString> FicheStock::emplacementLePlusGarni() const
{
    std::optional<QString> garni;
    double plus = 0;
    const Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    for (const QString& id : parEmplacement.cles()) {
        const double q = nombre(parEmplacement.valeur(id)).versReel();
        // The first location is taken whatever it holds, so a result exists even when all
        // quantities are negative: -4 then -1 gives the second. The strict comparison keeps the
        // first on a tie.
        if (!garni || q > plus) {
            garni = id;
            plus = q;
        }
    }
    return garni;
}

std::optional<Valeur> FicheStock::fixerLot(const Valeur& numLot,
                                           const std::optional<QString>& emplacementId,
                                           int rang,
                                           const Valeur& quantite)
{
    Liste lots = m_champs.valeur(champLots).liste();
    for (Valeur& l : lots) {
        if (!l.estCarte() || l[cleNumLot] != numLot || (emplacementId && !estA(l, *emplacementId)))
            continue;
        // Only matching entries reach this line, so rang counts matches and not positions in the
        // list: rang 1 skips the first match and stops at the second.
        if (rang-- > 0)
            continue;
        // A lot at 5 counted at 3 gives -2, which also takes its location from 12 to 10. The
        // totals are not changed here; the returned difference is what a caller needs to adjust
        // them.
        const Valeur difference = sommeQuantites(quantite, opposeQuantite(l[cleQte]));
        l.carteModifiable()[cleQte] = quantite;
        // Copied now because l refers into lots, which the next statement moves away.
        const Valeur lieu = l[cleEmplacement];
        m_champs[champLots] = std::move(lots);
        if (lieu.estTexte()) {
            Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
            parEmplacement[lieu.versTexte()] =
                sommeQuantites(parEmplacement.valeur(lieu.versTexte()), difference);
            m_champs[champParEmplacement] = std::move(parEmplacement);
        }
        return difference;
    }
    return std::nullopt;
}

void FicheStock::ajusterLots(const QString& emplacementId, const Valeur& ecart, const QString& strategie)
{
    Liste lots = m_champs.valeur(champLots).liste();
    // Indexes are sorted instead of the entries, so the strategy decides who gives first without
    // changing the stored order that other methods rely on.
    QList<size_t> ici;
    Valeur dansLesLots(0);
    for (size_t i = 0; i < lots.size(); ++i)
        if (lots[i].estCarte() && estA(lots[i], emplacementId)) {
            ici.append(i);
            dansLesLots = sommeQuantites(dansLesLots, lots[i][cleQte]);
        }
    if (ici.isEmpty())
        return;
    if (nombre(ecart).versReel() > 0) {
        // This reads the location before its own adjustment, hence the required order. With 5
        // there, all in one lot, a gain of 2 brings the lot to 7; had the location already moved
        // to 7, the 2 would look like stock outside lots and the lot would stay at 5.
        const Valeur horsLots = sommeQuantites(quantiteA(emplacementId), opposeQuantite(dansLesLots));
        // With several lots, or goods outside them, nothing tells which one grew, so the gain is
        // left outside lots.
        if (ici.size() != 1 || horsLots.versReel() > 0)
            return;
        Valeur& lot = lots[ici.front()];
        lot.carteModifiable()[cleQte] = sommeQuantites(lot[cleQte], ecart);
        m_champs[champLots] = std::move(lots);
        return;
    }
    if (strategie == QLatin1String("lifo"))
        std::reverse(ici.begin(), ici.end());
    else if (strategie == QLatin1String("fefo"))
        std::stable_sort(ici.begin(), ici.end(), [&lots](size_t a, size_t b) {
            const Valeur& da = lots[a][QStringLiteral("date_exp")];
            const Valeur& db = lots[b][QStringLiteral("date_exp")];
            // A dated lot comes before an undated one, and two undated lots compare as equal,
            // which the stable sort leaves in stored order.
            if (!da.estHorodatage() || !db.estHorodatage())
                return da.estHorodatage() && !db.estHorodatage();
            return da.versHorodatage() < db.versHorodatage();
        });
    Valeur reste = opposeQuantite(ecart);
    for (const size_t i : ici) {
        if (reste.versReel() <= 0)
            break;
        const Valeur qte = nombre(lots[i][cleQte]);
        if (qte.versReel() <= 0)
            continue;
        const Valeur pris = minimum(qte, reste);
        lots[i].carteModifiable()[cleQte] = sommeQuantites(qte, opposeQuantite(pris));
        reste = sommeQuantites(reste, opposeQuantite(pris));
    }
    m_champs[champLots] = std::move(lots);
}

void FicheStock::ajusterEmplacements(const QString& emplacementId, const Valeur& ecart)
{
    Carte parEmplacement = m_champs.valeur(champParEmplacement).carte();
    if (nombre(ecart).versReel() >= 0) {
        parEmplacement[emplacementId] = sommeQuantites(parEmplacement.valeur(emplacementId), ecart);
        m_champs[champParEmplacement] = std::move(parEmplacement);
        return;
    }
    // For a loss of 9 at a location holding 3, with others holding 10 and 4, the order is 3, 10,
    // 4: the first is emptied, the second gives 6 and the third is untouched.
    QStringList ordre = parEmplacement.cles();
    ordre.removeAll(emplacementId);
    std::stable_sort(ordre.begin(), ordre.end(), [&](const QString& a, const QString& b) {
        return nombre(parEmplacement.valeur(a)).versReel() > nombre(parEmplacement.valeur(b)).versReel();
    });
    ordre.prepend(emplacementId);
    Valeur reste = opposeQuantite(ecart);
    for (const QString& id : ordre) {
        if (reste.versReel() <= 0)
            break;
        const Valeur tenu = nombre(parEmplacement.valeur(id));
        // Skipping locations at 0 or less keeps a negative one from being raised to 0 and adding
        // to the loss still to spread.
        if (tenu.versReel() <= 0)
            continue;
        const Valeur pris = minimum(tenu, reste);
        parEmplacement[id] = sommeQuantites(tenu, opposeQuantite(pris));
        reste = sommeQuantites(reste, opposeQuantite(pris));
    }
    m_champs[champParEmplacement] = std::move(parEmplacement);
}

void FicheStock::recalculerAlerte(const std::optional<Carte>& article)
{
    const Valeur seuil =
        article ? article->valeur(QStringLiteral("config_stock")).carte().valeur(QStringLiteral("seuil_min"))
                : Valeur();
    // The threshold itself triggers the alert: with seuil_min at 5, 5 available gives true and 6
    // gives false. A missing article or threshold leaves seuil non-numeric, hence false.
    m_champs[QStringLiteral("alerte_active")] =
        seuil.estNombre() && quantiteDisponible().versReel() <= seuil.versReel();
}
