/*
 * Sorts a failed REST request into the cases callers react to, from its HTTP code and Firestore
 * status, and builds the text that describes it. Either value may be absent, and an empty optional
 * simply compares unequal.
 */
#include "app/core/services/rest/erreur_commit_rest.h"

ErreurCommitRest::ErreurCommitRest(std::optional<int> codeHttp,
                                   std::optional<QString> statut,
                                   QString message,
                                   bool reseau,
                                   bool nonParvenue)
    : Erreur(std::move(message))
    , m_codeHttp(codeHttp)
    , m_statut(std::move(statut))
    , m_reseau(reseau)
    , m_nonParvenue(nonParvenue)
{
}

bool ErreurCommitRest::estSession() const
{
    return m_codeHttp == 401 || m_statut == QStringLiteral("UNAUTHENTICATED");
}

bool ErreurCommitRest::estPermission() const
{
    return m_codeHttp == 403 || m_statut == QStringLiteral("PERMISSION_DENIED");
}

bool ErreurCommitRest::estDejaExistant() const
{
    // Code 409 counts only when no status came with it, because ABORTED is also sent as 409 and
    // belongs to estConflitVersion.
    return m_statut == QStringLiteral("ALREADY_EXISTS") || (m_codeHttp == 409 && !m_statut);
}

bool ErreurCommitRest::estConflitVersion() const
{
    return m_statut == QStringLiteral("FAILED_PRECONDITION") || m_statut == QStringLiteral("ABORTED");
}

QString ErreurCommitRest::detail() const
{
    if (m_reseau)
        return QStringLiteral("réseau : ") + message();
    // Gives for example "HTTP 403 PERMISSION_DENIED : message", with "?" in place of an absent
    // code.
    QString texte =
        QStringLiteral("HTTP ") + (m_codeHttp ? QString::number(*m_codeHttp) : QStringLiteral("?"));
    if (m_statut)
        texte += QLatin1Char(' ') + *m_statut;
    return texte + QStringLiteral(" : ") + message();
}

QString ErreurCommitRest::texte() const
{
    return QStringLiteral("ErreurCommitRest(") + detail() + QLatin1Char(')');
}
