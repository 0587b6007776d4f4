/*
 * Resolves a phone number to a sign-in e-mail, builds the caller's own client account with its
 * links, and gives administrators a search and manual linking. Shop files are matched after
 * normalising their phone, because it may be stored in another form, while accounts are queried by
 * the normalised text that lierCompteClientAuxFiches writes. The handlers choose the file and the
 * account, and LiaisonFicheClient makes or removes the link. Only the e-mail lookup keeps state
 * between calls, the counters in memory that its registered handler owns.
 */
#include "backend/functions/clients/fonctions_comptes_clients.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <QHash>
#include <QList>

#include "backend/auth/compte.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/clients/liaison_fiche_client.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "platform/reference/repli_accents.h"
#include "platform/reference/telephone_normalise.h"

namespace
{

// A number has 5 places per 15 * 60 * 1000 = 900000 ms and an address 30 per 3600000 ms. The
// window slides, so places come back one by one as the counted calls age, not all at once.
constexpr int limiteParNumero = 5;
constexpr qint64 fenetreNumeroMs = 15 * 60 * 1000;
constexpr int limiteParAdresse = 30;
constexpr qint64 fenetreAdresseMs = 60 * 60 * 1000;

// The calls counted per key over a sliding window, in memory.
class Compteurs final
{
public:
    // Counts the call; false when the window already holds the limit.
    bool compter(const QString& cle, int limite, qint64 fenetreMs, qint64 maintenantMs)
    {
        // One lock covers the pruning, the test and the append, so that two concurrent calls
        // cannot both take the last place.
        const std::lock_guard<std::mutex> verrou(m_verrou);
        QList<qint64>& appels = m_appels[cle];
        // A call exactly as old as the window is dropped too: at 1000000 ms with a window of
        // 900000 ms, the times up to 100000 go.
        appels.removeIf([&](qint64 t) { return t <= maintenantMs - fenetreMs; });
        // A refused call is not recorded, so insisting does not lengthen the wait: a place is free
        // again once the oldest counted call leaves the window.
        if (appels.size() >= limite)
            return false;
        appels.append(maintenantMs);
        return true;
    }

private:
    // Guards m_appels, which concurrent calls share.
    std::mutex m_verrou;
    // By prefixed key, the times in ms of the accepted calls. The prefixes "tel:" and "ip:" keep a
    // number and an address from sharing an entry.
    QHash<QString, QList<qint64>> m_appels;
};

// Whether the number and the address may call again; both are counted.
void limiter(Compteurs& compteurs, const QString& numero, const QString& adresse, qint64 maintenantMs)
{
    // Both counters run before either result is tested, so a call refused for its number still
    // takes a place of its address, and the other way round.
    const bool numeroLibre =
        compteurs.compter(QStringLiteral("tel:") + numero, limiteParNumero, fenetreNumeroMs, maintenantMs);
    // An empty address is not counted, otherwise all the callers without one would share a single
    // limit.
    const bool adresseLibre =
        adresse.isEmpty() ||
        compteurs.compter(QStringLiteral("ip:") + adresse, limiteParAdresse, fenetreAdresseMs, maintenantMs);
    if (!numeroLibre || !adresseLibre)
        throw ErreurFonction(CodeStatut::RessourceEpuisee,
                             QStringLiteral("Trop de tentatives. Réessayez plus tard."));
}

// {email}: the e-mail of the password credential of the account whose comptes_clients.telephone is the
// normalised number. A found and a missing number take the same steps.
Valeur resoudreEmailPourTelephone(Compteurs& compteurs, ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    // A number that cannot be normalised goes on as an empty text: such calls share one counter
    // and end in the same error as an unknown number.
    const QString normalise =
        normaliserTelephone(arguments.texte(QStringLiteral("telephone"))).value_or(QString());
    // Counted ahead of the query, so a call over the limit costs no read.
    limiter(compteurs, normalise, contexte.adresse(), contexte.maintenant().millisecondes());

    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("comptes_clients");
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("telephone")}, QStringLiteral("telephone")};
    filtre.valeur = Valeur(normalise);
    requete.filtre = filtre;
    requete.limite = 1;
    const ResultatRequete resultat = contexte.executer(requete);
    // The query runs for an empty number too, but its result is dropped, so that an account stored
    // with an empty phone is not taken for a match.
    const QString uid = normalise.isEmpty() || resultat.documents.isEmpty()
                            ? QString()
                            : resultat.documents.front().chemin.section(QLatin1Char('/'), -1);
    const std::optional<Compte> compte = contexte.comptes().compte(uid);
    // One error covers an unknown number, a missing account, an account without a password and one
    // without an e-mail, so the answer does not tell them apart.
    if (uid.isEmpty() || !compte || !compte->aMotDePasse || compte->email.isEmpty())
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Aucun compte client pour ce numéro."));
    return Carte{{QStringLiteral("email"), Valeur(compte->email)}};
}

void exigerAdministrateur(ContexteFonction& contexte)
{
    if (!contexte.appelant() || !contexte.appelant()->estAdministrateur())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Réservé aux administrateurs de la plateforme."));
}

// Keeps the answer's fields to a text or null, whatever type the stored document holds.
Valeur texteOuNul(const Valeur& v)
{
    return v.estTexte() ? v : Valeur();
}

// Reads the whole collection, with no filter and no limit. With groupe it also takes the
// collections of that name deeper in the tree, which is why the callers check the shape of each
// path.
QList<DocumentStocke> collection(ContexteFonction& contexte, const QString& nom, bool groupe)
{
    RequeteStructuree requete;
    requete.collectionId = nom;
    requete.descendants = groupe;
    return contexte.executer(requete).documents;
}

// {fiches, comptes}: the files of every shop whose name and first name hold the term, accents and case
// aside, or whose phone holds its digits (4 at least); the accounts whose phone holds them; at most 50
// files and 20 accounts.
Valeur rechercherFichesEtComptes(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString terme = arguments.texte(QStringLiteral("terme")).trimmed();
    if (terme.size() < 2)
        refuserArgument(QStringLiteral("Saisissez au moins 2 caractères."));
    const QString plie = replierAccents(terme, false);
    const QString chiffres = chiffresTelephone(terme);
    // Without this threshold a term with no digits would match every readable phone, since any
    // text contains the empty one.
    const bool parTelephone = chiffres.size() >= 4;
    const auto telephoneContient = [&](const Valeur& telephone) {
        return parTelephone && telephone.estTexte() &&
               normaliserTelephone(telephone.versTexte()).value_or(QString()).contains(chiffres);
    };

    Liste fiches;
    for (const DocumentStocke& d : collection(contexte, QStringLiteral("clients"), true)) {
        // A shop's file is boutiques/{id}/clients/{id}, four segments with the shop at index 1 and
        // the file at index 3. A collection named clients elsewhere in the tree is passed over.
        const QStringList segments = d.chemin.split(QLatin1Char('/'));
        if (segments.size() != 4 || segments[0] != QLatin1String("boutiques"))
            continue;
        const Valeur nom = d.champs.valeur(QStringLiteral("nom"));
        const Valeur prenom = d.champs.valeur(QStringLiteral("prenom"));
        const QString complet = (nom.estTexte() ? nom.versTexte() : QString()) + QLatin1Char(' ') +
                                (prenom.estTexte() ? prenom.versTexte() : QString());
        const Valeur telephone = d.champs.valeur(QStringLiteral("telephone"));
        if (!replierAccents(complet, false).contains(plie) && !telephoneContient(telephone))
            continue;
        fiches.push_back(Valeur(Carte{
            {QStringLiteral("nom"), texteOuNul(nom)},
            {QStringLiteral("telephone"), texteOuNul(telephone)},
            {QStringLiteral("boutique_id"), Valeur(segments[1])},
            {QStringLiteral("client_id"), Valeur(segments[3])},
            {QStringLiteral("compte_uid"), texteOuNul(d.champs.valeur(QStringLiteral("compte_uid")))}}));
        // The limit is on the matches, not on the files read: the walk ends at the 50th match or
        // at the end of the collection.
        if (fiches.size() == 50)
            break;
    }
    Liste comptes;
    for (const DocumentStocke& d : collection(contexte, QStringLiteral("comptes_clients"), false)) {
        const Valeur telephone = d.champs.valeur(QStringLiteral("telephone"));
        // The phone is the only field tested on an account, so a term of fewer than 4 digits finds
        // none.
        if (!telephoneContient(telephone))
            continue;
        // nb_fiches_liees counts the entries as stored, including incomplete ones that fichesLiees
        // would leave out.
        comptes.push_back(
            Valeur(Carte{{QStringLiteral("compte_uid"), Valeur(d.chemin.section(QLatin1Char('/'), -1))},
                         {QStringLiteral("telephone"), texteOuNul(telephone)},
                         {QStringLiteral("nb_fiches_liees"),
                          Valeur(qint64(d.champs.valeur(QStringLiteral("fiches_liees")).liste().size()))}}));
        if (comptes.size() == 20)
            break;
    }
    return Carte{{QStringLiteral("fiches"), Valeur(std::move(fiches))},
                 {QStringLiteral("comptes"), Valeur(std::move(comptes))}};
}

// Gives the file and, through the two references, the identifiers that form its path. It throws
// when the file is missing, so the callers need no test.
DocumentStocke ficheExistante(ContexteFonction& contexte,
                              const ArgumentsFonction& arguments,
                              QString& boutiqueId,
                              QString& clientId)
{
    boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    clientId =
        arguments.identifiant(QStringLiteral("clientId"), QStringLiteral("Aucune fiche client indiquée."));
    const auto fiche = contexte.lire(QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, clientId));
    if (!fiche)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Fiche client introuvable."));
    return *fiche;
}

// Links the file to the chosen account whatever their phones.
Valeur lierFicheManuellement(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    const ArgumentsFonction arguments(donnees);
    QString boutiqueId;
    QString clientId;
    // The file is looked up before compteUid is read, so a missing file is the error reported when
    // both are wrong.
    const DocumentStocke fiche = ficheExistante(contexte, arguments, boutiqueId, clientId);
    const QString compteUid =
        arguments.identifiant(QStringLiteral("compteUid"), QStringLiteral("Aucun compte client indiqué."));
    const auto compte = contexte.lire(QStringLiteral("comptes_clients/") + compteUid);
    if (!compte)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Compte client introuvable."));
    LiaisonFicheClient::lier(contexte, boutiqueId, clientId, fiche.champs, compteUid, compte->champs);
    return Carte(); // an empty answer: the callers read none
}

// No account is asked for: the file's fields, passed on to delier, hold the link in compte_uid.
Valeur delierFicheManuellement(ContexteFonction& contexte, const Valeur& donnees)
{
    exigerAdministrateur(contexte);
    const ArgumentsFonction arguments(donnees);
    QString boutiqueId;
    QString clientId;
    const DocumentStocke fiche = ficheExistante(contexte, arguments, boutiqueId, clientId);
    LiaisonFicheClient::delier(contexte, boutiqueId, clientId, fiche.champs);
    return Carte(); // an empty answer: the callers read none
}

// An absent, non-text or empty compte_uid means a free file. A file already linked to uid gives
// false as well, so a repeated call goes through it again.
bool lieAUnAutreCompte(const Carte& fiche, const QString& uid)
{
    const Valeur lien = fiche.valeur(QStringLiteral("compte_uid"));
    return lien.estTexte() && !lien.versTexte().isEmpty() && lien.versTexte() != uid;
}

// {}: creates or completes comptes_clients/{uid} for the caller's verified phone number and links to it
// every file of every shop under that number that is neither the walk-in client nor another account's.
Valeur lierCompteClientAuxFiches(ContexteFonction& contexte, const Valeur& donnees)
{
    // The number comes from the caller's identity and not from the arguments: a number sent in the
    // request has no effect on which files are linked.
    const Identite* appelant = contexte.appelant();
    const std::optional<QString> telephone =
        appelant ? normaliserTelephone(appelant->telephone) : std::nullopt;
    if (!telephone || telephone->isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Ce compte n'a pas de numéro de téléphone vérifié."));
    const ArgumentsFonction arguments(donnees);
    // Only the boolean true is consent: an absent field or the text "true" is refused.
    if (!donnees.estCarte() || donnees.carte().valeur(QStringLiteral("consentementAccepte")) != Valeur(true))
        refuserArgument(QStringLiteral("Le consentement est requis."));
    const std::optional<QString> email = arguments.texteOptionnel(QStringLiteral("email"));

    const QString uid = appelant->uid;
    const QString chemin = QStringLiteral("comptes_clients/") + uid;
    const std::optional<DocumentStocke> existant = contexte.lire(chemin);
    // A working copy of the account as it stands after the write. The links made below are based
    // on it, so it must follow each change.
    Carte compte = existant ? existant->champs : Carte();
    Ecriture e;
    e.chemin = chemin;
    QList<CheminChamp> masque;
    // Puts a field in the working copy, in the write and in the mask together. A field missing
    // from the mask would not be written, and stored fields not set here are left alone. The value
    // is copied first because the second insertion moves it away.
    const auto poser = [&](const QString& champ, Valeur valeur) {
        compte.inserer(champ, valeur);
        e.champs.inserer(champ, std::move(valeur));
        masque.push_back(CheminChamp{{champ}, champ});
    };
    poser(QStringLiteral("telephone"), Valeur(*telephone));
    // An e-mail left out of the request is written as null and so replaces an earlier one.
    poser(QStringLiteral("email"), email ? Valeur(*email) : Valeur());
    poser(QStringLiteral("consentement_accepte"), Valeur(true));
    // The date of a first consent is kept when the function is called again.
    if (!compte.contient(QStringLiteral("date_consentement")))
        poser(QStringLiteral("date_consentement"), Valeur(contexte.maintenant()));
    if (!existant)
        poser(QStringLiteral("date_creation"), Valeur(contexte.maintenant()));
    // An existing list is left as it is, so that a repeated call does not drop the links already
    // made.
    if (!compte.contient(QStringLiteral("fiches_liees")))
        poser(QStringLiteral("fiches_liees"), Valeur(Liste()));
    e.masque = masque;
    // The account is written ahead of the links, which refer to it.
    contexte.ecrire(std::move(e));

    for (const DocumentStocke& d : collection(contexte, QStringLiteral("clients"), true)) {
        const QStringList segments = d.chemin.split(QLatin1Char('/'));
        if (segments.size() != 4 || segments[0] != QLatin1String("boutiques"))
            continue;
        const Valeur numero = d.champs.valeur(QStringLiteral("telephone"));
        // telephone holds a value here, so a file's number that cannot be normalised gives an
        // empty optional, differs from it and is skipped.
        if (!numero.estTexte() || normaliserTelephone(numero.versTexte()) != telephone ||
            d.champs.valeur(QStringLiteral("est_client_divers")) == Valeur(true) ||
            lieAUnAutreCompte(d.champs, uid))
            continue;
        // lier is given the account's fields as the previous turn left them. The new entry is then
        // added to compte: without it, the call for a second matching file would start from a list
        // that lacks the first.
        LiaisonFicheClient::lier(contexte, segments[1], segments[3], d.champs, uid, compte);
        Liste fiches = compte.valeur(QStringLiteral("fiches_liees")).liste();
        const Valeur entree(Carte{{QStringLiteral("boutique_id"), Valeur(segments[1])},
                                  {QStringLiteral("client_id"), Valeur(segments[3])}});
        // A file that was already in the list, as after a repeated call, is not entered twice.
        if (std::find(fiches.begin(), fiches.end(), entree) == fiches.end())
            fiches.push_back(entree);
        compte.inserer(QStringLiteral("fiches_liees"), Valeur(std::move(fiches)));
    }
    return Carte(); // an empty answer: the callers read none
}

} // namespace

void enregistrerFonctionsComptesClients(RegistreFonctions& registre)
{
    // One object for all the calls, kept alive by the handler that captures it. Counters made
    // inside the handler would start empty each time and refuse nobody.
    auto compteurs = std::make_shared<Compteurs>();
    registre.enregistrer(
        QStringLiteral("resoudreEmailPourTelephone"),
        [compteurs](ContexteFonction& contexte, const Valeur& donnees) {
            return resoudreEmailPourTelephone(*compteurs, contexte, donnees);
        },
        RegistreFonctions::Acces::Public);
    registre.enregistrer(QStringLiteral("lierCompteClientAuxFiches"), lierCompteClientAuxFiches);
    // The administrators' rule is not given to the registry: this handler and the next two each
    // begin with exigerAdministrateur, and a new one must do the same.
    registre.enregistrer(QStringLiteral("rechercherFichesEtComptes"), rechercherFichesEtComptes);
    registre.enregistrer(QStringLiteral("lierFicheManuellement"), lierFicheManuellement);
    registre.enregistrer(QStringLiteral("delierFicheManuellement"), delierFicheManuellement);
}
