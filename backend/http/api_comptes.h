#pragma once

#include "backend/http/api_http.h"

class ServiceComptes;

// The identity-toolkit subset (POST /identitytoolkit.googleapis.com/v1/accounts:{verb}) and the
// secure-token refresh (POST /securetoken.googleapis.com/v1/token). Refusals answer 400 with the
// toolkit's error body, {"error":{"code":400,"message":"CODE[ : detail]","errors":[…]}}.
class ApiComptes final : public ApiHttp {
public:
    explicit ApiComptes(ServiceComptes& comptes);

    bool concerne(const RequeteHttp& requete) const override;
    ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) override;

private:
    ServiceComptes& m_comptes;
};
