#pragma once

#include "backend/http/api_differee.h"

class ServiceComptes;

// The identity-toolkit subset (POST /identitytoolkit.googleapis.com/v1/accounts:{verb}) and the
// secure-token refresh (POST /securetoken.googleapis.com/v1/token). Refusals answer 400 with the
// toolkit's error body, {"error":{"code":400,"message":"CODE[ : detail]","errors":[…]}}. Answers
// are deferred: sign-up, sign-in and password changes wait for the hashing pool.
class ApiComptes final : public ApiDifferee
{
public:
    explicit ApiComptes(ServiceComptes& comptes);

    bool concerne(const RequeteHttp& requete) const override;
    QCoro::Task<ReponseHttp> traiter(RequeteHttp requete) override;

private:
    ServiceComptes& m_comptes;
};
