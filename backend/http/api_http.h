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
    // A request of this API that only reads: it may be answered on a thread of the read pool
    // (LecturesParalleles), inside a MagasinDocuments::Lecture.
    virtual bool lectureSeule(const RequeteHttp& /*requete*/) const { return false; }
    virtual ReponseHttp traiter(const RequeteHttp& requete, const Appelant& appelant) = 0;
};
