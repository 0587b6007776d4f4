/*
 * Works out, inside the commit that writes a sale, the stock writes that go with it. The change is
 * first classed as validation, cancellation or delivery; the sale's lines are then flattened into
 * one list of articles and shares, and each share is applied to an in-memory stock sheet per
 * article. A sale written by a client is also checked against those sheets, and a shortage throws,
 * which refuses the whole sale. Sheets become writes only at the end, followed by the movements.
 */
#include "backend/triggers/sorties_stock_ventes.h"

#include <map>
#include <optional>

#include <QStringList>

#include "backend/functions/stock/fiche_stock.h"
#include "backend/functions/stock/mouvement_stock.h"
#include "backend/triggers/changement_vente.h"

namespace
{

// Missing and non-text fields both read as empty text.
QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Keeps the stored kind of number, integer or real; anything else counts as 0.
Valeur quantite(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? v : Valeur(0);
}

// What one article of the sale gives up: its shares, or a quantity without shares.
struct Sortie {
    QString articleId;
    // How the quantity is spread over locations and lots. When it holds entries, they are what is
    // posted and quantite serves only the refusal message.
    Liste parts;
    Valeur quantite;
    // Used only in the refusal message.
    QString nom;
};

// Keeps an integer an integer, so that undoing a reservation does not turn a whole quantity into a
// decimal one.
Valeur negatif(const Valeur& v)
{
    return v.estEntier() ? Valeur(-v.versEntier()) : Valeur(-v.versReel());
}

// Rental lines still with the client are left out of a cancellation: the rental end brings them back.
QList<Sortie> sortiesDeLaVente(const Carte& vente, bool sansLocationsEnCours)
{
    QList<Sortie> sorties;
    for (const Valeur& l : vente.valeur(QStringLiteral("lignes")).liste()) {
        const Carte& ligne = l.carte();
        if (sansLocationsEnCours &&
            ligne.valeur(QStringLiteral("statut_location")) == Valeur(QStringLiteral("en_cours")))
            continue;
        // A line without a type counts as physical. A type other than the two handled below takes
        // nothing from stock.
        const QString type = ligne.contient(QStringLiteral("type")) ? texte(ligne, QStringLiteral("type"))
                                                                    : QStringLiteral("physique");
        if (type == QLatin1String("combinaison")) {
            // A combination has no stock of its own: its components leave instead, each with its
            // own shares, except those marked as services.
            for (const Valeur& c : ligne.valeur(QStringLiteral("composants_repartition")).liste()) {
                const Carte& composant = c.carte();
                if (composant.valeur(QStringLiteral("est_service")) == Valeur(true))
                    continue;
                sorties.append({texte(composant, QStringLiteral("article_composant_id")),
                                composant.valeur(QStringLiteral("repartition")).liste(),
                                quantite(composant, QStringLiteral("quantite_totale")),
                                texte(composant, QStringLiteral("nom_composant"))});
            }
        } else if (type == QLatin1String("physique")) {
            sorties.append({texte(ligne, QStringLiteral("article_id")),
                            ligne.valeur(QStringLiteral("repartition")).liste(),
                            quantite(ligne, QStringLiteral("qte")),
                            texte(ligne, QStringLiteral("nom_article"))});
        }
    }
    return sorties;
}

} // namespace

// Records the sale's invoice number among the cancelled ones. The empty mask means no plain field
// is written, and AjoutManquants adds the number only if the list lacks it, so recording it twice
// leaves one entry.
QList<Ecriture> numeroFactureAnnule(const QString& boutiqueId, const Carte& vente)
{
    const QString numero = texte(vente, QStringLiteral("num_facture"));
    if (numero.isEmpty())
        return {};
    Ecriture e;
    e.chemin = QStringLiteral("boutiques/%1/compteurs/factures").arg(boutiqueId);
    e.masque = QList<CheminChamp>{};
    e.transformations.append(
        {CheminChamp{{QStringLiteral("numeros_annules")}, QStringLiteral("numeros_annules")},
         Transformation::Genre::AjoutManquants,
         {},
         Liste{Valeur(numero)}});
    return {e};
}

namespace
{

// The till's own words, so that a refused sale reads as the cart's check would have put it.
[[noreturn]] void refuserSortie(const Sortie& sortie, const QList<Ecriture>& trace)
{
    // The trace travels in the exception because the refused commit writes nothing itself: it is
    // how the unused invoice number can still be recorded.
    throw RefusAvecTrace(
        CodeStatut::PreconditionEchouee,
        QStringLiteral("Stock insuffisant pour %1 unité(s) de \"%2\".")
            .arg(texteQuantite(sortie.quantite), sortie.nom.isEmpty() ? sortie.articleId : sortie.nom),
        trace);
}

// Compares as reals because one side may be an integer and the other a decimal. Equal quantities
// pass, so the last 5 units can be sold as 5.
bool moinsQue(const Valeur& disponible, const Valeur& demande)
{
    return disponible.versReel() < demande.versReel();
}

QList<Ecriture> postingsStock(const MagasinDocuments::LecteurValidation& lire,
                              const QString& boutiqueId,
                              const QString& venteId,
                              const Carte& vente,
                              ChangementVente posting,
                              bool controler)
{
    // Any status other than "reserve_paye", even a missing one, means the goods leave at the sale.
    const bool livre = texte(vente, QStringLiteral("statut_livraison")) != QLatin1String("reserve_paye");
    // A movement stands for goods that really move: a paid reservation writes none when validated
    // or cancelled, and its "sortie_vente" comes with the delivery.
    const bool mouvementsEcrits = posting == ChangementVente::Livraison || livre;
    const QString employeId = texte(vente, QStringLiteral("employe_id"));
    std::map<QString, FicheStock> fiches; // by article, read once
    QList<Ecriture> mouvements;
    for (const Sortie& sortie : sortiesDeLaVente(vente, posting == ChangementVente::Annulation)) {
        if (sortie.articleId.isEmpty())
            continue;
        const QString chemin = QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, sortie.articleId);
        auto fiche = fiches.find(sortie.articleId);
        // Lines of the same article share one sheet, so they are checked together: with 5
        // available and two lines of 3, the second finds 2 and is refused.
        if (fiche == fiches.end())
            fiche = fiches.emplace(sortie.articleId, FicheStock(lire(chemin).value_or(Carte()))).first;
        // Only validation takes new goods; a delivery hands over what was already reserved and a
        // cancellation gives back, so neither is checked.
        const bool verifier = controler && posting == ChangementVente::Validation;
        // Applies a quantity to the article's totals, while locations and lots are handled in the
        // loop over the shares. It may throw after earlier shares were taken, which does no harm
        // as the sheets are local copies.
        const auto totaux = [&](const Valeur& q) {
            switch (posting) {
            case ChangementVente::Validation:
                if (verifier && moinsQue(fiche->second.quantiteDisponible(), q))
                    refuserSortie(sortie, numeroFactureAnnule(boutiqueId, vente));
                if (livre)
                    fiche->second.retirerVenduDesTotaux(q);
                else
                    fiche->second.reserver(q);
                break;
            case ChangementVente::Annulation:
                // Mirrors the validation branch: delivered goods return to the totals, while a
                // reservation is undone by reserving the opposite quantity, 3 being released as
                // -3.
                if (livre)
                    fiche->second.ajouterAuxTotaux(q);
                else
                    fiche->second.reserver(negatif(q));
                break;
            case ChangementVente::Livraison:
                fiche->second.livrerReserve(q);
                break;
            }
        };
        // Without shares there is no location to take from or to name, so only the totals change
        // and no movement is written.
        if (sortie.parts.empty()) {
            totaux(sortie.quantite);
            continue;
        }
        for (const Valeur& p : sortie.parts) {
            const Carte& part = p.carte();
            const QString emplacementId = texte(part, QStringLiteral("emplacement_id"));
            const Valeur numLot = part.valeur(QStringLiteral("num_lot"));
            const std::optional<QString> lot =
                numLot.estTexte() ? std::optional<QString>(numLot.versTexte()) : std::nullopt;
            const Valeur q = quantite(part, QStringLiteral("quantite"));
            // A share without lot takes only what the location holds outside its lots.
            if (verifier && (moinsQue(fiche->second.quantiteA(emplacementId), q) ||
                             (lot && moinsQue(fiche->second.quantiteDuLot(emplacementId, *lot), q)) ||
                             (!lot && moinsQue(fiche->second.quantiteHorsLots(emplacementId), q))))
                refuserSortie(sortie, numeroFactureAnnule(boutiqueId, vente));
            // Shares leave their location at validation even when the sale is only reserved.
            // Delivery has no branch here, since taking them again would count them twice.
            if (posting == ChangementVente::Validation)
                fiche->second.retirerPartVendue(emplacementId, lot, q);
            else if (posting == ChangementVente::Annulation)
                fiche->second.rendrePartVendue(emplacementId, identiteLotDeLaPart(part), q);
            // Called per share, so the totals move by the sum of the shares: 2 and 3 lower them by
            // 5.
            totaux(q);
            if (!mouvementsEcrits)
                continue;
            MouvementStock mouvement{posting == ChangementVente::Annulation
                                         ? QStringLiteral("annulation_vente")
                                         : QStringLiteral("sortie_vente"),
                                     sortie.articleId, q};
            // A cancellation brings the goods in, so the location is the movement's destination;
            // otherwise it is the source.
            if (posting == ChangementVente::Annulation)
                mouvement.emplacementDestId = emplacementId;
            else
                mouvement.emplacementSourceId = emplacementId;
            mouvement.numLot = lot;
            mouvement.documentLieId = venteId;
            mouvement.documentType = QStringLiteral("vente");
            mouvements.append(ecritureMouvementStock(boutiqueId, mouvement, employeId));
        }
    }

    QList<Ecriture> ecritures;
    for (auto& [articleId, fiche] : fiches) {
        // Done once per article after all its shares, as the alert depends on the final
        // quantities.
        fiche.recalculerAlerte(lire(QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, articleId)));
        Ecriture e;
        e.chemin = QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId);
        e.champs = fiche.champs();
        // Stamped only when goods go out, on the same condition as the outgoing movements: not for
        // a reservation, nor for a return.
        if (posting != ChangementVente::Annulation && mouvementsEcrits)
            e.transformations.append(
                {CheminChamp{{QStringLiteral("derniere_sortie")}, QStringLiteral("derniere_sortie")},
                 Transformation::Genre::HeureServeur,
                 {},
                 {}});
        ecritures.append(std::move(e));
    }
    return ecritures + mouvements;
}

} // namespace

QList<Ecriture> sortiesStockDeLaVente(const MagasinDocuments::ChangementValidation& changement,
                                      const MagasinDocuments::LecteurValidation& lire)
{
    const QStringList s = changement.chemin.split(QLatin1Char('/'));
    // Only a document directly in a shop's ventes counts, and a deletion, which has no new state,
    // posts nothing.
    if (s.size() != 4 || s[0] != QLatin1String("boutiques") || s[2] != QLatin1String("ventes") ||
        !changement.apres)
        return {};
    // No value means the change does not touch stock. The code below reads changement.avant for a
    // cancellation, so Annulation must be reported only for a sale that already existed.
    const std::optional<ChangementVente> posting = changementDeVente(changement.avant, *changement.apres);
    if (!posting)
        return {};
    // A cancellation gives back what was taken, by the shares and delivery of the sale as it stood.
    const Carte& vente = *posting == ChangementVente::Annulation ? *changement.avant : *changement.apres;
    // A till's sale is checked against the stock; trusted writes (server functions, administration) are
    // posted as they come.
    return postingsStock(lire, s[1], s[3], vente, *posting, changement.ecritureCliente);
}
