#pragma once

#include "backend/http/requete_http.h"

struct Appelant;

// One API served by ServeurHttp: it says which requests are its own and answers them. Failures are
// thrown; the server turns them into answers.
class ApiHttp
{
public:
    virtual ~ApiHttp() = default;

    virtual bool concerne(const RequeteHttp& requete) const = 0;
    virtual ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) = 0;
};
