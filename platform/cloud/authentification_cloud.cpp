/*
 * Keeps one signed-in session against the accounts service. The sign-in and account-change calls
 * go through appelerComptes to appeler, and the tokens that come back go to ouvrirSession, which
 * updates the members, the secure storage and the listeners. jetonId hands out the cached ID token
 * or goes through rafraichir for a new one. A non-empty m_rafraichissement is what marks a session
 * as held; it can be present without a user or an ID token after an offline start.
 */
#include "platform/cloud/authentification_cloud.h"

#include <nlohmann/json.hpp>
#include <utility>

#include <QDateTime>

#include "platform/cloud/codes_erreur_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/options_cloud.h"
#include "platform/cloud/transport_http.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"

using Json = nlohmann::ordered_json;

namespace
{

constexpr qint64 margeRafraichissementS = 300;

QString texte(const Json& j, const char* cle)
{
    // A missing key, a value that is not a string and a j that is not an object all give an empty
    // text, so callers test for emptiness instead of catching.
    const auto it = j.find(cle);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::string s(const QString& t)
{
    return t.toStdString();
}

} // namespace

AuthentificationCloud::AuthentificationCloud(const OptionsCloud& options,
                                             TransportHttp& transport,
                                             StockageSecurise& stockage,
                                             const Horloge& horloge)
    : m_transport(transport)
    , m_stockage(stockage)
    , m_horloge(horloge)
    , m_cleApi(options.cleApi)
    , m_cleStockage(QStringLiteral("cloud/%1/jeton_rafraichissement").arg(options.projet))
{
    // The trailing slash is stripped because the paths appended below begin with one.
    const QString base = options.urlBackend.toString(QUrl::StripTrailingSlash);
    const QString cle = QString::fromLatin1(QUrl::toPercentEncoding(options.cleApi));
    // The %1 stays in the text until appelerComptes fills in the verb.
    m_urlComptes = base + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:%1?key=") + cle;
    m_urlJeton = base + QStringLiteral("/securetoken.googleapis.com/v1/token?key=") + cle;
}

Flux<std::optional<UtilisateurCloud>> AuthentificationCloud::fluxEtat() const
{
    const auto changements = m_changements.flux();
    return Flux<std::optional<UtilisateurCloud>>(
        [this, changements](Flux<std::optional<UtilisateurCloud>>::Observateur o) {
            // The state is read when someone listens, not when fluxEtat() is called, so a late
            // listener starts from the current user. The lambda holds this, so listening needs the
            // object alive.
            o.valeur(m_utilisateur);
            return changements.ecouter(o.valeur, o.erreur, o.fin);
        });
}

// The parameters are taken by value because the coroutine can outlive the caller's temporaries
// while it is suspended.
QCoro::Task<Json> AuthentificationCloud::appeler(QString url, QByteArray corps, QByteArray typeContenu)
{
    TransportHttp::Entetes entetes;
    entetes.append({"Content-Type", typeContenu});
    // The URL already holds a percent-encoded key; fromEncoded takes it as it is instead of
    // encoding it again.
    const ReponseCloud r =
        co_await m_transport.envoyer("POST", QUrl::fromEncoded(url.toUtf8()), std::move(corps), entetes);
    // With exceptions turned off, a body that is not JSON gives a discarded value, for which
    // is_object() is false. An error page in HTML therefore still ends in an ErreurAuthCloud
    // carrying the HTTP code.
    const Json j = Json::parse(r.corps.constData(), r.corps.constData() + r.corps.size(), nullptr, false);
    if (!r.reussie()) {
        const QString message =
            j.is_object() && j.contains("error") ? texte(j["error"], "message") : QString();
        throw ErreurAuthCloud(codeDepuisMessageComptes(message),
                              message.isEmpty()
                                  ? QStringLiteral("Erreur du service des comptes (HTTP %1).").arg(r.codeHttp)
                                  : texteDepuisMessageComptes(message));
    }
    if (!j.is_object()) {
        throw ErreurAuthCloud(QStringLiteral("internal-error"),
                              QStringLiteral("Réponse illisible du service des comptes."));
    }
    co_return j;
}

QCoro::Task<Json> AuthentificationCloud::appelerComptes(QString verbe, Json corps)
{
    co_return co_await appeler(m_urlComptes.arg(verbe), QByteArray::fromStdString(corps.dump()),
                               "application/json");
}

// Common end of the calls that receive tokens. The user is derived from the ID token's claims, not
// from the rest of the reply.
QCoro::Task<UtilisateurCloud> AuthentificationCloud::ouvrirSession(QString jetonId, QString rafraichissement)
{
    // Decoded before any member is assigned, so a token that makes the decoding throw leaves the
    // current session untouched.
    const Carte revendications = revendicationsJeton(jetonId);
    const UtilisateurCloud utilisateur = utilisateurDepuisRevendications(revendications);
    m_jetonId = jetonId;
    m_expiration = revendications.valeur(QStringLiteral("exp")).versEntier();
    // An ordinary refresh that returns the same refresh token and user skips the storage write.
    // The comparison needs the old members, so it comes before they are replaced.
    if (rafraichissement != m_rafraichissement || m_utilisateur != utilisateur) {
        m_rafraichissement = rafraichissement;
        // The user's identity is kept with the refresh token, for a start offline.
        const Json garde = {{"jeton", s(rafraichissement)},
                            {"utilisateur",
                             {{"uid", s(utilisateur.uid)},
                              {"email", s(utilisateur.email)},
                              {"telephone", s(utilisateur.telephone)},
                              {"nomAffiche", s(utilisateur.nomAffiche)}}}};
        co_await m_stockage.ecrire(m_cleStockage, QString::fromStdString(garde.dump()));
    }
    // Listeners hear of a different user, not of a renewed token, and only once the storage write
    // above has finished.
    if (m_utilisateur != utilisateur) {
        m_utilisateur = utilisateur;
        m_changements.emettre(m_utilisateur);
    }
    co_return utilisateur;
}

void AuthentificationCloud::oublierSession()
{
    // The tokens are cleared before the change is emitted, so a listener that calls jetonId() at
    // once gets an empty text. Without a user nothing is emitted.
    m_jetonId.clear();
    m_rafraichissement.clear();
    m_expiration = 0;
    if (m_utilisateur) {
        m_utilisateur.reset();
        m_changements.emettre(m_utilisateur);
    }
}

QCoro::Task<> AuthentificationCloud::restaurer()
{
    const std::optional<QString> garde = co_await m_stockage.lire(m_cleStockage);
    if (!garde || garde->isEmpty()) {
        co_return;
    }
    // The kept session: {"jeton", "utilisateur"}, or the bare refresh token.
    const Json session = Json::parse(garde->toStdString(), nullptr, false);
    // A bare token is not a JSON object, so complete is false and the whole stored text is taken
    // as the token.
    const bool complete = session.is_object() && session.contains("jeton") && session["jeton"].is_string();
    m_rafraichissement = complete ? texte(session, "jeton") : *garde;
    // The outcome is noted in flags because co_await is not allowed inside a catch block, and
    // forgetting the session has to await the storage.
    bool refusee = false;
    bool injoignable = false;
    try {
        co_await rafraichir();
    } catch (const ErreurAuthCloud&) {
        refusee = true;
    } catch (const ErreurCloud& e) {
        // Other backend errors go to the caller with the stored session left in place.
        if (!e.estEchecReseau()) {
            throw;
        }
        injoignable = true;
    }
    if (refusee) {
        oublierSession();
        co_await m_stockage.supprimer(m_cleStockage);
    }
    if (injoignable) {
        // Offline, the kept user is signed in again (its token is refreshed once the backend answers).
        const Json j = complete && session.contains("utilisateur") ? session["utilisateur"] : Json();
        // A user who signed in during the wait is not overwritten. A bare token has no identity
        // beside it, so nobody is signed in then, but m_rafraichissement stays set for a later
        // refresh.
        if (!m_utilisateur && j.is_object() && !texte(j, "uid").isEmpty()) {
            m_utilisateur = UtilisateurCloud{texte(j, "uid"), texte(j, "email"), texte(j, "telephone"),
                                             texte(j, "nomAffiche")};
            m_changements.emettre(m_utilisateur);
        }
        // Thrown after the state is in place: the caller learns that the backend is out of reach
        // while utilisateurActuel() may already give the kept user.
        throw ErreurCloud(QStringLiteral("unavailable"),
                          QStringLiteral("Le serveur est injoignable : la session est reprise hors ligne."),
                          {}, true);
    }
}

QCoro::Task<UtilisateurCloud> AuthentificationCloud::inscrire(QString email, QString motDePasse)
{
    // returnSecureToken asks for the ID and refresh tokens that ouvrirSession needs.
    const Json corps = {{"email", s(email)}, {"password", s(motDePasse)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("signUp"), corps);
    co_return co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<UtilisateurCloud> AuthentificationCloud::connecter(QString email, QString motDePasse)
{
    const Json corps = {{"email", s(email)}, {"password", s(motDePasse)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("signInWithPassword"), corps);
    co_return co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<> AuthentificationCloud::deconnecter()
{
    // Memory first: the session is over for listeners and for jetonId() before the storage
    // deletion is awaited. The backend is not called.
    oublierSession();
    co_await m_stockage.supprimer(m_cleStockage);
}

QCoro::Task<> AuthentificationCloud::envoyerReinitialisation(QString email)
{
    const Json corps = {{"requestType", "PASSWORD_RESET"}, {"email", s(email)}};
    co_await appelerComptes(QStringLiteral("sendOobCode"), corps);
}

QCoro::Task<> AuthentificationCloud::reauthentifier(QString email, QString motDePasse)
{
    const QString uid = m_utilisateur ? m_utilisateur->uid : QString();
    const Json corps = {{"email", s(email)}, {"password", s(motDePasse)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("signInWithPassword"), corps);
    // Checked before ouvrirSession, so valid credentials of another account cannot replace the
    // current session. With nobody signed in, uid is empty and a reply that names an account is
    // refused.
    if (texte(r, "localId") != uid) {
        throw ErreurAuthCloud(QStringLiteral("user-mismatch"),
                              QStringLiteral("Ces identifiants ne sont pas ceux du compte connecté."));
    }
    co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

// Turns jetonId()'s empty text into an exception, for the calls that make no sense without a
// signed-in user.
QCoro::Task<QString> AuthentificationCloud::jetonExige()
{
    const QString jeton = co_await jetonId();
    if (jeton.isEmpty()) {
        throw ErreurAuthCloud(QStringLiteral("no-current-user"),
                              QStringLiteral("Aucun utilisateur n'est connecté."));
    }
    co_return jeton;
}

QCoro::Task<> AuthentificationCloud::changerMotDePasse(QString nouveau)
{
    const QString jeton = co_await jetonExige();
    const Json corps = {{"idToken", s(jeton)}, {"password", s(nouveau)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("update"), corps);
    // The reply's tokens replace the held ones, and the new refresh token is stored for the next
    // start.
    co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<> AuthentificationCloud::changerEmail(QString nouveau)
{
    const QString jeton = co_await jetonExige();
    const Json corps = {{"idToken", s(jeton)}, {"email", s(nouveau)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("update"), corps);
    // If the new token's claims give a different user, such as a changed e-mail, fluxEtat()'s
    // listeners are told.
    co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<QString> AuthentificationCloud::envoyerCodeTelephone(QString telephone)
{
    const Json corps = {{"phoneNumber", s(telephone)}};
    const Json r = co_await appelerComptes(QStringLiteral("sendVerificationCode"), corps);
    // No session opens yet; this text has to come back as idVerification in connecterParTelephone
    // together with the code.
    co_return texte(r, "sessionInfo");
}

QCoro::Task<UtilisateurCloud> AuthentificationCloud::connecterParTelephone(QString idVerification,
                                                                           QString code)
{
    const Json corps = {{"sessionInfo", s(idVerification)}, {"code", s(code)}};
    const Json r = co_await appelerComptes(QStringLiteral("signInWithPhoneNumber"), corps);
    co_return co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<> AuthentificationCloud::lierEmail(QString email, QString motDePasse)
{
    const QString jeton = co_await jetonExige();
    // The same verb as inscrire, but the idToken makes it add the credential to that account
    // instead of creating one.
    const Json corps = {
        {"idToken", s(jeton)}, {"email", s(email)}, {"password", s(motDePasse)}, {"returnSecureToken", true}};
    const Json r = co_await appelerComptes(QStringLiteral("signUp"), corps);
    co_await ouvrirSession(texte(r, "idToken"), texte(r, "refreshToken"));
}

QCoro::Task<QString> AuthentificationCloud::rafraichir()
{
    // Concurrent callers share one refresh: the backend may rotate the refresh token.
    if (!m_rafraichissementEnCours.valide() || m_rafraichissementEnCours.terminee()) {
        // The object is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
        // suspension.
        m_rafraichissementEnCours =
            TachePartagee<QString>([](AuthentificationCloud* soi) -> QCoro::Task<QString> {
                // Encoded because the body is a form: a + in the token would otherwise be read as
                // a space, and an & would end the field.
                const QByteArray corps = "grant_type=refresh_token&refresh_token=" +
                                         QUrl::toPercentEncoding(soi->m_rafraichissement);
                const Json r =
                    co_await soi->appeler(soi->m_urlJeton, corps, "application/x-www-form-urlencoded");
                // This endpoint names its fields id_token and refresh_token, unlike the idToken
                // and refreshToken of the accounts calls.
                co_await soi->ouvrirSession(texte(r, "id_token"), texte(r, "refresh_token"));
                // A copy: QCoro moves from an lvalue given to co_return.
                co_return QString(soi->m_jetonId);
            }(this));
    }
    co_return co_await m_rafraichissementEnCours.attendre();
}

QCoro::Task<QString> AuthentificationCloud::jetonId(bool forcer)
{
    if (m_rafraichissement.isEmpty()) {
        co_return QString();
    }
    const qint64 maintenant = m_horloge.maintenant().secondes();
    // With an expiry at 10000, the cached token is still given at 9700 (300 s left) and refreshed
    // at 9701 (299 s left). After an offline start m_jetonId is empty, which also leads to a
    // refresh.
    if (forcer || m_jetonId.isEmpty() || m_expiration - maintenant < margeRafraichissementS) {
        co_return co_await rafraichir();
    }
    co_return QString(m_jetonId);
}

QCoro::Task<Carte> AuthentificationCloud::revendications(bool forcer)
{
    // Called even when forcer is set, because jetonId(true) alone would return an empty text, not
    // throw, when nobody is signed in.
    QString jeton = co_await jetonExige();
    if (forcer) {
        jeton = co_await jetonId(true);
    }
    co_return revendicationsJeton(jeton);
}
