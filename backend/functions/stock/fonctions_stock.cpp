/*
 * Carries out four stock operations that are registered by name: quick entry, removal, transfer
 * between two locations of a shop, and closing of a production run. Each checks the user's right
 * before it loads the article's stock with lireFiche, changes it in memory through FicheStock and
 * stores it with ecrireFiche. The two operations that bring goods in also hand the quantity held
 * before the entry to CoutEntreeStock, which updates the article's cost. Movements are logged
 * through journaliserMouvement, and the id it returns ties linked expenses or the production run
 * to the movement. A refusal is thrown as an error and ends the operation at that point.
 */
#include "backend/functions/stock/fonctions_stock.h"

#include <QDateTime>

#include "backend/functions/achats/dette_fournisseur.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/decimales_devise.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/money/depenses_liees.h"
#include "backend/functions/stock/cout_entree_stock.h"
#include "backend/functions/stock/fiche_stock.h"
#include "backend/functions/stock/mouvement_stock.h"
#include "backend/functions/stock/prix_revient.h"
#include "platform/values/montant_mineur.h"

namespace
{

const QString moduleStock = QStringLiteral("stock");
const QString messageSansArticle = QStringLiteral("Sélectionnez un article.");
const QString messageSansStock = QStringLiteral("Aucun stock disponible pour cet article.");

QString cheminStock(const QString& boutiqueId, const QString& articleId)
{
    return QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId);
}

QString identifiantBoutique(const ArgumentsFonction& arguments)
{
    return arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
}

// The article's stock document; with exiger, refuses an article that has none.
FicheStock
lireFiche(ContexteFonction& contexte, const QString& boutiqueId, const QString& articleId, bool exiger)
{
    // Entries pass exiger as false, because the first entry of an article is what creates its
    // stock document; they start from an empty map. Removals and transfers pass true, having
    // nothing to take from otherwise.
    auto document = contexte.lire(cheminStock(boutiqueId, articleId));
    if (!document && exiger)
        throw ErreurFonction(CodeStatut::PreconditionEchouee, messageSansStock);
    return FicheStock(document ? document->champs : Carte());
}

void ecrireFiche(ContexteFonction& contexte,
                 const QString& boutiqueId,
                 const QString& articleId,
                 FicheStock& fiche)
{
    // The article is read only for its alert threshold; when it does not exist, the alert is
    // stored as false.
    const auto article = contexte.lire(QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, articleId));
    // Must come before the fields are copied into the write, or the stored alert would describe
    // the quantities of the previous change.
    fiche.recalculerAlerte(article ? std::optional<Carte>(article->champs) : std::nullopt);
    Ecriture e;
    e.chemin = cheminStock(boutiqueId, articleId);
    // The write has no field mask and carries the complete map. Fields these functions do not use
    // survive because they were read with the rest into the record.
    e.champs = fiche.champs();
    contexte.ecrire(std::move(e));
}

// The expiry date sent as the ISO 8601 text of a local midnight, without zone.
std::optional<Horodatage> dateExpiration(const ArgumentsFonction& arguments)
{
    const auto texte = arguments.texteOptionnel(QStringLiteral("dateExpiration"));
    if (!texte)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*texte, Qt::ISODateWithMs);
    // An unreadable date is refused instead of dropped: without it the goods would join another
    // lot identity and come last in an expiry-ordered removal.
    if (!date.isValid())
        refuserArgument(QStringLiteral("Argument « dateExpiration » invalide, attendu : une date ISO 8601."));
    return Horodatage::depuisQDateTime(date);
}

// The lot of an entry, when any lot data is given: its identity in the stock document's short keys.
std::optional<Carte> lotEntree(const ArgumentsFonction& arguments)
{
    // These keys must be spelled as in the stored lots, since FicheStock::ajouter compares the
    // identity as a whole. The same num_lot with another numero_bl therefore opens a separate lot.
    // The quantity and location are left out; ajouter adds them when it creates the entry.
    Carte lot;
    if (const auto numLot = arguments.texteOptionnel(QStringLiteral("numLot")))
        lot.inserer(QStringLiteral("num_lot"), *numLot);
    if (const auto date = dateExpiration(arguments))
        lot.inserer(QStringLiteral("date_exp"), *date);
    if (const auto numSerie = arguments.texteOptionnel(QStringLiteral("numSerie")))
        lot.inserer(QStringLiteral("num_serie"), *numSerie);
    if (const auto numeroBl = arguments.texteOptionnel(QStringLiteral("numeroBl")))
        lot.inserer(QStringLiteral("numero_bl"), *numeroBl);
    // With no lot data the goods stay outside lots. A date or serial number alone does make a lot,
    // one without number, which a removal that names no lot can draw from.
    return lot.estVide() ? std::nullopt : std::optional<Carte>(std::move(lot));
}

// The expenses linked to an entry, each named once, in the order given: each must be an expense of the
// shop linked to nothing yet.
QList<DocumentStocke> chargesALier(ContexteFonction& contexte, const QString& boutiqueId, const Liste& ids)
{
    QList<DocumentStocke> charges;
    QStringList vus;
    for (const Valeur& id : ids) {
        if (!id.estTexte())
            refuserArgument(
                QStringLiteral("Argument « chargesLiees » invalide, attendu : une liste de textes."));
        const QString chargeId = id.versTexte();
        // Checked before the id becomes part of a document path.
        validerIdentifiant(chargeId);
        // A repeated id is skipped, not refused. Kept twice, an expense of 50 would add 100 to the
        // cost of the entry.
        if (vus.contains(chargeId))
            continue;
        vus.append(chargeId);
        auto charge = contexte.lire(QStringLiteral("boutiques/%1/charges/%2").arg(boutiqueId, chargeId));
        if (!charge)
            throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                 QStringLiteral("La dépense « %1 » est introuvable.").arg(chargeId));
        const Valeur& type = charge->champs.valeur(QStringLiteral("document_lie_type"));
        // Any value in document_lie_type marks the expense as taken. lierCharges sets that field,
        // so an expense carried by one entry cannot be counted in the cost of a second one.
        if (!type.estNul()) {
            const Valeur& libelle = charge->champs.valeur(QStringLiteral("libelle"));
            throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                 QStringLiteral("La dépense « %1 » est déjà liée à un autre document.")
                                     .arg(libelle.estTexte() && !libelle.versTexte().isEmpty()
                                              ? libelle.versTexte()
                                              : chargeId));
        }
        charges.append(std::move(*charge));
    }
    return charges;
}

double montantCharges(const QList<DocumentStocke>& charges)
{
    double total = 0;
    for (const DocumentStocke& charge : charges) {
        const Valeur& montant = charge.champs.valeur(QStringLiteral("montant_enc"));
        // An expense without a numeric amount adds 0; it is still linked to the movement
        // afterwards.
        total += montant.estNombre() ? montant.versReel() : 0;
    }
    return total;
}

void lierCharges(ContexteFonction& contexte, const QList<DocumentStocke>& charges, const QString& mouvementId)
{
    // Needs the id of the movement, so it runs after the movement is logged, on the documents
    // chargesALier has already read and accepted.
    const QString champId = QStringLiteral("document_lie_id");
    const QString champType = QStringLiteral("document_lie_type");
    for (const DocumentStocke& charge : charges) {
        Ecriture e;
        e.chemin = charge.chemin;
        e.champs = Carte{{champId, mouvementId}, {champType, "entree_rapide"}};
        // The mask limits the write to the two link fields; without it the amount, the label and
        // the other fields of the expense would be replaced by this small map.
        e.masque = QList<CheminChamp>{CheminChamp{{champId}, champId}, CheminChamp{{champType}, champType}};
        // The expense must still exist when the write is applied, so the write cannot create a
        // document holding nothing but a link.
        e.precondition.genre = Precondition::Genre::Existe;
        contexte.ecrire(std::move(e));
    }
}

std::optional<QString> fournisseurPrincipal(const Carte& article)
{
    // The map test comes first because the field is then read as a map. A missing or empty
    // supplier id both end up as no supplier.
    const Valeur& configAchat = article.valeur(QStringLiteral("config_achat"));
    if (!configAchat.estCarte())
        return std::nullopt;
    const Valeur& id = configAchat.carte().valeur(QStringLiteral("fournisseur_principal_id"));
    if (!id.estTexte() || id.versTexte().isEmpty())
        return std::nullopt;
    return id.versTexte();
}

Valeur enregistrerEntreeRapide(ContexteFonction& contexte, const Valeur& donnees)
{
    // Arguments are read first, then rights are checked, then the article and expenses are read;
    // the stock changes only once all of these have passed. The cost, the movement, the expense
    // links and the supplier's debt follow.
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = identifiantBoutique(arguments);
    const QString articleId = arguments.identifiant(QStringLiteral("articleId"), messageSansArticle);
    const Valeur quantite = arguments.quantite(QStringLiteral("quantite"),
                                               QStringLiteral("La quantité doit être un nombre positif."));
    const QString emplacementId = arguments.identifiant(
        QStringLiteral("emplacementId"), QStringLiteral("Sélectionnez un emplacement de destination."));
    const QString modePaiement =
        arguments.choix(QStringLiteral("modePaiement"),
                        {QStringLiteral("liquide_caisse"), QStringLiteral("virement_bancaire"),
                         QStringLiteral("credit_fournisseur"), QStringLiteral("administration")});
    const Liste& chargesLiees = arguments.liste(QStringLiteral("chargesLiees"));
    // Checks the type of the ids along with the other arguments, so a malformed list is refused
    // before any right or document is looked up.
    for (const Valeur& charge : chargesLiees)
        if (!charge.estTexte())
            refuserArgument(
                QStringLiteral("Argument « chargesLiees » invalide, attendu : une liste de textes."));
    arguments.texte(QStringLiteral("appareilId"));
    const auto prixAchat = arguments.nombrePositifOuNulOptionnel(QStringLiteral("prixAchatOverride"));
    const auto fournisseurId = arguments.identifiantOptionnel(QStringLiteral("fournisseurIdOverride"));
    const std::optional<Carte> lot = lotEntree(arguments);

    const DroitsBoutique droits(contexte, boutiqueId);
    droits.exiger(moduleStock, QStringLiteral("enregistrer_entree_rapide"),
                  QStringLiteral("Vous n'avez pas la permission d'enregistrer une entrée rapide de stock."));
    // Giving either a price or a supplier requires this second right. An entry that gives neither
    // uses the article's own values and needs only the first.
    if (prixAchat || fournisseurId)
        droits.exiger(
            moduleStock, QStringLiteral("voir_modifier_prix_achat_entree_rapide"),
            QStringLiteral("Vous n'avez pas la permission de modifier le prix d'achat à l'entrée rapide."));
    const auto article = contexte.lire(QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, articleId));
    if (!article)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Article introuvable."));
    // Read before the stock is touched: the amounts are needed for the unit cost, and an unusable
    // expense must stop the entry as a whole.
    const QList<DocumentStocke> charges = chargesALier(contexte, boutiqueId, chargesLiees);

    FicheStock fiche = lireFiche(contexte, boutiqueId, articleId, false);
    // Taken as a copy before the totals change, since the average cost weighs the old stock. With
    // 10 held at 4 and 5 entering at 7, the cost becomes (40 + 35) ÷ 15 = 5; read after the
    // addition, the old quantity would be 15 and the result 4.75.
    const Valeur ancienneQuantite = fiche.champs().valeur(QStringLiteral("qte_totale"));
    fiche.ajouterAuxTotaux(quantite);
    fiche.ajouter(emplacementId, quantite, lot);
    ecrireFiche(contexte, boutiqueId, articleId, fiche);

    // The test is on presence, not value: a price of 0 given on purpose is kept, and the unit cost
    // then comes from the linked expenses alone.
    const double prix =
        prixAchat ? prixAchat->versReel() : CoutEntreeStock::prixAchatPrincipal(article->champs);
    // For 10 units at 3 with 20 of linked expenses, the unit cost is (30 + 20) ÷ 10 = 5.
    const double cout = CoutEntreeStock::coutUnitaire(quantite.versReel(), prix, montantCharges(charges));
    CoutEntreeStock::appliquer(contexte, boutiqueId, articleId, ancienneQuantite, quantite, cout);

    MouvementStock mouvement{QStringLiteral("entree_rapide"), articleId, quantite};
    mouvement.emplacementDestId = emplacementId;
    mouvement.numLot = arguments.texteOptionnel(QStringLiteral("numLot"));
    mouvement.notes = arguments.texteOptionnel(QStringLiteral("notes"));
    // The supplier given with the entry wins; otherwise the article's main supplier is used, for
    // the movement and for the debt below alike.
    mouvement.fournisseurId = fournisseurId ? fournisseurId : fournisseurPrincipal(article->champs);
    // The inner call runs first and returns the movement's id, which the expenses are then linked
    // to.
    lierCharges(contexte, charges, journaliserMouvement(contexte, boutiqueId, mouvement));
    const QString fournisseurDette = mouvement.fournisseurId.value_or(QString());
    const int decimales = decimalesDevise(contexte, boutiqueId);
    // The amount is the quantity times the purchase price, without the linked expenses: 10 units
    // at 3 with 20 of expenses count for 30 here, not 50. hausseDetteFournisseur may return no
    // write, and the one it returns is issued only when its target document exists.
    if (auto dette =
            hausseDetteFournisseur(boutiqueId, fournisseurDette, modePaiement,
                                   MontantMineur(Nombre::depuisValeur(quantite) * Nombre(prix), decimales)))
        if (contexte.lire(dette->chemin))
            contexte.ecrire(std::move(*dette));
    return Carte();
}

Valeur enregistrerSortieStock(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = identifiantBoutique(arguments);
    const QString articleId = arguments.identifiant(QStringLiteral("articleId"), messageSansArticle);
    const QString motif =
        arguments.choix(QStringLiteral("motif"),
                        {QStringLiteral("casse"), QStringLiteral("peremption"), QStringLiteral("autre")});
    const auto notes = arguments.texteOptionnel(QStringLiteral("notes"));
    arguments.texte(QStringLiteral("appareilId"));
    const Liste& repartition = arguments.liste(QStringLiteral("repartition"));
    // An empty list is refused, as it would otherwise rewrite the stock document and report
    // success without removing anything.
    if (repartition.empty())
        refuserArgument(QStringLiteral("La répartition ne contient aucune quantité à sortir."));
    struct Prelevement {
        QString emplacementId;
        std::optional<QString> numLot;
        Valeur quantite;
    };
    // The whole list is converted before rights are checked or stock is read, so one bad entry
    // stops the removal before anything is taken.
    QList<Prelevement> prelevements;
    for (const Valeur& entree : repartition) {
        if (!entree.estCarte())
            refuserArgument(
                QStringLiteral("Argument « repartition » invalide, attendu : une liste de cartes."));
        const ArgumentsFonction part(entree);
        // The result is dropped: the expiry date plays no part in choosing the lot, which goes by
        // num_lot alone.
        part.entierOptionnel(QStringLiteral("date_expiration"));
        prelevements.append(
            {part.identifiant(
                 QStringLiteral("emplacement_id"),
                 QStringLiteral("Chaque entrée de la répartition doit indiquer son emplacement.")),
             part.texteOptionnel(QStringLiteral("num_lot")),
             part.quantite(QStringLiteral("quantite"), QStringLiteral("Saisissez une quantité valide."))});
    }

    DroitsBoutique(contexte, boutiqueId)
        .exiger(moduleStock, QStringLiteral("enregistrer_sortie_stock"),
                QStringLiteral("Vous n'avez pas la permission d'enregistrer une sortie de stock."));

    FicheStock fiche = lireFiche(contexte, boutiqueId, articleId, true);
    // The shares are taken one after the other from the same record, so each sees what the earlier
    // ones left. With 5 at a location, two shares of 3 fail on the second, which finds only 2.
    for (const Prelevement& p : prelevements) {
        // Without a lot number this draws on stock outside lots and on unnumbered lots only; goods
        // in a numbered lot have to be requested by that number.
        fiche.retirer(p.emplacementId, p.numLot, p.quantite);
        // The location and the totals are separate figures, so both are lowered for each share.
        // This call also refuses goods that are present but reserved.
        fiche.retirerDesTotaux(p.quantite);
        // One movement is logged per share, each with its own location and lot. The type is the
        // same for the three accepted reasons, and the motif field tells them apart.
        MouvementStock mouvement{QStringLiteral("casse"), articleId, p.quantite};
        mouvement.emplacementSourceId = p.emplacementId;
        mouvement.numLot = p.numLot;
        mouvement.motif = motif;
        mouvement.notes = notes;
        journaliserMouvement(contexte, boutiqueId, mouvement);
    }
    // Stored once, after the last share: a refusal inside the loop leaves this write unissued, so
    // a partly reduced record is not stored.
    ecrireFiche(contexte, boutiqueId, articleId, fiche);
    return Carte();
}

Valeur enregistrerTransfertIntraBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = identifiantBoutique(arguments);
    const QString articleId = arguments.identifiant(QStringLiteral("articleId"), messageSansArticle);
    const QString source = arguments.identifiant(QStringLiteral("emplacementSourceId"),
                                                 QStringLiteral("Sélectionnez un emplacement source."));
    const QString destination = arguments.identifiant(
        QStringLiteral("emplacementDestId"), QStringLiteral("Sélectionnez un emplacement destination."));
    const Valeur quantite =
        arguments.quantite(QStringLiteral("quantite"), QStringLiteral("Saisissez une quantité valide."));
    const auto numLot = arguments.texteOptionnel(QStringLiteral("numLot"));
    arguments.texte(QStringLiteral("appareilId"));
    // With equal locations the goods would be taken and put back in the same place, and a movement
    // would be logged for no change.
    if (source == destination)
        refuserArgument(
            QStringLiteral("L'emplacement destination doit être différent de l'emplacement source."));

    DroitsBoutique(contexte, boutiqueId)
        .exiger(moduleStock, QStringLiteral("transfert_intra_boutique"),
                QStringLiteral("Vous n'avez pas la permission de faire un transfert intra-boutique."));

    FicheStock fiche = lireFiche(contexte, boutiqueId, articleId, true);
    // Tested here although retirer checks the location too, so that the message speaks of the
    // source of the transfer. A shortage in a given lot is still reported by retirer.
    const Valeur disponible = fiche.quantiteA(source);
    if (disponible.versReel() < quantite.versReel())
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Quantité demandée (%1) supérieure à la quantité disponible à la source (%2).")
                .arg(QString::number(quantite.versReel(), 'f', 0),
                     QString::number(disponible.versReel(), 'f', 0)));
    // Without a lot: the stock outside lots first, then the lots in stored order, each keeping its identity.
    for (const FicheStock::Part& part : fiche.retirer(source, numLot, quantite, true))
        fiche.ajouter(destination, part.quantite, part.lot);
    // Neither total was changed, since the goods remain in the shop; only par_emplacement and the
    // lots differ in what is stored.
    ecrireFiche(contexte, boutiqueId, articleId, fiche);

    // A single movement covers the transfer, even when the goods came out of several lots. It
    // names a lot only when the request did.
    MouvementStock mouvement{QStringLiteral("transfert_intra"), articleId, quantite};
    mouvement.emplacementSourceId = source;
    mouvement.emplacementDestId = destination;
    mouvement.numLot = numLot;
    journaliserMouvement(contexte, boutiqueId, mouvement);
    return Carte();
}

// Closes a production run: the produced quantity enters the location at the cost of the run's linked
// expenses per unit, the article's PRP follows, and the run is marked "terminee" with its figures.
Valeur cloturerProduction(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = identifiantBoutique(arguments);
    const QString productionId =
        arguments.identifiant(QStringLiteral("productionId"), QStringLiteral("Production introuvable."));
    const QString emplacementId =
        arguments.identifiant(QStringLiteral("emplacementId"),
                              QStringLiteral("Emplacement de destination introuvable ou inactif."));
    arguments.texte(QStringLiteral("appareilId"));

    DroitsBoutique(contexte, boutiqueId)
        .exiger(moduleStock, QStringLiteral("gerer_productions"),
                QStringLiteral("Vous n'avez pas la permission de gérer les productions."));
    const QString cheminProduction =
        QStringLiteral("boutiques/%1/productions/%2").arg(boutiqueId, productionId);
    const auto production = contexte.lire(cheminProduction);
    if (!production)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Production introuvable."));
    const Valeur& statut = production->champs.valeur(QStringLiteral("statut"));
    // A run without a status counts as open, and so does "en_cours"; other values are refused.
    // Since closing sets "terminee", a second call stops here instead of bringing the goods in
    // twice.
    if (statut.estTexte() ? statut.versTexte() != QLatin1String("en_cours") : !statut.estNul())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette production est déjà clôturée."));
    const Valeur quantite = arguments.quantite(
        QStringLiteral("quantiteProduite"), QStringLiteral("La quantité produite doit être supérieure à 0."));
    const auto emplacement =
        contexte.lire(QStringLiteral("boutiques/%1/emplacements/%2").arg(boutiqueId, emplacementId));
    // The conditional yields a temporary copy whose life the const reference extends to the end of
    // the function, so it can be read even when the location was not found.
    const Valeur& statutEmplacement =
        emplacement ? emplacement->champs.valeur(QStringLiteral("statut")) : Valeur();
    // The location must exist, but a missing statut is accepted as active; only a different value
    // bars it.
    if (!emplacement || (!statutEmplacement.estNul() && statutEmplacement != Valeur(QStringLiteral("actif"))))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Emplacement de destination introuvable ou inactif."));
    // The article comes from the stored run and not from the caller, so the goods go to the
    // product the run was opened for. Its id is still validated before it is used in a path.
    const Valeur& article = production->champs.valeur(QStringLiteral("article_id"));
    if (!article.estTexte())
        throw ErreurFonction(CodeStatut::PreconditionEchouee, messageSansArticle);
    const QString articleId = article.versTexte();
    validerIdentifiant(articleId);

    const Nombre total = depensesLiees(contexte, boutiqueId, QStringLiteral("production"), productionId);
    // Expenses of 120 for 40 units give a cost of 3. The quantity was read through
    // arguments.quantite with the rule that it is above 0, which this division relies on.
    const double cout = total.versReel() / quantite.versReel();
    FicheStock fiche = lireFiche(contexte, boutiqueId, articleId, false);
    // Copied before the totals change, for the same reason as in a quick entry: the average cost
    // must weigh the stock held before these goods.
    const Valeur ancienneQuantite = fiche.champs().valeur(QStringLiteral("qte_totale"));
    fiche.ajouterAuxTotaux(quantite);
    // Produced goods carry no lot identity, so they add to the stock outside lots at the location.
    fiche.ajouter(emplacementId, quantite, std::nullopt);
    ecrireFiche(contexte, boutiqueId, articleId, fiche);
    CoutEntreeStock::appliquer(contexte, boutiqueId, articleId, ancienneQuantite, quantite, cout);

    MouvementStock mouvement{QStringLiteral("entree_production"), articleId, quantite};
    mouvement.emplacementDestId = emplacementId;
    // The link goes both ways: the movement names the run here, and the run receives
    // mouvement_stock_id below, so the movement has to be logged first.
    mouvement.documentLieId = productionId;
    mouvement.documentType = QStringLiteral("production");
    const QString mouvementId = journaliserMouvement(contexte, boutiqueId, mouvement);

    Ecriture e;
    e.chemin = cheminProduction;
    e.champs = Carte{{QStringLiteral("statut"), QStringLiteral("terminee")},
                     {QStringLiteral("quantite_produite"), quantite},
                     {QStringLiteral("total_depenses_enc"), total.versValeur()},
                     {QStringLiteral("prix_revient_calcule_enc"), montantStocke(cout)},
                     {QStringLiteral("mouvement_stock_id"), mouvementId}};
    // The mask is built from the keys just set, so a field added to the map above is covered
    // without further change, and the run's other fields, such as article_id, are kept.
    QList<CheminChamp> masque;
    for (const QString& champ : e.champs.cles())
        masque.append(CheminChamp{{champ}, champ});
    e.masque = masque;
    // The end date is a transformation that takes the server's time, so it is absent from the map
    // and from the mask.
    e.transformations.append({CheminChamp{{QStringLiteral("date_fin")}, QStringLiteral("date_fin")},
                              Transformation::Genre::HeureServeur,
                              {},
                              {}});
    // The run has to exist when the write is applied; these closing figures alone must not create
    // one.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

} // namespace

void enregistrerFonctionsStock(RegistreFonctions& registre)
{
    // The text is the name under which a function is called, separate from the C++ name: renaming
    // the function here leaves callers unaffected, while changing the text does not.
    registre.enregistrer(QStringLiteral("enregistrerEntreeRapide"), enregistrerEntreeRapide);
    registre.enregistrer(QStringLiteral("enregistrerSortieStock"), enregistrerSortieStock);
    registre.enregistrer(QStringLiteral("enregistrerTransfertIntraBoutique"),
                         enregistrerTransfertIntraBoutique);
    registre.enregistrer(QStringLiteral("cloturerProduction"), cloturerProduction);
}
