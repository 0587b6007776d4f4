/*
 * Translates the backend's answers into one set of lower-case codes, then derives from such a code
 * the decision to retry and the French text to show. Canonical statuses and account messages are
 * looked up in two constant tables; bare HTTP statuses go through a switch. Nothing else is shared
 * between calls, and input that no table or case knows gets a default code rather than an error.
 * The usual path is one of the codeDepuis functions first, then estCodePassager or
 * messageDepuisRefus with the code obtained.
 */
#include "platform/cloud/codes_erreur_cloud.h"

#include <QHash>
#include <QStringList>

namespace
{

// Built at the first call and then only read; C++ makes that first initialisation thread-safe. The
// keys match exactly, case included.
const QHash<QString, QString>& codesStatuts()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("CANCELLED"), QStringLiteral("cancelled")},
        {QStringLiteral("UNKNOWN"), QStringLiteral("unknown")},
        {QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid-argument")},
        {QStringLiteral("DEADLINE_EXCEEDED"), QStringLiteral("deadline-exceeded")},
        {QStringLiteral("NOT_FOUND"), QStringLiteral("not-found")},
        {QStringLiteral("ALREADY_EXISTS"), QStringLiteral("already-exists")},
        {QStringLiteral("PERMISSION_DENIED"), QStringLiteral("permission-denied")},
        {QStringLiteral("RESOURCE_EXHAUSTED"), QStringLiteral("resource-exhausted")},
        {QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("failed-precondition")},
        {QStringLiteral("ABORTED"), QStringLiteral("aborted")},
        {QStringLiteral("OUT_OF_RANGE"), QStringLiteral("out-of-range")},
        {QStringLiteral("UNIMPLEMENTED"), QStringLiteral("unimplemented")},
        {QStringLiteral("INTERNAL"), QStringLiteral("internal")},
        {QStringLiteral("UNAVAILABLE"), QStringLiteral("unavailable")},
        {QStringLiteral("DATA_LOSS"), QStringLiteral("data-loss")},
        {QStringLiteral("UNAUTHENTICATED"), QStringLiteral("unauthenticated")},
    };
    return table;
}

// The accounts service's messages and the kit's codes for them.
const QHash<QString, QString>& codesComptes()
{
    // Several messages may share a code. USER_NOT_FOUND sits with TOKEN_EXPIRED under
    // "user-token-expired", not with EMAIL_NOT_FOUND under "user-not-found", so the two "not
    // found" messages lead to different reactions.
    static const QHash<QString, QString> table = {
        {QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("INVALID_PASSWORD"), QStringLiteral("wrong-password")},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_EMAIL"), QStringLiteral("invalid-email")},
        {QStringLiteral("MISSING_EMAIL"), QStringLiteral("missing-email")},
        {QStringLiteral("MISSING_PASSWORD"), QStringLiteral("missing-password")},
        {QStringLiteral("EMAIL_EXISTS"), QStringLiteral("email-already-in-use")},
        {QStringLiteral("WEAK_PASSWORD"), QStringLiteral("weak-password")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
        {QStringLiteral("RESET_PASSWORD_EXCEED_LIMIT"), QStringLiteral("too-many-requests")},
        {QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"), QStringLiteral("requires-recent-login")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("INVALID_PHONE_NUMBER"), QStringLiteral("invalid-phone-number")},
        {QStringLiteral("MISSING_PHONE_NUMBER"), QStringLiteral("missing-phone-number")},
        {QStringLiteral("INVALID_CODE"), QStringLiteral("invalid-verification-code")},
        {QStringLiteral("MISSING_CODE"), QStringLiteral("missing-verification-code")},
        {QStringLiteral("INVALID_SESSION_INFO"), QStringLiteral("invalid-verification-id")},
        {QStringLiteral("MISSING_SESSION_INFO"), QStringLiteral("missing-verification-id")},
        {QStringLiteral("SESSION_EXPIRED"), QStringLiteral("code-expired")},
        {QStringLiteral("PHONE_NUMBER_EXISTS"), QStringLiteral("credential-already-in-use")},
        {QStringLiteral("CREDENTIAL_MISMATCH"), QStringLiteral("custom-token-mismatch")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("PASSWORD_LOGIN_DISABLED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("QUOTA_EXCEEDED"), QStringLiteral("quota-exceeded")},
    };
    return table;
}

} // namespace

QString codeDepuisStatut(const QString& statut)
{
    // An empty status takes the default too, and estCodePassager counts that default among the
    // codes to retry.
    return codesStatuts().value(statut, QStringLiteral("unknown"));
}

QString codeDepuisCodeHttp(int codeHttp)
{
    // An HTTP status is coarser than a canonical one, so each case settles on a single code: 400
    // gives "invalid-argument", though a failed precondition is commonly sent with 400 as well.
    // Prefer codeDepuisStatut when the body has a status.
    switch (codeHttp) {
    case 400:
        return QStringLiteral("invalid-argument");
    case 401:
        return QStringLiteral("unauthenticated");
    case 403:
        return QStringLiteral("permission-denied");
    case 404:
        return QStringLiteral("not-found");
    // The choice decides the retry: "aborted" is in estCodePassager's list, while
    // "already-exists", the other usual meaning of 409, is not and would make the refusal
    // permanent.
    case 409:
        return QStringLiteral("aborted");
    case 429:
        return QStringLiteral("resource-exhausted");
    case 499:
        return QStringLiteral("cancelled");
    case 500:
        return QStringLiteral("internal");
    case 501:
        return QStringLiteral("unimplemented");
    case 503:
        return QStringLiteral("unavailable");
    case 504:
        return QStringLiteral("deadline-exceeded");
    // Takes unlisted failures such as 502, which therefore count as worth retrying. A success such
    // as 200 would land here too, so call this for failures only.
    default:
        return QStringLiteral("unknown");
    }
}

bool estCodePassager(const QString& code)
{
    // Compared whole, without any prefix. "internal" is listed but "internal-error", the default
    // for account messages, is not: an unrecognised account message is permanent where an
    // unrecognised status is retried.
    static const QStringList passagers = {
        QStringLiteral("unavailable"), QStringLiteral("resource-exhausted"),
        QStringLiteral("internal"),    QStringLiteral("deadline-exceeded"),
        QStringLiteral("unknown"),     QStringLiteral("cancelled"),
        QStringLiteral("aborted"),     QStringLiteral("unauthenticated"),
    };
    return passagers.contains(code);
}

QString codeDepuisMessageComptes(const QString& message)
{
    // Keeps what precedes the first " : ", so "WEAK_PASSWORD : details" is looked up as
    // "WEAK_PASSWORD". Without that separator section returns the whole message; a colon without
    // both spaces does not split it.
    const QString cle = message.section(QStringLiteral(" : "), 0, 0).trimmed();
    return codesComptes().value(cle, QStringLiteral("internal-error"));
}

QString texteDepuisMessageComptes(const QString& message)
{
    // Tests the code rather than the message, so that both messages mapped to it get the French
    // text, with or without details after them.
    if (codeDepuisMessageComptes(message) == QLatin1String("too-many-requests"))
        return QStringLiteral("Trop de tentatives. Réessayez plus tard.");
    return message;
}

// The lecture flag counts only for "permission-denied" with an empty message or exactly the
// English text below. A "not-found" comes back with its message unchanged, even when that message
// is empty.
QString messageDepuisRefus(const QString& code, const QString& messageServeur, bool lecture)
{
    // The access rules' refusal (the hosted database's English text); a server function's refusal
    // says its own French text.
    if (code != QLatin1String("permission-denied") ||
        (!messageServeur.isEmpty() &&
         messageServeur != QLatin1String("Missing or insufficient permissions.")))
        return messageServeur;
    return lecture ? QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données.")
                   : QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération.");
}
