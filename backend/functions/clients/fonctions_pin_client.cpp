/*
 * Sets a client's PIN and checks it to sign a contract. Each function has two stages: a
 * preparation, which hashes or checks the PIN, passes the hash through the context to a handler,
 * which reads the account again and writes. The tries are counted in store transactions of their
 * own, so a wrong PIN stays counted although the request fails. The hash and the counters live in
 * a document apart from the account, which keeps a marker; an account that still holds a hash is
 * converted at its next counted try.
 */
#include "backend/functions/clients/fonctions_pin_client.h"

#include <QRegularExpression>
#include <QUrl>

#include "backend/auth/service_comptes.h"
#include "backend/functions/agenda/signature_contrat.h"
#include "backend/functions/clients/fiches_compte_client.h"
#include "backend/functions/commun/arguments_fonction.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/storage/stockage_fichiers.h"
#include "backend/store/magasin_documents.h"

namespace
{

constexpr int echecsAvantBlocage = 5;
constexpr qint64 dureeBlocageMs = 15 * 60 * 1000;
const QByteArray signaturePng("\x89PNG\r\n\x1a\n", 8);
// What comptes_clients/{uid}.pin_hash holds once a PIN is set: a marker, the hash is kept apart.
const QString marquePin = QStringLiteral("defini");
const QString champEmpreinte = QStringLiteral("pin_hash");
const QString champEssais = QStringLiteral("essais_pin");
const QString champBlocage = QStringLiteral("pin_bloque_jusqua");

bool pinValide(const QString& pin)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{4,6}$"));
    return chiffres.match(pin).hasMatch();
}

// A missing PIN becomes an empty text, which pinValide turns down in both preparations.
QString pinDesArguments(const Valeur& donnees)
{
    return ArgumentsFonction(donnees).texteOptionnel(QStringLiteral("pin")).value_or(QString());
}

QString cheminCompte(const QString& uid)
{
    return QStringLiteral("comptes_clients/") + uid;
}

// The PIN's hash and its wrong tries, read by the backend only.
QString cheminSecret(const QString& uid)
{
    return QStringLiteral("secrets_comptes_clients/") + uid;
}

[[noreturn]] void refuserSansCompteClient()
{
    throw ErreurFonction(CodeStatut::PermissionRefusee,
                         QStringLiteral("Ce compte n'est pas un compte client."));
}

// An absent document, an absent field and a value of another type all give an empty text, so the
// callers have one case to test.
QString texteDe(const std::optional<DocumentStocke>& document, const QString& champ)
{
    const Valeur* v = document ? document->champs.trouver(champ) : nullptr;
    return v && v->estTexte() ? v->versTexte() : QString();
}

// The hash of the PIN: its own document's, or that of an account whose PIN was set when comptes_clients
// still held the hash itself.
QString empreinteDe(const std::optional<DocumentStocke>& compte, const std::optional<DocumentStocke>& secret)
{
    const QString empreinte = texteDe(secret, champEmpreinte);
    if (!empreinte.isEmpty())
        return empreinte;
    // The marker is no hash: an account that carries it without a secret document gives an empty
    // text, and the caller is told to create a PIN.
    const QString ancienne = texteDe(compte, champEmpreinte);
    return ancienne == marquePin ? QString() : ancienne;
}

// The mask may name a field that champs does not hold. Under an update mask such a field is
// removed from the document, which is how an old lock is cleared.
Ecriture ecritureChamps(const QString& chemin, Carte champs, const QStringList& masque)
{
    Ecriture ecriture;
    ecriture.chemin = chemin;
    ecriture.champs = std::move(champs);
    QList<CheminChamp> chemins;
    for (const QString& champ : masque)
        chemins.append(CheminChamp{{champ}, champ});
    ecriture.masque = chemins;
    return ecriture;
}

// The PIN's hash stored apart and the marker on the account (which must exist).
QList<Ecriture> ecrituresPin(const QString& uid, const QString& empreinte)
{
    Ecriture marque = ecritureChamps(cheminCompte(uid), Carte{{champEmpreinte, marquePin}}, {champEmpreinte});
    // Without the precondition, the write could create an account document holding nothing but the
    // marker.
    marque.precondition.genre = Precondition::Genre::Existe;
    return {ecritureChamps(cheminSecret(uid), Carte{{champEmpreinte, empreinte}}, {champEmpreinte}),
            std::move(marque)};
}

// Runs the change in a store transaction of its own, again when a commit of another server aborts
// it. The change reads the account and the secret and gives the writes.
template <typename Changement>
void modifierSecret(MagasinDocuments& magasin,
                    const QString& projet,
                    const QString& uid,
                    Changement changement)
{
    // The change runs again on each of the 5 attempts, so it must work everything out from the two
    // documents it receives and keep nothing from an earlier attempt.
    constexpr int essais = 5;
    for (int essai = 1;; ++essai) {
        const QByteArray transaction = magasin.commencerTransaction(projet, false);
        QList<Ecriture> ecritures;
        try {
            ecritures = changement(magasin.lire(projet, cheminCompte(uid), transaction),
                                   magasin.lire(projet, cheminSecret(uid), transaction));
        } catch (...) {
            // A refusal thrown by the change, such as the one during a lock, must not leave the
            // transaction open.
            magasin.annulerTransaction(projet, transaction);
            throw;
        }
        try {
            magasin.valider(projet, ecritures, transaction);
            return;
        } catch (const ErreurBackend& e) {
            // Only an aborted commit is worth another attempt. Other errors, and an abort at the
            // fifth attempt, go to the caller.
            if (e.statut() != CodeStatut::Abandonne || essai == essais)
                throw;
        }
    }
}

// Counts a try of the PIN before it is checked, refused while locked: concurrent tries all count,
// the one past the limit is refused at once, the right PIN too. The hash to check against.
QString reserverEssai(MagasinDocuments& magasin, const QString& projet, const QString& uid)
{
    // Assigned again at each attempt, so it ends up as the hash read by the attempt that was
    // committed.
    QString empreinte;
    modifierSecret(
        magasin, projet, uid,
        [&](const std::optional<DocumentStocke>& compte, const std::optional<DocumentStocke>& secret) {
            if (!compte)
                refuserSansCompteClient();
            const Horodatage maintenant = magasin.maintenant();
            const Valeur* blocage = secret ? secret->champs.trouver(champBlocage) : nullptr;
            const bool bloque = blocage && blocage->estHorodatage();
            // Thrown before a write is prepared, so a try made during the lock neither counts nor
            // prolongs it.
            if (bloque && maintenant < blocage->versHorodatage())
                throw ErreurFonction(CodeStatut::RessourceEpuisee,
                                     QStringLiteral("Trop d'essais de code PIN. Réessayez dans 15 minutes."));
            empreinte = empreinteDe(compte, secret);
            if (empreinte.isEmpty())
                throw ErreurFonction(CodeStatut::PreconditionEchouee,
                                     QStringLiteral("Créez d'abord votre code PIN."));
            const Valeur* avant = secret ? secret->champs.trouver(champEssais) : nullptr;
            // A lock found here has run out, and the count starts over: the first try after it is
            // number 1, not 6. A missing or non-integer counter is taken as 0.
            const qint64 essais = (!bloque && avant && avant->estEntier() ? avant->versEntier() : 0) + 1;
            Carte champs{{champEssais, essais}};
            // The fourth try sets no lock. The fifth does, yet its PIN is still checked, and
            // libererEssais lifts the lock if it is right. Counted at 1000000 ms, it locks until
            // 1900000 ms.
            if (essais >= echecsAvantBlocage)
                champs.inserer(champBlocage,
                               Horodatage::depuisMillisecondes(maintenant.millisecondes() + dureeBlocageMs));
            QList<Ecriture> ecritures;
            // The hash is still on the account: it moves to the secret document in the same commit
            // as the try, and the marker takes its place.
            if (texteDe(secret, champEmpreinte).isEmpty())
                ecritures = ecrituresPin(uid, empreinte);
            // The lock is in the mask even when champs has none, so one that has run out is erased
            // with the old count.
            ecritures.append(
                ecritureChamps(cheminSecret(uid), std::move(champs), {champEssais, champBlocage}));
            return ecritures;
        });
    return empreinte;
}

// The right PIN: its tries are forgotten.
void libererEssais(MagasinDocuments& magasin, const QString& projet, const QString& uid)
{
    // The hash is not in the mask and stays; the counter goes back to 0 and the lock, absent from
    // the fields, is removed.
    modifierSecret(magasin, projet, uid,
                   [&](const std::optional<DocumentStocke>&, const std::optional<DocumentStocke>&) {
                       return QList<Ecriture>{ecritureChamps(
                           cheminSecret(uid), Carte{{champEssais, qint64(0)}}, {champEssais, champBlocage})};
                   });
}

// The PIN's hash in the transaction is the one the preparation worked with.
QString empreinteDansTransaction(ContexteFonction& contexte)
{
    const QString uid = contexte.appelant()->uid;
    const std::optional<DocumentStocke> compte = contexte.lire(cheminCompte(uid));
    if (!compte)
        refuserSansCompteClient();
    return empreinteDe(compte, contexte.lire(cheminSecret(uid)));
}

// The handlers depend on the map their preparation returned. Its absence is an internal error, not
// a mistake in the request.
QString empreintePreparee(ContexteFonction& contexte)
{
    const Valeur& preparation = contexte.preparation();
    if (!preparation.estCarte() || !preparation.carte().valeur(champEmpreinte).estTexte())
        throw ErreurFonction(CodeStatut::Interne, QStringLiteral("INTERNAL"));
    return preparation.carte().valeur(champEmpreinte).versTexte();
}

[[noreturn]] void refuserPinExistant()
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Un code PIN existe déjà."));
}

// A PIN is set once the account carries its marker (or, from before, its hash).
bool pinDefini(const std::optional<DocumentStocke>& compte)
{
    return !texteDe(compte, champEmpreinte).isEmpty();
}

// Refuses a malformed PIN, a missing account or an existing PIN before computing a hash.
// definirPinClient repeats the account's checks, since another request may set a PIN while this
// one waits for its hash.
QCoro::Task<Valeur> preparerDefinitionPin(RegistreFonctions::DemandePreparation demande)
{
    const QString pin = pinDesArguments(demande.donnees);
    if (!pinValide(pin))
        refuserArgument(QStringLiteral("Le code doit contenir 4 à 6 chiffres."));
    const std::optional<DocumentStocke> compte =
        demande.magasin->lire(demande.projet, cheminCompte(demande.appelant.uid));
    if (!compte)
        refuserSansCompteClient();
    if (pinDefini(compte))
        refuserPinExistant();
    const QByteArray empreinte = co_await demande.comptes->hacherSecret(pin);
    co_return Carte{{champEmpreinte, QString::fromLatin1(empreinte)}};
}

// {pin} → {}: the hash stored in secrets_comptes_clients/{uid}, the marker on comptes_clients/{uid};
// refused when a PIN exists.
Valeur definirPinClient(ContexteFonction& contexte, const Valeur&)
{
    const QString empreinte = empreintePreparee(contexte);
    const QString uid = contexte.appelant()->uid;
    const std::optional<DocumentStocke> compte = contexte.lire(cheminCompte(uid));
    if (!compte)
        refuserSansCompteClient();
    if (pinDefini(compte))
        refuserPinExistant();
    for (Ecriture& ecriture : ecrituresPin(uid, empreinte))
        contexte.ecrire(std::move(ecriture));
    return Carte{};
}

QCoro::Task<Valeur> preparerSignature(RegistreFonctions::DemandePreparation demande)
{
    const QString uid = demande.appelant.uid;
    // The try is counted before the PIN is even read, so a malformed PIN uses one up like a wrong
    // one.
    const QString empreinte = reserverEssai(*demande.magasin, demande.projet, uid);
    const QString pin = pinDesArguments(demande.donnees);
    bool juste = false;
    // A PIN of the wrong form cannot match, so the hash check is skipped and the answer is that of
    // a wrong PIN.
    if (pinValide(pin)) {
        QCoro::Task<bool> verification = demande.comptes->verifierSecret(empreinte.toLatin1(), pin);
        juste = co_await std::move(verification);
    }
    // raison lets the client tell a wrong PIN from the other refusals that share this status.
    if (!juste)
        throw ErreurFonction(CodeStatut::PermissionRefusee, QStringLiteral("Code PIN incorrect."),
                             Carte{{QStringLiteral("raison"), QStringLiteral("pin_incorrect")}});
    // Done as soon as the PIN is right, so the tries are cleared even if the handler then refuses
    // the contract or the image.
    libererEssais(*demande.magasin, demande.projet, uid);
    co_return Carte{{champEmpreinte, empreinte}};
}

// Slashes are encoded too, so a whole object path fits in one segment of the address: "a/b"
// becomes "a%2Fb".
QString encoder(const QString& texte)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(texte));
}

// The PNG stored under the contract, removed again when the signature is not committed; its
// download address.
QString stockerSignature(ContexteFonction& contexte, const QString& cheminContrat, const QByteArray& png)
{
    StockageFichiers& stockage = contexte.stockage();
    const QString bucket = contexte.projet() + QStringLiteral(".appspot.com");
    const QString nom = cheminContrat + QStringLiteral("/signature_client.png");
    DescriptionObjet description;
    description.typeContenu = QStringLiteral("image/png");
    const ObjetStocke objet = stockage.ecrire(bucket, nom, png, description);
    // The file is written at once, outside the document transaction, so its removal is arranged
    // here for a transaction that does not commit. The bucket and the name are captured by value
    // because the function has returned by then; the storage is captured by reference and must
    // still exist.
    contexte.siNonValide([&stockage, bucket, nom] { stockage.supprimer(bucket, nom); });
    // jetons can hold several tokens separated by commas, and the address takes the first: "a,b"
    // gives "a".
    return contexte.racine() + QStringLiteral("/v0/b/") + encoder(bucket) + QStringLiteral("/o/") +
           encoder(nom) + QStringLiteral("?alt=media&token=") +
           encoder(objet.jetons.section(QLatin1Char(','), 0, 0));
}

// {boutiqueId, contratId, pin, signatureBase64} → {deja_signe}.
Valeur signerContratClient(ContexteFonction& contexte, const Valeur& donnees)
{
    const QString empreinte = empreintePreparee(contexte);
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId =
        arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const QString contratId =
        arguments.identifiant(QStringLiteral("contratId"), QStringLiteral("Aucun contrat indiqué."));
    // The PIN was checked against the hash read by the preparation. If another hash is stored by
    // now, that check no longer counts and the client has to start again.
    if (empreinteDansTransaction(contexte) != empreinte)
        throw ErreurFonction(CodeStatut::Abandonne, QStringLiteral("Le code PIN a changé : réessayez."));

    // The account may link several files of the shop, so all are gathered where ficheDansBoutique
    // would stop at the first: the signatory may be a later one.
    QStringList clients;
    for (const FicheLiee& f : fichesDuCompte(contexte))
        if (f.boutiqueId == boutiqueId)
            clients.append(f.clientId);
    if (clients.isEmpty())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Cette boutique n'est pas liée à votre compte."));
    const QString chemin = QStringLiteral("boutiques/%1/contrats/%2").arg(boutiqueId, contratId);
    const std::optional<DocumentStocke> contrat = contexte.lire(chemin);
    std::optional<qsizetype> index;
    // The first linked file that is a level-2 signatory is used. A contract that does not exist
    // leaves index empty too, and gets the same answer as one that does not name the caller's
    // files.
    for (const QString& client : clients)
        if (contrat && !index)
            index = SignatureContrat::indexNiveau2(contrat->champs, client);
    if (!index)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Contrat introuvable."));
    const Carte& signataire =
        contrat->champs.valeur(QStringLiteral("signataires")).liste()[size_t(*index)].carte();
    // A repeated request succeeds and changes nothing: it ends before the image is decoded or
    // stored, so the first signature remains.
    if (SignatureContrat::estSigne(signataire))
        return Carte{{QStringLiteral("deja_signe"), true}};

    // This option makes the decoding fail on an invalid character, which the default would skip,
    // leaving altered bytes.
    const auto png =
        QByteArray::fromBase64Encoding(arguments.texte(QStringLiteral("signatureBase64")).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!png || !png.decoded.startsWith(signaturePng))
        refuserArgument(QStringLiteral("La signature doit être une image PNG."));
    // The image is stored first because the signature's record needs its address.
    const QString url = stockerSignature(contexte, chemin, png.decoded);
    SignatureContrat::enregistrer(contexte, *contrat, *index, url,
                                  Carte{{QStringLiteral("signature_pin_validee"), true}},
                                  QStringLiteral("espace-client"));
    return Carte{{QStringLiteral("deja_signe"), false}};
}

} // namespace

// Each handler is registered with its own preparation, whose result empreintePreparee requires:
// registered without it, the handler would end in the internal error.
void enregistrerFonctionsPinClient(RegistreFonctions& registre)
{
    registre.enregistrerPreparee(QStringLiteral("definirPinClient"), preparerDefinitionPin, definirPinClient);
    registre.enregistrerPreparee(QStringLiteral("signerContratClient"), preparerSignature,
                                 signerContratClient);
}
