/*
 * Adds people to shops, by one of two routes chosen from the e-mail: an address without an account
 * gets an account and active employee records at once, while an account already employed somewhere
 * gets an invitation to answer. An invitation is held in two places: its own document carries the
 * status, and a short entry sits in invitations_en_attente on the invitee's employee records.
 * Accepting, refusing or cancelling has to update both, after checking that the invitation is
 * still open. Expiry is not stored as a status but worked out at each reading from expire_le and
 * the context's clock.
 */
#include "backend/functions/boutique/fonctions_invitations_collaborateurs.h"

#include <algorithm>

#include "backend/auth/compte.h"
#include "backend/auth/erreur_comptes.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/droits_boutique.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/identifiant.h"

namespace
{

const QString collection = QStringLiteral("invitations_collaborateurs");
const QString enAttente = QStringLiteral("en_attente");
const QString champEnAttente = QStringLiteral("invitations_en_attente");
// 7 * 24 * 3600 = 604800 seconds, added to the creation time to give expire_le.
constexpr qint64 dureeValiditeSecondes = 7 * 24 * 3600;
// Caps the answer, not the query: the whole set is read and sorted first, so the rows kept are the
// most recent ones.
constexpr qsizetype invitationsListees = 50;

// The path has a single segment, so this suits top-level fields only.
CheminChamp champ(const QString& nom)
{
    return {{nom}, nom};
}

QString cheminInvitation(const QString& id)
{
    return collection + QLatin1Char('/') + id;
}

// The account's uid is the record's id, so an account has at most one record in a shop, and the
// shop can be read back from the path by boutiqueDe.
QString cheminEmploye(const QString& boutiqueId, const QString& uid)
{
    return QStringLiteral("boutiques/%1/employes/%2").arg(boutiqueId, uid);
}

// The shop of a path boutiques/{id}/employes/{uid}.
QString boutiqueDe(const QString& cheminEmploye)
{
    // Segments count from 0: in boutiques/b1/employes/u9, segment 1 is b1.
    return cheminEmploye.section(QLatin1Char('/'), 1, 1);
}

QString texte(const Carte& c, const QString& cle)
{
    const Valeur& v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// An absent argument becomes an explicit null in the stored record, while an empty string given by
// the caller stays an empty string.
Valeur texteOuNul(const std::optional<QString>& t)
{
    return t ? Valeur(*t) : Valeur();
}

// For answers to the client: a null such as repondu_le before a reply stays null.
Valeur rfc3339OuNul(const Valeur& v)
{
    return v.estHorodatage() ? Valeur(v.versHorodatage().versRfc3339()) : Valeur();
}

// The stored status, "expiree" for a pending invitation whose expiry is not after now.
QString statutEffectif(const Carte& invitation, const Horodatage& maintenant)
{
    const QString statut = texte(invitation, QStringLiteral("statut"));
    const Valeur& expire = invitation.valeur(QStringLiteral("expire_le"));
    // A pending invitation without a usable expire_le counts as expired, so it cannot stay open
    // for ever. The other statuses pass through whatever the date: one accepted on day 2 still
    // reads "acceptee" on day 10.
    if (statut == enAttente && (!expire.estHorodatage() || expire.versHorodatage() <= maintenant))
        return QStringLiteral("expiree");
    return statut;
}

// Throws PERMISSION_DENIED with the message unless the caller manages the shop's collaborators.
void exigerGestion(ContexteFonction& contexte, const QString& boutiqueId, const QString& message)
{
    // The constructor stands inside the try along with exiger, so a refusal from either one
    // reaches the caller with the message of the operation being attempted.
    try {
        const DroitsBoutique droits(contexte, boutiqueId);
        droits.exiger(QStringLiteral("administration_boutique"), QStringLiteral("gerer_employes_permissions"),
                      message);
    } catch (const ErreurFonction& e) {
        if (e.statut() == CodeStatut::PermissionRefusee)
            throw ErreurFonction(CodeStatut::PermissionRefusee, message);
        // Other statuses keep their own code and text, so that a different failure is not reported
        // as a lack of rights.
        throw;
    }
}

// The account's employee records, in every shop.
QList<DocumentStocke> recordsEmploye(ContexteFonction& contexte, const QString& uid)
{
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("employes");
    // Extends the search to the employes collections below the shops; a plain query would look
    // only at a top-level collection of that name.
    requete.descendants = true;
    Filtre filtre;
    filtre.champ = champ(QStringLiteral("uid"));
    filtre.valeur = Valeur(uid);
    requete.filtre = filtre;
    return contexte.executer(requete).documents;
}

// Returns invitations in whatever status and order they come; callers apply statutEffectif and
// sort for themselves.
QList<DocumentStocke> invitationsOu(ContexteFonction& contexte, const QString& cle, const QString& valeur)
{
    RequeteStructuree requete;
    requete.collectionId = collection;
    Filtre filtre;
    filtre.champ = champ(cle);
    filtre.valeur = Valeur(valeur);
    requete.filtre = filtre;
    return contexte.executer(requete).documents;
}

// Replaces fields of an existing document, the others kept.
void mettreAJour(ContexteFonction& contexte, const QString& chemin, Carte champs, bool heureReponse = false)
{
    Ecriture e;
    e.chemin = chemin;
    QList<CheminChamp> masque;
    // The mask is taken from the keys of champs, so it has to be built before champs is moved into
    // the write. Fields outside it are preserved.
    for (const auto& [cle, valeur] : champs)
        masque.append(champ(cle));
    e.champs = std::move(champs);
    e.masque = masque;
    // repondu_le is set by the server at commit instead of being passed in champs, and only when
    // the invitee is the one answering.
    if (heureReponse)
        e.transformations.append(
            {champ(QStringLiteral("repondu_le")), Transformation::Genre::HeureServeur, {}, {}});
    // If the document has gone, the write fails instead of creating one that holds just the
    // changed fields.
    e.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(e));
}

// A new employee record; date_creation is the commit time.
void creerRecord(ContexteFonction& contexte, const QString& chemin, Carte champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = std::move(champs);
    e.transformations.append(
        {champ(QStringLiteral("date_creation")), Transformation::Genre::HeureServeur, {}, {}});
    // Fails if the account already has a record in that shop, which protects its existing
    // permissions and details from being replaced.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
}

// Works on a copy and keeps entries that are not maps. Callers can tell whether something was
// removed by comparing sizes.
Liste sansInvitation(const Valeur& entrees, const QString& invitationId)
{
    Liste reste;
    for (const Valeur& entree : entrees.liste())
        if (!entree.estCarte() || texte(entree.carte(), QStringLiteral("invitation_id")) != invitationId)
            reste.push_back(entree);
    return reste;
}

// Takes the invitation's entry out of every employee record of the account.
void retirerEntree(ContexteFonction& contexte, const QString& uid, const QString& invitationId)
{
    for (const DocumentStocke& record : recordsEmploye(contexte, uid)) {
        const Valeur& entrees = record.champs.valeur(champEnAttente);
        const Liste reste = sansInvitation(entrees, invitationId);
        // Equal sizes mean that this record had no such entry, so no write is spent on it. With
        // entries i1 and i2, removing i1 leaves one of two and the shortened list is stored.
        if (reste.size() != entrees.liste().size())
            mettreAJour(contexte, record.chemin, Carte{{champEnAttente, Valeur(reste)}});
    }
}

// The stored fields do not include the document id, so the two travel together for later writes
// and for filtering the entries.
struct InvitationLue {
    QString id;
    Carte champs;
};

// The caller's own invitation; anyone else's, or none, is NOT_FOUND.
InvitationLue invitationDuCaller(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString id =
        arguments.identifiant(QStringLiteral("invitationId"), QStringLiteral("Aucune invitation indiquée."));
    const std::optional<DocumentStocke> document = contexte.lire(cheminInvitation(id));
    // Both cases give the same answer, so a caller trying ids cannot tell an invitation meant for
    // someone else from one that does not exist.
    if (!document || texte(document->champs, QStringLiteral("invite_uid")) != contexte.appelant()->uid)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Cette invitation n'existe plus."));
    return {id, document->champs};
}

// Gate for accepting, refusing and cancelling. It also stops a second reply: once the status is
// "acceptee" or "refusee", the next attempt ends here, before any write. Expiry is tested first so
// that it gets its own message.
void exigerEnAttente(const Carte& invitation, const Horodatage& maintenant)
{
    const QString statut = statutEffectif(invitation, maintenant);
    if (statut == QLatin1String("expiree"))
        throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Cette invitation a expiré."));
    if (statut != enAttente)
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette invitation n'est plus en attente."));
}

// Checks the shape down to the booleans before the map is stored: {"stock": {"voir": true}}
// passes, {"stock": true} and {"stock": {"voir": 1}} are refused. An empty map passes and grants
// nothing.
Carte lirePermissions(const Valeur& donnees)
{
    const Valeur& permissions = donnees[QStringLiteral("permissions")];
    const QString attendu = QStringLiteral("permissions : une carte module → action → booléen est attendue.");
    if (!permissions.estCarte())
        refuserArgument(attendu);
    for (const auto& [module, actions] : permissions.carte()) {
        if (!actions.estCarte())
            refuserArgument(attendu);
        for (const auto& [action, accordee] : actions.carte())
            if (!accordee.estBooleen())
                refuserArgument(attendu);
    }
    return permissions.carte();
}

// Falls back to the caller's e-mail when the profile is absent or its name is blank, so that the
// invitation still says who sent it.
QString nomDeLAppelant(ContexteFonction& contexte)
{
    const Identite& appelant = *contexte.appelant();
    const std::optional<DocumentStocke> profil =
        contexte.lire(QStringLiteral("utilisateurs/") + appelant.uid);
    const QString nom = profil ? texte(profil->champs, QStringLiteral("nom")).trimmed() : QString();
    return nom.isEmpty() ? appelant.email : nom;
}

// Validates the arguments and the caller's rights on all the shops, then branches on whether the
// e-mail has an account. The answer is an empty map on both routes, so it does not tell the caller
// which one was taken.
Valeur ajouterCollaborateurOuInviter(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString nom = arguments.texte(QStringLiteral("nom")).trimmed();
    const QString email = arguments.texte(QStringLiteral("email")).trimmed();
    if (nom.isEmpty() || email.isEmpty())
        refuserArgument(QStringLiteral("Le nom et l'email sont obligatoires."));
    QStringList boutiques;
    for (const Valeur& id : arguments.liste(QStringLiteral("boutiquesIds"))) {
        if (!id.estTexte())
            refuserArgument(QStringLiteral("boutiquesIds : une liste d'identifiants est attendue."));
        validerIdentifiant(id.versTexte());
        // Drops repeats: ["b1", "b2", "b1"] becomes b1, b2. A shop kept twice would have
        // creerRecord aim two must-not-exist writes at the same path.
        if (!boutiques.contains(id.versTexte()))
            boutiques.append(id.versTexte());
    }
    if (boutiques.isEmpty())
        refuserArgument(QStringLiteral("Sélectionnez au moins une boutique."));
    // Because the call stops here without this confirmation, the employee records can carry
    // rgpd_informe as a plain true.
    if (!arguments.booleen(QStringLiteral("rgpdEmployeInforme")))
        refuserArgument(
            QStringLiteral("Le collaborateur doit être informé du traitement de ses données personnelles."));
    const Carte permissions = lirePermissions(donnees);
    const QString motDePasse = arguments.texte(QStringLiteral("motDePasse"));
    const QString telephone = arguments.texteOptionnel(QStringLiteral("telephone")).value_or(QString());
    const Valeur matricule = texteOuNul(arguments.texteOptionnel(QStringLiteral("matricule")));
    const Valeur adresse = texteOuNul(arguments.texteOptionnel(QStringLiteral("adresse")));
    const Valeur roleLabel = texteOuNul(arguments.texteOptionnel(QStringLiteral("roleLabel")));
    // Rights are checked for the full list before an account or a document is created, so one
    // refused shop stops the whole call with nothing done.
    for (const QString& boutiqueId : boutiques)
        exigerGestion(contexte, boutiqueId,
                      QStringLiteral("Vous ne pouvez pas ajouter de collaborateur à cette boutique."));

    ServiceComptes& comptes = contexte.comptes();
    const std::optional<Compte> existant = comptes.compteParEmail(email);
    if (!existant) {
        // Checked only on this route, since an existing account keeps its own password and the
        // argument is then ignored.
        if (motDePasse.size() < 6)
            refuserArgument(QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
        Compte compte;
        try {
            compte = comptes.creerCompte(email, motDePasse, nom);
        } catch (const ErreurComptes& e) {
            // The address was free at the lookup but taken by the time of creation. "Abandonne"
            // invites a retry, which will then find the account and go down the invitation route.
            if (e.code() == QLatin1String("EMAIL_EXISTS"))
                throw ErreurFonction(CodeStatut::Abandonne,
                                     QStringLiteral("Cette adresse vient d'être utilisée, réessayez."));
            refuserArgument(e.code() == QLatin1String("INVALID_EMAIL")
                                ? QStringLiteral("Adresse e-mail invalide.")
                                : QStringLiteral("Compte impossible à créer."));
        }
        const QString uid = compte.uid;
        // The account is created at once, outside the function's writes, so its removal is
        // registered in case they do not commit. Otherwise the address would keep an account
        // without employee records, which a later call would refuse to invite. It comes before the
        // writes so that it covers a failure in them, and uid is captured by value because the
        // callback runs later.
        contexte.siNonValide([&comptes, uid] { comptes.supprimerCompte(uid); });
        // The same full list goes into each record, so any one of them tells which shops the
        // account belongs to.
        Liste ids;
        for (const QString& b : boutiques)
            ids.push_back(Valeur(b));
        for (const QString& boutiqueId : boutiques) {
            creerRecord(contexte, cheminEmploye(boutiqueId, uid),
                        Carte{{QStringLiteral("uid"), Valeur(uid)},
                              {QStringLiteral("nom"), Valeur(nom)},
                              {QStringLiteral("email"), Valeur(compte.email)},
                              {QStringLiteral("telephone"), Valeur(telephone)},
                              {QStringLiteral("statut"), Valeur(QStringLiteral("actif"))},
                              {QStringLiteral("matricule"), matricule},
                              {QStringLiteral("adresse"), adresse},
                              {QStringLiteral("role_label"), roleLabel},
                              {QStringLiteral("permissions"), Valeur(permissions)},
                              {QStringLiteral("autorise_auto_gestion"), Valeur(false)},
                              {QStringLiteral("boutiques_ids"), Valeur(ids)},
                              {QStringLiteral("rgpd_informe"), Valeur(true)}});
        }
        return Carte{};
    }

    // The invited person sees invitations in his employee records only.
    const QString uid = existant->uid;
    const QList<DocumentStocke> records = recordsEmploye(contexte, uid);
    if (records.isEmpty())
        throw ErreurFonction(
            CodeStatut::PreconditionEchouee,
            QStringLiteral("Cette adresse appartient à un compte qui ne peut pas recevoir d'invitation "
                           "de collaborateur."));
    // Keeps only the shops where the account has no record. Asked for b1 and b2 with a record in
    // b1, it invites to b2 without complaint; the error below is for when nothing is left.
    QStringList aInviter;
    for (const QString& boutiqueId : boutiques) {
        const bool dejaEmploye =
            std::any_of(records.begin(), records.end(), [&boutiqueId](const DocumentStocke& r) {
                return boutiqueDe(r.chemin) == boutiqueId;
            });
        if (!dejaEmploye)
            aInviter.append(boutiqueId);
    }
    if (aInviter.isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Cette personne est déjà collaborateur de ces boutiques."));

    // Read once so that the invitations of this call share one creation time and one expiry,
    // exactly 604800 seconds apart, nanoseconds included.
    const Horodatage maintenant = contexte.maintenant();
    const Horodatage expiration(maintenant.secondes() + dureeValiditeSecondes, maintenant.nanosecondes());
    // Loaded once for the account, then matched by shop in the loop, instead of running a query
    // for each shop.
    const QList<DocumentStocke> siennes = invitationsOu(contexte, QStringLiteral("invite_uid"), uid);
    const QString inviteParNom = nomDeLAppelant(contexte);
    Liste entrees;
    for (const QString& boutiqueId : aInviter) {
        // Only an invitation that is still open blocks a new one. After an invitation on day 1, a
        // repeat on day 3 is skipped, while one on day 9 creates a new document because the first
        // has expired. If all the shops are skipped, the call still succeeds and writes nothing.
        const bool dejaInvite = std::any_of(siennes.begin(), siennes.end(), [&](const DocumentStocke& i) {
            return texte(i.champs, QStringLiteral("boutique_id")) == boutiqueId &&
                   statutEffectif(i.champs, maintenant) == enAttente;
        });
        if (dejaInvite)
            continue;
        const std::optional<DocumentStocke> boutique =
            contexte.lire(QStringLiteral("boutiques/") + boutiqueId);
        const QString boutiqueNom = boutique ? texte(boutique->champs, QStringLiteral("nom_enc")) : QString();
        // The id is chosen here, not at commit, because the entry built below has to refer to it.
        const QString id = genererIdDocument();
        Ecriture e;
        e.chemin = cheminInvitation(id);
        e.champs = Carte{{QStringLiteral("boutique_id"), Valeur(boutiqueId)},
                         {QStringLiteral("boutique_nom"), Valeur(boutiqueNom)},
                         {QStringLiteral("invite_uid"), Valeur(uid)},
                         {QStringLiteral("email_invite"), Valeur(existant->email)},
                         {QStringLiteral("nom_propose"), Valeur(nom)},
                         {QStringLiteral("role_label"), roleLabel},
                         {QStringLiteral("permissions"), Valeur(permissions)},
                         {QStringLiteral("invite_par_uid"), Valeur(contexte.appelant()->uid)},
                         {QStringLiteral("invite_par_nom"), Valeur(inviteParNom)},
                         {QStringLiteral("statut"), Valeur(enAttente)},
                         {QStringLiteral("date_creation"), Valeur(maintenant)},
                         {QStringLiteral("expire_le"), Valeur(expiration)},
                         {QStringLiteral("repondu_le"), Valeur()}};
        e.precondition.genre = Precondition::Genre::NExistePas;
        contexte.ecrire(std::move(e));
        // Repeats the shop's name and the expiry beside the id, so the entry can be shown without
        // reading the invitation document.
        entrees.push_back(Valeur(Carte{{QStringLiteral("invitation_id"), Valeur(id)},
                                       {QStringLiteral("expire_le"), Valeur(expiration)},
                                       {QStringLiteral("boutique_id"), Valeur(boutiqueId)},
                                       {QStringLiteral("boutique_nom_enc"), Valeur(boutiqueNom)}}));
    }
    // Entries are gathered first so that each record is written once. Records were read before the
    // loop, so one write per invitation would start from the same old list each time and the last
    // would erase the entries of the others.
    if (!entrees.empty()) {
        for (const DocumentStocke& record : records) {
            // Appends to a copy of the current list, since the write replaces the whole field and
            // earlier invitations must stay in it.
            Liste liste = record.champs.valeur(champEnAttente).liste();
            liste.insert(liste.end(), entrees.begin(), entrees.end());
            mettreAJour(contexte, record.chemin, Carte{{champEnAttente, Valeur(liste)}});
        }
    }
    return Carte{};
}

// Open to the invitee in any status, so an expired or answered invitation can still be displayed;
// statut tells the client which it is.
Valeur lireInvitationCollaborateur(ContexteFonction& contexte, const Valeur& donnees)
{
    const InvitationLue invitation = invitationDuCaller(contexte, donnees);
    const Carte& c = invitation.champs;
    Liste resume;
    const Valeur permissions = c.valeur(QStringLiteral("permissions"));
    // Keeps only what is granted. {"stock": {"voir": true, "modifier": false}, "caisse":
    // {"ouvrir": false}} gives one group, stock, with the action voir; a module without a granted
    // action is left out.
    for (const auto& [module, actions] : permissions.carte()) {
        Liste accordees;
        for (const auto& [action, accordee] : actions.carte())
            if (accordee == Valeur(true))
                accordees.push_back(Valeur(action));
        if (!accordees.empty())
            resume.push_back(Valeur(Carte{{QStringLiteral("groupe"), Valeur(module)},
                                          {QStringLiteral("actions"), Valeur(accordees)}}));
    }
    return Carte{{QStringLiteral("invitationId"), Valeur(invitation.id)},
                 {QStringLiteral("boutiqueId"), c.valeur(QStringLiteral("boutique_id"))},
                 {QStringLiteral("boutiqueNom"), c.valeur(QStringLiteral("boutique_nom"))},
                 {QStringLiteral("invitePar"), c.valeur(QStringLiteral("invite_par_nom"))},
                 {QStringLiteral("roleLabel"), c.valeur(QStringLiteral("role_label"))},
                 {QStringLiteral("permissionsResume"), Valeur(resume)},
                 {QStringLiteral("expireLe"), rfc3339OuNul(c.valeur(QStringLiteral("expire_le")))},
                 {QStringLiteral("statut"), Valeur(statutEffectif(c, contexte.maintenant()))}};
}

// Turns the invitation into an employee record, and brings the shop list and the pending entries
// of the account's existing records up to date at the same time.
Valeur accepterInvitationCollaborateur(ContexteFonction& contexte, const Valeur& donnees)
{
    const InvitationLue invitation = invitationDuCaller(contexte, donnees);
    const Carte& c = invitation.champs;
    exigerEnAttente(c, contexte.maintenant());
    const QString uid = contexte.appelant()->uid;
    const QString boutiqueId = texte(c, QStringLiteral("boutique_id"));
    const QList<DocumentStocke> records = recordsEmploye(contexte, uid);
    // Rebuilt from the paths of the records rather than from their stored boutiques_ids. With
    // records in b1 and b2 and an invitation to b3, all three records end up with [b1, b2, b3].
    Liste boutiques;
    bool dejaEmploye = false;
    for (const DocumentStocke& record : records) {
        boutiques.push_back(Valeur(boutiqueDe(record.chemin)));
        dejaEmploye = dejaEmploye || boutiqueDe(record.chemin) == boutiqueId;
    }
    // The account may have joined this shop by another route since being invited. Its record is
    // then kept with its present permissions, the shop is not listed twice, and the invitation is
    // still closed as accepted.
    if (!dejaEmploye)
        boutiques.push_back(Valeur(boutiqueId));
    // Declared outside the loop because the new record takes over the list left by the last one
    // read, so that other open invitations appear there too. This counts on the records having
    // like lists, which the inviting function keeps up by appending the same entries to each.
    Liste restantes;
    for (const DocumentStocke& record : records) {
        restantes = sansInvitation(record.champs.valeur(champEnAttente), invitation.id);
        mettreAJour(
            contexte, record.chemin,
            Carte{{QStringLiteral("boutiques_ids"), Valeur(boutiques)}, {champEnAttente, Valeur(restantes)}});
    }
    if (!dejaEmploye) {
        // Prefers the account's present e-mail, which may have changed since the invitation; the
        // invited address serves only if the account cannot be found.
        const std::optional<Compte> compte = contexte.comptes().compte(uid);
        const QString email = texte(c, QStringLiteral("email_invite"));
        // Name, role and permissions come from the stored invitation, not from this call's
        // arguments, so the person accepting cannot alter what was offered.
        creerRecord(
            contexte, cheminEmploye(boutiqueId, uid),
            Carte{{QStringLiteral("uid"), Valeur(uid)},
                  {QStringLiteral("nom"), c.valeur(QStringLiteral("nom_propose"))},
                  {QStringLiteral("email"), Valeur(compte ? compte->email : email)},
                  {QStringLiteral("telephone"), Valeur(QString())},
                  {QStringLiteral("statut"), Valeur(QStringLiteral("actif"))},
                  {QStringLiteral("matricule"), Valeur()},
                  {QStringLiteral("adresse"), Valeur()},
                  {QStringLiteral("role_label"), c.valeur(QStringLiteral("role_label"))},
                  {QStringLiteral("permissions"), Valeur(c.valeur(QStringLiteral("permissions")).carte())},
                  {QStringLiteral("autorise_auto_gestion"), Valeur(false)},
                  {QStringLiteral("boutiques_ids"), Valeur(boutiques)},
                  {QStringLiteral("rgpd_informe"), Valeur(true)},
                  {champEnAttente, Valeur(restantes)}});
    }
    mettreAJour(contexte, cheminInvitation(invitation.id),
                Carte{{QStringLiteral("statut"), Valeur(QStringLiteral("acceptee"))}}, true);
    return Carte{{QStringLiteral("boutiqueId"), Valeur(boutiqueId)}};
}

// Leaves the shops and permissions of the account untouched: only the pending entry goes and the
// status changes.
Valeur refuserInvitationCollaborateur(ContexteFonction& contexte, const Valeur& donnees)
{
    const InvitationLue invitation = invitationDuCaller(contexte, donnees);
    exigerEnAttente(invitation.champs, contexte.maintenant());
    retirerEntree(contexte, contexte.appelant()->uid, invitation.id);
    mettreAJour(contexte, cheminInvitation(invitation.id),
                Carte{{QStringLiteral("statut"), Valeur(QStringLiteral("refusee"))}}, true);
    return Carte{};
}

// The shop's side of closing an invitation. It reads the document directly because the caller is a
// manager, whom invitationDuCaller would turn away.
Valeur annulerInvitationCollaborateur(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString id =
        arguments.identifiant(QStringLiteral("invitationId"), QStringLiteral("Aucune invitation indiquée."));
    const std::optional<DocumentStocke> document = contexte.lire(cheminInvitation(id));
    if (!document)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Cette invitation n'existe plus."));
    const Carte& c = document->champs;
    // The shop is taken from the stored invitation, not from an argument, so rights are checked on
    // the shop it really belongs to. That is why the document is read first.
    exigerGestion(contexte, texte(c, QStringLiteral("boutique_id")),
                  QStringLiteral("Vous ne pouvez pas gérer les invitations de cette boutique."));
    exigerEnAttente(c, contexte.maintenant());
    // The entries sit on the invitee's records, so the uid comes from the invitation and not from
    // the caller.
    retirerEntree(contexte, texte(c, QStringLiteral("invite_uid")), id);
    // The server time is not requested here: the invitee gave no reply, so repondu_le stays null.
    mettreAJour(contexte, cheminInvitation(id),
                Carte{{QStringLiteral("statut"), Valeur(QStringLiteral("annulee"))}});
    return Carte{};
}

// Lists invitations in all statuses, answered and expired ones included, for those who manage the
// shop's collaborators.
Valeur listerInvitationsBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    exigerGestion(contexte, boutiqueId,
                  QStringLiteral("Vous ne pouvez pas gérer les invitations de cette boutique."));
    QList<DocumentStocke> invitations = invitationsOu(contexte, QStringLiteral("boutique_id"), boutiqueId);
    // Most recent first; the id breaks ties so that the order is stable.
    std::sort(invitations.begin(), invitations.end(), [](const DocumentStocke& a, const DocumentStocke& b) {
        const Horodatage da = a.champs.valeur(QStringLiteral("date_creation")).versHorodatage();
        const Horodatage db = b.champs.valeur(QStringLiteral("date_creation")).versHorodatage();
        return da != db ? da > db : a.chemin < b.chemin;
    });
    // One reading of the clock for the whole list, so that rows with the same expiry get the same
    // status.
    const Horodatage maintenant = contexte.maintenant();
    Liste liste;
    for (qsizetype i = 0; i < std::min(invitations.size(), invitationsListees); ++i) {
        const Carte& c = invitations[i].champs;
        liste.push_back(Valeur(Carte{
            {QStringLiteral("invitationId"), Valeur(invitations[i].chemin.section(QLatin1Char('/'), -1))},
            {QStringLiteral("nomPropose"), c.valeur(QStringLiteral("nom_propose"))},
            {QStringLiteral("emailInvite"), c.valeur(QStringLiteral("email_invite"))},
            {QStringLiteral("roleLabel"), c.valeur(QStringLiteral("role_label"))},
            {QStringLiteral("statut"), Valeur(statutEffectif(c, maintenant))},
            {QStringLiteral("dateCreation"), rfc3339OuNul(c.valeur(QStringLiteral("date_creation")))},
            {QStringLiteral("expireLe"), rfc3339OuNul(c.valeur(QStringLiteral("expire_le")))},
            {QStringLiteral("reponduLe"), rfc3339OuNul(c.valeur(QStringLiteral("repondu_le")))}}));
    }
    // True only when rows were left out: 50 invitations give false, 51 give true with the oldest
    // one dropped.
    return Carte{{QStringLiteral("invitations"), Valeur(liste)},
                 {QStringLiteral("tronque"), Valeur(invitations.size() > invitationsListees)}};
}

} // namespace

// These names are the way in for callers, as the functions themselves are local to the anonymous
// namespace. A new function has to be added here to be reachable.
void enregistrerFonctionsInvitationsCollaborateurs(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("ajouterCollaborateurOuInviter"), ajouterCollaborateurOuInviter);
    registre.enregistrer(QStringLiteral("lireInvitationCollaborateur"), lireInvitationCollaborateur);
    registre.enregistrer(QStringLiteral("accepterInvitationCollaborateur"), accepterInvitationCollaborateur);
    registre.enregistrer(QStringLiteral("refuserInvitationCollaborateur"), refuserInvitationCollaborateur);
    registre.enregistrer(QStringLiteral("annulerInvitationCollaborateur"), annulerInvitationCollaborateur);
    registre.enregistrer(QStringLiteral("listerInvitationsBoutique"), listerInvitationsBoutique);
}
