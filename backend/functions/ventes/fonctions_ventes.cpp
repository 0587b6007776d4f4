/*
 * Issues yearly invoice and quote numbers and takes rented components back into stock. Each
 * function reads its arguments, checks the caller's right in the shop, then reads and writes
 * through the ContexteFonction it receives. The two numbering functions share one path that
 * advances a counter document and formats the result. Ending a rental gathers stock changes in
 * memory per component, journals each returned share along the way, then writes the stock
 * documents and finally the sale, whose line status keeps a repeated call from returning the goods
 * twice.
 */
#include "backend/functions/ventes/fonctions_ventes.h"

#include <map>

#include <QDateTime>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/stock/fiche_stock.h"
#include "backend/functions/stock/mouvement_stock.h"

namespace
{

// The next sequence of the year from the counter {annee, dernier} at chemin, written back in the
// function's transaction; 1 when the counter is missing or of another year.
qint64 prochainNumeroAnnuel(ContexteFonction& contexte, const QString& chemin, qint64 annee)
{
    // Starting from 0 makes the increment below give 1 whenever the stored counter can't be used.
    qint64 dernier = 0;
    if (const auto compteur = contexte.lire(chemin)) {
        const Valeur anneeStockee = compteur->champs.valeur(QStringLiteral("annee"));
        const Valeur dernierStocke = compteur->champs.valeur(QStringLiteral("dernier"));
        // Both fields must be integers and the year must match. With 2025 and 57 stored, a call in
        // 2025 gives 58 and a call in 2026 gives 1.
        if (anneeStockee.estEntier() && anneeStockee.versEntier() == annee && dernierStocke.estEntier())
            dernier = dernierStocke.versEntier();
    }
    ++dernier;
    Ecriture e;
    e.chemin = chemin;
    e.champs = Carte{{QStringLiteral("annee"), annee}, {QStringLiteral("dernier"), dernier}};
    // The numbers recorded as void stay.
    e.masque = QList<CheminChamp>{{{QStringLiteral("annee")}, QStringLiteral("annee")},
                                  {{QStringLiteral("dernier")}, QStringLiteral("dernier")}};
    contexte.ecrire(std::move(e));
    return dernier;
}

// "<prefixe>-<year>-<sequence padded to chiffres>" from boutiques/{b}/compteurs/{compteur}, for a caller
// holding the action of module caisse.
Valeur numeroAnnuel(ContexteFonction& contexte,
                    const Valeur& donnees,
                    const QString& action,
                    const QString& refus,
                    const QString& compteur,
                    const QString& prefixe,
                    int chiffres)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const DroitsBoutique droits(contexte, boutiqueId);
    // The right is checked before the counter is touched, so a refused call uses up no number.
    droits.exiger(QStringLiteral("caisse"), action, refus);
    // The year comes from the local date, so the sequence restarts at local midnight, not at
    // midnight UTC.
    const qint64 annee = contexte.maintenant().versQDateTimeLocale().date().year();
    const qint64 numero = prochainNumeroAnnuel(
        contexte, QStringLiteral("boutiques/%1/compteurs/%2").arg(boutiqueId, compteur), annee);
    // The width is a minimum: with six digits, 42 becomes "000042", and a longer sequence is kept
    // whole rather than cut.
    return Carte{
        {QStringLiteral("numero"),
         QStringLiteral("%1-%2-%3").arg(prefixe).arg(annee).arg(numero, chiffres, 10, QLatin1Char('0'))}};
}

// Invoices and quotes count in separate documents, so drawing a number for one never advances the
// other.
Valeur genererNumeroFacture(ContexteFonction& contexte, const Valeur& donnees)
{
    return numeroAnnuel(contexte, donnees, QStringLiteral("creer_vente"),
                        QStringLiteral("Vous n'avez pas la permission de créer une vente."),
                        QStringLiteral("factures"), QStringLiteral("FAC"), 6);
}

Valeur genererNumeroDevis(ContexteFonction& contexte, const Valeur& donnees)
{
    return numeroAnnuel(contexte, donnees, QStringLiteral("creer_devis"),
                        QStringLiteral("Vous n'avez pas la permission de créer un devis."),
                        QStringLiteral("devis"), QStringLiteral("DEV"), 4);
}

// A missing field and one of another type both give an empty text, which callers test or compare
// without a separate type check.
QString texteDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Returns the stored value itself, so an integer quantity stays an integer and a fractional one
// keeps its decimals; anything that is not a number counts as 0.
Valeur quantiteDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? v : Valeur(0);
}

Valeur terminerLocation(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString venteId =
        arguments.identifiant(QStringLiteral("venteId"), QStringLiteral("Aucune vente indiquée."));
    const QString articleId = arguments.identifiant(QStringLiteral("articleCombinaisonId"),
                                                    QStringLiteral("Aucun article indiqué."));
    // A call without a device id is still accepted and signs the sale with this fixed text.
    const QString appareilId =
        arguments.texteOptionnel(QStringLiteral("appareilId")).value_or(QStringLiteral("appareil-inconnu"));
    // Checked before the sale is read, so a caller without the right gets the refusal whether or
    // not the sale exists.
    const DroitsBoutique droits(contexte, boutiqueId);
    droits.exiger(QStringLiteral("stock"), QStringLiteral("confirmer_livraison"),
                  QStringLiteral("Vous n'avez pas la permission de terminer une location."));

    const QString cheminVente = QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId);
    const std::optional<DocumentStocke> vente = contexte.lire(cheminVente);
    if (!vente)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Vente introuvable."));
    // This is a working copy: the status change made in it reaches the store only when the list is
    // put back into the sale's fields at the end.
    Liste lignes = vente->champs.valeur(QStringLiteral("lignes")).liste();
    bool articleTrouve = false;
    // Points into lignes, so the list must not be resized or moved until the status has been set
    // through it.
    Carte* enCours = nullptr;
    // Ended lines of the article are passed over but still noted. With one line "terminee" and the
    // next "en_cours", the second is chosen; a second call then finds none in progress and returns
    // without writing.
    for (Valeur& l : lignes) {
        if (!l.estCarte() || texteDe(l.carte(), QStringLiteral("article_id")) != articleId)
            continue;
        articleTrouve = true;
        if (texteDe(l.carte(), QStringLiteral("statut_location")) == QLatin1String("en_cours")) {
            enCours = &l.carteModifiable();
            break;
        }
    }
    if (!articleTrouve)
        throw ErreurFonction(CodeStatut::Introuvable,
                             QStringLiteral("Cet article ne figure pas dans la vente."));
    // Already ended (a repeated call whose first answer was lost): nothing more.
    if (!enCours)
        return Carte{};

    const QString employeId = contexte.appelant()->uid;
    // One stock sheet per component, held until all returns are added. A component listed twice
    // adds to the same sheet and is written once, with both quantities.
    std::map<QString, FicheStock> fiches;
    for (const Valeur& c : enCours->valeur(QStringLiteral("composants_repartition")).liste()) {
        const Carte& composant = c.carte();
        const QString composantId = texteDe(composant, QStringLiteral("article_composant_id"));
        // Services have no stock to give back, and without an id there is no stock document to
        // address.
        if (composantId.isEmpty() || composant.valeur(QStringLiteral("est_service")) == Valeur(true))
            continue;
        auto fiche = fiches.find(composantId);
        if (fiche == fiches.end()) {
            const auto stocke =
                contexte.lire(QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, composantId));
            // A component without a stock document starts from an empty sheet, and the write
            // further down stores it.
            fiche = fiches.emplace(composantId, FicheStock(stocke ? stocke->champs : Carte())).first;
        }
        const Liste parts = composant.valeur(QStringLiteral("repartition")).liste();
        // Without shares there is no location to credit: only the totals rise, by quantite_totale,
        // and no movement is journaled.
        if (parts.empty()) {
            fiche->second.ajouterAuxTotaux(quantiteDe(composant, QStringLiteral("quantite_totale")));
            continue;
        }
        for (const Valeur& p : parts) {
            const Carte& part = p.carte();
            const QString emplacementId = texteDe(part, QStringLiteral("emplacement_id"));
            const Valeur q = quantiteDe(part, QStringLiteral("quantite"));
            // Location and totals must rise by the same q to stay in step. Shares of 2 and 3 raise
            // the totals by 5 and journal two movements; quantite_totale is not read in this case.
            fiche->second.rendrePartVendue(emplacementId, identiteLotDeLaPart(part), q);
            fiche->second.ajouterAuxTotaux(q);
            MouvementStock mouvement{QStringLiteral("entree_retour_location"), composantId, q};
            mouvement.emplacementDestId = emplacementId;
            const Valeur numLot = part.valeur(QStringLiteral("num_lot"));
            if (numLot.estTexte())
                mouvement.numLot = numLot.versTexte();
            mouvement.documentLieId = venteId;
            mouvement.documentType = QStringLiteral("vente");
            journaliserMouvement(contexte, boutiqueId, mouvement);
        }
    }
    // The alert is recalculated once per component, after its last return, so that it reflects the
    // final quantities. An article that no longer exists is passed as absent and does not stop the
    // return.
    for (auto& [composantId, fiche] : fiches) {
        const auto article =
            contexte.lire(QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, composantId));
        fiche.recalculerAlerte(article ? std::optional<Carte>(article->champs) : std::nullopt);
        Ecriture e;
        e.chemin = QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, composantId);
        e.champs = fiche.champs();
        contexte.ecrire(std::move(e));
    }

    (*enCours)[QStringLiteral("statut_location")] = QStringLiteral("terminee");
    // The write below carries no field mask, so it starts from all the fields read and replaces
    // only the lines and the authorship fields.
    Carte champsVente = vente->champs;
    // Moving the list is allowed only here, after the last use of enCours.
    champsVente[QStringLiteral("lignes")] = Valeur(std::move(lignes));
    champsVente[QStringLiteral("appareil_id")] = appareilId;
    champsVente[QStringLiteral("auteur_id")] = employeId;
    champsVente[QStringLiteral("modif_timestamp")] = contexte.maintenant();
    Ecriture e;
    e.chemin = cheminVente;
    e.champs = std::move(champsVente);
    contexte.ecrire(std::move(e));
    // The same empty answer as for a rental already ended, so a caller that retries can't tell the
    // two apart and needs no special case.
    return Carte{};
}

} // namespace

void enregistrerFonctionsVentes(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("genererNumeroFacture"), genererNumeroFacture);
    registre.enregistrer(QStringLiteral("genererNumeroDevis"), genererNumeroDevis);
    registre.enregistrer(QStringLiteral("terminerLocation"), terminerLocation);
}
