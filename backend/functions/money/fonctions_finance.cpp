/*
 * Handles three money requests of a shop: moving money between cash, bank and administration,
 * linking an outgoing movement to a reception, and paying an expense. Each handler takes the shop
 * from its arguments, checks the caller's rights before it reads business documents, and hands its
 * writes to the context only after its last check, so a refusal leaves nothing written. The
 * handlers share no state of their own; they meet through stored documents, since the link handler
 * completes a movement that the first one may have created without a reception.
 */
#include "backend/functions/money/fonctions_finance.h"

#include "backend/auth/identite.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/decimales_devise.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/money/agregats_journaliers.h"
#include "backend/store/requete_structuree.h"
#include "backend/triggers/mouvements_caisse.h"
#include "platform/values/erreur.h"
#include "platform/values/identifiant.h"
#include "platform/values/montant_mineur.h"

namespace
{

// These texts are at once the accepted argument values, the stored values and the ones compared
// below, so changing one also cuts the code off from movements already stored.
const QString caisse = QStringLiteral("caisse");
const QString bancaire = QStringLiteral("bancaire");
const QString administration = QStringLiteral("administration");
const QString motifTva = QStringLiteral("tva_reversee");

// Names a top-level field: the whole text is one path segment, so a nested field cannot be reached
// by passing a dotted name.
CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// An amount argument (already checked above 0) that must also be above 0 in the shop currency's minor
// units; it is kept as given.
Valeur montantPositif(ContexteFonction& contexte,
                      const QString& boutiqueId,
                      const Valeur& montant,
                      const QString& message)
{
    // Two cases end in the same refusal: an amount whose minor units are not above 0, and one
    // whose conversion throws ErreurValeur. On success the original value is returned, not the
    // converted one, so 12.5 stays 12.5 and is not turned into a count of minor units.
    try {
        if (MontantMineur::depuisValeur(montant, decimalesDevise(contexte, boutiqueId)).estPositif())
            return montant;
    } catch (const ErreurValeur&) {
    }
    refuserArgument(message);
}

// Gives an absent text as an explicit null, so the field is still present in the stored document.
Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur();
}

// True only for VAT leaving the cash or bank account towards administration, in a shop concerned
// by VAT. For example, sortie from bancaire to administration passes, while sortie from caisse to
// bancaire does not.
bool motifTvaReverseePossible(bool tva,
                              const QString& destination,
                              const QString& source,
                              const QString& type)
{
    return tva && type == QLatin1String("sortie") && (source == caisse || source == bancaire) &&
           destination == administration;
}

// The caller's open cash session, none when he has none.
std::optional<QString> sessionOuverte(ContexteFonction& contexte, const QString& boutiqueId)
{
    RequeteStructuree requete;
    requete.parent = QStringLiteral("boutiques/") + boutiqueId;
    requete.collectionId = QStringLiteral("sessions_caisse");
    Filtre employe;
    employe.champ = champ(QStringLiteral("employe_id"));
    // The session is looked up for the caller alone, who must be known by now; a session opened by
    // a colleague does not count.
    employe.valeur = contexte.appelant()->uid;
    Filtre ouverte;
    ouverte.champ = champ(QStringLiteral("statut"));
    ouverte.valeur = QStringLiteral("ouverte");
    Filtre et;
    et.genre = Filtre::Genre::Composite;
    et.sousFiltres = {employe, ouverte};
    requete.filtre = et;
    // One match is enough to prove that a session is open. No order is requested, so the code must
    // not rely on which one comes back if there were several.
    requete.limite = 1;
    const ResultatRequete sessions = contexte.executer(requete);
    if (sessions.documents.isEmpty())
        return std::nullopt;
    // The id is the last segment of the path: boutiques/b1/sessions_caisse/s1 gives s1.
    return sessions.documents.front().chemin.section(QLatin1Char('/'), -1);
}

// Records one movement and its side effects together: an entry in the cash session if cash is
// involved, a change of the bank balance if the bank is, and a daily VAT total if a reason is
// given. Returns the id of the new movement.
Valeur enregistrerMouvementTresorerie(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString type =
        arguments.choix(QStringLiteral("type"), {QStringLiteral("entree"), QStringLiteral("sortie")});
    const QStringList comptes{caisse, bancaire, administration};
    const QString source = arguments.choix(QStringLiteral("source"), comptes);
    const QString destination = arguments.choix(QStringLiteral("destination"), comptes);
    // Later steps rely on this: with two different accounts, cash or bank can be on one side only,
    // so testing the source is enough to know the direction.
    if (source == destination)
        refuserArgument(QStringLiteral("La source et la destination doivent être différentes."));
    const QString montantInvalide = QStringLiteral("Le montant doit être un nombre positif.");
    const Valeur montantSaisi = arguments.quantite(QStringLiteral("montant"), montantInvalide);
    const auto notes = arguments.texteOptionnel(QStringLiteral("notes"));
    const QString appareilId = arguments.texte(QStringLiteral("appareilId"));
    const auto receptionId = arguments.identifiantOptionnel(QStringLiteral("receptionLieeId"));
    const auto motif = arguments.texteOptionnel(QStringLiteral("motif"));

    const DroitsBoutique droits(contexte, boutiqueId);
    // Either right is enough, so someone who may only record supplier payments can also enter a
    // movement.
    if (!droits.a(QStringLiteral("finance"), QStringLiteral("gerer_tresorerie")) &&
        !droits.a(QStringLiteral("achats_fournisseurs"), QStringLiteral("enregistrer_paiement_fournisseur")))
        throw ErreurFonction(
            CodeStatut::PermissionRefusee,
            QStringLiteral("Vous n'avez pas la permission d'enregistrer un mouvement de trésorerie."));

    // Checked again here, after the rights, because the smallest valid amount depends on the
    // shop's currency.
    const Valeur montant = montantPositif(contexte, boutiqueId, montantSaisi, montantInvalide);
    const QString cheminBoutique = QStringLiteral("boutiques/") + boutiqueId;
    const Carte boutique = contexte.lire(cheminBoutique).value().champs;
    // A reception given by the caller must exist in this same shop, otherwise the movement would
    // carry a link to nothing.
    if (receptionId && !contexte.lire(cheminBoutique + QStringLiteral("/receptions/") + *receptionId))
        refuserArgument(QStringLiteral("Réception liée introuvable."));
    if (motif) {
        const Carte& tva = boutique.valeur(QStringLiteral("config_tva")).carte();
        // Either flag is enough, but it must hold the boolean true; a null or a text does not
        // count.
        const bool concernee = tva.valeur(QStringLiteral("tva_active")) == Valeur(true) ||
                               tva.valeur(QStringLiteral("mode_prix_verrouille")) == Valeur(true);
        // The reason has to be the VAT one and also fit the accounts and the type. The daily total
        // at the end depends on this check.
        if (*motif != motifTva || !motifTvaReverseePossible(concernee, destination, source, type))
            refuserArgument(QStringLiteral("Motif non autorisé pour ce mouvement."));
    }

    // Drawn before the first write because the cash entry, the movement and the reply all carry
    // the same id.
    const QString mouvementId = genererIdDocument();
    if (source == caisse || destination == caisse) {
        const Valeur mode =
            boutique.valeur(QStringLiteral("config_caisse")).carte().valeur(QStringLiteral("mode"));
        // Only the exact value libre lets cash move without a session; any other mode, null
        // included, requires one.
        if (mode != Valeur(QStringLiteral("libre"))) {
            const auto session = sessionOuverte(contexte, boutiqueId);
            if (!session)
                throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                     QStringLiteral("Aucune session de caisse ouverte : ouvrez une session "
                                                    "avant un mouvement de caisse."));
            // The direction of the cash entry comes from the accounts, not from the type argument:
            // cash as source gives sortie_tresorerie, cash as destination entree_tresorerie.
            contexte.ecrire(ecritureMouvementCaisse(
                boutiqueId, *session,
                {source == caisse ? QStringLiteral("sortie_tresorerie") : QStringLiteral("entree_tresorerie"),
                 montant, QStringLiteral("especes"), Valeur(contexte.maintenant()), mouvementId}));
        }
    }

    Ecriture mouvement;
    mouvement.chemin = cheminBoutique + QStringLiteral("/mouvements_tresorerie/") + mouvementId;
    mouvement.champs = Carte{{QStringLiteral("type"), type},
                             {QStringLiteral("source"), source},
                             {QStringLiteral("destination"), destination},
                             {QStringLiteral("montant_enc"), montant},
                             {QStringLiteral("notes"), texteOuNul(notes)}};
    // Unlike the notes, the reception and the reason are left out when not given rather than
    // stored as null.
    if (receptionId)
        mouvement.champs.inserer(QStringLiteral("reception_liee_id"), *receptionId);
    if (motif)
        mouvement.champs.inserer(QStringLiteral("motif"), *motif);
    mouvement.champs.inserer(QStringLiteral("appareil_id"), appareilId);
    mouvement.champs.inserer(QStringLiteral("auteur_id"), contexte.appelant()->uid);
    mouvement.transformations.append(
        {champ(QStringLiteral("modif_timestamp")), Transformation::Genre::HeureServeur, {}, {}});
    // The movement must be new: if the drawn id were already taken, the write would be refused
    // instead of replacing an existing movement.
    mouvement.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(mouvement));

    if (source == bancaire || destination == bancaire) {
        Ecriture solde;
        solde.chemin = cheminBoutique;
        // The target is the shop document itself, so the empty mask matters: only the balance
        // changes, and the shop's settings are kept.
        solde.masque = QList<CheminChamp>{};
        // Money leaving the bank is negated: 500 from bancaire to caisse gives -500, and 500 from
        // caisse to bancaire gives +500. A movement between caisse and administration never gets
        // here.
        const Valeur variation = source == bancaire ? (-Nombre::depuisValeur(montant)).versValeur() : montant;
        solde.transformations.append(
            {champ(QStringLiteral("solde_bancaire_enc")), Transformation::Genre::Increment, variation, {}});
        contexte.ecrire(std::move(solde));
    }
    // The reason is not compared again, as any other than tva_reversee was refused above. The
    // amount is added to the day taken from the function's own clock, not from the request.
    if (motif)
        contexte.ecrire(ajouterAuxAgregats(boutiqueId, contexte.maintenant().versQDateTimeLocale().date(),
                                           {{QStringLiteral("tva_reversee_enc"), montant}}));
    return Carte{{QStringLiteral("mouvementId"), mouvementId}};
}

// Attaches an existing movement to a reception once. Amount, accounts and balances are left alone,
// since they were settled when the movement was recorded.
Valeur lierSortieTresorerieAReception(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString mouvementId =
        arguments.identifiant(QStringLiteral("mouvementId"), QStringLiteral("Aucun mouvement indiqué."));
    const QString receptionId =
        arguments.identifiant(QStringLiteral("receptionId"), QStringLiteral("Aucune réception indiquée."));

    const DroitsBoutique droits(contexte, boutiqueId);
    if (!droits.a(QStringLiteral("finance"), QStringLiteral("gerer_tresorerie")) &&
        !droits.a(QStringLiteral("achats_fournisseurs"), QStringLiteral("enregistrer_reception")))
        throw ErreurFonction(
            CodeStatut::PermissionRefusee,
            QStringLiteral("Vous n'avez pas la permission de lier une sortie de trésorerie."));

    const QString cheminBoutique = QStringLiteral("boutiques/") + boutiqueId;
    const QString cheminMouvement = cheminBoutique + QStringLiteral("/mouvements_tresorerie/") + mouvementId;
    const std::optional<DocumentStocke> mouvement = contexte.lire(cheminMouvement);
    if (!mouvement)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Mouvement de trésorerie introuvable."));
    const Valeur& type = mouvement->champs.valeur(QStringLiteral("type"));
    // A movement without a type is accepted as an outgoing one; only a type that is present and
    // different is refused.
    if (!type.estNul() && type != Valeur(QStringLiteral("sortie")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Seule une sortie peut être liée à une réception."));
    // A link is set once and not replaced here, so a repeated call fails even with the same
    // reception.
    if (!mouvement->champs.valeur(QStringLiteral("reception_liee_id")).estNul())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette sortie est déjà liée à une réception."));
    if (!contexte.lire(cheminBoutique + QStringLiteral("/receptions/") + receptionId))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Réception introuvable."));

    Ecriture lien;
    lien.chemin = cheminMouvement;
    lien.champs = Carte{{QStringLiteral("reception_liee_id"), receptionId}};
    // The mask limits the write to the link, so the movement's other fields survive although they
    // are not in the map.
    lien.masque = QList<CheminChamp>{champ(QStringLiteral("reception_liee_id"))};
    // The write must find the movement in place; it may not create a document holding nothing but
    // a link.
    lien.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(lien));
    return Carte{};
}

// Adds a payment document under an expense and returns its id. It writes nothing else: the expense
// itself, the cash session and the bank balance are not changed by this handler, whatever the
// payment mode.
Valeur enregistrerPaiementCharge(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString chargeId =
        arguments.identifiant(QStringLiteral("chargeId"), QStringLiteral("Aucune charge indiquée."));
    const QString appareilId = arguments.texte(QStringLiteral("appareilId"));
    const auto notes = arguments.texteOptionnel(QStringLiteral("notes"));

    const DroitsBoutique droits(contexte, boutiqueId);
    droits.exiger(QStringLiteral("finance"), QStringLiteral("saisir_charges_globales"),
                  QStringLiteral("Vous n'avez pas la permission d'enregistrer un paiement de charge."));

    const QString cheminCharge = QStringLiteral("boutiques/%1/charges/%2").arg(boutiqueId, chargeId);
    // Tested before the amount and the mode, so an unknown expense is reported as not found even
    // when those are wrong too.
    if (!contexte.lire(cheminCharge))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Charge introuvable."));
    const QString montantInvalide = QStringLiteral("Le montant du paiement doit être supérieur à 0.");
    const Valeur montant =
        montantPositif(contexte, boutiqueId, arguments.quantite(QStringLiteral("montant"), montantInvalide),
                       montantInvalide);
    const QString mode = arguments.texte(QStringLiteral("modePaiement"));
    // These modes are a separate set from the movement accounts: liquide_caisse and
    // virement_bancaire are valid here, caisse and bancaire are not. The comparison is exact, case
    // included.
    if (mode != QLatin1String("liquide_caisse") && mode != QLatin1String("virement_bancaire") &&
        mode != QLatin1String("administration"))
        refuserArgument(QStringLiteral("Mode de paiement inconnu."));

    const QString paiementId = genererIdDocument();
    Ecriture paiement;
    paiement.chemin = cheminCharge + QStringLiteral("/paiements/") + paiementId;
    paiement.champs = Carte{{QStringLiteral("montant_enc"), montant},
                            {QStringLiteral("mode_paiement"), mode},
                            {QStringLiteral("notes"), texteOuNul(notes)},
                            {QStringLiteral("appareil_id"), appareilId},
                            {QStringLiteral("auteur_id"), contexte.appelant()->uid}};
    // The payment date is the server's time, so a wrong clock on the device cannot shift it.
    paiement.transformations.append(
        {champ(QStringLiteral("date")), Transformation::Genre::HeureServeur, {}, {}});
    paiement.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(paiement));
    return Carte{{QStringLiteral("paiementId"), paiementId}};
}

} // namespace

// Binds each handler to the name it is called by. The handlers are local to this file, so this is
// the only way to reach them, and renaming a text here changes what callers must send.
void enregistrerFonctionsFinance(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("enregistrerMouvementTresorerie"), enregistrerMouvementTresorerie);
    registre.enregistrer(QStringLiteral("lierSortieTresorerieAReception"), lierSortieTresorerieAReception);
    registre.enregistrer(QStringLiteral("enregistrerPaiementCharge"), enregistrerPaiementCharge);
}
