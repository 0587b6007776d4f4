/*
 * Serves the operators' actions on the network: listing pending withdrawals, paying bonuses,
 * changing a shop's sponsor and taking money back. Each handler checks the caller's rank before it
 * touches the store, then validates its arguments and reads the documents concerned. Money moves
 * through GrandLivre as a debit followed by a credit, both inside the transaction the registry
 * opens around the function, so one side cannot be committed without the other.
 */
#include "backend/functions/fonctions_administration.h"

#include "backend/auth/identite.h"
#include "backend/functions/arguments_fonction.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"
#include "backend/functions/grand_livre.h"
#include "backend/functions/registre_fonctions.h"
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

void exigerOperateur(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Action réservée aux administrateurs."));
}

// A stricter gate than exigerOperateur: being an operator is not enough.
void exigerSupraAdmin(ContexteFonction& contexte)
{
    if (!contexte.appelant()->estSupraAdmin())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Opération réservée au super-administrateur."));
}

Filtre egal(const QString& nom, const QString& valeur)
{
    Filtre f;
    f.champ = champ(nom);
    f.valeur = valeur;
    return f;
}

// Builds the descriptive part of a ledger movement; the amount and the id are handed to the ledger
// separately.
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
    // Searches the movement collections beneath every account at once, instead of under a single
    // parent.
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
        // The owner is read from the path: in reseau/A/{collection}/M, segment 1 is the account A
        // and segment 3 the movement M. Paths of another depth or root are left out of the answer.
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
    // The actor must exist before any money moves, since the ledger is given only a path.
    if (!contexte.lire(compte))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Acteur introuvable."));
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    const std::optional<QString> notes = arguments.texteOptionnel(champNotes);
    // A missing note is recorded as an explicit null, so both movements carry the key either way.
    const Valeur valeurNotes = notes ? Valeur(*notes) : Valeur();
    GrandLivre livre(contexte);
    // The debit comes first, with the message to use when the balance falls short. Each movement
    // has its own id, and cible_id on the debit tells whom the bonus went to.
    livre.debiter(GrandLivre::compteSupraAdmin, Solde::Wallet, montant,
                  mouvement(QStringLiteral("distribution_bonus_wallet"),
                            {{QStringLiteral("cible_id"), Valeur(acteurId)}, {champNotes, valeurNotes}}),
                  genererIdDocument(), QStringLiteral("Solde supra-admin insuffisant."));
    livre.crediter(compte, Solde::Wallet, montant,
                   mouvement(QStringLiteral("bonus_supra_admin"), {{champNotes, valeurNotes}}),
                   genererIdDocument());
    return Carte();
}

// Makes an active dealer the shop's sponsor, replacing any other.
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
    // A dealer document without a status counts as active; a missing document, another type or
    // another status is refused.
    if (!dealer || dealer->champs.valeur(QStringLiteral("type")) != Valeur(QStringLiteral("dealer")) ||
        dealer->champs.valeur(champStatut, Valeur(QStringLiteral("actif"))) !=
            Valeur(QStringLiteral("actif")))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce dealer ne peut pas parrainer de boutique."));
    const QString champParrain = QStringLiteral("dealer_parrain_id");
    // Naming the sponsor already in place succeeds without a write, so the call can be repeated.
    if (boutique->champs.valeur(champParrain) == Valeur(dealerId))
        return Carte();
    Ecriture e;
    e.chemin = chemin;
    e.champs.inserer(champParrain, Valeur(dealerId));
    // The mask limits the write to the sponsor field; the rest of the shop's document is not part
    // of it.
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
    // Of the two choices offered, anything but "wallet" selects the CreditTalvo balance. The same
    // value serves the debit and the credit below, so an amount cannot change from one kind of
    // balance to the other.
    const Solde solde = arguments.choix(QStringLiteral("typeSolde"),
                                        {QStringLiteral("wallet"), QStringLiteral("credits_talvo")}) ==
                                QLatin1String("wallet")
                            ? Solde::Wallet
                            : Solde::CreditTalvo;
    const Centimes montant = montantArgument(donnees.carte().valeur(QStringLiteral("montant")));
    // Trimming first means a note made only of spaces is refused as empty.
    const QString notes = arguments.texte(champNotes).trimmed();
    if (notes.isEmpty())
        refuserArgument(QStringLiteral("Une note explicative est obligatoire."));
    // The same id could exist under both roots, so typeCible decides which account is debited.
    const QString compte =
        (typeCible == QLatin1String("boutique") ? QStringLiteral("boutiques/") : QStringLiteral("reseau/")) +
        cibleId;
    if (!contexte.lire(compte))
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Cible introuvable."));
    const Valeur operateur(contexte.appelant()->uid);
    GrandLivre livre(contexte);
    // Both movements keep the note and the operator's uid as a trace. Only the credit needs
    // cible_id, because the debit is made on the target's own account.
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

} // namespace

void enregistrerFonctionsAdministration(RegistreFonctions& registre)
{
    // These registrations keep the default access, so a signed-in caller is guaranteed and the
    // rank checks can dereference contexte.appelant(). The rank itself is checked inside each
    // handler, not by the registry.
    registre.enregistrer(QStringLiteral("listerRetraitsEnAttente"), listerRetraitsEnAttente);
    registre.enregistrer(QStringLiteral("enregistrerBonusSupraAdmin"), enregistrerBonusSupraAdmin);
    registre.enregistrer(QStringLiteral("modifierParrainBoutique"), modifierParrainBoutique);
    registre.enregistrer(QStringLiteral("retirerCorrectifAdmin"), retirerCorrectifAdmin);
}
