#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

// The stock document of one article (boutiques/{b}/stocks/{articleId}), changed in memory by a server
// function and written back whole in its transaction. Quantities stay integers while every operand is
// one. Fields: qte_totale, qte_disponible, par_emplacement (location id → quantity) and lots, a list of
// maps with the short keys num_lot, qte, date_exp, emplacement_id, num_serie, numero_bl. A lot is
// named by its fields other than qte and emplacement_id (its identity); lots left at 0 are kept.
class FicheStock final
{
public:
    // A quantity taken from a location, with the identity of the lot it came from (none: outside lots).
    struct Part {
        std::optional<Carte> lot;
        Valeur quantite;
    };

    // champs: the stored fields, an empty map when the article has no stock document.
    explicit FicheStock(Carte champs);

    Valeur quantiteDisponible() const;
    Valeur quantiteA(const QString& emplacementId) const;
    // What the lot entries of that number hold at the location.
    Valeur quantiteDuLot(const QString& emplacementId, const QString& numLot) const;
    // The location's quantity that no lot entry there covers (every entry counts, even one at 0 or less).
    Valeur quantiteHorsLots(const QString& emplacementId) const;

    // Adds the quantity to qte_totale and qte_disponible.
    void ajouterAuxTotaux(const Valeur& quantite);
    // Takes it from both; throws FAILED_PRECONDITION when qte_disponible holds less.
    void retirerDesTotaux(const Valeur& quantite);
    // Adds the quantity at the location and, with a lot identity, to the lot of that identity there
    // (a new lot entry when there is none).
    void ajouter(const QString& emplacementId, const Valeur& quantite, const std::optional<Carte>& lot);
    // Takes the quantity from the location: with a lot number, from the lots of that number there in
    // stored order; without one, from the stock outside any lot first, then from the lots without number
    // (with tousLesLots, from every lot there). Throws FAILED_PRECONDITION, naming what is available, when
    // the location or the lots hold less.
    QList<Part> retirer(const QString& emplacementId,
                        const std::optional<QString>& numLot,
                        const Valeur& quantite,
                        bool tousLesLots = false);

    // The postings of a stored sale, which are not refused: a share takes what the lot entries of its
    // number at the location hold, in stored order, never below 0, and the location loses the whole
    // quantity (a lot-less share lowers the location only).
    void retirerPartVendue(const QString& emplacementId,
                           const std::optional<QString>& numLot,
                           const Valeur& quantite);
    // qte_totale and qte_disponible lowered without check.
    void retirerVenduDesTotaux(const Valeur& quantite);
    // Goods paid and set aside: qte_disponible lowered, qte_reservee raised.
    void reserver(const Valeur& quantite);
    // A share of a cancelled sale back: the location raised and, with a lot number, the first lot entry
    // of that number there (recreated with the identity given when gone).
    void
    rendrePartVendue(const QString& emplacementId, const std::optional<Carte>& lot, const Valeur& quantite);
    // Reserved goods handed over: qte_reservee and qte_totale lowered.
    void livrerReserve(const Valeur& quantite);

    // The location holding the most of the article (the first in map order on a tie), none when
    // par_emplacement is empty.
    std::optional<QString> emplacementLePlusGarni() const;
    // An inventory's count of a lot: the rang-th lot entry (0-based, stored order) whose num_lot is numLot
    // (a null numLot matches the entries without number), at the location when one is given, set to the
    // quantity, and its location moved by the difference. The difference; none when there is no such entry.
    std::optional<Valeur> fixerLot(const Valeur& numLot,
                                   const std::optional<QString>& emplacementId,
                                   int rang,
                                   const Valeur& quantite);
    // An inventory's unexplained difference at a location, on its lots: a loss taken from the lots there
    // in the order of the strategy ("fefo": expiry ascending, undated last; "lifo": stored order reversed;
    // otherwise stored order), none below 0; a gain to the location's only lot when no stock there lies
    // outside lots. What the lots do not take stays outside lots. Call before ajusterEmplacements.
    void ajusterLots(const QString& emplacementId, const Valeur& ecart, const QString& strategie);
    // A signed quantity on the locations: a gain to the location; a loss taken from it, then from the
    // others by the quantity they hold, never taking one below 0 (what none holds is not taken).
    void ajusterEmplacements(const QString& emplacementId, const Valeur& ecart);

    // alerte_active: true when qte_disponible is at or below the article's config_stock.seuil_min, when
    // the article sets one; false otherwise.
    void recalculerAlerte(const std::optional<Carte>& article);

    const Carte& champs() const { return m_champs; }

private:
    Carte m_champs;
};

// The lot identity of a sale's lot share (num_lot, date_exp from date_expiration, num_serie, numero_bl,
// those set), none for a lot-less share.
std::optional<Carte> identiteLotDeLaPart(const Carte& part);

// Quantities added, integers while both are (a missing or non-numeric one counting as 0), and negated.
Valeur sommeQuantites(const Valeur& a, const Valeur& b);
Valeur opposeQuantite(const Valeur& v);

// A quantity for a message: whole numbers without decimals, others in their shortest form.
QString texteQuantite(const Valeur& quantite);
