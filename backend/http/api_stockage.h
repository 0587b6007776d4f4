#pragma once

#include "backend/http/api_http.h"

class ControleAccesRegles;
class StockageFichiers;

// The storage objects of the v0 API under /v0/b/{bucket}/o: upload (media or multipart, with ?name=),
// metadata (GET), download (GET ?alt=media, with ?token= or the caller's rights) and delete. The
// project whose rules apply is the bucket's first label ("talvo-dev.appspot.com" → "talvo-dev").
// Its reads run on any thread (StockageFichiers::consulter); the rest on the server's.
class ApiStockage final : public ApiHttp
{
public:
    ApiStockage(StockageFichiers& stockage, ControleAccesRegles& acces);

    bool concerne(const RequeteHttp& requete) const override;
    // The metadata and the downloads (GET).
    bool lectureSeule(const RequeteHttp& requete) const override;
    ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) override;

private:
    ReponseHttp lire(const RequeteHttp& requete, const Appelant& appelant) const;
    void
    verifierAcces(const Appelant& appelant, const QString& bucket, const QString& nom, bool ecriture) const;

    StockageFichiers& m_stockage;
    ControleAccesRegles& m_acces;
};
