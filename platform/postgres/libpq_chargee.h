#pragma once

#include <libpq-fe.h>

// The libpq functions the PostgreSQL engine calls.
#define TALVO_FONCTIONS_LIBPQ(X)                                                                             \
    X(PQclear)                                                                                               \
    X(PQcmdTuples)                                                                                           \
    X(PQconnectdb)                                                                                           \
    X(PQconsumeInput)                                                                                        \
    X(PQerrorMessage)                                                                                        \
    X(PQexec)                                                                                                \
    X(PQexecPrepared)                                                                                        \
    X(PQfinish)                                                                                              \
    X(PQfreemem)                                                                                             \
    X(PQftype)                                                                                               \
    X(PQgetisnull)                                                                                           \
    X(PQgetlength)                                                                                           \
    X(PQgetvalue)                                                                                            \
    X(PQnotifies)                                                                                            \
    X(PQntuples)                                                                                             \
    X(PQprepare)                                                                                             \
    X(PQresultErrorField)                                                                                    \
    X(PQresultErrorMessage)                                                                                  \
    X(PQresultStatus)                                                                                        \
    X(PQsetNoticeProcessor)                                                                                  \
    X(PQsocket)                                                                                              \
    X(PQstatus)                                                                                              \
    X(PQtransactionStatus)

// libpq, loaded at the first PostgreSQL connection rather than at the start of every program that links
// the store: it brings about twenty libraries (TLS, Kerberos, LDAP) that the desktop application never
// uses. The members are the functions of the same names.
struct Libpq {
#define TALVO_MEMBRE_LIBPQ(nom) decltype(&::nom) nom = nullptr;
    TALVO_FONCTIONS_LIBPQ(TALVO_MEMBRE_LIBPQ)
#undef TALVO_MEMBRE_LIBPQ
};

// Loaded once; throws ErreurPostgres when libpq or one of its functions cannot be found (tried again at
// the next call).
const Libpq& libpq();
