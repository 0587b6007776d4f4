/*
 * Pays a sponsored shop's one-time commissions to its sponsors once the shop has proved active,
 * and refreshes an actor's derived counters. An evaluation first settles the shop's verdict from
 * its days with sales, then pays each sponsor level from the configured rules. The verdict and
 * each payment are kept as idempotence records, so evaluations can be repeated: what is settled is
 * skipped and what cannot be decided yet is left for a later call. The counters read the same
 * verdicts, so they follow the evaluation.
 */
#include "backend/functions/reseau/commissions_creation.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <QDate>
#include <QRegularExpression>

#include "backend/functions/commun/cle_idempotence.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/reseau/activite_ventes.h"
#include "backend/functions/reseau/commissions_recharge.h"
#include "backend/functions/reseau/grand_livre.h"
#include "platform/economie/app_config_frais.h"
#include "platform/economie/groupes_reseau.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/identifiant.h"

namespace
{

// Keys: the shop's verdict ({active: bool}), then one per shop and level.
const QString cleActivite = QStringLiteral("activiteBoutiqueParrainee");
const QString cleVersement = QStringLiteral("commissionBoutiqueParrainee");
const QString champCreation = QStringLiteral("commission_creation");

[[noreturn]] void parametresInvalides()
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Paramètres du réseau invalides."));
}

// A missing document reads as an empty map, so absent configuration leads to the defaults instead
// of an error.
Carte document(ContexteFonction& contexte, const QString& chemin)
{
    const auto d = contexte.lire(chemin);
    return d ? d->champs : Carte();
}

// The rules as they apply to one shop, once the country, private and public settings are combined.
// The day counts here are the last fallback.
struct Regles {
    Carte creation;    // the three levels' values
    Valeur parrainage; // a sponsoring shop's value
    qint64 activation = 30;
    qint64 joursMin = 1;
    qint64 fenetre = 30;
};

// A day count: the private document's, else the public one's, else the default.
qint64 jours(const Valeur& prive, const Valeur& publique, qint64 defaut)
{
    const Valeur& v = prive.estNul() ? publique : prive;
    if (v.estNul())
        return defaut;
    // Zero is accepted; a negative, fractional or non-numeric count stops the evaluation instead
    // of quietly taking the default.
    if (!v.estEntier() || v.versEntier() < 0)
        parametresInvalides();
    return v.versEntier();
}

Regles reglesDeLaBoutique(ContexteFonction& contexte, const Carte& boutique)
{
    const Carte publique = document(contexte, QStringLiteral("config/reseau"));
    const Carte prive = document(contexte, QStringLiteral("config/reseau_prive"));
    // The country code becomes part of a document path, so anything but two capital letters is
    // treated as no country.
    static const QRegularExpression codePays(QStringLiteral("^[A-Z]{2}$"));
    const QString code = boutique.valeur(QStringLiteral("pays_code")).versTexte();
    const Carte pays = codePays.match(code).hasMatch()
                           ? document(contexte, QStringLiteral("config_reseau_pays/") + code)
                           : Carte();
    // A country's group replaces the global one whole.
    const auto groupe = [&](GroupeReseau g) {
        const QString& champ = definitionGroupe(g).champDocument;
        const Valeur& v = pays.valeur(champ);
        return v.estNul() ? publique.valeur(champ) : v;
    };
    Regles r;
    const Valeur creation = groupe(GroupeReseau::commissionCreation);
    if (!creation.estNul() && !creation.estCarte())
        parametresInvalides();
    r.creation = creation.carte();
    r.parrainage = groupe(GroupeReseau::commissionParrainageBoutique);
    // The day counts come from the private and public documents alone: a country's group changes
    // the amounts, not the activation delay or the window.
    const Carte creationPublique = publique.valeur(champCreation).carte();
    const Carte creationPrivee = prive.valeur(champCreation).carte();
    const QString activation = QStringLiteral("jours_activation_boutique");
    r.activation = jours(prive.valeur(activation), publique.valeur(activation), r.activation);
    const QString joursMin = QStringLiteral("jours_activite_min_requis");
    r.joursMin = jours(creationPrivee.valeur(joursMin), creationPublique.valeur(joursMin), r.joursMin);
    const QString fenetre = QStringLiteral("fenetre_activite_jours");
    r.fenetre = jours(creationPrivee.valeur(fenetre), creationPublique.valeur(fenetre), r.fenetre);
    return r;
}

// The server's time zone decides the day, as it does for the recorded sale days this is compared
// with.
QDate jourLocal(const Horodatage& h)
{
    return h.versQDateTimeLocale().date();
}

CheminChamp champJour()
{
    return CheminChamp{{activite_ventes::champJour}, activite_ventes::champJour};
}

// Days are compared as text. This works because "yyyy-MM-dd" sorts in calendar order; another
// format would break the bounds.
Filtre conditionJour(OperateurCondition operateur, const QDate& jour)
{
    Filtre f;
    f.champ = champJour();
    f.operateur = operateur;
    f.valeur = Valeur(jour.toString(activite_ventes::formatJour));
    return f;
}

// The days of [debut, fin) on which the server validated a sale still standing, counted up to
// jusquA: one query per day found, each the first day after the last one.
qint64 joursActifs(ContexteFonction& contexte,
                   const QString& boutiqueId,
                   const QDate& debut,
                   const QDate& fin,
                   qint64 jusquA)
{
    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = activite_ventes::collection;
    // Ascending order with a limit of 1 makes each query return the earliest day within the
    // bounds.
    requete.tris = {Tri{champJour(), false}};
    requete.limite = 1;
    requete.selection = QList<CheminChamp>{champJour()};
    qint64 n = 0;
    Filtre depuis = conditionJour(OperateurCondition::SuperieurOuEgal, debut);
    // Stops as soon as enough days are found, and runs no query when none are required. With 2
    // required and sales on the 3rd, again the 3rd, and the 5th, the first query finds the 3rd,
    // the second finds the 5th, and the result is 2.
    while (n < jusquA) {
        Filtre f;
        f.genre = Filtre::Genre::Composite;
        f.sousFiltres = {depuis, conditionJour(OperateurCondition::Inferieur, fin)};
        requete.filtre = f;
        const QList<DocumentStocke> trouves = contexte.executer(requete).documents;
        if (trouves.isEmpty())
            break;
        ++n;
        // The strict bound skips the other sales of the day just counted, so a busy day counts
        // once.
        depuis = conditionJour(
            OperateurCondition::Superieur,
            QDate::fromString(trouves.front().champs.valeur(activite_ventes::champJour).versTexte(),
                              activite_ventes::formatJour));
    }
    return n;
}

// True once the shop is active, false once its window has closed without, none while it may become so.
std::optional<bool>
activite(ContexteFonction& contexte, const QString& boutiqueId, const Carte& boutique, const Regles& r)
{
    const Valeur& creee = boutique.valeur(QStringLiteral("date_creation"));
    if (!creee.estHorodatage())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Date de création de la boutique absente ou illisible."));
    // With the defaults, a shop created on 1 March has its window open on 31 March and close on 30
    // April, which is excluded: 29 April is the last day that counts.
    const QDate debut = jourLocal(creee.versHorodatage()).addDays(r.activation);
    const QDate fin = debut.addDays(r.fenetre);
    const QDate aujourdhui = jourLocal(contexte.maintenant());
    if (aujourdhui < debut)
        return std::nullopt;
    // The end is exclusive, so adding a day lets today's sales count. The days are counted before
    // the closing test below, so a shop evaluated after its window still gets credit for what it
    // sold within it.
    if (joursActifs(contexte, boutiqueId, debut, std::min(fin, aujourdhui.addDays(1)), r.joursMin) >=
        r.joursMin)
        return true;
    if (aujourdhui >= fin)
        return false;
    return std::nullopt;
}

// The first plan the shop paid for, from its credit movements; none before it has bought one.
std::optional<Centimes> premierAchatForfait(ContexteFonction& contexte, const QString& boutiqueId)
{
    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = GrandLivre::collectionMouvements(GrandLivre::Solde::CreditTalvo);
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("type")}, QStringLiteral("type")};
    filtre.valeur = Valeur(QStringLiteral("achat_forfait"));
    requete.filtre = filtre;
    std::optional<DocumentStocke> premier;
    // The earliest purchase is found in memory; movements without a readable date are passed over.
    for (const DocumentStocke& d : contexte.executer(requete).documents) {
        const Valeur& date = d.champs.valeur(QStringLiteral("date"));
        if (date.estHorodatage() &&
            (!premier ||
             date.versHorodatage() < premier->champs.valeur(QStringLiteral("date")).versHorodatage()))
            premier = d;
    }
    if (!premier)
        return std::nullopt;
    // The purchase is a debit of the shop's credit, so its sign is reversed to give a positive
    // base: a movement of -50 gives 50.
    return -montantParametre(premier->champs.valeur(QStringLiteral("montant")));
}

// A level's commission: a number is an amount; a rule {type, valeur} is an amount ("montant_fixe") or a
// percentage of the base ("pourcentage"; none while there is no base).
std::optional<Centimes> commission(const Valeur& valeur, const std::function<std::optional<Centimes>()>& base)
{
    if (!valeur.estCarte())
        return montantParametre(valeur);
    AppConfigFrais regle;
    // An unreadable rule is turned into the same precondition error as the other bad settings.
    try {
        regle = AppConfigFrais::depuisFirestore(valeur);
    } catch (const ErreurValeur&) {
        parametresInvalides();
    }
    if (regle.type == QLatin1String("montant_fixe"))
        return montantParametre(regle.valeur.versValeur());
    if (regle.type != QLatin1String("pourcentage"))
        parametresInvalides();
    // The base is asked for only by a percentage, so a fixed amount does not wait for the shop to
    // buy a plan.
    const std::optional<Centimes> b = base();
    if (!b)
        return std::nullopt;
    return montantRegle(regle, *b);
}

// These names are part of the payment keys as well as of the movements. Changing one would make
// the level look unpaid for shops already settled.
QString nomNiveau(Parrain::Niveau niveau)
{
    switch (niveau) {
    case Parrain::Niveau::Dealer:
        return QStringLiteral("dealer");
    case Parrain::Niveau::Superdealer:
        return QStringLiteral("superdealer");
    case Parrain::Niveau::Distributeur:
        return QStringLiteral("distributeur");
    case Parrain::Niveau::Boutique:
        break;
    }
    return QStringLiteral("boutique");
}

// The level's numeric value is its index in the group's fields, so the enum and that list must
// keep the same order. The shop level has no place in the list and is handled first.
Valeur valeurDuNiveau(const Regles& r, Parrain::Niveau niveau)
{
    if (niveau == Parrain::Niveau::Boutique)
        return r.parrainage;
    return r.creation.valeur(
        definitionGroupe(GroupeReseau::commissionCreation).champs.at(static_cast<int>(niveau)).cleDocument);
}

// Returns false both for a shop judged inactive and for one not judged yet; the optional output
// lets a caller tell the two apart.
bool estActive(ContexteFonction& contexte,
               const QString& boutiqueId,
               std::optional<Valeur>* verdict = nullptr)
{
    const auto v = CleIdempotence::reponseEnregistree(contexte, cleActivite, boutiqueId, Valeur(boutiqueId));
    if (verdict)
        *verdict = v;
    return v && v->carte().valeur(QStringLiteral("active")) == Valeur(true);
}

} // namespace

void evaluerCommissionsBoutique(ContexteFonction& contexte, const QString& boutiqueId)
{
    std::optional<Valeur> verdict;
    const bool dejaActive = estActive(contexte, boutiqueId, &verdict);
    // A negative verdict is final: sales made after the window do not reopen the question.
    if (verdict && !dejaActive)
        return;
    const auto boutique = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
    if (!boutique)
        return;
    const QList<Parrain> parrains = parrainsDeLaBoutique(contexte, boutiqueId, boutique->champs);
    // Without sponsors no verdict is recorded, so the question stays open for a later call.
    if (parrains.isEmpty())
        return;
    const Regles regles = reglesDeLaBoutique(contexte, boutique->champs);
    if (!dejaActive) {
        const std::optional<bool> active = activite(contexte, boutiqueId, boutique->champs, regles);
        // The window may still bring enough days, so nothing is recorded and a later evaluation
        // decides.
        if (!active)
            return;
        Carte reponse{{QStringLiteral("active"), *active},
                      {QStringLiteral("date"), Valeur(contexte.maintenant().tronqueMicrosecondes())}};
        // Recorded before the payments, and for both outcomes. From then on the days are not
        // counted again, even if sales are cancelled later.
        CleIdempotence::enregistrer(contexte, cleActivite, boutiqueId, Valeur(boutiqueId), Valeur(reponse));
        if (!*active)
            return;
    }
    // Two levels of optional: the outer one tells whether the purchase has been looked up, the
    // inner one whether there is one. The query thus runs at most once for all the levels, and not
    // at all without a percentage.
    std::optional<std::optional<Centimes>> base;
    const auto baseCommission = [&] {
        if (!base)
            base = premierAchatForfait(contexte, boutiqueId);
        return *base;
    };
    GrandLivre livre(contexte);
    for (const Parrain& p : parrains) {
        const QString niveau = nomNiveau(p.niveau);
        // The key joins the shop and the level, for example "b1/dealer", and leaves out the
        // account: a level paid once is not paid again if its sponsor changes.
        const QString cle = boutiqueId + QLatin1Char('/') + niveau;
        if (CleIdempotence::reponseEnregistree(contexte, cleVersement, cle, Valeur(cle)))
            continue;
        const std::optional<Centimes> montant = commission(valeurDuNiveau(regles, p.niveau), baseCommission);
        // A percentage with no plan bought yet leaves the level unrecorded, so a later evaluation
        // can still pay it.
        if (!montant)
            continue;
        // The id is chosen here so that the credit and the payment record can name the same
        // movement.
        const QString mouvementId = genererIdDocument();
        // A zero or negative amount makes no movement but is still recorded below as 0, which
        // closes the level: raising the rate later pays nothing for this shop.
        if (*montant > 0) {
            Carte mouvement;
            mouvement.inserer(QStringLiteral("type"),
                              Valeur(p.niveau == Parrain::Niveau::Boutique
                                         ? QStringLiteral("commission_parrainage_boutique")
                                         : QStringLiteral("commission_creation")));
            mouvement.inserer(QStringLiteral("boutique_source_id"), Valeur(boutiqueId));
            mouvement.inserer(QStringLiteral("niveau"), Valeur(niveau));
            mouvement.inserer(QStringLiteral("statut"), Valeur(QStringLiteral("valide")));
            livre.crediter(p.compte, GrandLivre::Solde::Wallet, *montant, std::move(mouvement), mouvementId);
        }
        Carte reponse{{QStringLiteral("compte"), p.compte},
                      {QStringLiteral("montant_enc"), valeurMontant(std::max<Centimes>(*montant, 0))}};
        if (*montant > 0)
            reponse.inserer(QStringLiteral("mouvement_id"), Valeur(mouvementId));
        // Written in the same transaction as the credit, so neither can be committed without the
        // other and a retry does not pay twice.
        CleIdempotence::enregistrer(contexte, cleVersement, cle, Valeur(cle), Valeur(reponse));
    }
}

// Recomputes the count and the threshold flag from the current state rather than adjusting them,
// so it can run at any time and as often as needed.
void mettreAJourCompteursActeur(ContexteFonction& contexte, const QString& acteurId)
{
    const QString compte = QStringLiteral("reseau/") + acteurId;
    const auto acteur = contexte.lire(compte);
    if (!acteur)
        return;
    qint64 actives = 0;
    const Valeur ids = acteur->champs.valeur(QStringLiteral("boutiques_ids"));
    for (const Valeur& id : ids.liste()) {
        const QString boutiqueId = id.versTexte();
        // An empty id or one with a slash would point to a different path, so it is skipped, as
        // are shops without a positive verdict.
        if (boutiqueId.isEmpty() || boutiqueId.contains(QLatin1Char('/')) || !estActive(contexte, boutiqueId))
            continue;
        const auto boutique = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
        // A shop that earned its verdict but is no longer "actif" is not counted; a missing status
        // is taken as active.
        if (boutique && boutique->champs.valeur(QStringLiteral("statut"), Valeur(QStringLiteral("actif"))) ==
                            Valeur(QStringLiteral("actif")))
            ++actives;
    }
    GrandLivre livre(contexte);
    const bool atteint = livre.seuilRetraitAtteint(livre.solde(compte, GrandLivre::Solde::Wallet));
    const QString champActives = QStringLiteral("nb_boutiques_actives");
    Ecriture e;
    e.chemin = compte;
    // The mask starts empty and receives just the fields whose value differs, so an unchanged
    // actor costs no write.
    e.masque = QList<CheminChamp>{};
    if (acteur->champs.valeur(champActives) != Valeur(actives)) {
        e.champs.inserer(champActives, Valeur(actives));
        e.masque->append(CheminChamp{{champActives}, champActives});
    }
    if (acteur->champs.valeur(GrandLivre::champSeuilAtteint) != Valeur(atteint)) {
        e.champs.inserer(GrandLivre::champSeuilAtteint, Valeur(atteint));
        e.masque->append(CheminChamp{{GrandLivre::champSeuilAtteint}, GrandLivre::champSeuilAtteint});
    }
    if (e.masque->isEmpty())
        return;
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
}
