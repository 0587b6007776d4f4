/*
 * Lets a client account choose a PIN once and then sign contracts with it. Each function has two
 * stages: a coroutine hashes or verifies the PIN outside the transaction and passes the hash on as
 * the preparation, then the body reads the account again and acts only if its PIN state still
 * fits. Signature preparations share one EchecsPin, which locks an account after repeated wrong
 * PINs. An accepted signature is stored as a PNG first, since the contract records its address.
 */
#include "backend/functions/fonctions_pin_client.h"

#include <memory>
#include <mutex>

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include "backend/auth/service_comptes.h"
#include "backend/functions/arguments_fonction.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"
#include "backend/functions/fiches_compte_client.h"
#include "backend/functions/registre_fonctions.h"
#include "backend/functions/signature_contrat.h"
#include "backend/storage/stockage_fichiers.h"
#include "backend/store/magasin_documents.h"

namespace
{

// The fifth wrong PIN in a row starts the lock; the first four are only counted.
constexpr int echecsAvantBlocage = 5;
constexpr qint64 dureeBlocageMs = 15 * 60 * 1000;
// The eight bytes that open every PNG file, compared with the start of the decoded signature.
const QByteArray signaturePng("\x89PNG\r\n\x1a\n", 8);

// The wrong PINs in a row per account, in memory.
class EchecsPin final
{
public:
    // Refuses while the account is locked.
    void verifierLibre(const QString& uid, qint64 maintenantMs)
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        const auto it = m_etats.constFind(uid);
        // The lock ends at its exact millisecond: at bloqueJusquaMs itself the account is free
        // again.
        if (it != m_etats.constEnd() && it->bloqueJusquaMs > maintenantMs)
            throw ErreurFonction(CodeStatut::RessourceEpuisee,
                                 QStringLiteral("Trop d'essais de code PIN. Réessayez dans 15 minutes."));
    }

    void noterEchec(const QString& uid, qint64 maintenantMs)
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        Etat& etat = m_etats[uid];
        // Once a lock has run out the count starts afresh. Otherwise the old count of five would
        // remain and the next single mistake would lock the account again at once.
        if (etat.bloqueJusquaMs != 0 && etat.bloqueJusquaMs <= maintenantMs)
            etat = {};
        // A fifth failure at 0 ms locks until 900000 ms. Checks already under way when the lock
        // began can still land here, and each of them moves the end of the lock later.
        if (++etat.echecs >= echecsAvantBlocage)
            etat.bloqueJusquaMs = maintenantMs + dureeBlocageMs;
    }

    void noterReussite(const QString& uid)
    {
        // Dropping the whole entry clears both the count and any lock, and keeps in the table only
        // accounts with failures since their last success.
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_etats.remove(uid);
    }

private:
    struct Etat {
        int echecs = 0;
        // 0 means that no lock has been set since the entry was created or reset.
        qint64 bloqueJusquaMs = 0;
    };
    std::mutex m_verrou;
    QHash<QString, Etat> m_etats;
};

bool pinValide(const QString& pin)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{4,6}$"));
    return chiffres.match(pin).hasMatch();
}

// A missing PIN becomes an empty string, which pinValide rejects: an invalid argument when
// defining a PIN, a wrong PIN when signing.
QString pinDesArguments(const Valeur& donnees)
{
    return ArgumentsFonction(donnees).texteOptionnel(QStringLiteral("pin")).value_or(QString());
}

// The caller's comptes_clients document read outside the transaction; refused without one.
Carte compteDe(const RegistreFonctions::DemandePreparation& demande)
{
    const std::optional<DocumentStocke> compte =
        demande.magasin->lire(demande.projet, QStringLiteral("comptes_clients/") + demande.appelant.uid);
    if (!compte)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Ce compte n'est pas un compte client."));
    return compte->champs;
}

// An empty result means that the account has no PIN yet.
QString empreinteDe(const Carte& compte)
{
    const Valeur& v = compte.valeur(QStringLiteral("pin_hash"));
    return v.estTexte() ? v.versTexte() : QString();
}

// The account's PIN hash in the transaction is the one the preparation worked with.
Carte compteDansTransaction(ContexteFonction& contexte)
{
    // Unlike compteDe, this reads through the function's context, which gives the body a second
    // look at the account after the slow hashing or verification.
    const std::optional<DocumentStocke> compte =
        contexte.lire(QStringLiteral("comptes_clients/") + contexte.appelant()->uid);
    if (!compte)
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Ce compte n'est pas un compte client."));
    return compte->champs;
}

QString empreintePreparee(ContexteFonction& contexte)
{
    const Valeur& preparation = contexte.preparation();
    // Both preparations return pin_hash as text, so its absence is an internal error and not
    // something the client can correct.
    if (!preparation.estCarte() || !preparation.carte().valeur(QStringLiteral("pin_hash")).estTexte())
        throw ErreurFonction(CodeStatut::Interne, QStringLiteral("INTERNAL"));
    return preparation.carte().valeur(QStringLiteral("pin_hash")).versTexte();
}

[[noreturn]] void refuserPinExistant()
{
    throw ErreurFonction(CodeStatut::PreconditionEchouee, QStringLiteral("Un code PIN existe déjà."));
}

QCoro::Task<Valeur> preparerDefinitionPin(RegistreFonctions::DemandePreparation demande)
{
    const QString pin = pinDesArguments(demande.donnees);
    if (!pinValide(pin))
        refuserArgument(QStringLiteral("Le code doit contenir 4 à 6 chiffres."));
    // Testing here spares the cost of a hash when a PIN is already set. The test is repeated in
    // definirPinClient, because another call may set one while the hash is being computed.
    if (!empreinteDe(compteDe(demande)).isEmpty())
        refuserPinExistant();
    const QByteArray empreinte = co_await demande.comptes->hacherSecret(pin);
    co_return Carte{{QStringLiteral("pin_hash"), QString::fromLatin1(empreinte)}};
}

// {pin} → {}: pin_hash stored on comptes_clients/{uid}, refused when one exists.
Valeur definirPinClient(ContexteFonction& contexte, const Valeur&)
{
    const QString empreinte = empreintePreparee(contexte);
    const Carte compte = compteDansTransaction(contexte);
    // Two simultaneous definitions can both pass the preparation; the one that finds the other's
    // hash here is refused, so it does not replace the PIN.
    if (!empreinteDe(compte).isEmpty())
        refuserPinExistant();
    Ecriture ecriture;
    ecriture.chemin = QStringLiteral("comptes_clients/") + contexte.appelant()->uid;
    ecriture.champs = Carte{{QStringLiteral("pin_hash"), empreinte}};
    // The mask limits the update to pin_hash and leaves the account's other fields alone. The
    // precondition below stops the write from creating an account document that has disappeared.
    ecriture.masque =
        QList<CheminChamp>{CheminChamp{{QStringLiteral("pin_hash")}, QStringLiteral("pin_hash")}};
    ecriture.precondition.genre = Precondition::Genre::Existe;
    contexte.ecrire(std::move(ecriture));
    return Carte{};
}

QCoro::Task<Valeur> preparerSignature(std::shared_ptr<EchecsPin> echecs,
                                      RegistreFonctions::DemandePreparation demande)
{
    const QString uid = demande.appelant.uid;
    const Carte compte = compteDe(demande);
    // The lock is tested before the PIN is looked at, so even the right PIN is refused while it
    // lasts.
    echecs->verifierLibre(uid, demande.magasin->maintenant().millisecondes());
    const QString empreinte = empreinteDe(compte);
    if (empreinte.isEmpty())
        throw ErreurFonction(CodeStatut::PreconditionEchouee,
                             QStringLiteral("Créez d'abord votre code PIN."));
    const QString pin = pinDesArguments(demande.donnees);
    // A PIN of the wrong format skips the costly verification but still counts as a failure below.
    bool juste = false;
    if (pinValide(pin)) {
        QCoro::Task<bool> verification = demande.comptes->verifierSecret(empreinte.toLatin1(), pin);
        juste = co_await std::move(verification);
    }
    if (!juste) {
        // The clock is read again because the verification may have taken some time. The reason
        // attached to the error lets the caller tell a wrong PIN from the other permission
        // refusals.
        echecs->noterEchec(uid, demande.magasin->maintenant().millisecondes());
        throw ErreurFonction(CodeStatut::PermissionRefusee, QStringLiteral("Code PIN incorrect."),
                             Carte{{QStringLiteral("raison"), QStringLiteral("pin_incorrect")}});
    }
    echecs->noterReussite(uid);
    // The hash just verified is handed on, so that the body can notice a PIN changed in the
    // meantime.
    co_return Carte{{QStringLiteral("pin_hash"), empreinte}};
}

// Slashes are encoded too, so an object name stays one segment of the address: "a/b" becomes
// "a%2Fb".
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
    // The removal is registered as soon as the object exists, so a later failure or an uncommitted
    // transaction does not leave it behind. The names are captured by copy because the callback
    // outlives this function; the storage is captured by reference and must still exist when the
    // callback runs.
    contexte.siNonValide([&stockage, bucket, nom] { stockage.supprimer(bucket, nom); });
    // The token list is separated by commas and its first entry goes into the address: "t1,t2"
    // gives "t1".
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
    // The PIN was checked against the earlier hash. If the account now holds another one, that
    // check proves nothing and the client has to try again.
    if (empreinteDe(compteDansTransaction(contexte)) != empreinte)
        throw ErreurFonction(CodeStatut::Abandonne, QStringLiteral("Le code PIN a changé : réessayez."));

    // An account can have several files in the same shop, and any of them may be the signatory, so
    // all their client ids are collected.
    QStringList clients;
    for (const FicheLiee& f : fichesDuCompte(contexte))
        if (f.boutiqueId == boutiqueId)
            clients.append(f.clientId);
    if (clients.isEmpty())
        throw ErreurFonction(CodeStatut::PermissionRefusee,
                             QStringLiteral("Cette boutique n'est pas liée à votre compte."));
    const QString chemin = QStringLiteral("boutiques/%1/contrats/%2").arg(boutiqueId, contratId);
    const std::optional<DocumentStocke> contrat = contexte.lire(chemin);
    // The first linked client that has a level-2 place in the contract is used. A missing contract
    // also leaves the index empty, so both cases give the same "not found".
    std::optional<qsizetype> index;
    for (const QString& client : clients)
        if (contrat && !index)
            index = SignatureContrat::indexNiveau2(contrat->champs, client);
    if (!index)
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Contrat introuvable."));
    const Carte& signataire =
        contrat->champs.valeur(QStringLiteral("signataires")).liste()[size_t(*index)].carte();
    // Returning before the image is decoded means that a repeated call stores nothing and leaves
    // the existing signature untouched.
    if (SignatureContrat::estSigne(signataire))
        return Carte{{QStringLiteral("deja_signe"), true}};

    // Strict decoding is requested because Qt by default skips invalid characters. Text with a
    // "data:" prefix is therefore refused and not decoded into garbage.
    const auto png =
        QByteArray::fromBase64Encoding(arguments.texte(QStringLiteral("signatureBase64")).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!png || !png.decoded.startsWith(signaturePng))
        refuserArgument(QStringLiteral("La signature doit être une image PNG."));
    const QString url = stockerSignature(contexte, chemin, png.decoded);
    SignatureContrat::enregistrer(contexte, *contrat, *index, url,
                                  Carte{{QStringLiteral("signature_pin_validee"), true}},
                                  QStringLiteral("espace-client"));
    return Carte{{QStringLiteral("deja_signe"), false}};
}

} // namespace

void enregistrerFonctionsPinClient(RegistreFonctions& registre)
{
    registre.enregistrerPreparee(QStringLiteral("definirPinClient"), preparerDefinitionPin, definirPinClient);
    // One failure table is created per registration and captured by the preparation, so wrong PINs
    // add up across calls.
    auto echecs = std::make_shared<EchecsPin>();
    registre.enregistrerPreparee(
        QStringLiteral("signerContratClient"),
        [echecs](RegistreFonctions::DemandePreparation demande) {
            return preparerSignature(echecs, std::move(demande));
        },
        signerContratClient);
}
