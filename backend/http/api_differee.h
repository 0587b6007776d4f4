#pragma once

#include <QCoroTask>

#include "backend/http/requete_http.h"

// An API whose answers may wait for work done off the server's thread (password hashing). The
// server keeps the connection, serves other requests meanwhile and writes the answer when the task
// ends. Failures are thrown; the server turns them into answers.
class ApiDifferee
{
public:
    virtual ~ApiDifferee() = default;

    virtual bool concerne(const RequeteHttp& requete) const = 0;
    // The request is taken by value: the task uses it after its first wait.
    virtual QCoro::Task<ReponseHttp> traiter(RequeteHttp requete) = 0;
};
