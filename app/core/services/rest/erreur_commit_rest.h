#pragma once

#include <optional>

#include "platform/values/erreur.h"

// Failure of a request of the document REST client: the answer's code and status, or no answer.
class ErreurCommitRest : public Erreur
{
public:
    // The status of a request that had no answer within its limit.
    static inline const QString statutDelaiDepasse = QStringLiteral("DEADLINE_EXCEEDED");

    // nonParvenue: no answer, and the request is known not to have reached the server (no connection,
    // connection refused, host not found); a lost answer (timeout, connection cut) may follow an applied one.
    ErreurCommitRest(std::optional<int> codeHttp,
                     std::optional<QString> statut,
                     QString message,
                     bool reseau,
                     bool nonParvenue = false);

    const std::optional<int>& codeHttp() const { return m_codeHttp; }
    const std::optional<QString>& statut() const { return m_statut; }
    bool reseau() const { return m_reseau; }
    bool nonParvenue() const { return m_nonParvenue; }
    bool delaiDepasse() const { return m_reseau && m_statut == statutDelaiDepasse; }

    bool estSession() const;
    bool estPermission() const;
    bool estDejaExistant() const;
    bool estConflitVersion() const;
    QString detail() const;
    QString texte() const;

private:
    std::optional<int> m_codeHttp;
    std::optional<QString> m_statut;
    bool m_reseau = false;
    bool m_nonParvenue = false;
};
