/*
 * Lets a dealer run collaborators who hand out the dealer's credit to shops, each within an
 * envelope. Three of the registered functions serve the active dealer, who creates collaborators,
 * switches their status and sets their envelope; the fourth serves the collaborator, who spends
 * it. All of them work on the collaborator's document, where the envelope is a limit and not
 * money: the money itself moves from the dealer's account to the shop's through the ledger. Rights
 * and arguments are checked before anything is written, and a refusal is thrown. Creation and
 * envelope changes add a history line, while a distribution leaves a document named after its key.
 */
#include "backend/functions/reseau/fonctions_collaborateurs_dealer.h"

#include <cmath>

#include "backend/auth/erreur_comptes.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_reseau.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/functions/reseau/commissions_recharge.h"
#include "backend/functions/reseau/grand_livre.h"
#include "platform/economie/regles_collaborateur_dealer.h"
#include "platform/values/identifiant.h"
#include "platform/values/texte_nombre.h"

namespace
{

using Solde = GrandLivre::Solde;

const QString actif = QStringLiteral("actif");
const QString champStatut = QStringLiteral("statut");
// What the collaborator may still distribute: a distribution lowers it, the dealer sets or raises
// it.
const QString champEnveloppe = QStringLiteral("enveloppe_restante_enc");
const QString champDealer = QStringLiteral("dealer_id");
// Envelopes stay within the ledger's range of units.
constexpr qint64 enveloppeMaximum = 1'000'000'000'000'000;

QString cheminCollaborateur(const QString& id)
{
    return QStringLiteral("collaborateurs_dealer/") + id;
}

CheminChamp champ(const QString& nom)
{
    // The path has a single segment, so the name must be that of a top-level field.
    return CheminChamp{{nom}, nom};
}

Transformation heureServeur(const QString& nom)
{
    return {champ(nom), Transformation::Genre::HeureServeur, {}, {}};
}

bool estActif(const Carte& document)
{
    // A document without a statut counts as active; a value other than "actif" does not.
    return document.valeur(champStatut, Valeur(actif)) == Valeur(actif);
}

// A stored whole amount: an integer as it is, a real rounded, anything else 0.
qint64 entierStocke(const Valeur& v)
{
    if (v.estEntier())
        return v.versEntier();
    // The bound is tested before the cast because converting a double outside qint64's range is
    // undefined. 2500.6 gives 2501; a text or a missing field gives 0, so such an envelope reads
    // as empty.
    if (v.estReel() && std::isfinite(v.versReel()) && std::fabs(v.versReel()) < double(enveloppeMaximum))
        return static_cast<qint64>(std::round(v.versReel()));
    return 0;
}

// The caller as an active dealer: reseau/{uid} active, statut_cycle_vie "dealer" or absent.
void exigerDealerActif(ContexteFonction& contexte)
{
    const auto acteur = contexte.lire(QStringLiteral("reseau/") + contexte.appelant()->uid);
    // A missing actor also yields a null cycle, which the test below would accept as "absent";
    // that is why the actor's existence is tested on its own.
    const Valeur cycle = acteur ? acteur->champs.valeur(QStringLiteral("statut_cycle_vie")) : Valeur();
    if (!acteur || !estActif(acteur->champs) ||
        !(cycle.estNul() || cycle == Valeur(QStringLiteral("dealer"))))
        throw ErreurFonction(CodeStatut::PermissionRefusee, QStringLiteral("Réservé aux dealers actifs."));
}

// The caller's collaborator named by collaborateurId, with its document.
std::pair<QString, Carte> collaborateurDuDealer(ContexteFonction& contexte,
                                                const ArgumentsFonction& arguments)
{
    const QString id = arguments.identifiant(QStringLiteral("collaborateurId"),
                                             QStringLiteral("Aucun collaborateur indiqué."));
    // A missing document and another dealer's collaborator get the same refusal, so the answer
    // does not tell which ids exist. The fields returned are those read here, before the calling
    // function changes them.
    const auto document = contexte.lire(cheminCollaborateur(id));
    if (!document || document->champs.valeur(champDealer) != Valeur(contexte.appelant()->uid))
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Ce collaborateur ne vous est pas rattaché."));
    return {id, document->champs};
}

qint64
entierRequis(const ArgumentsFonction& arguments, const QString& cle, qint64 minimum, const QString& refus)
{
    // The minimum is accepted and the maximum is not. The last line can dereference n only because
    // refuserArgument does not return.
    const std::optional<qint64> n = arguments.entierOptionnel(cle);
    if (!n || *n < minimum || *n >= enveloppeMaximum)
        refuserArgument(refus);
    return *n;
}

void ecrireLigneHistorique(ContexteFonction& contexte,
                           const QString& collaborateurId,
                           const QString& type,
                           std::optional<qint64> ancienne,
                           qint64 nouvelle)
{
    Ecriture e;
    e.chemin =
        cheminCollaborateur(collaborateurId) + QStringLiteral("/historique_enveloppe/") + genererIdDocument();
    e.champs.inserer(QStringLiteral("type"), Valeur(type));
    // At creation there is no former value, and the field is left out rather than stored as 0,
    // which would read as a real earlier envelope.
    if (ancienne)
        e.champs.inserer(QStringLiteral("ancienne_valeur_enc"), Valeur(*ancienne));
    e.champs.inserer(QStringLiteral("nouvelle_valeur_enc"), Valeur(nouvelle));
    e.champs.inserer(champDealer, Valeur(contexte.appelant()->uid));
    e.transformations.append(heureServeur(QStringLiteral("date")));
    // A history line is only ever added: if the generated id were already taken, the write would
    // fail instead of replacing the older line.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
}

// Changes the given fields of an existing collaborator document.
void mettreAJourCollaborateur(ContexteFonction& contexte,
                              const QString& id,
                              Carte champs,
                              const QList<Transformation>& transformations = {})
{
    Ecriture e;
    e.chemin = cheminCollaborateur(id);
    // The mask names just the keys given, so the document's other fields stay as they are. It has
    // to be built before champs is moved into the write.
    QList<CheminChamp> masque;
    for (const auto& [cle, v] : champs)
        masque.append(champ(cle));
    e.champs = std::move(champs);
    e.masque = std::move(masque);
    e.transformations = transformations;
    // Without this condition, a collaborator deleted in the meantime would come back as a document
    // holding only these few fields.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
}

// Creates the sign-in account, then the collaborator's document under the account's uid. The
// account has to come first because its uid names the document, and every argument is checked
// before it so that a refused call leaves no account behind.
Valeur creerCollaborateurDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerDealerActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString nom = arguments.texte(QStringLiteral("nom")).trimmed();
    if (!ReglesCollaborateurDealer::nomValide(nom))
        refuserArgument(QStringLiteral("Le nom doit contenir de 1 à 100 caractères."));
    const QString email = arguments.texte(QStringLiteral("email")).trimmed();
    if (!ReglesCollaborateurDealer::emailValide(email))
        refuserArgument(QStringLiteral("Adresse e-mail invalide."));
    // Unlike the name and the e-mail, the password is not trimmed: spaces at its ends are part of
    // it.
    const QString motDePasse = arguments.texte(QStringLiteral("motDePasse"));
    if (!ReglesCollaborateurDealer::motDePasseValide(motDePasse))
        refuserArgument(QStringLiteral("Le mot de passe doit contenir de 6 à 128 caractères."));
    const QString telephone =
        arguments.texteOptionnel(QStringLiteral("telephone")).value_or(QString()).trimmed();
    // 0 is allowed: the collaborator then exists but can distribute nothing until the dealer
    // raises the envelope.
    const qint64 enveloppe =
        entierRequis(arguments, QStringLiteral("enveloppeInitiale"), 0,
                     QStringLiteral("L'enveloppe initiale doit être un nombre entier positif ou nul."));
    if (!arguments.booleen(QStringLiteral("rgpdInforme")))
        refuserArgument(
            QStringLiteral("Informez le collaborateur du traitement de ses données personnelles."));

    Compte compte;
    try {
        compte = contexte.comptes().creerCompte(email, motDePasse, nom);
    } catch (const ErreurComptes& e) {
        // An address already in use gets its own status, so the client can tell it from a
        // malformed argument. INVALID_EMAIL is still handled, as the account service may refuse an
        // address that the local rule accepted.
        if (e.code() == QLatin1String("EMAIL_EXISTS"))
            throw ErreurFonction(CodeStatut::DejaExistant,
                                 QStringLiteral("Cette adresse e-mail a déjà un compte TALVO."));
        refuserArgument(e.code() == QLatin1String("INVALID_EMAIL")
                            ? QStringLiteral("Adresse e-mail invalide.")
                            : QStringLiteral("Compte impossible à créer."));
    }
    ServiceComptes& comptes = contexte.comptes();
    const QString uid = compte.uid;
    // The account is not one of the context's document writes, so it needs its own undo when the
    // function is not committed. It is registered before the claims are set, so that a failure
    // there is covered too. The lambda copies uid but refers to the account service, which must
    // still exist when it runs.
    contexte.siNonValide([&comptes, uid] { comptes.supprimerCompte(uid); });
    comptes.definirRevendications(uid, Carte{{QStringLiteral("collaborateur_dealer"), Valeur(true)}});

    Ecriture e;
    e.chemin = cheminCollaborateur(uid);
    e.champs.inserer(QStringLiteral("nom"), Valeur(nom));
    // Taken from the created account and not from the argument, so the document shows the address
    // as the account holds it.
    e.champs.inserer(QStringLiteral("email"), Valeur(compte.email));
    // An omitted phone number and a blank one are both stored as null.
    e.champs.inserer(QStringLiteral("telephone"), telephone.isEmpty() ? Valeur() : Valeur(telephone));
    e.champs.inserer(champStatut, Valeur(actif));
    e.champs.inserer(champEnveloppe, Valeur(enveloppe));
    e.champs.inserer(QStringLiteral("total_distribue_enc"), Valeur(qint64(0)));
    e.champs.inserer(QStringLiteral("nb_operations"), Valeur(qint64(0)));
    e.champs.inserer(champDealer, Valeur(contexte.appelant()->uid));
    e.transformations.append(heureServeur(QStringLiteral("date_creation")));
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
    ecrireLigneHistorique(contexte, uid, QStringLiteral("creation"), std::nullopt, enveloppe);
    return Carte{{QStringLiteral("collaborateurId"), Valeur(uid)}};
}

// Only statut is written: the envelope and the totals survive a suspension and are found again on
// reactivation. Setting the status the collaborator already has is accepted.
Valeur changerStatutCollaborateurDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerDealerActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const auto [id, document] = collaborateurDuDealer(contexte, arguments);
    const QString statut = arguments.choix(champStatut, {actif, QStringLiteral("inactif")});
    mettreAJourCollaborateur(contexte, id, Carte{{champStatut, Valeur(statut)}});
    return Carte{{champStatut, Valeur(statut)}};
}

// The envelope is a ceiling on what the collaborator may distribute: the dealer's credit is not touched.
Valeur modifierEnveloppeCollaborateurDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerDealerActif(contexte);
    const ArgumentsFonction arguments(donnees);
    const auto [id, document] = collaborateurDuDealer(contexte, arguments);
    const bool ajouter =
        arguments.choix(QStringLiteral("mode"), {QStringLiteral("fixer"), QStringLiteral("ajouter")}) ==
        QLatin1String("ajouter");
    // Adding 0 would change nothing and is refused, whereas setting the envelope to 0 is a valid
    // way to empty it.
    const qint64 montant = entierRequis(arguments, QStringLiteral("montant"), ajouter ? 1 : 0,
                                        QStringLiteral("Montant invalide."));
    const qint64 ancienne = entierStocke(document.valeur(champEnveloppe));
    // With 5000 left and an amount of 2000, "ajouter" gives 7000 and "fixer" gives 2000. The
    // result is checked again because two acceptable amounts can pass the limit together: 600 and
    // 500 trillion make 1100 trillion, which is refused.
    const qint64 nouvelle = ajouter ? ancienne + montant : montant;
    if (nouvelle >= enveloppeMaximum)
        refuserArgument(QStringLiteral("Montant invalide."));
    mettreAJourCollaborateur(contexte, id, Carte{{champEnveloppe, Valeur(nouvelle)}});
    ecrireLigneHistorique(contexte, id, ajouter ? QStringLiteral("ajout") : QStringLiteral("remise_a_valeur"),
                          ancienne, nouvelle);
    return Carte{{QStringLiteral("enveloppeRestante"), Valeur(nouvelle)}};
}

// The key becomes the last segment of a document path, so it may hold no separator. The ranges are
// spelled out because QChar's own letter test would also accept accented and non-Latin letters.
bool estCleDistribution(const QString& cle)
{
    if (cle.size() != 32)
        return false;
    for (const QChar c : cle) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

// The dealer's credit to a shop, from the caller's envelope, once per key.
Valeur distribuerCreditCollaborateurDealer(ContexteFonction& contexte, const Valeur& donnees)
{
    const std::optional<Carte> collaborateur = collaborateurDealerActif(contexte);
    if (!collaborateur)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Accès suspendu : contactez votre dealer."));
    // A reference into the optional above, which must therefore live until the end of the
    // function.
    const Carte& moi = *collaborateur;
    const Identite& appelant = *contexte.appelant();

    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const qint64 montant =
        entierRequis(arguments, QStringLiteral("montant"), 1, QStringLiteral("Montant invalide."));
    const QString cle = arguments.texte(QStringLiteral("cleIdempotence"));
    if (!estCleDistribution(cle))
        refuserArgument(QStringLiteral("Clé d'idempotence invalide."));
    // Read before the key is looked up, because the answer to a repeat also carries the remaining
    // envelope.
    const qint64 enveloppe = entierStocke(moi.valeur(champEnveloppe));

    // A repeat of the same key is answered before any check that the first run changed.
    const QString cheminCle = cheminCollaborateur(appelant.uid) + QStringLiteral("/distributions/") + cle;
    // The same key with the same shop and amount is a retry and moves no money; with another shop
    // or amount it is refused. A retry reports the envelope as it stands now: if the first run
    // left 7000 and a later distribution brought it to 5000, the retry answers 5000.
    if (const auto deja = contexte.lire(cheminCle)) {
        if (deja->champs.valeur(QStringLiteral("boutique_id")) != Valeur(boutiqueId) ||
            deja->champs.valeur(QStringLiteral("montant")) != Valeur(montant))
            throw ErreurFonction(CodeStatut::DejaExistant,
                                 QStringLiteral("Cette opération a déjà été traitée avec d'autres valeurs."));
        return Carte{{QStringLiteral("enveloppeRestante"), Valeur(enveloppe)},
                     {QStringLiteral("dejaTraite"), Valeur(true)}};
    }

    // The dealer is read at each distribution, so suspending a dealer stops its collaborators
    // without touching their documents. The text test keeps an absent dealer_id from producing the
    // path "reseau/" with no id.
    const Valeur dealerId = moi.valeur(champDealer);
    const auto dealer = dealerId.estTexte() && !dealerId.versTexte().isEmpty()
                            ? contexte.lire(QStringLiteral("reseau/") + dealerId.versTexte())
                            : std::nullopt;
    if (!dealer || !estActif(dealer->champs))
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Votre dealer n'est plus actif : distribution impossible."));
    const auto boutique = contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
    if (!boutique)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Boutique introuvable."));
    // The whole envelope may be spent: 5000 out of 5000 passes and leaves 0. This limit is
    // separate from the dealer's balance, which the debit below deals with.
    if (montant > enveloppe)
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Montant supérieur à votre enveloppe restante (%1).").arg(texteNombre(enveloppe)));

    // The ledger counts in Centimes, while the envelope and the totals stay in the unit of the
    // argument; the two must not be mixed below.
    const Centimes centimes = montantArgument(Valeur(montant));
    // One ledger serves the debit, the credit and the commissions. The dealer debited here may
    // also be a sponsor of the shop, in which case the same account is moved twice in this run.
    GrandLivre livre(contexte);
    Carte debit{{QStringLiteral("type"), Valeur(QStringLiteral("distribution_collaborateur"))},
                {QStringLiteral("collaborateur_id"), Valeur(appelant.uid)},
                {QStringLiteral("boutique_id"), Valeur(boutiqueId)}};
    livre.debiter(QStringLiteral("reseau/") + dealerId.versTexte(), Solde::CreditTalvo, centimes,
                  std::move(debit), genererIdDocument(),
                  QStringLiteral("Le solde de votre dealer est insuffisant pour cette distribution."));
    Carte recharge{{QStringLiteral("type"), Valeur(QStringLiteral("recharge"))},
                   {QStringLiteral("source"), Valeur(appelant.uid)}};
    livre.crediter(QStringLiteral("boutiques/") + boutiqueId, Solde::CreditTalvo, centimes,
                   std::move(recharge), genererIdDocument());
    // Commissions come on top of the transfer: for 10000 the dealer is debited 10000 and the shop
    // credited 10000, and a sponsor at 2 % receives 200 in its wallet without either figure
    // changing.
    verserCommissionsRecharge(contexte, livre, boutiqueId, boutique->champs, centimes);

    // Cannot be negative, since an amount above the envelope was refused earlier.
    const qint64 reste = enveloppe - montant;
    // The new envelope and totals are absolute values worked out from the document read at the
    // start, not increments, so they hold only if that document is still current when the writes
    // are committed.
    mettreAJourCollaborateur(
        contexte, appelant.uid,
        Carte{{champEnveloppe, Valeur(reste)},
              {QStringLiteral("total_distribue_enc"),
               Valeur(entierStocke(moi.valeur(QStringLiteral("total_distribue_enc"))) + montant)},
              {QStringLiteral("nb_operations"),
               Valeur(entierStocke(moi.valeur(QStringLiteral("nb_operations"))) + 1)}},
        {heureServeur(QStringLiteral("derniere_distribution"))});
    const Carte reponse{{QStringLiteral("enveloppeRestante"), Valeur(reste)},
                        {QStringLiteral("dejaTraite"), Valeur(false)}};
    // The key's document goes out with the same context as the money movements. Two simultaneous
    // calls may both find the key absent, but only one can create it, as the condition makes the
    // other's write fail. The shop and the amount are kept because a later repeat is compared with
    // them.
    Ecriture e;
    e.chemin = cheminCle;
    e.champs = Carte{{QStringLiteral("boutique_id"), Valeur(boutiqueId)},
                     {QStringLiteral("montant"), Valeur(montant)},
                     {QStringLiteral("reponse"), Valeur(reponse)}};
    e.transformations.append(heureServeur(QStringLiteral("date")));
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
    return reponse;
}

} // namespace

// The strings are the names the functions are called by, so changing one breaks its callers even
// if the C++ function keeps its name.
void enregistrerFonctionsCollaborateursDealer(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("creerCollaborateurDealer"), creerCollaborateurDealer);
    registre.enregistrer(QStringLiteral("changerStatutCollaborateurDealer"),
                         changerStatutCollaborateurDealer);
    registre.enregistrer(QStringLiteral("modifierEnveloppeCollaborateurDealer"),
                         modifierEnveloppeCollaborateurDealer);
    registre.enregistrer(QStringLiteral("distribuerCreditCollaborateurDealer"),
                         distribuerCreditCollaborateurDealer);
}
