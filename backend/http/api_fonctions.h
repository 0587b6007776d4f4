#pragma once

#include <memory>

#include "backend/http/api_differee.h"
#include "backend/http/api_http.h"

class ControleAcces;
class MagasinDocuments;
class RegistreFonctions;
class ServiceComptes;
class StockageFichiers;
class Valeur;
struct AppelLu;

// The callable endpoint POST /{project}/{region}/{name}: body exactly {"data": …}, answer
// {"result": …} or {"error":{"status","message","details"}} with the status's HTTP code. A failure
// that is not a typed refusal answers 500 INTERNAL without its details. The functions with a
// preparation are answered by the deferred face (faceDifferee), the others here.
class ApiFonctions final : public ApiHttp
{
public:
    ApiFonctions(RegistreFonctions& registre,
                 MagasinDocuments& magasin,
                 ServiceComptes& comptes,
                 StockageFichiers& stockage);

    bool concerne(const RequeteHttp& requete) const override;
    ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) override;

    // The deferred API of the prepared functions, which resolves the caller with the access control.
    // Both must outlive it.
    std::unique_ptr<ApiDifferee> faceDifferee(ControleAcces& acces);

private:
    class FaceDifferee;

    bool estAppel(const RequeteHttp& requete) const;
    // The call's answer, once its preparation (null without one) is known.
    ReponseHttp executer(const RequeteHttp& requete,
                         const Appelant& appelant,
                         const AppelLu& appel,
                         const Valeur& preparation);

    RegistreFonctions& m_registre;
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    StockageFichiers& m_stockage;
};
