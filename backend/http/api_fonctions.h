#pragma once

#include "backend/http/api_http.h"

class MagasinDocuments;
class RegistreFonctions;
class ServiceComptes;

// The callable endpoint POST /{project}/{region}/{name}: body exactly {"data": …}, answer
// {"result": …} or {"error":{"status","message","details"}} with the status's HTTP code. A failure
// that is not a typed refusal answers 500 INTERNAL without its details.
class ApiFonctions final : public ApiHttp
{
public:
    ApiFonctions(RegistreFonctions& registre, MagasinDocuments& magasin, ServiceComptes& comptes);

    bool concerne(const RequeteHttp& requete) const override;
    ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) override;

private:
    RegistreFonctions& m_registre;
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
};
