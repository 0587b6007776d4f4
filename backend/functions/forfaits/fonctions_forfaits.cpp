/*
 * Sells, renews and assigns the plans and add-ons of shops. A purchase checks the caller, the
 * catalogue entry and the shop's current plan, debits the ledger, then writes the shop's plan
 * fields; a failed check leaves both ledger and shop untouched. A shop has one current plan with
 * an end date and at most one pending plan, already paid, which takes over at expiry. That
 * takeover and the paid renewal live in renouveler, used by the manual function and by
 * appliquerEcheanceForfait, which other C++ code can call directly.
 */
#include "backend/functions/forfaits/fonctions_forfaits.h"

#include <cmath>

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/grand_livre.h"
#include "platform/economie/ciblage_forfait.h"
#include "platform/economie/eligibilite_forfait.h"
#include "platform/values/erreur.h"
#include "platform/values/identifiant.h"
#include "platform/values/texte_nombre.h"

namespace
{

using Solde = GrandLivre::Solde;

// This name serves three places: the shop's current plan, the id inside forfait_suivant and the
// plan id noted in ledger movements.
const QString champForfait = QStringLiteral("forfait_id");
const QString champExpiration = QStringLiteral("forfait_expire_le");
const QString champSuivant = QStringLiteral("forfait_suivant");
const QString champAddons = QStringLiteral("addons_actifs");

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

QString cheminBoutique(const QString& id)
{
    return QStringLiteral("boutiques/") + id;
}

// The shop, when the caller is its owner or one of its members.
Carte boutiqueGeree(ContexteFonction& contexte, const QString& boutiqueId)
{
    const auto boutique = contexte.lire(cheminBoutique(boutiqueId));
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    const QString& uid = contexte.appelant()->uid;
    // The caller is compared as a text value, so a shop without an owner field does not match
    // anyone here and the members are tried next.
    if (boutique->champs.valeur(QStringLiteral("proprietaire_uid")) == Valeur(uid))
        return boutique->champs;
    for (const Valeur& membre : boutique->champs.valeur(QStringLiteral("membres_ids")).liste())
        if (membre == Valeur(uid))
            return boutique->champs;
    throw ErreurFonction(CodeStatut::PermissionRefusee,
                         QStringLiteral("Seul le propriétaire de la boutique peut gérer son forfait."));
}

// A catalogue document (forfaits, addons_forfait); none when absent.
std::optional<Carte> catalogue(ContexteFonction& contexte, const QString& collection, const QString& id)
{
    // Absence is left to the caller to judge: purchases and assignments refuse it, while
    // renouveler goes on with an empty entry and its defaults.
    const auto d = contexte.lire(collection + QLatin1Char('/') + id);
    if (!d)
        return std::nullopt;
    return d->champs;
}

bool estActif(const Carte& element)
{
    // An entry without a status counts as active; any other value than "actif" makes it
    // unavailable.
    return element.valeur(QStringLiteral("statut"), Valeur(QStringLiteral("actif"))) ==
           Valeur(QStringLiteral("actif"));
}

// The catalogue price; 0 when it is not a number above 0 (nothing is then debited).
Centimes prix(const Carte& element)
{
    const Valeur& tarif = element.valeur(QStringLiteral("tarif_mensuel_enc"));
    if (!tarif.estNombre())
        return 0;
    // An amount that versCentimes rejects is read as 0, and the maximum does the same for a
    // negative one, so a debit cannot turn into a credit.
    try {
        return std::max<Centimes>(versCentimes(tarif), 0);
    } catch (const ErreurFonction&) {
        return 0;
    }
}

Horodatage apres(const Horodatage& debut, const Carte& element)
{
    // A duration that is missing or not a number counts as 30 days. Fractions are kept: 30 days
    // give 2592000000000 microseconds and half a day gives 43200000000.
    const Valeur& duree = element.valeur(QStringLiteral("duree_jours"), Valeur(qint64(30)));
    const double jours = duree.estNombre() ? duree.versReel() : 30.0;
    const qint64 micro = std::llround(jours * 86400.0 * 1e6);
    return Horodatage::depuisMicrosecondes(debut.microsecondes() + micro);
}

QString texteMontant(Centimes c)
{
    const Valeur v = valeurMontant(c);
    return v.estEntier() ? texteNombre(v.versEntier()) : texteNombre(v.versReel());
}

void debiter(ContexteFonction& contexte,
             const QString& boutiqueId,
             Centimes montant,
             const QString& type,
             const QString& cle,
             const QString& id,
             const QString& refus)
{
    // A free plan or add-on leaves no movement in the ledger.
    if (montant <= 0)
        return;
    Carte mouvement;
    // The movement tells what was paid for: its type, and the plan or add-on id under the key the
    // caller chose.
    mouvement.inserer(QStringLiteral("type"), Valeur(type));
    mouvement.inserer(cle, Valeur(id));
    GrandLivre(contexte).debiter(cheminBoutique(boutiqueId), Solde::CreditTalvo, montant,
                                 std::move(mouvement), genererIdDocument(), refus);
}

// One update of the shop's plan fields: the values given, the fields masked without a value removed.
void ecrirePlan(ContexteFonction& contexte,
                const QString& boutiqueId,
                Carte champs,
                const QList<QString>& supprimes = {})
{
    Ecriture e;
    e.chemin = cheminBoutique(boutiqueId);
    // The mask has to be built before champs is moved into the write, since it is made from the
    // map's keys.
    QList<CheminChamp> masque;
    for (const QString& cle : champs.cles())
        masque.append(champ(cle));
    for (const QString& cle : supprimes)
        masque.append(champ(cle));
    e.champs = std::move(champs);
    e.masque = std::move(masque);
    // A shop deleted in the meantime is not recreated with nothing but plan fields.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
}

bool expire(const Carte& boutique, const Horodatage& maintenant)
{
    // The end instant itself still belongs to the plan; only a later time makes it expired. A shop
    // without an end date never expires.
    const Valeur& fin = boutique.valeur(champExpiration);
    return fin.estHorodatage() && fin.versHorodatage() < maintenant;
}

// The renewal of an expired shop: its pending plan takes over, else the current plan is paid again.
void renouveler(ContexteFonction& contexte, const QString& boutiqueId, const Carte& boutique)
{
    const Horodatage maintenant = contexte.maintenant();
    const Valeur& suivant = boutique.valeur(champSuivant);
    // The pending plan was paid when it was chosen, so nothing is debited here. Its period runs
    // from now and not from the old end: a 30-day plan taking over on 10 January ends on 9
    // February, even if the previous one ended on 1 January.
    if (suivant.estCarte()) {
        const QString forfaitId = suivant.carte().valeur(champForfait).versTexte();
        // If the pending plan has left the catalogue, the empty entry still gives it the default
        // 30 days.
        const Carte forfait = catalogue(contexte, QStringLiteral("forfaits"), forfaitId).value_or(Carte());
        Carte champs;
        champs.inserer(champForfait, Valeur(forfaitId));
        champs.inserer(champExpiration, Valeur(apres(maintenant, forfait).tronqueMicrosecondes()));
        // The pending plan is removed in the same write that makes it current, so it cannot take
        // over twice.
        ecrirePlan(contexte, boutiqueId, std::move(champs), {champSuivant});
        return;
    }
    const Valeur& courant = boutique.valeur(champForfait);
    if (!courant.estTexte() || courant.versTexte().isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Aucun forfait à renouveler."));
    const QString forfaitId = courant.versTexte();
    const Carte forfait = catalogue(contexte, QStringLiteral("forfaits"), forfaitId).value_or(Carte());
    // The debit comes before the new end date is written; when the ledger refuses it, the
    // exception leaves the plan as it was.
    debiter(contexte, boutiqueId, prix(forfait), QStringLiteral("renouvellement_forfait"), champForfait,
            forfaitId, QStringLiteral("Crédit Talvo insuffisant pour renouveler le forfait."));
    Carte champs;
    champs.inserer(champExpiration, Valeur(apres(maintenant, forfait).tronqueMicrosecondes()));
    ecrirePlan(contexte, boutiqueId, std::move(champs));
}

Valeur choisirForfaitBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString forfaitId =
        arguments.identifiant(QStringLiteral("forfaitId"), QStringLiteral("Aucun forfait indiqué."));
    const Carte boutique = boutiqueGeree(contexte, boutiqueId);
    const auto forfait = catalogue(contexte, QStringLiteral("forfaits"), forfaitId);
    if (!forfait || !estActif(*forfait) || forfait->valeur(QStringLiteral("est_freemium")) == Valeur(true))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce forfait n'est pas disponible."));
    const BoutiqueCiblable ciblable = BoutiqueCiblable::depuisDonnees(boutiqueId, &boutique);
    if (!evaluerEligibiliteForfait(
             ciblable, CiblageForfait::depuisDonnees(forfait->valeur(QStringLiteral("ciblage"))), false)
             .eligible)
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce forfait n'est pas proposé à votre boutique."));
    // There is room for one pending plan only. Accepting a second would overwrite one that has
    // already been paid for.
    if (boutique.valeur(champSuivant).estCarte())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Un forfait est déjà en attente pour cette boutique."));
    const Valeur& courant = boutique.valeur(champForfait);
    const bool sansForfait = !courant.estTexte() || courant.versTexte().isEmpty();
    const Valeur& fin = boutique.valeur(champExpiration);
    // A current plan without an end never expires, so a pending plan would never take over and an
    // extension would have no date to start from. This check also guarantees that fin is a
    // timestamp wherever it is read below.
    if (!sansForfait && !fin.estHorodatage())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Votre forfait actuel n'a pas de date de fin."));

    const Centimes montant = prix(*forfait);
    debiter(
        contexte, boutiqueId, montant, QStringLiteral("achat_forfait"), champForfait, forfaitId,
        QStringLiteral("Crédit Talvo insuffisant : ce forfait coûte %1 Talvo.").arg(texteMontant(montant)));

    const Horodatage maintenant = contexte.maintenant();
    const bool expireDeja = !sansForfait && fin.versHorodatage() < maintenant;
    const bool memeForfait = !sansForfait && courant.versTexte() == forfaitId;
    Carte champs;
    // The plan takes effect at once when the shop has none, when its plan has expired or when the
    // same plan is bought again; a different plan has to wait.
    if (sansForfait || expireDeja || memeForfait) {
        // Buying the running plan again adds to its end, so no paid day is lost. With 30 days and
        // an end on 20 March, a purchase on 10 March moves the end to 19 April.
        const Horodatage debut = memeForfait && !expireDeja ? fin.versHorodatage() : maintenant;
        champs.inserer(champForfait, Valeur(forfaitId));
        champs.inserer(champExpiration, Valeur(apres(debut, *forfait).tronqueMicrosecondes()));
    } else {
        // Only the payment time is stored, without an end date, because renouveler computes the
        // period when the plan actually takes over.
        Carte suivant;
        suivant.inserer(champForfait, Valeur(forfaitId));
        suivant.inserer(QStringLiteral("paye_le"), Valeur(maintenant.tronqueMicrosecondes()));
        champs.inserer(champSuivant, Valeur(std::move(suivant)));
    }
    ecrirePlan(contexte, boutiqueId, std::move(champs));
    return Carte();
}

Valeur choisirAddonBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString addonId =
        arguments.identifiant(QStringLiteral("addonId"), QStringLiteral("Aucun complément indiqué."));
    // The shop's fields are not needed here; the call is made for its access check, which throws
    // for anyone but the owner or a member.
    boutiqueGeree(contexte, boutiqueId);
    const auto addon = catalogue(contexte, QStringLiteral("addons_forfait"), addonId);
    if (!addon || !estActif(*addon) || addon->valeur(QStringLiteral("est_bienvenue")) == Valeur(true))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce complément n'est pas disponible."));
    const Centimes montant = prix(*addon);
    debiter(contexte, boutiqueId, montant, QStringLiteral("achat_addon"), QStringLiteral("addon_id"), addonId,
            QStringLiteral("Crédit Talvo insuffisant : ce complément coûte %1 Talvo.")
                .arg(texteMontant(montant)));
    // The end is computed from the start as it is stored, so the two dates differ by exactly the
    // add-on's duration.
    const Horodatage debut = contexte.maintenant().tronqueMicrosecondes();
    Carte element;
    element.inserer(QStringLiteral("addon_id"), Valeur(addonId));
    element.inserer(QStringLiteral("date_debut"), Valeur(debut));
    element.inserer(QStringLiteral("date_fin"), Valeur(apres(debut, *addon).tronqueMicrosecondes()));
    Ecriture e;
    e.chemin = cheminBoutique(boutiqueId);
    // With an empty mask only the transformation acts: the new element joins addons_actifs without
    // the existing entries being read or rewritten. The start date makes a later purchase of the
    // same add-on a distinct element.
    e.masque = QList<CheminChamp>{};
    e.transformations.append(
        {champ(champAddons), Transformation::Genre::AjoutManquants, {}, Liste{Valeur(std::move(element))}});
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

Valeur renouvelerForfaitManuel(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const Carte boutique = boutiqueGeree(contexte, boutiqueId);
    const Valeur& courant = boutique.valeur(champForfait);
    // The call is refused only when there is neither a pending nor a current plan, as either one
    // is enough for renouveler.
    if (!boutique.valeur(champSuivant).estCarte() && (!courant.estTexte() || courant.versTexte().isEmpty()))
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Aucun forfait à renouveler."));
    // A plan still running is left alone and the call succeeds, so pressing renew twice does not
    // debit twice.
    if (expire(boutique, contexte.maintenant()))
        renouveler(contexte, boutiqueId, boutique);
    return Carte();
}

// An instant argument in RFC 3339 text; none when absent.
std::optional<Horodatage> dateArgument(const ArgumentsFonction& arguments, const QString& cle)
{
    const std::optional<QString> texte = arguments.texteOptionnel(cle);
    if (!texte)
        return std::nullopt;
    // The parser's own error type is translated, so a badly written date reaches the caller as an
    // invalid argument.
    try {
        return Horodatage::depuisRfc3339(*texte);
    } catch (const ErreurValeur&) {
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Dates invalides."));
    }
}

// An administrator puts a shop on a plan for the period given, without debit. A pending plan already paid
// stays, to take over at the assigned plan's end; without end the plan never expires.
Valeur assignerForfaitAdmin(ContexteFonction& contexte, const Valeur& donnees)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee, QStringLiteral("Réservé aux administrateurs."));
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString forfaitId =
        arguments.identifiant(QStringLiteral("forfaitId"), QStringLiteral("Aucun forfait indiqué."));
    const std::optional<Horodatage> debut = dateArgument(arguments, QStringLiteral("dateDebut"));
    // The start date is required, while the end date may be left out to give a plan without
    // expiry.
    if (!debut)
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Dates invalides."));
    const std::optional<Horodatage> fin = dateArgument(arguments, QStringLiteral("dateFin"));
    const QString appareil =
        arguments.texteOptionnel(QStringLiteral("appareilId")).value_or(QStringLiteral("appareil-inconnu"));
    // The shop is read only to make sure that it exists; its current plan does not influence the
    // assignment.
    if (!contexte.lire(cheminBoutique(boutiqueId)))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    const std::optional<Carte> plan = catalogue(contexte, QStringLiteral("forfaits"), forfaitId);
    if (!plan)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Forfait introuvable."));
    if (plan->valeur(QStringLiteral("est_freemium")).versBooleen())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le forfait freemium ne s'assigne pas manuellement."));
    if (!estActif(*plan))
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Ce forfait est inactif."));
    // An end equal to the start is refused as well, since it would leave an empty period.
    if (fin && !(*debut < *fin))
        throw ErreurFonction(CodeStatut::ArgumentInvalide,
                             QStringLiteral("La date de fin doit être postérieure à la date de début."));
    Carte champs{{champForfait, Valeur(forfaitId)},
                 {QStringLiteral("forfait_debut_le"), Valeur(*debut)},
                 {QStringLiteral("auteur_id"), Valeur(contexte.appelant()->uid)},
                 {QStringLiteral("appareil_id"), Valeur(appareil)},
                 {QStringLiteral("modif_timestamp"), Valeur(contexte.maintenant())}};
    // Without a new end date the old one has to be deleted explicitly, or the previous plan's
    // expiry would go on applying to the assigned plan.
    QList<QString> supprimes;
    if (fin)
        champs.inserer(champExpiration, Valeur(*fin));
    else
        supprimes.append(champExpiration);
    ecrirePlan(contexte, boutiqueId, std::move(champs), supprimes);
    return Carte();
}

} // namespace

void appliquerEcheanceForfait(ContexteFonction& contexte, const QString& boutiqueId)
{
    const auto boutique = contexte.lire(cheminBoutique(boutiqueId));
    if (!boutique || !expire(boutique->champs, contexte.maintenant()))
        return;
    const Carte& champs = boutique->champs;
    // A pending plan takes over whatever the automatic renewal setting, because it is already
    // paid. Paying again for the current plan needs renouvellement_auto to be exactly true.
    if (!champs.valeur(champSuivant).estCarte() &&
        champs.valeur(QStringLiteral("renouvellement_auto")) != Valeur(true))
        return;
    // A failed precondition, such as having no plan to renew, leaves the shop expired without
    // failing the operation that called this. Any other error is passed on.
    try {
        renouveler(contexte, boutiqueId, champs);
    } catch (const ErreurFonction& e) {
        if (e.statut() != CodeStatut::PreconditionEchouee)
            throw;
    }
}

void enregistrerFonctionsForfaits(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("choisirForfaitBoutique"), choisirForfaitBoutique);
    registre.enregistrer(QStringLiteral("choisirAddonBoutique"), choisirAddonBoutique);
    registre.enregistrer(QStringLiteral("renouvelerForfaitManuel"), renouvelerForfaitManuel);
    registre.enregistrer(QStringLiteral("assignerForfaitAdmin"), assignerForfaitAdmin);
}
