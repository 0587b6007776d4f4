/*
 * Runs the network's money and accounts: transfers to direct children, conversions, withdrawals,
 * new actors, recharges and referral codes. A move of balance is booked on one GrandLivre, the
 * debit before the credit, so that an insufficient balance stops it before anything is credited.
 * Fees, bonuses and thresholds are read from the config documents at each call and checked before
 * the booking. A withdrawal spans two calls: demanderRetrait debits the wallet and sets a status
 * on the movement, and validerRejeterRetrait later finds that movement and decides it if it is
 * still waiting.
 */
#include "backend/functions/reseau/fonctions_reseau.h"

#include "backend/auth/erreur_comptes.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/cle_idempotence.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/codes_parrain.h"
#include "backend/functions/reseau/commissions_recharge.h"
#include "backend/functions/reseau/grand_livre.h"
#include "platform/economie/app_config_frais.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/values/erreur.h"
#include "platform/values/identifiant.h"
#include "platform/values/texte_nombre.h"

namespace
{

using Solde = GrandLivre::Solde;

// The same key serves two sets of values: "actif" on an actor document, "valide", "en_attente" or
// "rejete" on a wallet movement.
const QString champStatut = QStringLiteral("statut");
const QString actif = QStringLiteral("actif");
const QString soldeOvamiInsuffisant = QStringLiteral("Solde Ovami insuffisant.");

QString cheminActeur(const QString& id)
{
    return QStringLiteral("reseau/") + id;
}

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// The direct child of the caller named by cibleId.
QString enfantDirect(ContexteFonction& contexte, const ArgumentsFonction& arguments)
{
    const QString cibleId =
        arguments.identifiant(QStringLiteral("cibleId"), QStringLiteral("Aucun acteur indiqué."));
    const auto cible = contexte.lire(cheminActeur(cibleId));
    // Only the immediate parent passes: an actor two levels below is refused. An unknown actor
    // gets the same answer as one attached to somebody else. Being an administrator makes no
    // difference here.
    if (!cible || cible->champs.valeur(QStringLiteral("parent_id")) != Valeur(contexte.appelant()->uid))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Cet acteur n'est pas rattaché à vous."));
    return cibleId;
}

// A missing document reads as an empty map, so callers look up their fields without a test and
// meet absent values instead.
Carte parametres(ContexteFonction& contexte, const QString& document)
{
    const auto d = contexte.lire(QStringLiteral("config/") + document);
    return d ? d->champs : Carte();
}

AppConfigFrais regle(const Carte& config, const QString& nom)
{
    // A stored rule that cannot be read becomes a refusal the caller can understand. Callers read
    // the rule before they debit, so nothing is booked in that case.
    try {
        return AppConfigFrais::depuisFirestore(config.valeur(nom));
    } catch (const ErreurValeur&) {
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Paramètres du réseau invalides."));
    }
}

// Holds only what is particular to the movement. The account, the balance, the amount and the
// movement's id go to GrandLivre as separate arguments.
Carte mouvement(const QString& type, std::initializer_list<std::pair<QString, Valeur>> champs = {})
{
    Carte m;
    m.inserer(QStringLiteral("type"), Valeur(type));
    for (const auto& [cle, v] : champs)
        m.inserer(cle, v);
    return m;
}

// The account whose wallet a conversion or withdrawal uses: the caller's actor document, or with
// typeEntite "boutique" the shop of which the caller is the owner or a member.
QString
compteDuPortefeuille(ContexteFonction& contexte, const ArgumentsFonction& arguments, const Valeur& donnees)
{
    const Valeur& type = donnees.carte().valeur(QStringLiteral("typeEntite"));
    // An absent or null typeEntite means the caller's own actor document, which must be active.
    if (type.estNul() || type == Valeur(QStringLiteral("reseau"))) {
        acteurActif(contexte);
        return cheminActeur(contexte.appelant()->uid);
    }
    // "reseau" has already returned above, so this call serves to refuse any value other than
    // "boutique"; its result is not needed.
    arguments.choix(QStringLiteral("typeEntite"), {QStringLiteral("boutique"), QStringLiteral("reseau")});
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    if (!DroitsBoutique(contexte, boutiqueId).estProprietaireOuMembre())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Vous n'avez pas accès à cette boutique."));
    return QStringLiteral("boutiques/") + boutiqueId;
}

// Sets derniere_info_lue to the server time on the caller's reseau document (the one whose uid is his).
Valeur marquerInformationsLuesReseau(ContexteFonction& contexte, const Valeur&)
{
    // Looks the document up by its uid field instead of building a path from the uid, then writes
    // to whatever path the query found. One result is enough.
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("reseau");
    Filtre filtre;
    filtre.champ = champ(QStringLiteral("uid"));
    filtre.valeur = contexte.appelant()->uid;
    requete.filtre = filtre;
    requete.limite = 1;
    const ResultatRequete resultat = contexte.executer(requete);
    if (resultat.documents.isEmpty())
        throw ErreurFonction(CodeStatut::Introuvable,
                             QStringLiteral("Aucun document réseau pour ce compte."));

    Ecriture e;
    e.chemin = resultat.documents.front().chemin;
    // An empty mask is not the same as no mask: it says that no field is replaced and only the
    // server time is applied. With no mask at all, the write would replace the document by its
    // empty set of fields.
    e.masque = QList<CheminChamp>{};
    e.transformations.append(
        {champ(QStringLiteral("derniere_info_lue")), Transformation::Genre::HeureServeur, {}, {}});
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return {};
}

// Moves credit from the caller to a direct child, whole.
Valeur transfererCreditTalvoReseau(ContexteFonction& contexte, const Valeur& donnees)
{
    acteurActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString cibleId = enfantDirect(contexte, arguments);
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const QString& uid = contexte.appelant()->uid;
    GrandLivre livre(contexte);
    // Each side gets a movement with its own id. The two are linked by cible_id on the outgoing
    // one and source_id on the incoming one.
    livre.debiter(
        cheminActeur(uid), Solde::CreditTalvo, montant,
        mouvement(QStringLiteral("transfert_sortant"), {{QStringLiteral("cible_id"), Valeur(cibleId)}}),
        genererIdDocument(), QStringLiteral("Crédit Talvo insuffisant."));
    livre.crediter(
        cheminActeur(cibleId), Solde::CreditTalvo, montant,
        mouvement(QStringLiteral("transfert_entrant"), {{QStringLiteral("source_id"), Valeur(uid)}}),
        genererIdDocument());
    return Carte();
}

// Moves wallet money to a direct child, less the transfer fee.
Valeur transfererWalletReseau(ContexteFonction& contexte, const Valeur& donnees)
{
    acteurActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString cibleId = enfantDirect(contexte, arguments);
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    // The fee is worked out on the full amount and taken out of it, not added. With an amount of
    // 10000 centimes and a fee of 200, the caller loses 10000 and the child receives 9800. The 200
    // is credited to no account here.
    const Centimes f = montantRegle(
        regle(parametres(contexte, QStringLiteral("reseau")), QStringLiteral("frais_transfert_wallet")),
        montant);
    const QString& uid = contexte.appelant()->uid;
    // Written on both movements, so either side can explain the difference between what left and
    // what arrived.
    const Valeur fraisEnc = valeurMontant(f);
    GrandLivre livre(contexte);
    livre.debiter(
        cheminActeur(uid), Solde::Wallet, montant,
        mouvement(QStringLiteral("transfert_sortant"), {{QStringLiteral("cible_id"), Valeur(cibleId)},
                                                        {QStringLiteral("frais_enc"), fraisEnc},
                                                        {champStatut, Valeur(QStringLiteral("valide"))}}),
        genererIdDocument(), soldeOvamiInsuffisant);
    livre.crediter(
        cheminActeur(cibleId), Solde::Wallet, montant - f,
        mouvement(QStringLiteral("transfert_entrant"), {{QStringLiteral("source_id"), Valeur(uid)},
                                                        {QStringLiteral("frais_enc"), fraisEnc},
                                                        {champStatut, Valeur(QStringLiteral("valide"))}}),
        genererIdDocument());
    return Carte();
}

// Wallet money into credit, one unit for one, plus the conversion bonus.
Valeur convertirWalletEnCreditTalvo(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    // Decides both the account and the right to use it; the debit and the credit below go to this
    // same account, on two different balances.
    const QString compte = compteDuPortefeuille(contexte, arguments, donnees);
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    // Worked out on the amount converted and added on the credit side only. With 50000 centimes
    // and a bonus of 2500, the wallet loses 50000 and the credit gains 52500; no account pays the
    // bonus.
    const Centimes bonus = montantRegle(regle(parametres(contexte, QStringLiteral("reseau")),
                                              QStringLiteral("bonus_conversion_wallet_credit")),
                                        montant);
    GrandLivre livre(contexte);
    livre.debiter(
        compte, Solde::Wallet, montant,
        mouvement(QStringLiteral("conversion_credits"), {{champStatut, Valeur(QStringLiteral("valide"))}}),
        genererIdDocument(), soldeOvamiInsuffisant);
    livre.crediter(
        compte, Solde::CreditTalvo, montant + bonus,
        mouvement(QStringLiteral("conversion_wallet"), {{QStringLiteral("bonus"), valeurMontant(bonus)}}),
        genererIdDocument());
    // Gives back the figures as booked, so the caller need not apply the bonus rule itself.
    Carte reponse;
    reponse.inserer(QStringLiteral("montant"), valeurMontant(montant));
    reponse.inserer(QStringLiteral("bonus"), valeurMontant(bonus));
    reponse.inserer(QStringLiteral("totalCredite"), valeurMontant(montant + bonus));
    return reponse;
}

// Debits the wallet at once; carried out ("valide") up to the automatic threshold, else awaits an
// administrator ("en_attente").
Valeur demanderRetrait(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString compte = compteDuPortefeuille(contexte, arguments, donnees);
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const Carte config = parametres(contexte, QStringLiteral("reseau"));
    const Valeur minimum = config.valeur(QStringLiteral("seuil_retrait_minimum_enc"));
    // The minimum itself is allowed; only an amount below it is refused, before any debit.
    if (montant < montantParametre(minimum)) {
        const Valeur affiche = valeurMontant(montantParametre(minimum));
        // The minimum shown may be whole or have decimals, and each form needs its own conversion
        // to text.
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Le montant minimum de retrait est de %1.")
                                 .arg(affiche.estEntier() ? texteNombre(affiche.versEntier())
                                                          : texteNombre(affiche.versReel())));
    }
    const QString champAuto = QStringLiteral("seuil_validation_automatique_enc");
    const Carte prive = parametres(contexte, QStringLiteral("reseau_prive"));
    // The private document wins as soon as it holds the field; the public one is the fallback.
    // definirGlobal stores this threshold on the private side.
    const Centimes automatique =
        montantParametre(prive.contient(champAuto) ? prive.valeur(champAuto) : config.valeur(champAuto));
    // The limit is inclusive: with a threshold of 100000 centimes, a request for 100000 is carried
    // out and one for 100001 waits for an administrator.
    const QString statut = montant <= automatique ? QStringLiteral("valide") : QStringLiteral("en_attente");
    // The fee comes out of the amount requested: for 20000 centimes and a fee of 500, the wallet
    // loses 20000 and net_enc is 19500.
    const Centimes f = montantRegle(regle(config, QStringLiteral("frais_retrait_wallet")), montant);
    // The full amount leaves the wallet even when the request has to wait, so it cannot be spent
    // in the meantime. A rejection gives it back.
    GrandLivre(contexte).debiter(
        compte, Solde::Wallet, montant,
        mouvement(QStringLiteral("retrait"), {{QStringLiteral("frais_enc"), valeurMontant(f)},
                                              {QStringLiteral("net_enc"), valeurMontant(montant - f)},
                                              {champStatut, Valeur(statut)}}),
        genererIdDocument(), soldeOvamiInsuffisant);
    Carte reponse;
    reponse.inserer(champStatut, Valeur(statut));
    return reponse;
}

// An administrator's decision on a pending withdrawal: approved, or rejected and given back.
Valeur validerRejeterRetrait(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    const ArgumentsFonction arguments(donnees);
    // Despite its name, this is a shop's id when typeEntite is "boutique".
    const QString acteurId =
        arguments.identifiant(QStringLiteral("acteurId"), QStringLiteral("Aucun compte indiqué."));
    const QString mouvementId =
        arguments.identifiant(QStringLiteral("mouvementId"), QStringLiteral("Aucun mouvement indiqué."));
    const bool approuver = arguments.booleen(QStringLiteral("approuver"));
    const QString type =
        arguments.choix(QStringLiteral("typeEntite"), {QStringLiteral("reseau"), QStringLiteral("boutique")});
    const QString compte =
        (type == QLatin1String("boutique") ? QStringLiteral("boutiques/") : QStringLiteral("reseau/")) +
        acteurId;
    // The withdrawal is the wallet movement that demanderRetrait booked below the account; there
    // is no separate request document.
    const QString chemin = compte + QLatin1Char('/') + GrandLivre::collectionMouvements(Solde::Wallet) +
                           QLatin1Char('/') + mouvementId;
    const auto retrait = contexte.lire(chemin);
    // Both tests matter: the id could name a transfer or a conversion, and a withdrawal already
    // decided no longer has the waiting status. The second is what keeps a rejected amount from
    // being given back twice.
    if (!retrait || retrait->champs.valeur(QStringLiteral("type")) != Valeur(QStringLiteral("retrait")) ||
        retrait->champs.valeur(champStatut) != Valeur(QStringLiteral("en_attente")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce retrait n'est plus en attente."));
    // A debit is stored as a negative amount, hence the sign: -20000 gives back 20000. The whole
    // amount returns, fee included. An approval moves no money, since the debit took place at the
    // request.
    if (!approuver)
        GrandLivre(contexte).restituer(compte, Solde::Wallet,
                                       -versCentimes(retrait->champs.valeur(QStringLiteral("montant_enc"))));
    Ecriture e;
    e.chemin = chemin;
    e.champs.inserer(champStatut, Valeur(approuver ? QStringLiteral("valide") : QStringLiteral("rejete")));
    e.champs.inserer(QStringLiteral("decide_par"), Valeur(contexte.appelant()->uid));
    // Only the decision is written; the amount, the fee and the net of the movement stay as
    // booked.
    e.masque = QList<CheminChamp>{champ(champStatut), champ(QStringLiteral("decide_par"))};
    e.transformations.append(
        {champ(QStringLiteral("date_decision")), Transformation::Genre::HeureServeur, {}, {}});
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

// The login account and the reseau document of a new actor. An administrator creates any type under
// a parent that creates that type; an actor creates the type below its own, always under itself.
Valeur creerActeurReseauAvecCompte(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString type =
        arguments.choix(QStringLiteral("type"), {QStringLiteral("distributeur"),
                                                 QStringLiteral("superdealer"), QStringLiteral("dealer")});
    std::optional<QString> parentId;
    // An administrator may leave out the parent, and the actor then gets a null parent_id whatever
    // its type. When a parent is named, it must exist and be of the type that creates the
    // requested one.
    if (contexte.appelant()->estAdministrateur()) {
        parentId = arguments.identifiantOptionnel(QStringLiteral("parentId"));
        if (parentId) {
            const auto parent = contexte.lire(cheminActeur(*parentId));
            if (!parent)
                throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Acteur parent introuvable."));
            const Valeur& typeParent = parent->champs.valeur(QStringLiteral("type"));
            if (!typeParent.estTexte() || typeEnfantCreable(typeParent.versTexte()) != type)
                throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                     QStringLiteral("Ce parent ne peut pas avoir ce type d'acteur."));
        }
    } else {
        // An actor's own type settles what it may create. A parentId in its request is not read:
        // the parent is the caller.
        const Carte moi = acteurActif(contexte);
        const Valeur& monType = moi.valeur(QStringLiteral("type"));
        if (!monType.estTexte() || typeEnfantCreable(monType.versTexte()) != type)
            throw ErreurFonction(CodeStatut::PermissionRefusee,
                                 QStringLiteral("Vous ne pouvez pas créer ce type d'acteur."));
        parentId = contexte.appelant()->uid;
    }
    // Trimmed before the test, so a name made of spaces is refused.
    const QString nom = arguments.texte(QStringLiteral("nom")).trimmed();
    if (nom.isEmpty())
        refuserArgument(QStringLiteral("Saisissez un nom."));
    const QString email = arguments.texte(QStringLiteral("email")).trimmed();
    const QString motDePasse = arguments.texte(QStringLiteral("motDePasse"));
    // The password is taken as typed, with no trimming, so spaces count towards the 6 characters.
    if (motDePasse.size() < 6)
        refuserArgument(QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
    Carte acteur;
    // An optional text that is not sent is stored as null, so that each actor document has the
    // same fields.
    const auto texteOuNul = [&](const QString& cle) {
        const auto t = arguments.texteOptionnel(cle);
        return t ? Valeur(*t) : Valeur();
    };
    // Read before the account exists, so that a bad argument creates nothing.
    const Valeur pays = texteOuNul(QStringLiteral("pays"));
    const Valeur paysCode = texteOuNul(QStringLiteral("pays_code"));
    const Valeur region = texteOuNul(QStringLiteral("region"));
    const Valeur ville = texteOuNul(QStringLiteral("ville"));
    const Valeur adresse = texteOuNul(QStringLiteral("adresse"));
    const Valeur telephone = texteOuNul(QStringLiteral("telephone"));

    Compte compte;
    // The account service reports its refusals by code. Two of them get their own message and the
    // others a general one.
    try {
        compte = contexte.comptes().creerCompte(email, motDePasse, nom);
    } catch (const ErreurComptes& e) {
        if (e.code() == QLatin1String("EMAIL_EXISTS"))
            throw ErreurFonction(CodeStatut::DejaExistant,
                                 QStringLiteral("Cette adresse e-mail est déjà utilisée."));
        refuserArgument(e.code() == QLatin1String("INVALID_EMAIL")
                            ? QStringLiteral("Adresse e-mail invalide.")
                            : QStringLiteral("Compte impossible à créer."));
    }
    ServiceComptes& comptes = contexte.comptes();
    const QString uid = compte.uid;
    // The login account is created at once, apart from the writes of this call, so it needs an
    // undo of its own: if the call does not go through, the account is deleted again. The uid is
    // copied into the callback, while the service is held by reference and must still exist when
    // the callback runs.
    contexte.siNonValide([&comptes, uid] { comptes.supprimerCompte(uid); });

    acteur.inserer(QStringLiteral("uid"), Valeur(uid));
    acteur.inserer(QStringLiteral("type"), Valeur(type));
    acteur.inserer(QStringLiteral("position"), Valeur(type));
    acteur.inserer(QStringLiteral("parent_id"), parentId ? Valeur(*parentId) : Valeur());
    acteur.inserer(QStringLiteral("nom"), Valeur(nom));
    // The address as the account service returned it, not as typed in the request, so that the
    // document agrees with the login account.
    acteur.inserer(QStringLiteral("email"), Valeur(compte.email));
    acteur.inserer(QStringLiteral("pays"), pays);
    acteur.inserer(QStringLiteral("pays_code"), paysCode);
    acteur.inserer(QStringLiteral("region"), region);
    acteur.inserer(QStringLiteral("ville"), ville);
    acteur.inserer(QStringLiteral("adresse"), adresse);
    acteur.inserer(QStringLiteral("telephone"), telephone);
    // Both balances start at an integer 0; creating an actor gives it no money and no credit.
    acteur.inserer(QStringLiteral("wallet_enc"), Valeur(qint64(0)));
    acteur.inserer(QStringLiteral("solde_credits_talvo_enc"), Valeur(qint64(0)));
    acteur.inserer(champStatut, Valeur(actif));
    acteur.inserer(QStringLiteral("boutiques_ids"), Valeur(Liste{}));
    Ecriture e;
    e.chemin = cheminActeur(uid);
    e.champs = std::move(acteur);
    e.transformations.append(
        {champ(QStringLiteral("date_creation")), Transformation::Genre::HeureServeur, {}, {}});
    // The path is the new account's uid; a document already there makes the write fail instead of
    // being replaced.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
    Carte reponse;
    reponse.inserer(QStringLiteral("acteurId"), Valeur(uid));
    return reponse;
}

// Credits the platform credit of a shop or an actor. An administrator creates the credit; an active actor
// credits a shop from its own credit. A shop's recharge pays the recharge commissions. A key
// (cleIdempotence) books the recharge once for the same target, kind and amount.
Valeur crediterCompteTalvo(ContexteFonction& contexte, const Valeur& donnees)
{
    // The arguments and the key's form are checked first, then the caller's right, then the key's
    // record, and the target is read last.
    const ArgumentsFonction arguments(donnees);
    const QString typeCible = arguments.choix(QStringLiteral("typeCible"),
                                              {QStringLiteral("boutique"), QStringLiteral("acteur_reseau")});
    const QString cibleId =
        arguments.identifiant(QStringLiteral("cibleId"), QStringLiteral("Aucune cible indiquée."));
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const std::optional<QString> notes = arguments.texteOptionnel(QStringLiteral("notes"));
    const std::optional<QString> cle = arguments.texteOptionnel(QStringLiteral("cleIdempotence"));
    if (cle && !estUuidV4(*cle))
        throw ErreurFonction(CodeStatut::ArgumentInvalide, QStringLiteral("Clé d'idempotence invalide."));
    const bool admin = contexte.appelant()->estAdministrateur();
    const bool boutique = typeCible == QLatin1String("boutique");
    if (!admin) {
        // An active actor may recharge shops only; credit for another actor goes through
        // transfererCreditTalvoReseau, which requires a direct child.
        acteurActif(contexte);
        if (!boutique)
            throw ErreurFonction(CodeStatut::PermissionRefusee,
                                 QStringLiteral("Un acteur du réseau ne recharge que des boutiques."));
    }
    const QString fonction = QStringLiteral("crediterCompteTalvo");
    // What the key stands for: target, kind and amount. The notes are not part of it, so a repeat
    // with other notes is still the same operation. The same value is used for the lookup here and
    // for the record at the end.
    const Valeur operation(Carte{{QStringLiteral("cibleId"), Valeur(cibleId)},
                                 {QStringLiteral("typeCible"), Valeur(typeCible)},
                                 {QStringLiteral("montant"), valeurMontant(montant)}});
    // A key already recorded returns its stored answer before the target is read or anything is
    // booked. Without a key, each call is a new recharge.
    if (cle) {
        if (std::optional<Valeur> reponse =
                CleIdempotence::reponseEnregistree(contexte, fonction, *cle, operation))
            return *reponse;
    }
    const QString compte = (boutique ? QStringLiteral("boutiques/") : QStringLiteral("reseau/")) + cibleId;
    // Read before the booking, to refuse an unknown target while nothing has moved. The
    // commissions below use the shop's fields from this reading.
    const auto cible = contexte.lire(compte);
    if (!cible)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Cible introuvable."));
    const QString& uid = contexte.appelant()->uid;
    GrandLivre livre(contexte);
    // Only an actor pays for the recharge out of its own credit. For an administrator there is no
    // debit, so the credit is new.
    if (!admin)
        livre.debiter(
            cheminActeur(uid), Solde::CreditTalvo, montant,
            mouvement(QStringLiteral("credit_boutique"), {{QStringLiteral("cible_id"), Valeur(cibleId)}}),
            genererIdDocument(), QStringLiteral("Crédit Talvo insuffisant."));
    // The source is the word "admin" or the actor's uid, so the movement shows whether the credit
    // was created or came from an actor.
    livre.crediter(compte, Solde::CreditTalvo, montant,
                   mouvement(QStringLiteral("recharge"),
                             {{QStringLiteral("source"), Valeur(admin ? QStringLiteral("admin") : uid)},
                              {QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur()}}),
                   genererIdDocument());
    // Paid on shops only, on the full amount of the recharge, and booked through the same
    // GrandLivre as the recharge itself.
    if (boutique)
        verserCommissionsRecharge(contexte, livre, cibleId, cible->champs, montant);
    const Valeur reponse{Carte()};
    // Recorded after the bookings and with the answer, so that a repeat gets back exactly what the
    // first call returned.
    if (cle)
        CleIdempotence::enregistrer(contexte, fonction, *cle, operation, reponse);
    return reponse;
}

// Gives the active caller a referral code once; a caller that has one keeps it.
Valeur genererCodeParrainDealer(ContexteFonction& contexte, const Valeur&)
{
    const Carte acteur = acteurActif(contexte);
    const Valeur& actuel = acteur.valeur(QStringLiteral("code_parrain"));
    // A null or empty code counts as none and gets a new one. The answer is empty in both cases:
    // the code is found on the actor document, not in the reply.
    if (actuel.estTexte() && !actuel.versTexte().isEmpty())
        return Carte();
    Ecriture e;
    e.chemin = cheminActeur(contexte.appelant()->uid);
    e.champs.inserer(QStringLiteral("code_parrain"), tirerCodeParrainUnique(contexte));
    // Limits the write to the code; the actor's balances and status are left alone.
    e.masque = QList<CheminChamp>{champ(QStringLiteral("code_parrain"))};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

} // namespace

// The names callers use are these strings, while the functions themselves are visible in this
// source only. A new function cannot be called until it is registered here.
void enregistrerFonctionsReseau(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("marquerInformationsLuesReseau"), marquerInformationsLuesReseau);
    registre.enregistrer(QStringLiteral("transfererCreditTalvoReseau"), transfererCreditTalvoReseau);
    registre.enregistrer(QStringLiteral("transfererWalletReseau"), transfererWalletReseau);
    registre.enregistrer(QStringLiteral("convertirWalletEnCreditTalvo"), convertirWalletEnCreditTalvo);
    registre.enregistrer(QStringLiteral("demanderRetrait"), demanderRetrait);
    registre.enregistrer(QStringLiteral("validerRejeterRetrait"), validerRejeterRetrait);
    registre.enregistrer(QStringLiteral("creerActeurReseauAvecCompte"), creerActeurReseauAvecCompte);
    registre.enregistrer(QStringLiteral("crediterCompteTalvo"), crediterCompteTalvo);
    registre.enregistrer(QStringLiteral("genererCodeParrainDealer"), genererCodeParrainDealer);
}
