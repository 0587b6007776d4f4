/*
 * Answers account requests written in the identity toolkit's JSON by translating them into calls
 * on ServiceComptes. concerne() recognises the two host names as first path segment, and traiter()
 * then splits token refreshes from the account verbs. Body fields are read with texte(), the
 * service does the work, and the returned session or account is rebuilt as JSON by session(),
 * utilisateur() or fournisseurs(). Refusals thrown along the way are caught at the end of
 * traiter() and turned into the toolkit's 400 body by erreur().
 */
#include "backend/http/api_comptes.h"

#include <nlohmann/json.hpp>

#include <QUrlQuery>

#include "backend/auth/erreur_comptes.h"
#include "backend/auth/jetons_id.h"
#include "backend/auth/service_comptes.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/json_texte.h"

using Json = nlohmann::ordered_json;

namespace
{

const QString boiteOutils = QStringLiteral("identitytoolkit.googleapis.com");
const QString jetonSecurise = QStringLiteral("securetoken.googleapis.com");
// Sent as a JSON string, not a number, in the session, phone sign-in and refresh answers.
constexpr const char* dureeJeton = "3600";

std::string s(const QString& texte)
{
    return texte.toStdString();
}

// A missing or null member reads as an empty string, so the caller or the service decides whether
// it was required; another JSON type throws and ends as a 400.
QString texte(const Json& corps, const char* nom)
{
    const auto it = corps.find(nom);
    if (it == corps.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw ErreurComptes(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("%1 must be a string").arg(QLatin1String(nom)));
    return QString::fromStdString(it->get<std::string>());
}

ReponseHttp json(const Json& corps)
{
    ReponseHttp r;
    r.corps = QByteArray::fromStdString(corps.dump());
    return r;
}

// The message appears twice, at the top and inside the single entry of errors. avecStatut adds the
// status member, which traiter() asks for on the token address and not on the account verbs.
ReponseHttp erreur(const ErreurComptes& e, bool avecStatut)
{
    Json detail = Json::object();
    detail["message"] = s(e.message());
    detail["domain"] = "global";
    detail["reason"] = "invalid";
    Json corps = Json::object();
    corps["code"] = 400;
    corps["message"] = s(e.message());
    corps["errors"] = Json::array({detail});
    if (avecStatut)
        corps["status"] = "INVALID_ARGUMENT";
    ReponseHttp r = json(Json{{"error", corps}});
    r.code = 400;
    return r;
}

// An account can list both providers, one, or none. The password entry needs an address and a
// password together: an account with an address but no password does not get one.
Json fournisseurs(const Compte& c)
{
    Json liste = Json::array();
    if (!c.email.isEmpty() && c.aMotDePasse)
        liste.push_back({{"providerId", "password"},
                         {"email", s(c.email)},
                         {"federatedId", s(c.email)},
                         {"rawId", s(c.email)}});
    if (!c.telephone.isEmpty())
        liste.push_back(
            {{"providerId", "phone"}, {"phoneNumber", s(c.telephone)}, {"rawId", s(c.telephone)}});
    return liste;
}

// Empty texts are left out rather than sent as "". validSince, lastLoginAt and createdAt go out as
// strings while passwordUpdatedAt stays a number, and the custom claims travel as JSON text inside
// a string.
Json utilisateur(const Compte& c)
{
    Json u = Json::object();
    u["localId"] = s(c.uid);
    if (!c.email.isEmpty()) {
        u["email"] = s(c.email);
        u["emailVerified"] = false;
    }
    if (!c.nomAffiche.isEmpty())
        u["displayName"] = s(c.nomAffiche);
    if (!c.telephone.isEmpty())
        u["phoneNumber"] = s(c.telephone);
    u["providerUserInfo"] = fournisseurs(c);
    if (c.aMotDePasse)
        u["passwordUpdatedAt"] = c.motDePasseModifieLe;
    u["validSince"] = std::to_string(c.valideDepuis);
    u["disabled"] = c.desactive;
    u["lastLoginAt"] = std::to_string(c.derniereConnexion);
    u["createdAt"] = std::to_string(c.creeLe);
    if (!c.revendications.estVide())
        u["customAttributes"] = versJsonTexte(c.revendications).toStdString();
    return u;
}

// Common part of the sign-up, password sign-in and update answers, which differ by genre; callers
// add their own members afterwards.
Json session(const char* genre, const SessionCompte& sc)
{
    Json r = Json::object();
    r["kind"] = genre;
    r["localId"] = s(sc.compte.uid);
    if (!sc.compte.email.isEmpty())
        r["email"] = s(sc.compte.email);
    if (!sc.compte.nomAffiche.isEmpty())
        r["displayName"] = s(sc.compte.nomAffiche);
    r["idToken"] = s(sc.jetonId);
    r["refreshToken"] = s(sc.jetonRafraichissement);
    r["expiresIn"] = dureeJeton;
    return r;
}

} // namespace

ApiComptes::ApiComptes(ServiceComptes& comptes)
    : m_comptes(comptes)
{
}

bool ApiComptes::concerne(const RequeteHttp& r) const
{
    return !r.segments.isEmpty() &&
           (r.segments.front() == boiteOutils || r.segments.front() == jetonSecurise);
}

QCoro::Task<ReponseHttp> ApiComptes::traiter(RequeteHttp r)
{
    // This reference points into r, the coroutine's own by-value copy, so it stays valid after
    // each co_await below.
    const QStringList& seg = r.segments;
    const bool secureToken = seg.front() == jetonSecurise;
    // Needs concerne() to have accepted the request, as front() requires a non-empty list. The
    // size test comes before seg[1] and seg[2] are read. An unknown address throws outside the try
    // block, so it leaves as an ErreurBackend and does not get the toolkit's error body.
    if (r.methode != "POST" || seg.size() != 3 || seg[1] != QLatin1String("v1") ||
        (secureToken ? seg[2] != QLatin1String("token") : !seg[2].startsWith(QLatin1String("accounts:"))))
        throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Adresse inconnue."));
    try {
        if (secureToken) {
            QString typeAutorisation, rafraichissement;
            if (r.entete("content-type").startsWith("application/x-www-form-urlencoded")) {
                // QUrlQuery does not read "+" as a space, so it is replaced before parsing. A real
                // plus sign arrives as %2B and is decoded later by FullyDecoded, so it survives:
                // "a+b%2Bc" gives "a b+c".
                const QUrlQuery formulaire(
                    QString::fromUtf8(r.corps).replace(QLatin1Char('+'), QLatin1Char(' ')));
                typeAutorisation =
                    formulaire.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
                rafraichissement =
                    formulaire.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
            } else {
                // An empty body becomes an empty object, so the answer is MISSING_GRANT_TYPE
                // rather than a parsing error.
                const Json corps = r.corps.isEmpty() ? Json::object() : analyserJsonBorne(r.corps);
                typeAutorisation = texte(corps, "grant_type");
                rafraichissement = texte(corps, "refresh_token");
            }
            if (typeAutorisation.isEmpty())
                throw ErreurComptes(QStringLiteral("MISSING_GRANT_TYPE"));
            if (typeAutorisation != QLatin1String("refresh_token"))
                throw ErreurComptes(QStringLiteral("INVALID_GRANT_TYPE"));
            const SessionCompte sc = m_comptes.rafraichir(rafraichissement);
            Json reponse = Json::object();
            reponse["expires_in"] = dureeJeton;
            reponse["token_type"] = "Bearer";
            reponse["refresh_token"] = s(sc.jetonRafraichissement);
            reponse["id_token"] = s(sc.jetonId);
            reponse["user_id"] = s(sc.compte.uid);
            reponse["project_id"] = s(m_comptes.jetons().projet());
            // The ID token is given under both id_token and access_token; no separate access token
            // is made here.
            reponse["access_token"] = s(sc.jetonId);
            co_return json(reponse);
        }

        const Json corps = r.corps.isEmpty() ? Json::object() : analyserJsonBorne(r.corps);
        if (!corps.is_object())
            throw ErreurComptes(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("a JSON object is expected"));
        // "accounts:" has 9 characters, so "accounts:signUp" leaves "signUp".
        const QString verbe = seg[2].mid(9);
        if (verbe == QLatin1String("signUp")) {
            const QString jeton = texte(corps, "idToken");
            SessionCompte sc;
            // The same verb serves two purposes: without an idToken it creates an account, with
            // one it adds an address and password to the account behind that token. displayName is
            // read in the first case and ignored in the second.
            if (jeton.isEmpty())
                sc = co_await m_comptes.inscrire(texte(corps, "email"), texte(corps, "password"),
                                                 texte(corps, "displayName"));
            else
                sc = co_await m_comptes.lierEmail(jeton, texte(corps, "email"), texte(corps, "password"));
            co_return json(session("identitytoolkit#SignupNewUserResponse", sc));
        }
        if (verbe == QLatin1String("signInWithPassword")) {
            // The caller's remote address goes to the service along with the credentials, as it
            // does for sendVerificationCode.
            Json reponse = session("identitytoolkit#VerifyPasswordResponse",
                                   co_await m_comptes.connecter(texte(corps, "email"),
                                                                texte(corps, "password"), r.adresseDistante));
            reponse["registered"] = true;
            co_return json(reponse);
        }
        if (verbe == QLatin1String("sendOobCode")) {
            // PASSWORD_RESET is the one request type accepted; a missing type reads as empty and
            // is refused too.
            if (texte(corps, "requestType") != QLatin1String("PASSWORD_RESET"))
                throw ErreurComptes(QStringLiteral("INVALID_REQ_TYPE"));
            const QString email = texte(corps, "email");
            m_comptes.envoyerReinitialisation(email);
            // The address is echoed trimmed and in lower case, which can differ from what was
            // sent.
            co_return json({{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                            {"email", s(email.trimmed().toLower())}});
        }
        if (verbe == QLatin1String("update")) {
            ServiceComptes::Modification m;
            // Presence is tested before reading because texte() gives the same empty string for
            // absent and null. An absent key leaves the member of m untouched, while a null one
            // assigns an empty string.
            if (corps.contains("email"))
                m.email = texte(corps, "email");
            if (corps.contains("password"))
                m.motDePasse = texte(corps, "password");
            if (corps.contains("displayName"))
                m.nomAffiche = texte(corps, "displayName");
            // Runs after displayName has been read, so a request that both sets and deletes the
            // name ends with it deleted. Other attributes, and a deleteAttribute that is not an
            // array, are ignored.
            if (const auto it = corps.find("deleteAttribute"); it != corps.end() && it->is_array())
                for (const Json& attribut : *it)
                    if (attribut == "DISPLAY_NAME")
                        m.nomAffiche = QString();
            const SessionCompte sc = co_await m_comptes.modifier(texte(corps, "idToken"), m);
            Json reponse = session("identitytoolkit#SetAccountInfoResponse", sc);
            reponse["providerUserInfo"] = fournisseurs(sc.compte);
            co_return json(reponse);
        }
        if (verbe == QLatin1String("lookup")) {
            const Compte c = m_comptes.rechercher(texte(corps, "idToken"));
            // users is an array in the answer, though one token leads to one account here.
            co_return json({{"kind", "identitytoolkit#GetAccountInfoResponse"},
                            {"users", Json::array({utilisateur(c)})}});
        }
        if (verbe == QLatin1String("delete")) {
            m_comptes.supprimer(texte(corps, "idToken"));
            co_return json({{"kind", "identitytoolkit#DeleteAccountResponse"}});
        }
        // The sessionInfo returned here is what the client sends back with the received code to
        // signInWithPhoneNumber.
        if (verbe == QLatin1String("sendVerificationCode"))
            co_return json({{"sessionInfo", s(m_comptes.envoyerCodeTelephone(texte(corps, "phoneNumber"),
                                                                             r.adresseDistante))}});
        if (verbe == QLatin1String("signInWithPhoneNumber")) {
            const SessionCompte sc =
                m_comptes.connecterParTelephone(texte(corps, "sessionInfo"), texte(corps, "code"));
            // Built by hand instead of with session(): this answer has no kind, and adds isNewUser
            // and the phone number.
            Json reponse = Json::object();
            reponse["idToken"] = s(sc.jetonId);
            reponse["refreshToken"] = s(sc.jetonRafraichissement);
            reponse["expiresIn"] = dureeJeton;
            reponse["localId"] = s(sc.compte.uid);
            reponse["isNewUser"] = sc.nouveauCompte;
            reponse["phoneNumber"] = s(sc.compte.telephone);
            co_return json(reponse);
        }
        throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Opération inconnue : %1").arg(seg[2]));
    } catch (const ErreurComptes& e) {
        co_return erreur(e, secureToken);
    } catch (const ErreurValeur& e) {
        // Value and JSON errors carry no toolkit code of their own, so INVALID_ARGUMENT is put in
        // front of their text.
        co_return erreur(ErreurComptes(QStringLiteral("INVALID_ARGUMENT"), e.message()), secureToken);
    } catch (const Json::exception& e) {
        co_return erreur(ErreurComptes(QStringLiteral("INVALID_ARGUMENT"), QString::fromUtf8(e.what())),
                         secureToken);
    }
}
