/*
 * Implements the administrators' functions: pending withdrawals, wallet bonuses, shop sponsors,
 * balance corrections, money creation and delegated administrators. Each one checks the caller's
 * right before anything else, then reads its arguments, checks the documents or accounts concerned
 * and makes its changes through the call's context. Money moves go through the ledger, a transfer
 * being a debit followed by a credit. Claims are changed in the account service instead, so that
 * function also registers how to undo its change.
 */
#include "backend/functions/administration/fonctions_administration.h"

#include <algorithm>

#include "backend/auth/compte.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/boutiques_parrainees.h"
#include "backend/functions/reseau/grand_livre.h"
#include "platform/values/identifiant.h"

namespace
{

using Solde = GrandLivre::Solde;

const QString champStatut = QStringLiteral("statut");
const QString champNotes = QStringLiteral("notes");

CheminChamp champ(const QString& nom)
{
    return CheminChamp{{nom}, nom};
}

// The wider of the two rights tests, used for withdrawals, bonuses and sponsors; the other
// functions ask for exigerSupraAdmin. Both dereference the caller without a null test, so they
// need a call made by an identified account.
void exigerOperateur(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée aux administrateurs."));
}

void exigerSupraAdmin(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estSupraAdmin())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Opération réservée au super-administrateur."));
}

// Sets the field and the value alone: the kind and the operator stay at Filtre's defaults, on
// which these queries depend.
Filtre egal(const QString& nom, const QString& valeur)
{
    Filtre f;
    f.champ = champ(nom);
    f.valeur = valeur;
    return f;
}

// Gives the descriptive fields of a ledger movement. The amount is not among them: it is passed
// separately to debiter and crediter.
Carte mouvement(const QString& type, std::initializer_list<std::pair<QString, Valeur>> champs)
{
    Carte m;
    m.inserer(QStringLiteral("type"), Valeur(type));
    for (const auto& [cle, v] : champs)
        m.inserer(cle, v);
    return m;
}

// Every wallet withdrawal awaiting a decision, oldest first, with the account it belongs to.
Valeur listerRetraitsEnAttente(ContexteFonction& contexte, const Valeur&)
{
    exigerOperateur(contexte);
    RequeteStructuree requete;
    requete.collectionId = GrandLivre::collectionMouvements(Solde::Wallet);
    // The movements lie in a subcollection under each account, so the query has to search below
    // the root to cover all the accounts at once.
    requete.descendants = true;
    Filtre et;
    et.genre = Filtre::Genre::Composite;
    et.sousFiltres = {egal(QStringLiteral("type"), QStringLiteral("retrait")),
                      egal(champStatut, QStringLiteral("en_attente"))};
    requete.filtre = et;
    requete.tris = {Tri{champ(QStringLiteral("date")), false}};
    Liste retraits;
    for (const DocumentStocke& d : contexte.executer(requete).documents) {
        const QStringList s = d.chemin.split(QLatin1Char('/'));
        // A search by collection name may also find paths of another shape, which are skipped. In
        // "reseau/a1/<collection>/m7", segment 1 gives the account a1 and segment 3 the movement
        // m7; segment 0 later gives the entity type.
        if (s.size() != 4 || (s[0] != QLatin1String("reseau") && s[0] != QLatin1String("boutiques")))
            continue;
        Carte r;
        r.inserer(QStringLiteral("acteurId"), Valeur(s[1]));
        r.inserer(QStringLiteral("mouvementId"), Valeur(s[3]));
        r.inserer(QStringLiteral("montantEnc"), d.champs.valeur(QStringLiteral("montant_enc")));
        r.inserer(QStringLiteral("typeEntite"),
                  Valeur(s[0] == QLatin1String("boutiques") ? QStringLiteral("boutique")
                                                            : QStringLiteral("reseau")));
        retraits.push_back(Valeur(std::move(r)));
    }
    Carte reponse;
    reponse.inserer(QStringLiteral("retraits"), Valeur(std::move(retraits)));
    return reponse;
}

// A bonus paid from the super-administrator's wallet into an actor's wallet.
Valeur enregistrerBonusSupraAdmin(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerOperateur(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString acteurId =
        arguments.identifiant(QStringLiteral("acteurId"), QStringLiteral("Aucun acteur indiqué."));
    const QString compte = QStringLiteral("reseau/") + acteurId;
    // The actor must exist before the ledger is touched, so that no bonus goes to an account
    // without a document.
    if (!contexte.lire(compte))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Acteur introuvable."));
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const std::optional<QString> notes = arguments.texteOptionnel(champNotes);
    // A missing note becomes a null value, so both movements carry the notes field in either case.
    const Valeur valeurNotes = notes ? Valeur(*notes) : Valeur();
    GrandLivre livre(contexte);
    // The debit comes first: a balance too low is refused with this message before the actor is
    // credited. A bonus of 500 takes 500 from the super-administrator's wallet and adds 500 to the
    // actor's. The debit names the actor in cible_id, as its own account does not tell who
    // received the money.
    livre.debiter(GrandLivre::compteSupraAdmin, Solde::Wallet, montant,
                  mouvement(QStringLiteral("distribution_bonus_wallet"),
                            {{QStringLiteral("cible_id"), Valeur(acteurId)}, {champNotes, valeurNotes}}),
                  genererIdDocument(), QStringLiteral("Solde supra-admin insuffisant."));
    livre.crediter(compte, Solde::Wallet, montant,
                   mouvement(QStringLiteral("bonus_supra_admin"), {{champNotes, valeurNotes}}),
                   genererIdDocument());
    return Carte();
}

// Makes an active dealer the shop's sponsor, replacing any other: the shop moves from the former
// sponsor's list to the new one's.
Valeur modifierParrainBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerOperateur(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString dealerId =
        arguments.identifiant(QStringLiteral("dealerId"), QStringLiteral("Aucun dealer indiqué."));
    const QString chemin = QStringLiteral("boutiques/") + boutiqueId;
    const auto boutique = contexte.lire(chemin);
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    const auto dealer = contexte.lire(QStringLiteral("reseau/") + dealerId);
    // The type must be exactly "dealer", but a missing statut counts as "actif": a dealer document
    // without that field can still sponsor.
    if (!dealer || dealer->champs.valeur(QStringLiteral("type")) != Valeur(QStringLiteral("dealer")) ||
        dealer->champs.valeur(champStatut, Valeur(QStringLiteral("actif"))) !=
            Valeur(QStringLiteral("actif")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce dealer ne peut pas parrainer de boutique."));
    const QString champParrain = QStringLiteral("dealer_parrain_id");
    const Valeur ancien = boutique->champs.valeur(champParrain);
    // Already the sponsor: nothing is written, so repeating the call changes nothing.
    if (ancien == Valeur(dealerId))
        return Carte();
    const QString cheminAncien = QStringLiteral("reseau/") + ancien.versTexte();
    // The former sponsor may be absent, or its document may be gone; then there is no list to take
    // the shop from. Moving b1 from d1 to d2 removes b1 from d1's list, adds it to d2's, then sets
    // the shop's field to d2. The three changes belong together: the lists and the field must name
    // the same sponsor.
    if (ancien.estTexte() && contexte.lire(cheminAncien))
        retirerBoutiqueParrainee(contexte, cheminAncien, boutiqueId);
    inscrireBoutiqueParrainee(contexte, dealer->chemin, boutiqueId);
    Ecriture e;
    e.chemin = chemin;
    e.champs.inserer(champParrain, Valeur(dealerId));
    // The mask names this one field, so the rest of the shop document is left as it is.
    e.masque = QList<CheminChamp>{champ(champParrain)};
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
    return Carte();
}

// Takes an amount back from a shop's or an actor's balance into the super-administrator's same balance.
Valeur retirerCorrectifAdmin(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString cibleId =
        arguments.identifiant(QStringLiteral("cibleId"), QStringLiteral("Aucune cible indiquée."));
    const QString typeCible = arguments.choix(QStringLiteral("typeCible"),
                                              {QStringLiteral("boutique"), QStringLiteral("acteur_reseau")});
    // The two accepted texts are listed in the call, so anything other than "wallet" means the
    // Talvo credits.
    const Solde solde = arguments.choix(QStringLiteral("typeSolde"),
                                        {QStringLiteral("wallet"), QStringLiteral("credits_talvo")}) ==
                                QLatin1String("wallet")
                            ? Solde::Wallet
                            : Solde::CreditTalvo;
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    // Trimmed before the test: a note made of spaces is refused like an empty one, and the trimmed
    // text is what the movements keep.
    const QString notes = arguments.texte(champNotes).trimmed();
    if (notes.isEmpty())
        refuserArgument(QStringLiteral("Une note explicative est obligatoire."));
    // The target type picks the root collection: "boutique" with id b1 gives "boutiques/b1",
    // "acteur_reseau" with id a1 gives "reseau/a1".
    const QString compte =
        (typeCible == QLatin1String("boutique") ? QStringLiteral("boutiques/") : QStringLiteral("reseau/")) +
        cibleId;
    if (!contexte.lire(compte))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Cible introuvable."));
    const Valeur operateur(contexte.appelant()->uid);
    GrandLivre livre(contexte);
    // Both sides use the same kind of balance, so the correction moves money without changing the
    // total: taking 300 from a shop that holds 1000 leaves 700 there and adds 300 to the
    // super-administrator. The debit comes first, so a balance too low stops the correction. Both
    // movements keep the note and the operator's uid, and the credit also keeps the target's id.
    livre.debiter(compte, solde, montant,
                  mouvement(QStringLiteral("retrait_correctif"),
                            {{champNotes, Valeur(notes)}, {QStringLiteral("operateur_uid"), operateur}}),
                  genererIdDocument(), QStringLiteral("Solde insuffisant pour ce retrait."));
    livre.crediter(
        GrandLivre::compteSupraAdmin, solde, montant,
        mouvement(QStringLiteral("retrait_correctif"), {{QStringLiteral("cible_id"), Valeur(cibleId)},
                                                        {champNotes, Valeur(notes)},
                                                        {QStringLiteral("operateur_uid"), operateur}}),
        genererIdDocument());
    return Carte();
}

// Money the platform really received, recorded on one of the super-administrator's balances.
Valeur creerMonnaiePlateforme(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const QString notes = arguments.texte(champNotes).trimmed();
    if (notes.isEmpty())
        refuserArgument(QStringLiteral("Une note est obligatoire."));
    const Solde solde = arguments.choix(QStringLiteral("soldeConcerne"),
                                        {QStringLiteral("credits_talvo"), QStringLiteral("wallet")}) ==
                                QLatin1String("wallet")
                            ? Solde::Wallet
                            : Solde::CreditTalvo;
    // A credit with no matching debit: unlike the transfers above, this raises the total held in
    // the ledger. The mandatory note and the operator's uid are what explains the entry
    // afterwards.
    GrandLivre(contexte).crediter(
        GrandLivre::compteSupraAdmin, solde, montant,
        mouvement(QStringLiteral("creation_monnaie"),
                  {{champNotes, Valeur(notes)},
                   {QStringLiteral("operateur_uid"), Valeur(contexte.appelant()->uid)}}),
        genererIdDocument());
    return Carte();
}

// The claim must be the boolean true; a missing claim or a false one means no right.
bool estAdminDelegue(const Compte& compte)
{
    return compte.revendications.valeur(QStringLiteral("admin_delegue")) == Valeur(true);
}

// Gives null rather than an empty text for an account without an e-mail.
Valeur emailOuNul(const Compte& compte)
{
    return compte.email.isEmpty() ? Valeur() : Valeur(compte.email);
}

// Every account holding the delegated-administrator right, by e-mail.
Valeur listerAdminsDelegues(ContexteFonction& contexte, const Valeur&)
{
    exigerSupraAdmin(contexte);
    QList<Compte> admins;
    // The right is a claim inside the account, so all the accounts are read and filtered here.
    for (const Compte& c : contexte.comptes().comptes())
        if (estAdminDelegue(c))
            admins.append(c);
    // The uid settles equal e-mails, which keeps the order the same from one call to the next.
    // Accounts without an e-mail come first, as the empty text sorts before any other.
    std::sort(admins.begin(), admins.end(), [](const Compte& a, const Compte& b) {
        return a.email == b.email ? a.uid < b.uid : a.email < b.email;
    });
    Liste liste;
    for (const Compte& c : admins)
        liste.push_back(
            Valeur(Carte{{QStringLiteral("uid"), Valeur(c.uid)}, {QStringLiteral("email"), emailOuNul(c)}}));
    return Carte{{QStringLiteral("admins"), Valeur(std::move(liste))}};
}

// The account of an e-mail, trimmed and compared without case.
Valeur rechercherUtilisateurParEmail(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString email = arguments.texte(QStringLiteral("email")).trimmed();
    // An empty e-mail is not looked up: it ends in the same "not found" error as an unknown one,
    // and cannot match an account that has no e-mail.
    const std::optional<Compte> compte =
        email.isEmpty() ? std::nullopt : contexte.comptes().compteParEmail(email);
    if (!compte)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Utilisateur introuvable."));
    return Carte{{QStringLiteral("uid"), Valeur(compte->uid)},
                 {QStringLiteral("email"), emailOuNul(*compte)},
                 {QStringLiteral("adminDelegueActuel"), Valeur(estAdminDelegue(*compte))}};
}

// Grants or withdraws the admin_delegue claim. The claim is the account's: it enters the account's ID
// token at its next sign-in or token refresh, not the tokens already issued.
Valeur definirAdminDelegue(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerSupraAdmin(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString uid = arguments.texte(QStringLiteral("uid"));
    const bool valeur = arguments.booleen(QStringLiteral("valeur"));
    ServiceComptes& comptes = contexte.comptes();
    const std::optional<Compte> compte = comptes.compte(uid);
    if (!compte)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Utilisateur introuvable."));
    // Callers cannot change their own account, nor that of a super-administrator, whether to grant
    // or to withdraw.
    if (uid == contexte.appelant()->uid ||
        compte->revendications.valeur(QStringLiteral("supra_admin")) == Valeur(true))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce compte ne peut pas être modifié."));
    // The right is already as asked: no claims are written and no undo is registered.
    if (estAdminDelegue(*compte) == valeur)
        return Carte();
    // Starts from a copy of the current claims, because definirRevendications is given the whole
    // map: the account's other claims must be in it. Withdrawing removes the key instead of
    // storing false.
    Carte revendications = compte->revendications;
    if (valeur)
        revendications.inserer(QStringLiteral("admin_delegue"), Valeur(true));
    else
        revendications.retirer(QStringLiteral("admin_delegue"));
    comptes.definirRevendications(uid, revendications);
    const Carte avant = compte->revendications;
    // The account service is changed at once, outside the writes held by the context. If the call
    // is not committed, this puts the former claims back. The uid and the claims are captured by
    // value because the function's locals are gone by then; the account service is captured by
    // reference and must outlive the call.
    contexte.siNonValide([&comptes, uid, avant] { comptes.definirRevendications(uid, avant); });
    return Carte();
}

} // namespace

// The texts are the names under which the registry finds the functions, so a caller depends on
// their exact spelling. No access level is given here: the registry's default applies, and the
// finer rights are tested inside each function.
void enregistrerFonctionsAdministration(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("listerRetraitsEnAttente"), listerRetraitsEnAttente);
    registre.enregistrer(QStringLiteral("enregistrerBonusSupraAdmin"), enregistrerBonusSupraAdmin);
    registre.enregistrer(QStringLiteral("modifierParrainBoutique"), modifierParrainBoutique);
    registre.enregistrer(QStringLiteral("retirerCorrectifAdmin"), retirerCorrectifAdmin);
    registre.enregistrer(QStringLiteral("creerMonnaiePlateforme"), creerMonnaiePlateforme);
    registre.enregistrer(QStringLiteral("listerAdminsDelegues"), listerAdminsDelegues);
    registre.enregistrer(QStringLiteral("rechercherUtilisateurParEmail"), rechercherUtilisateurParEmail);
    registre.enregistrer(QStringLiteral("definirAdminDelegue"), definirAdminDelegue);
}
