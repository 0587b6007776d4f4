/*
 * Runs the accounts: sign-up, sign-in by password or phone code, changes, deletion and token
 * checks. Successful sign-ins end in ouvrirSession, which stores a refresh token's hash and signs
 * an ID token; compteDuJeton goes the other way, from an ID token to a live account. Password
 * hashing is awaited on a pool, so what was checked before the wait is checked again before it is
 * relied on. Steps that must succeed together run in a TransactionSql under reessayerSiConflit,
 * whose lambda may run several times. The methods share the m_base connection, except
 * verifierJeton, which borrows a reader.
 */
#include "backend/auth/service_comptes.h"

#include <sodium.h>
#include <utility>

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QtDebug>

#include "backend/auth/cle_signature.h"
#include "backend/auth/depot_comptes.h"
#include "backend/auth/erreur_comptes.h"
#include "backend/auth/jetons_id.h"
#include "backend/auth/limiteur_tentatives.h"
#include "backend/auth/pool_hachage.h"
#include "backend/dossier_prive.h"
#include "platform/postgres/base_sql.h"
#include "platform/postgres/lecteurs_sql.h"
#include "platform/postgres/ouverture_base.h"
#include "platform/values/identifiant.h"
#include "platform/values/json_texte.h"

namespace
{

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Claims the token itself carries; custom claims may not use these names.
const QStringList chargesStandard = {
    QStringLiteral("iss"),
    QStringLiteral("aud"),
    QStringLiteral("sub"),
    QStringLiteral("iat"),
    QStringLiteral("exp"),
    QStringLiteral("nbf"),
    QStringLiteral("jti"),
    QStringLiteral("nonce"),
    QStringLiteral("azp"),
    QStringLiteral("acr"),
    QStringLiteral("amr"),
    QStringLiteral("cnf"),
    QStringLiteral("auth_time"),
    QStringLiteral("firebase"),
    QStringLiteral("at_hash"),
    QStringLiteral("c_hash"),
    QStringLiteral("user_id"),
    QStringLiteral("email"),
    QStringLiteral("email_verified"),
    QStringLiteral("phone_number"),
    QStringLiteral("name"),
    QStringLiteral("picture"),
};

QByteArray aleatoire(int taille)
{
    QByteArray octets(taille, Qt::Uninitialized);
    randombytes_buf(octets.data(), static_cast<size_t>(taille));
    return octets;
}

// Unsalted and fast, which suits the refresh tokens hashed here: they are 32 random bytes, not
// guessable words, and the same input must give the same key to be found again.
QByteArray sha256(const QByteArray& donnees)
{
    QByteArray empreinte(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(empreinte.data()),
                       reinterpret_cast<const unsigned char*>(donnees.constData()),
                       static_cast<unsigned long long>(donnees.size()));
    return empreinte;
}

// The code keyed by its session info, so the table alone does not give the code away.
QByteArray empreinteCode(const QString& code, const QByteArray& infoSession)
{
    const QByteArray utf8 = code.toUtf8();
    const QByteArray cle = sha256(infoSession);
    QByteArray empreinte(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(empreinte.data()), crypto_generichash_BYTES,
                       reinterpret_cast<const unsigned char*>(utf8.constData()),
                       static_cast<unsigned long long>(utf8.size()),
                       reinterpret_cast<const unsigned char*>(cle.constData()),
                       static_cast<size_t>(cle.size()));
    return empreinte;
}

QString normaliserEmail(const QString& email)
{
    return email.trimmed().toLower();
}

// Expects the normalised form. Checks the shape only: one @ with something on each side and no
// spaces, so "a@b" passes.
void validerEmail(const QString& email)
{
    static const QRegularExpression forme(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    if (email.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_EMAIL"));
    if (!forme.match(email).hasMatch())
        throw ErreurComptes(QStringLiteral("INVALID_EMAIL"));
}

void validerMotDePasse(const QString& motDePasse)
{
    if (motDePasse.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_PASSWORD"));
    // Counts code points, not UTF-16 units: three emoji have a QString size of 6 but count as 3
    // and are refused.
    if (motDePasse.toUcs4().size() < 6)
        throw ErreurComptes(QStringLiteral("WEAK_PASSWORD"),
                            QStringLiteral("Password should be at least 6 characters"));
}

// Goes down through lists and maps, so one value of another type at any depth refuses the whole
// claim.
bool estValeurJsonSimple(const Valeur& v)
{
    switch (v.type()) {
    case Valeur::Type::Nul:
    case Valeur::Type::Booleen:
    case Valeur::Type::Entier:
    case Valeur::Type::Reel:
    case Valeur::Type::Texte:
        return true;
    case Valeur::Type::Liste:
        for (const Valeur& e : v.liste())
            if (!estValeurJsonSimple(e))
                return false;
        return true;
    case Valeur::Type::Carte:
        for (const auto& [cle, e] : v.carte())
            if (!estValeurJsonSimple(e))
                return false;
        return true;
    default:
        return false;
    }
}

Liste listeDe(const QString& texte)
{
    return texte.isEmpty() ? Liste{} : Liste{Valeur(texte)};
}

// The result of work on the hashing pool, once the service that asked for it is known to be alive.
template <typename T> QCoro::Task<T> attendre(std::weak_ptr<int> vie, QFuture<T> travail)
{
    // vie is held by this coroutine, not by the service, so it can still be tested once the
    // service is gone. The throw then keeps the awaiting method from resuming and using its
    // members.
    T resultat = co_await travail;
    if (vie.expired())
        throw Erreur(QStringLiteral("Le service des comptes s'est arrêté."));
    co_return resultat;
}

} // namespace

// The order matters: libsodium is initialised before anything draws random bytes or hashes, and
// m_base is open before the repository, the limiter and the shared key use it.
ServiceComptes::ServiceComptes(const QString& dossierDonnees,
                               ParametresComptes parametres,
                               const QString& postgres)
    : m_parametres(std::move(parametres))
{
    if (sodium_init() < 0)
        throw Erreur(QStringLiteral("Initialisation de libsodium impossible."));
    QString fichier;
    // With PostgreSQL no folder is prepared and fichier stays empty; the connection text alone
    // says where the data is.
    if (postgres.isEmpty()) {
        creerDossierPrive(dossierDonnees);
        fichier = QDir(dossierDonnees).filePath(baseComptes);
        preparerBasePrivee(fichier);
    }
    m_base = ouvrirBaseSql(fichier, postgres);
    m_lecteurs = std::make_unique<LecteursSql>(fichier, postgres);
    // Built with the default Schema::Creer, so the tables exist before verifierJeton opens its
    // readers with Schema::Existant.
    m_depot = std::make_unique<DepotComptes>(*m_base);
    // The signing key lives where the accounts live: in the data folder, or in the shared database
    // so that servers using it accept each other's tokens.
    m_jetons = std::make_unique<JetonsId>(postgres.isEmpty() ? chargerOuCreerCleSignature(dossierDonnees)
                                                             : chargerOuCreerCleSignature(*m_base),
                                          m_parametres.projet);
    m_hachage = std::make_unique<PoolHachage>(m_parametres.limitesArgon2, m_parametres.filsHachage);
    m_tentatives = std::make_unique<LimiteurTentatives>(*m_base, m_parametres.tentatives);
}

ServiceComptes::~ServiceComptes() = default;

qint64 ServiceComptes::maintenantMs() const
{
    return m_parametres.horlogeMs ? m_parametres.horlogeMs() : QDateTime::currentMSecsSinceEpoch();
}

// Only checks and fills the account; nothing is written and the dates are left to the caller.
// Looking for the e-mail here spares a hash for an address already taken, but does not reserve it:
// insererCompte settles that.
Compte
ServiceComptes::nouveauCompte(const QString& emailBrut, const QString& motDePasse, const QString& nomAffiche)
{
    const QString email = normaliserEmail(emailBrut);
    validerEmail(email);
    validerMotDePasse(motDePasse);
    if (m_depot->parEmail(email))
        throw ErreurComptes(QStringLiteral("EMAIL_EXISTS"));
    Compte c;
    c.uid = genererIdDocument();
    c.email = email;
    c.nomAffiche = nomAffiche;
    c.aMotDePasse = true;
    return c;
}

void ServiceComptes::insererCompte(const Compte& c, const QByteArray& empreinte)
{
    try {
        // Two sign-ups for one e-mail can both pass nouveauCompte while their hashes are computed.
        // The second insertion then breaks a constraint and gets the same answer as an early
        // refusal.
        m_depot->inserer(c, empreinte);
    } catch (const std::exception& e) {
        if (estErreurContrainte(e))
            throw ErreurComptes(QStringLiteral("EMAIL_EXISTS"));
        throw;
    }
}

// Hashes on the calling thread, which is blocked meanwhile, and opens no session; inscrire is the
// way that does not block.
Compte ServiceComptes::creerCompte(const QString& email, const QString& motDePasse, const QString& nomAffiche)
{
    Compte c = nouveauCompte(email, motDePasse, nomAffiche);
    c.creeLe = maintenantMs();
    c.motDePasseModifieLe = c.creeLe;
    insererCompte(c, hacherMotDePasse(motDePasse, m_parametres.limitesArgon2));
    return c;
}

QCoro::Task<QByteArray> ServiceComptes::hacherSecret(QString secret)
{
    co_return co_await attendre(m_vie, m_hachage->hacher(std::move(secret)));
}

QCoro::Task<bool> ServiceComptes::verifierSecret(QByteArray empreinte, QString secret)
{
    co_return co_await attendre(m_vie, m_hachage->verifier(std::move(empreinte), std::move(secret)));
}

// The parameters are taken by value because the coroutine is suspended during the hash, when
// references to the caller's strings might no longer hold.
QCoro::Task<SessionCompte> ServiceComptes::inscrire(QString email, QString motDePasse, QString nomAffiche)
{
    Compte c = nouveauCompte(email, motDePasse, nomAffiche);
    const QByteArray empreinte = co_await attendre(m_vie, m_hachage->hacher(motDePasse));
    // The clock is read after the wait, so the dates are those of the insertion and not of the
    // request.
    c.creeLe = maintenantMs();
    c.motDePasseModifieLe = c.creeLe;
    c.derniereConnexion = c.creeLe;
    insererCompte(c, empreinte);
    SessionCompte s = ouvrirSession(c, QStringLiteral("password"), c.derniereConnexion / 1000);
    s.nouveauCompte = true;
    co_return s;
}

QCoro::Task<SessionCompte> ServiceComptes::lierEmail(QString jetonId, QString emailBrut, QString motDePasse)
{
    const QString email = normaliserEmail(emailBrut);
    // Runs once to refuse before paying for a hash, and once more on fresh data. It captures by
    // reference, which holds because email and the parameters live in the coroutine's frame.
    const auto verifier = [&](Identite* identite) {
        Compte c = compteDuJeton(jetonId, identite);
        validerEmail(email);
        validerMotDePasse(motDePasse);
        const auto titulaire = m_depot->parEmail(email);
        // The account may already hold this address itself, in which case only its password is
        // replaced.
        if (titulaire && titulaire->uid != c.uid)
            throw ErreurComptes(QStringLiteral("EMAIL_EXISTS"));
        return c;
    };
    verifier(nullptr);
    const QByteArray empreinte = co_await attendre(m_vie, m_hachage->hacher(motDePasse));
    // Checked again: the account or the address may have changed during the hash.
    Identite identite;
    Compte c = verifier(&identite);
    c.email = email;
    c.aMotDePasse = true;
    c.motDePasseModifieLe = maintenantMs();
    m_depot->mettreAJour(c, empreinte);
    // Linking is not a new sign-in: the session keeps the authTime of the token presented, so it
    // does not renew the right to sensitive changes.
    co_return ouvrirSession(c, QStringLiteral("password"), identite.authTime);
}

// The attempt is reserved, the password verified on the pool, the account read again, then the
// reservation released. An unknown e-mail, an account without a password and a wrong password take
// the same hashing work and give the same error.
QCoro::Task<SessionCompte> ServiceComptes::connecter(QString emailBrut, QString motDePasse, QString adresse)
{
    const QString email = normaliserEmail(emailBrut);
    // Counted before the hash wait, given back only when right: concurrent tries all count.
    const LimiteurTentatives::Reservation essai =
        m_tentatives->reserverConnexion(email, adresse, maintenantMs());
    m_hachage
        ->leurre(); // started at the first sign-in, so that the first unknown e-mail need not wait for it
    const auto trouve = m_depot->parEmail(email);
    const QByteArray empreinte = trouve ? m_depot->empreinteMotDePasse(trouve->uid) : QByteArray();
    bool valide = false;
    if (empreinte.isEmpty()) {
        const QByteArray leurre = co_await attendre(m_vie, m_hachage->leurre());
        // The result is dropped on purpose and valide stays false: this verification is there only
        // for the time it takes.
        co_await attendre(m_vie, m_hachage->verifier(leurre, motDePasse));
    } else {
        valide = co_await attendre(m_vie, m_hachage->verifier(empreinte, motDePasse));
    }
    // Read again after the wait: the account may have been changed or deleted meanwhile.
    const std::optional<Compte> c = valide ? m_depot->parEmail(email) : std::nullopt;
    // The hash is compared with the one verified, so a password changed during the wait makes the
    // old one fail even though it was right when checked.
    if (!c || m_depot->empreinteMotDePasse(c->uid) != empreinte)
        throw ErreurComptes(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    // Released before the disabled check, because the password was right: a disabled account does
    // not collect failures for its owner's address.
    m_tentatives->libererConnexion(essai);
    if (c->desactive)
        throw ErreurComptes(QStringLiteral("USER_DISABLED"));
    Compte compte = *c;
    compte.derniereConnexion = maintenantMs();
    // No hash is passed, so the stored one stays as it is.
    m_depot->mettreAJour(compte);
    co_return ouvrirSession(compte, QStringLiteral("password"), compte.derniereConnexion / 1000);
}

void ServiceComptes::envoyerReinitialisation(const QString& emailBrut)
{
    const QString email = normaliserEmail(emailBrut);
    if (email.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_EMAIL"));
    // An unknown address ends like a known one, so the reply to this call does not tell which
    // e-mails have an account.
    if (!m_depot->parEmail(email))
        return;
    envoyer(
        QStringLiteral("reinitialisation_mot_de_passe"), email,
        QStringLiteral("Une réinitialisation du mot de passe a été demandée pour le compte %1.").arg(email));
}

// A new password is checked once before the hash and again after it; other changes go straight to
// the second check. The name alone can be changed whatever the age of the sign-in.
QCoro::Task<SessionCompte> ServiceComptes::modifier(QString jetonId, Modification m)
{
    std::optional<QByteArray> empreinte;
    if (m.motDePasse) {
        Identite avant;
        compteDuJeton(jetonId, &avant);
        // With the default 300 s, a sign-in at 1000 is accepted up to 1300 and refused from 1301.
        if (maintenantMs() / 1000 - avant.authTime > m_parametres.delaiReauthentificationSecondes)
            throw ErreurComptes(QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"));
        validerMotDePasse(*m.motDePasse);
        empreinte = co_await attendre(m_vie, m_hachage->hacher(*m.motDePasse));
    }
    // Checked (again) after the hash: the account may have changed meanwhile.
    Identite identite;
    Compte c = compteDuJeton(jetonId, &identite);
    const qint64 maintenant = maintenantMs();
    if ((m.email || m.motDePasse) &&
        maintenant / 1000 - identite.authTime > m_parametres.delaiReauthentificationSecondes)
        throw ErreurComptes(QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"));
    if (m.email) {
        const QString email = normaliserEmail(*m.email);
        validerEmail(email);
        const auto titulaire = m_depot->parEmail(email);
        if (titulaire && titulaire->uid != c.uid)
            throw ErreurComptes(QStringLiteral("EMAIL_EXISTS"));
        c.email = email;
    }
    if (m.motDePasse) {
        c.aMotDePasse = true;
        c.motDePasseModifieLe = maintenant;
        // In seconds, like iat. compteDuJeton refuses tokens issued before this moment; the one
        // signed below reads the clock later, so its iat is not earlier and it passes.
        c.valideDepuis = maintenant / 1000;
    }
    if (m.nomAffiche)
        c.nomAffiche = *m.nomAffiche;
    // The new fields, the removal of the old refresh tokens and the new session are committed
    // together, so a failure cannot leave the account changed with its old sessions still
    // renewable. ouvrirSession takes c by value, which leaves it whole if the lambda runs again.
    co_return reessayerSiConflit([&] {
        TransactionSql transaction(*m_base);
        m_depot->mettreAJour(c, empreinte);
        // Must come before ouvrirSession: the other way round it would delete the refresh token
        // just made.
        if (m.motDePasse)
            m_depot->supprimerJetonsDe(c.uid);
        SessionCompte s = ouvrirSession(c, QStringLiteral("password"), identite.authTime);
        transaction.valider();
        return s;
    });
}

Compte ServiceComptes::rechercher(const QString& jetonId)
{
    return compteDuJeton(jetonId);
}

// Unlike supprimerCompte, the account is the token's own and the sign-in must be recent.
void ServiceComptes::supprimer(const QString& jetonId)
{
    Identite identite;
    const Compte c = compteDuJeton(jetonId, &identite);
    if (maintenantMs() / 1000 - identite.authTime > m_parametres.delaiReauthentificationSecondes)
        throw ErreurComptes(QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"));
    m_depot->supprimer(c.uid);
}

// Takes a bare uid and checks neither a token nor the age of a sign-in, so the right to delete
// must be settled by the caller.
void ServiceComptes::supprimerCompte(const QString& uid)
{
    m_depot->supprimer(uid);
}

// Signs a new ID token from the account as it is now, so changed claims or a new name appear at
// the next refresh. The refresh token is handed back unchanged, and authTime remains that of the
// original sign-in: refreshing does not make it recent.
SessionCompte ServiceComptes::rafraichir(const QString& jetonRafraichissement)
{
    if (jetonRafraichissement.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_REFRESH_TOKEN"));
    const auto jeton = m_depot->jeton(sha256(jetonRafraichissement.toUtf8()));
    if (!jeton)
        throw ErreurComptes(QStringLiteral("INVALID_REFRESH_TOKEN"));
    const auto c = m_depot->parUid(jeton->uid);
    if (!c)
        throw ErreurComptes(QStringLiteral("USER_NOT_FOUND"));
    if (c->desactive)
        throw ErreurComptes(QStringLiteral("USER_DISABLED"));
    return {*c, jetonPour(*c, jeton->fournisseur, jeton->authTime), jetonRafraichissement, false};
}

QString ServiceComptes::envoyerCodeTelephone(const QString& telephone, const QString& adresse)
{
    // A plus sign, then 7 to 15 digits of which the first is not 0.
    static const QRegularExpression e164(QStringLiteral("^\\+[1-9][0-9]{6,14}$"));
    if (!e164.match(telephone).hasMatch())
        throw ErreurComptes(QStringLiteral("INVALID_PHONE_NUMBER"), QStringLiteral("Invalid format."));
    // Counted in its own transaction before the code is made, so the request still counts if
    // storing the message fails afterwards.
    m_tentatives->noterDemandeCode(telephone, adresse, maintenantMs());
    // Drawn evenly from 0 to 999999 and padded with zeros: 42 becomes "000042". Code and info are
    // made outside the lambda, so a second run stores the same pair.
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    const QByteArray info = aleatoire(32).toBase64(base64Url);
    reessayerSiConflit([&] {
        TransactionSql transaction(*m_base);
        m_depot->oublierCodesExpires(maintenantMs());
        // The message goes first because its id is stored in the session, which is how the SMS
        // text can be removed along with it.
        const qint64 message = envoyer(QStringLiteral("code_sms"), telephone,
                                       QStringLiteral("Votre code de vérification Talvo : %1").arg(code));
        m_depot->ajouterSessionTelephone(
            sha256(info), {telephone, empreinteCode(code, info),
                           maintenantMs() + m_parametres.dureeCodeTelephoneSecondes * 1000, message});
        transaction.valider();
    });
    return QString::fromLatin1(info);
}

// Finds the session, counts the try, compares the code, then signs in the number's account or
// creates it, all in one transaction. Refusals that must leave a trace call valider before they
// throw; the throw alone would lose the change.
SessionCompte ServiceComptes::connecterParTelephone(const QString& infoSession, const QString& code)
{
    if (infoSession.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_SESSION_INFO"));
    if (code.isEmpty())
        throw ErreurComptes(QStringLiteral("MISSING_CODE"));
    const QByteArray info = infoSession.toUtf8();
    const QByteArray cle = sha256(info);
    // Read once outside the lambda, so a rerun after a conflict judges expiry at the same instant.
    const qint64 maintenant = maintenantMs();
    return reessayerSiConflit([&] {
        TransactionSql transaction(*m_base);
        const auto session = m_depot->sessionTelephone(cle);
        if (!session)
            throw ErreurComptes(QStringLiteral("INVALID_SESSION_INFO"));
        // Expired from the very millisecond of expireLe. The deletion is committed before the
        // throw, so the next call with this session gets INVALID_SESSION_INFO.
        if (session->expireLe <= maintenant) {
            m_depot->supprimerSessionTelephone(cle);
            transaction.valider();
            throw ErreurComptes(QStringLiteral("SESSION_EXPIRED"));
        }
        // The try is counted before the code is compared, in the same write transaction.
        const qint64 essais = m_depot->compterEssaiCode(cle);
        const QByteArray recue = empreinteCode(code, info);
        // The sizes must match before sodium_memcmp, which reads recue.size() bytes from both.
        if (recue.size() != session->empreinteCode.size() ||
            sodium_memcmp(recue.constData(), session->empreinteCode.constData(),
                          static_cast<size_t>(recue.size())) != 0) {
            // With the default of 5, wrong codes 1 to 4 give INVALID_CODE; the fifth removes the
            // session, so even the right code no longer works after it.
            const bool dernier = essais >= m_parametres.tentatives.essaisCodeTelephone;
            if (dernier)
                m_depot->supprimerSessionTelephone(cle);
            transaction.valider();
            throw ErreurComptes(dernier ? QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")
                                        : QStringLiteral("INVALID_CODE"));
        }

        // A right code serves once: the session goes in the transaction that opens the sign-in.
        m_depot->supprimerSessionTelephone(cle);
        auto existant = m_depot->parTelephone(session->telephone);
        const bool nouveau = !existant;
        Compte c;
        if (existant) {
            c = *existant;
        } else {
            c.uid = genererIdDocument();
            c.telephone = session->telephone;
            c.creeLe = maintenant;
            // A number seen for the first time gets an account with no e-mail and an empty
            // password hash, which connecter treats like an unknown e-mail.
            m_depot->inserer(c, {});
        }
        if (c.desactive) {
            // Committed although the sign-in is refused, so the code is used up for a disabled
            // account too.
            transaction.valider();
            throw ErreurComptes(QStringLiteral("USER_DISABLED"));
        }
        c.derniereConnexion = maintenant;
        m_depot->mettreAJour(c);
        SessionCompte s = ouvrirSession(c, QStringLiteral("phone"), maintenant / 1000);
        s.nouveauCompte = nouveau;
        transaction.valider();
        return s;
    });
}

// Works on a borrowed connection and its own repository, leaving m_base and m_depot alone. Each
// connection taken is handed back after a success or a refusal.
Identite ServiceComptes::verifierJeton(const QString& jetonId)
{
    std::unique_ptr<BaseSql> base = m_lecteurs->prendre();
    DepotComptes depot(*base, DepotComptes::Schema::Existant);
    Identite identite;
    try {
        compteDuJeton(jetonId, &identite, &depot);
    } catch (const ErreurComptes&) {
        // An ErreurComptes speaks of the token or the account, not of the connection, which can
        // therefore serve again.
        m_lecteurs->rendre(std::move(base));
        throw;
    } // another failure drops the connection
    m_lecteurs->rendre(std::move(base));
    return identite;
}

// Applies the account tests of compteDuJeton without the token itself, for a caller that kept the
// uid and iat of one already verified. An unknown uid is not valid.
bool ServiceComptes::estValide(const QString& uid, qint64 iat)
{
    const auto c = m_depot->parUid(uid);
    return c && !c->desactive && iat >= c->valideDepuis;
}

// The common gate for calls made with an ID token: the signature and dates first, then the account
// as it stands in the database, so a deletion or a disabling takes effect before the token
// expires. identite is filled only on success; depot replaces m_depot for callers on another
// connection.
Compte ServiceComptes::compteDuJeton(const QString& jetonId, Identite* identite, DepotComptes* depot)
{
    if (jetonId.isEmpty())
        throw ErreurComptes(QStringLiteral("INVALID_ID_TOKEN"));
    Carte charges;
    try {
        charges = m_jetons->verifier(jetonId, maintenantMs() / 1000);
    } catch (const ErreurJetonId& e) {
        // Expiry alone has its own code, which tells the client that a refresh may help; the other
        // reasons are merged into one.
        throw ErreurComptes(e.refus() == JetonsId::Refus::Expire ? QStringLiteral("TOKEN_EXPIRED")
                                                                 : QStringLiteral("INVALID_ID_TOKEN"));
    }
    const auto c = (depot ? *depot : *m_depot).parUid(charges.valeur(QStringLiteral("sub")).versTexte());
    if (!c)
        throw ErreurComptes(QStringLiteral("USER_NOT_FOUND"));
    if (c->desactive)
        throw ErreurComptes(QStringLiteral("USER_DISABLED"));
    // With valideDepuis at 5000, a token of 4999 is refused and one of 5000 passes. The code is
    // the one for expiry, though the token's own exp is still to come.
    if (charges.valeur(QStringLiteral("iat")).versEntier() < c->valideDepuis)
        throw ErreurComptes(QStringLiteral("TOKEN_EXPIRED"));
    if (identite) {
        identite->uid = c->uid;
        // E-mail and phone come from the signed claims, so they may lag behind the account
        // returned, until a new token is issued.
        identite->email = charges.valeur(QStringLiteral("email")).versTexte();
        identite->telephone = charges.valeur(QStringLiteral("phone_number")).versTexte();
        identite->authTime = charges.valeur(QStringLiteral("auth_time")).versEntier();
        identite->expiration = charges.valeur(QStringLiteral("exp")).versEntier();
        identite->emission = charges.valeur(QStringLiteral("iat")).versEntier();
        identite->revendications = {};
        // What is not a standard name is a custom claim, which is why a claim added to jetonPour
        // must also be listed in chargesStandard, or it would show up here as a custom one.
        for (const auto& [cle, v] : charges)
            if (!chargesStandard.contains(cle))
                identite->revendications.inserer(cle, v);
    }
    return *c;
}

// Starts from the custom claims and adds the service's own. definirRevendications refuses the
// standard names, which keeps the two sets from meeting.
QString ServiceComptes::jetonPour(const Compte& c, const QString& fournisseur, qint64 authTime)
{
    const qint64 iat = maintenantMs() / 1000;
    Carte charges = c.revendications;
    if (!c.nomAffiche.isEmpty())
        charges.inserer(QStringLiteral("name"), c.nomAffiche);
    charges.inserer(QStringLiteral("auth_time"), authTime);
    charges.inserer(QStringLiteral("user_id"), c.uid);
    charges.inserer(QStringLiteral("sub"), c.uid);
    charges.inserer(QStringLiteral("iat"), iat);
    charges.inserer(QStringLiteral("exp"), iat + m_parametres.dureeJetonSecondes);
    // Empty e-mails and phones are left out rather than written as empty text.
    if (!c.email.isEmpty()) {
        charges.inserer(QStringLiteral("email"), c.email);
        charges.inserer(QStringLiteral("email_verified"), false);
    }
    if (!c.telephone.isEmpty())
        charges.inserer(QStringLiteral("phone_number"), c.telephone);
    Carte identites;
    if (!c.email.isEmpty())
        identites.inserer(QStringLiteral("email"), listeDe(c.email));
    if (!c.telephone.isEmpty())
        identites.inserer(QStringLiteral("phone"), listeDe(c.telephone));
    charges.inserer(QStringLiteral("firebase"), Carte{{QStringLiteral("identities"), identites},
                                                      {QStringLiteral("sign_in_provider"), fournisseur}});
    return m_jetons->signer(std::move(charges));
}

// The refresh token leaves in clear only in this result; the table gets its hash, so it cannot be
// read back later. nouveauCompte starts false and is set by the sign-ups.
SessionCompte ServiceComptes::ouvrirSession(Compte c, const QString& fournisseur, qint64 authTime)
{
    const QString rafraichissement = QString::fromLatin1(aleatoire(32).toBase64(base64Url));
    m_depot->ajouterJeton(sha256(rafraichissement.toUtf8()),
                          {c.uid, maintenantMs() / 1000, authTime, fournisseur});
    QString jeton = jetonPour(c, fournisseur, authTime);
    return {std::move(c), std::move(jeton), rafraichissement, false};
}

// Sending means adding a row to the outbox. The id returned lets envoyerCodeTelephone tie an SMS
// to its session.
qint64 ServiceComptes::envoyer(const QString& genre, const QString& destinataire, const QString& contenu)
{
    const qint64 id = m_depot->ajouterMessage({0, genre, destinataire, contenu, maintenantMs()});
    qInfo().noquote() << QStringLiteral("Message %1 envoyé à %2").arg(genre, destinataire);
    return id;
}

// Replaces the whole set, so claims missing from revendications are lost. ID tokens already issued
// keep the old claims until they are refreshed or expire.
void ServiceComptes::definirRevendications(const QString& uid, const Carte& revendications)
{
    auto c = m_depot->parUid(uid);
    if (!c)
        throw ErreurComptes(QStringLiteral("USER_NOT_FOUND"));
    for (const auto& [cle, v] : revendications) {
        if (chargesStandard.contains(cle))
            throw ErreurComptes(QStringLiteral("FORBIDDEN_CLAIM"), cle);
        if (!estValeurJsonSimple(v))
            throw ErreurComptes(QStringLiteral("INVALID_CLAIMS"));
    }
    // Measured on the JSON text, names and punctuation included: 1000 passes, 1001 is refused.
    if (versJsonTexte(revendications).size() > 1000)
        throw ErreurComptes(QStringLiteral("CLAIMS_TOO_LARGE"));
    c->revendications = revendications;
    m_depot->mettreAJour(*c);
}

// No token is deleted: compteDuJeton and rafraichir read the flag at each call. Enabling the
// account again therefore revives the refresh tokens it still has.
void ServiceComptes::desactiver(const QString& uid, bool desactive)
{
    auto c = m_depot->parUid(uid);
    if (!c)
        throw ErreurComptes(QStringLiteral("USER_NOT_FOUND"));
    c->desactive = desactive;
    m_depot->mettreAJour(*c);
}

std::optional<Compte> ServiceComptes::compte(const QString& uid)
{
    return m_depot->parUid(uid);
}

std::optional<Compte> ServiceComptes::compteParEmail(const QString& email)
{
    return m_depot->parEmail(normaliserEmail(email));
}

QList<Compte> ServiceComptes::comptes()
{
    return m_depot->tous();
}

QList<MessageSortant> ServiceComptes::boiteEnvoi()
{
    // Done before reading, so the list does not hold SMS codes that have already expired; this
    // makes the call a write as well.
    m_depot->oublierCodesExpires(maintenantMs());
    return m_depot->messages();
}
